#pragma once

// What a structure is to its builders ("construction_ext", group type 0, not required): the
// construction menus that list it, the gift it grants, refund and engineer limits, placement
// rules and the look of the placement ghost, the squad it spawns and the actions it runs on
// construction, and its animation states. Times are read in seconds and kept in ticks.
//
//   construction_ext = {
//       construction_menus = { { construction_type = "core", priority = 1 } },
//       gift = { requisition = 0, power = 0, popcap = 0, grakka = 0 },  -- a key left out: 100000
//       max_engineers = 6, cancel_refund_percentage = 100, recharge_time = 0,
//       placement_type = "tp_structure",         -- "tp_fence", "tp_field"
//       spacing_distance = 0, spacing_max_offset = 0,
//       on_construction_squad = "sbps\vendrake\line",
//       use_slot_item = "",
//       animation = { state_machine_name = "build", placement_state = "ghost" },
//   }

#include <array>
#include <cstdint>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/facingarrowdisplay.h"
#include "game/gamemod/simulation/propertybags/rangereticuledisplay.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class ConstructionExtInfo final : public PropertyBagTemplate<ConstructionExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr float kMaxGift = 100000.0f;

    enum PlacementType : int32_t
    {
        PT_Structure = 0,
        PT_Fence = 1,
        PT_Field = 2,
    };

    struct ConstructionMenu
    {
        int32_t menuType = -1;  // index in "type_construction_menu"
        int32_t priority = 0;
    };

    // One look of the placement ghost.
    struct GhostLook
    {
        uint32_t diffuse = 0xff000000u;  // 0xAARRGGBB
        std::string texture;
        float scale = 1.0f;
        float thickness = 0.25f;
    };
    enum GhostKind : size_t
    {
        GK_Valid = 0,
        GK_Invalid = 1,
        GK_InvalidSecondary = 2,
        GK_Count = 3,
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // Whether one of the construction menus is of that type.
    bool HasConstructionMenu(int32_t menuType) const;

    PropertyBagVector<ConstructionMenu> constructionMenus;
    bool canSelfConstruct = false;
    bool switchToSelfConstructionAfterConstructionStart = false;
    int32_t iconIndex = -1;
    ResourceAmount gift;
    int32_t maxEngineers = 6;
    bool useRefundPercentage = true;
    float cancelRefundPercentage = 1.0f;  // fraction 0..1
    float replaceGhostDistance = 5.0f;
    int32_t rechargeTime = 0;  // ticks
    bool mustBeInLineOfSight = false;
    bool snapToGrid = true;
    int32_t placementType = PT_Structure;
    float spacingDistance = 0.0f;
    float spacingMaxOffset = 0.0f;
    float orientation = 0.0f;  // radians
    const PropertyBagGroup* buildingFacingArrow = nullptr;
    const PropertyBagGroup* useSlotItem = nullptr;  // a slot item (group type 12), or null
    bool canSetFacing = false;
    FacingArrowDisplay uiSetFacing;
    FacingArrowDisplay uiSetFacingSecondary;
    bool showRangeUI = false;
    RangeReticuleDisplay showRangeReticule;
    bool randomRotation = false;
    const PropertyBagGroup* onConstructionSquad = nullptr;  // a squad blueprint, or null
    ActionList onConstructionActions;
    ActionList onConstructionStartActions;
    dca::Key constructionStateName;
    int32_t constructionTransitionTime = 0;  // ticks
    std::array<GhostLook, GK_Count> ghost;
    bool forceConstruction = false;
    bool automaticPlacement = false;
    bool instantDeathOnCancel = false;
    float crushabilityThreshold = 0.0f;  // probability 0..1
    // Animation
    dca::Key stateMachineName;
    dca::Key placementState;
    dca::Key constructionState;
    dca::Key constructionDoneState;
};
