/*
 * Turns the flags of a passability table into fixed bytes and then a checksum: Load fills the
 * members, GetFlagBytes lines them up and GetChecksum folds that array.
 */
#include "game/gamemod/simulation/propertybags/passtypebag.h"

#include "engine/base/crc.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey PassTypeBag::kKey{"passability_bag"};

void PassTypeBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "land", true, land);
    prop::GetBoolWithDefault(attributes, "light_crushing", false, lightCrushing);
    prop::GetBoolWithDefault(attributes, "medium_crushing", false, mediumCrushing);
    prop::GetBoolWithDefault(attributes, "heavy_crushing", false, heavyCrushing);
    prop::GetBoolWithDefault(attributes, "jumper", false, jumper);
}

std::array<uint8_t, 5> PassTypeBag::GetFlagBytes() const
{
    // Writing 1 or 0 explicitly fixes the byte values the CRC sees; moving a flag in the list
    // below would give different checksums for unchanged blueprints.
    const auto byte = [](bool flag) { return static_cast<uint8_t>(flag ? 1 : 0); };
    return {byte(land), byte(lightCrushing), byte(mediumCrushing), byte(heavyCrushing),
            byte(jumper)};
}

uint32_t PassTypeBag::GetChecksum() const
{
    const std::array<uint8_t, 5> bytes = GetFlagBytes();
    return CRC32Update(0, bytes.data(), bytes.size());
}
