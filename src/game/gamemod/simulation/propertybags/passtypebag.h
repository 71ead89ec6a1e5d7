#pragma once

// A passability type ("passability_bag", group type 13, required): the kinds of ground a
// movement class may cross. The pathfinder keeps one precise map per passability blueprint.
//
//   passability_bag = {
//       land = true,
//       light_crushing = false,
//       medium_crushing = false,
//       heavy_crushing = false,
//       jumper = false,
//   }

#include <array>
#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class PassTypeBag final : public PropertyBagTemplate<PassTypeBag, BGT_Passability, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // The five flags, each 0 or 1, in the order land, light_crushing, medium_crushing,
    // heavy_crushing, jumper: the bytes the passability checksum folds.
    std::array<uint8_t, 5> GetFlagBytes() const;
    // The CRC-32 of those five bytes; saved pathfinding maps are reused while it holds.
    uint32_t GetChecksum() const;

    bool land = true;
    bool lightCrushing = false;
    bool mediumCrushing = false;
    bool heavyCrushing = false;
    bool jumper = false;
};
