#include "game/gamemod/simulation/propertybags/passtypebag.h"

#include "engine/util/attrib/propreaders.h"

const PropertyBagKey PassTypeBag::kKey{"passability_bag"};

void PassTypeBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "land", false, land);
    prop::GetBoolWithDefault(attributes, "light_crushing", false, lightCrushing);
    prop::GetBoolWithDefault(attributes, "medium_crushing", false, mediumCrushing);
    prop::GetBoolWithDefault(attributes, "heavy_crushing", false, heavyCrushing);
    prop::GetBoolWithDefault(attributes, "jumper", false, jumper);
}

std::array<uint8_t, 5> PassTypeBag::GetFlagBytes() const
{
    const auto byte = [](bool flag) { return static_cast<uint8_t>(flag ? 1 : 0); };
    return {byte(land), byte(lightCrushing), byte(mediumCrushing), byte(heavyCrushing),
            byte(jumper)};
}
