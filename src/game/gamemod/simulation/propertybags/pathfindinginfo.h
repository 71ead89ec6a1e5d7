#pragma once

// The global pathfinding and group-movement tuning: the "pathfinding" bag of the tuning
// blueprint (group type 7, required). Times are read in seconds and kept in ticks, the slope
// limit in degrees and kept as a gradient; the move and pass types are kept as the ids of their
// blueprints (-1 when the path names none).
//
//   pathfinding = {
//       land_unit_max_water_depth = 0.5,
//       max_slope_for_non_climbers = 34,
//       move_types = { default_move_type = "move_type_bag\\normal_move" },
//       default_pass_type = "passability\\land_only",
//   }

#include <array>
#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/bagvaluetable.h"

namespace ModTuning
{
class PathfindingInfo final : public PropertyBagTemplate<PathfindingInfo, BGT_Tuning, true>,
                              public BagValues
{
public:
    static const PropertyBagKey kKey;

    // The move types of "move_types", in this order.
    enum MoveTypeSlot : size_t
    {
        MT_Default,
        MT_AttackMove,
        MT_Combat,
        MT_Medic,
        MT_Ability,
        MT_Load,
        MT_Suppressed,
        MT_UserControl,
        MT_Retreat,
        MT_Count,
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Every number of the table by name too, for the readers that ask by name.
    const BagValueTable& GetValueTable() const override { return m_values; }

    bool isAttackMoveDefault = false;
    bool assignDestinationSpotsOnPriority = true;
    float landUnitMaxWaterDepth = 0.5f;
    float waterUnitMinWaterDepth = 0.4f;
    float maxSlopeForNonClimbers = 0.0f;  // the gradient of 34 degrees unless read
    float buildingMaxWaterDepth = 0.0f;
    float pathWeightingMultiplier = 1.0f;
    float groupMoveMultScale = 0.3f;
    float followerImpassableClearance = 0.5f;
    float defaultMaxSquadRadius = 8.0f;
    float chanceToFidgetOnCooldown = 0.1f;
    float locomotionMoveSuggestionDuration = -1.0f;
    int32_t minTimeBetweenFormationChanges = 0;
    int32_t minTimeBeforeFormationChanges = 0;
    int32_t delayAfterMoveStart = 0;
    int32_t delayAfterMoveStop = 0;
    int32_t delayAfterPivot = 0;
    int32_t delayAfterFidget = 0;
    int32_t delayAfterEvacuate = 8;
    float rightOfWayLookaheadSeconds = 2.0f;
    float rightOfWaySlowdownMultiplier = 0.5f;
    bool rightOfWaySlowdownForCrushers = false;
    bool assignDestinationSpotsOptimal = true;
    float maxSquadSeparationDistance = 75.0f;
    int32_t staggerBetweenSquadsInAGroup = 15;
    float radiusToStaggerWithinSquared = 400.0f;
    int32_t evacuateActionRightOfWayPriority = 5;
    float minDistToJumpInPlan = 4.0f;
    float minDistToTeleportInPlan = 4.0f;
    bool enableSpeedAndSafetyCostFunction = false;
    int32_t retreatingRightOfWayPriorityOverride = -1;
    bool retreatingUnitsDontPushOthers = true;
    std::array<int32_t, MT_Count> moveTypes{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t defaultPassType = -1;
    int32_t maxPassablePassType = -1;
    int32_t meleeLeapPassType = -1;

private:
    BagValueTable m_values;
};
}  // namespace ModTuning
