#pragma once

// What a unit's current path request is about: the start and goal cells, the requested and the
// adjusted goal target, the approach distances and the end action the path queries chose. The
// targets are not owned (they belong to the request); when the goal was moved to a substitute
// cell the adjusted target is the plan's own position target. Cells follow the world's grid
// (GroundDynamicsUtils::WorldToCell). Simulation thread.

#include <cstdint>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/grounddynamicsutils.h"

class CRCBlock;

class PathPlan
{
public:
    static constexpr int32_t kNoCell = 2147483647;

    PathPlan() = default;
    // The adjusted target may point into this plan.
    PathPlan(const PathPlan&) = delete;
    PathPlan& operator=(const PathPlan&) = delete;

    // Both targets become `target`, both approach distances `approach`, the end action 0; the
    // cells are those of the position and of the target's position, or all kNoCell for a
    // direction target.
    void Set(const Math::Vector3f& from, const ConstTarget* target, float approach);
    // The cell of the adjusted target's position (kNoCell both ways without one).
    PathCell GetGoalCell() const;
    // The adjusted target becomes the centre of the cell; the end action is kept.
    void SetSubstituteGoal(const PathCell& cell, uint32_t endAction);

    // "PathPlan": "startCellX", "startCellY", "goalCellX", "goalCellY", each target's token
    // (or "noOrigTarget" / "noAdjTarget" 0), "origAP", "adjAP", "endAct", the own goal target's
    // token.
    void GetSyncToken(CRCBlock& block) const;

    int32_t startCellX = 0;
    int32_t startCellY = 0;
    int32_t goalCellX = 0;
    int32_t goalCellY = 0;
    const ConstTarget* origTarget = nullptr;
    const ConstTarget* adjTarget = nullptr;
    float origAP = 0.0f;
    float adjAP = 0.0f;
    uint32_t endAct = 0;
    Target goalTarget;
};
