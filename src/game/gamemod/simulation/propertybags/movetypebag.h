#pragma once

// A squad move type ("move_type_bag", group type 14, required): how the squad weighs safety
// against speed when it paths and how it leapfrogs between cover. Times are read in seconds and
// kept in ticks; out-of-range values are clamped by the reader.
//
//   move_type_bag = {
//       safety_multiplier_for_pathfinding_weights = 0.5,
//       pace_to_leapfrog = "fast",
//       secs_between_leapfrogs_min = 0.5,
//       actions_performed_on_move = { ... },
//   }

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class MoveTypeBag final : public PropertyBagTemplate<MoveTypeBag, BGT_MoveType, true>
{
public:
    static const PropertyBagKey kKey;

    // Paces of "pace_to_leapfrog"; no match, stopped and very slow all give very fast.
    enum Pace : int32_t
    {
        P_Stopped = 0,
        P_VerySlow = 1,
        P_Slow = 2,
        P_Medium = 3,
        P_Fast = 4,
        P_VeryFast = 5,
    };
    static int32_t ParsePace(std::string_view name);

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // Path costs
    float safetyMultiplier = 0.0f;
    float speedMultiplier = 0.0f;
    // Leapfrogging
    float chanceToLeapfrogToCover = 1.0f;
    float chanceToLeapfrogToOpenGround = 1.0f;
    float chanceToSoftSelectCover = 1.0f;
    bool leapfrogOnlyWhileAttacked = false;
    int32_t leapfrogAfterAttackTicks = 30;
    int32_t holdOnCoverSpotMinTicks = 30;
    int32_t holdOnCoverSpotMaxTicks = 30;
    int32_t delayLeapfrogStartMinTicks = 10;
    int32_t delayLeapfrogStartMaxTicks = 10;
    int32_t betweenLeapfrogsMinTicks = 5;
    int32_t betweenLeapfrogsMaxTicks = 5;
    float leapfrogCoverSearchRadius = 5.0f;
    float pullTowardCoverOnSoftSelection = 0.8f;
    int32_t blendToRealLeaderTicks = 10;
    float noLeapfrogWithinRadiusSquared = 64.0f;
    int32_t maxElementsLeapfrogging = 4;
    // Move start and catching up
    int32_t holdAtMoveStartMinTicks = 1;
    int32_t holdAtMoveStartMaxTicks = 7;
    float speedCapToCatchup = 9.0f;
    int32_t paceToLeapfrog = P_VeryFast;
    float holdAtMoveStartModifierWhenThreatened = 0.4f;
    float minFormationSpeedMultiplierWhenThreatened = 0.7f;
    // Actions on setting the move type and on every move
    ActionList actionsOnSet;
    ActionList actionsOnMove;
};
