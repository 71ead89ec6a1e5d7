#pragma once

// What an entity can build ("engineer_ext", group type 0, not required): its construction
// menus, the structures it may place, its build rate and radius, and the outline showing that
// radius.
//
//   engineer_ext = {
//       construction_menus = {
//           { construction_type = "core", priority = 1, ui_info = { screen_name = loc(4) } },
//       },
//       construction_rate_multiplier = 1,
//       structures = { "ebps\vendrake\drill_yard" },
//       build_menu_start_index = 0,
//       team_builder = false,
//       max_build_radius = 40,                 -- 0 or less: no limit
//       user_interface = { max_range_indicator = "ui\area_outlines\shapes\circle\range_ring" },
//       in_construction_actions = { ... },     -- run on the engineer while it builds
//   }

#include <cstdint>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

class EngineerExtInfo final : public PropertyBagTemplate<EngineerExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    struct ConstructionMenuEntry
    {
        int32_t menuType = -1;  // index in "type_construction_menu"; -1 when unknown
        int32_t priority = 0;
        UIInfoData uiInfo;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // Whether one of the menus is of that type.
    bool HasConstructionMenu(int32_t menuType) const;

    PropertyBagVector<ConstructionMenuEntry> constructionMenus;
    float constructionRateMultiplier = 1.0f;
    ActionList inConstructionActions;
    std::vector<const PropertyBagGroup*> structures;
    int32_t buildMenuStartIndex = 0;
    bool teamBuilder = false;
    const PropertyBagGroup* maxRangeIndicator = nullptr;  // an area outline circle, or null
    float maxBuildRadius = 0.0f;                          // 0: no limit
    float maxBuildRadiusSquared = 0.0f;                   // the largest float: no limit
};
