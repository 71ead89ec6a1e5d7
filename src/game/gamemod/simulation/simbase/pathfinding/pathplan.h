#pragma once

// What a unit's current path request is about: the start and goal cells, the requested and the
// adjusted goal target, the approach distances and the end action the path queries chose. The
// targets are not owned (they belong to the request); when the goal was moved to a substitute
// cell the adjusted target is the plan's own position target. Cells follow the world's grid
// (GroundDynamicsUtils::WorldToCell). Simulation thread.

#include <cstdint>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class CRCBlock;

class PathPlan
{
public:
    static constexpr int32_t kNoCell = 2147483647;
    // End actions the path queries choose
    static constexpr uint32_t kEndActNone = 0;
    static constexpr uint32_t kEndActAsPlanned = 1;  // go to the goal
    static constexpr uint32_t kEndActTooTight = 3;   // stop at the substitute goal
    static constexpr uint32_t kEndActAtEntity = 4;   // stop at a building on the route
    static constexpr uint32_t kEndActBlocked = 5;    // the goal is blocked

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
    // The adjusted target becomes the centre of the cell, with the end action.
    void SetSubstituteGoal(const PathCell& cell, uint32_t endAction);
    // The adjusted target becomes the entity, with the end action.
    void SetSubstituteEntity(const Entity& entity, uint32_t endAction);
    // The adjusted target is the plan's own goal target (a substitute), not the requested one.
    bool HasSubstituteGoal() const { return adjTarget == &goalTarget; }
    // A copy of another plan whose requested target is `requested` (its substitute stays a
    // substitute of this plan).
    void Assign(const PathPlan& other, const ConstTarget* requested);
    // The saved fields, in this order, for a reader and a writer alike (the requested target
    // is the owner's: a reader points the targets with PointTargets afterwards).
    template <typename Self, typename Stream>
    static void TransferSaved(Self& self, Stream& stream, bool& substitute)
    {
        stream.Transfer(self.startCellX, self.startCellY, self.goalCellX, self.goalCellY,
                        self.origAP, self.adjAP, self.endAct, substitute, self.goalTarget);
    }
    void PointTargets(const ConstTarget* requested, bool substitute);
    // A read plan holds approach distances that are numbers and a known end action.
    bool HoldsValidSavedValues() const;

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
