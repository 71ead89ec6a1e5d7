#pragma once

// A terrain material ("material_bag", group type 8, required): where materials meet, the one
// of higher priority wins.
//
//   material_bag = {
//       priority = 40,   -- 0 to 255
//   }

#include <cstdint>

#include "engine/corvane/propertysystem/propertybag.h"

class MaterialBag final : public PropertyBagTemplate<MaterialBag, 8, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr int32_t kMaxPriority = 255;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    int32_t priority = 0;
};
