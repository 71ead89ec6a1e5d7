#pragma once

// An arrow outline the UI draws on the ground ("area_outline_arrow_bag", group type 23, not
// required): six element lists from head to base, their textures, and the length the unit's
// facing arrow is drawn at.
//
//   area_outline_arrow_bag = {
//       head_element_list = { { count = 1, size_width = 1, size_height = 1 } },
//       shaft_element_list = { { count = 6, size_width = 0.4, size_height = 0.4 } },
//       texture_list = { "arrow_head", "arrow_shaft" },
//       unit_facing_length = 4,
//   }

#include <array>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "game/gamemod/simulation/propertybags/areaoutlineelements.h"

class AreaOutlineArrowBag final
    : public PropertyBagTemplate<AreaOutlineArrowBag, BGT_AreaOutlineArrow, false>
{
public:
    static const PropertyBagKey kKey;
    // The lists in their order, and the names they are read under.
    static constexpr size_t kListCount = 6;
    static constexpr std::array<const char*, kListCount> kListNames = {
        "head_element_list",           "shaft_element_list",      "shaft_head_element_list",
        "head_secondary_element_list", "shaft_tail_element_list", "base_element_list"};

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    AreaOutlineElementList& GetList(size_t index);

    AreaOutlineElementList headElementList;
    AreaOutlineElementList shaftElementList;
    AreaOutlineElementList shaftHeadElementList;
    AreaOutlineElementList headSecondaryElementList;
    AreaOutlineElementList shaftTailElementList;
    AreaOutlineElementList baseElementList;
    AreaOutlineTextureList textureList;
    float unitFacingLength = 0.0f;
};
