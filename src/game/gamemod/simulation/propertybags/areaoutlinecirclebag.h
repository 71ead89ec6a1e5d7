#pragma once

// A circle outline the UI draws on the ground ("area_outline_circle_bag", group type 22, not
// required): elements repeated around a ring.
//
//   area_outline_circle_bag = {
//       element_alignment = "outside",   -- "center", "inside"
//       element_list = { { count = 24, size_width = 0.6, size_height = 0.3 } },
//       rotation_rate = 10,              -- degrees per second
//       texture_list = { "ring_dash" },
//   }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "game/gamemod/simulation/propertybags/areaoutlineelements.h"

class AreaOutlineCircleBag final
    : public PropertyBagTemplate<AreaOutlineCircleBag, BGT_AreaOutlineCircle, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr int32_t kAlignOutside = 0;
    static constexpr int32_t kAlignCenter = 1;
    static constexpr int32_t kAlignInside = 2;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    int32_t elementAlignment = kAlignOutside;
    AreaOutlineElementList elementList;
    AreaOutlineTextureList textureList;
    float rotationRate = 0.0f;  // radians per second
};
