#pragma once

// The movement of a ground unit. A request (move to a target, follow a given path, face a
// direction, stop) waits until the unit's next step takes it over; each step then plans a path
// when one is due (GroundDynamicsPath), runs the path-following sub-states and drives the unit
// along its path through its driver chain, keeping its footprint in the occupancy grid: its own
// footprint and those of the neighbours it stands in are lifted while it drives and put back
// after. A unit that has to stand where another's footprint is moves to a free cell it reserves
// within 8 rings. A large unit also predicts where it will be and keeps out of other large units'
// way (GroundLookAhead), its owner answering as the avoidance's host. While a dynamics override is
// installed the override moves the entity and the unit is out of the grid; an override taken away
// during its own step is only marked, and let go after the step.
//
// The entity-level calls of the straight-line stand-in (RequestGroundPath, RequestFacing,
// GetMoveResult with GetFailReason, the override slot, GetPredictedPosition and the speed
// settings of the moving and posture extensions) keep their meaning. Float arithmetic only;
// "GRND" draws are made only by retried searches.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/dynamics/drivermodule.h"
#include "game/gamemod/simulation/dynamics/drivestate.h"
#include "game/gamemod/simulation/dynamics/grounddynamicspath.h"
#include "game/gamemod/simulation/dynamics/groundfootprintlayer.h"
#include "game/gamemod/simulation/dynamics/groundlookahead.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace pathmap
{
class GetPathCost;
}

class GroundDynamics : public StraightLineDynamics, private IGroundLookAheadHost
{
public:
    enum SubState : int32_t
    {
        SS_WaitingForPath = 0,
        SS_WaitBlocked = 1,
        SS_FollowingPath = 2,
        SS_Halting = 3,
        SS_ReachedGoal = 4,
        SS_NextSector = 5,
        SS_CantReach = 6,
        SS_Stop = 7,
        SS_Override = 8,
    };
    // Movement status
    enum Status : int32_t
    {
        ST_Moving = 0,
        ST_Done = 1,
        ST_Detached = 2,
        ST_Failed = 3,
    };
    // Why the last move failed (GetCantGetThereType)
    enum CantGetThere : int32_t
    {
        CGT_None = 0,
        CGT_NoPath = 1,
        CGT_GoalEntity = 2,
        CGT_Partial = 3,
    };
    // Path styles
    static constexpr uint32_t kStyleMove = 1;
    static constexpr uint32_t kStyleFace = 2;
    static constexpr uint32_t kStyleStop = 4;
    static constexpr uint32_t kStyleFollowEntity = 8;
    static constexpr int32_t kDefaultBlockedLimit = 20;
    static constexpr int32_t kFreeCellRings = 8;
    static constexpr float kStepSeconds = 0.1f;

    // The request waiting to be taken over.
    struct MoveRequest
    {
        SimPath path;
        int32_t kind = 1;  // 0 move, 1 stop
        Target target;
        float approach = 0.0f;
        uint32_t style = kStyleMove;
        float groupMultiplier = 1.0f;
        int32_t highwaySize = 0;
        Math::Vector2f optimalDirection;
        int32_t blockedLimit = -1;
        bool ignoreSquad = false;
    };

    // `type` DT_Ground or DT_Flight; speeds per second, rates per second (squared).
    GroundDynamics(Entity& entity, int32_t type, float speed, float rotationRate,
                   float acceleration, float deceleration,
                   std::unique_ptr<DriverModuleChain> driver, bool expandedDestination = false);
    ~GroundDynamics() override;

    // The three footprint layers: one entry each (three for a long unit) of the entity, its path
    // size and priority, no cell. The dynamics factory calls it right after construction.
    void CreateFootprintEntries(Entity& entity);

    // The controller's ground or flight dynamics when they are these, else null.
    static GroundDynamics* Of(const EntityController& controller);

    // EntityDynamics slots
    void RequestMove(const Target& target) override;
    void ResetMovement() override;
    void RequestTeleport(const Math::Vector2f& position, bool snap) override;
    void RequestEntityFacing(const Math::Vector2f& direction) override;
    void OnAddWorld() override;
    void OnRemWorld() override;
    int32_t GetMoveResult() const override;
    bool IsBlocked() const override { return m_subState == SS_WaitBlocked; }
    void Simulate() override;
    bool NeedsSimulate() const override { return true; }
    void SnapPosition() override;
    void AddPathfinding() override;
    void RemPathfinding() override;
    Math::OBB2f GetOBB() const override;
    bool GetPredictedPosition(float seconds, Math::Vector2f& out) const override;
    // The prediction with the direction there.
    void GetPredictedPose(float seconds, Math::Vector2f& position, Math::Vector2f& direction) const;
    // The base's entries, then "GroundDynamics" (short or full form by the sync-check level,
    // then the path state's token).
    void GetSyncToken(CRCBlock& block) const override;
    // The movement under way: the movement record, the goal and the pending request, the
    // sub-state and its counters, the move's settings, the reserved cell and the path state
    // (an installed override is not kept). Restoring re-reserves the cell.
    std::vector<uint8_t> SaveState() const override;
    bool RestoreState(std::span<const uint8_t> bytes) override;

    // The entity-level calls
    void RequestGroundPath(const Target& target, float approach, uint32_t flags,
                           float speedMultiplier, int32_t highwaySize,
                           const Math::Vector2f& finalDirection, int32_t blockedLimit,
                           bool ignoreSquad) override;
    void RequestFacing(const Math::Vector2f& direction) override;
    void SetDynamicsOverride(DynamicsOverride* override) override;
    void AppendDebugString(std::string& text) const override;

    // Requests; false (nothing changes) for an empty target, the unit itself, a point outside
    // the world or not a number. A direction target is always taken.
    bool RequestMoveFull(const Target& target, float approach, uint32_t style,
                         float groupMultiplier, int32_t highwaySize,
                         const Math::Vector2f& optimalDirection, int32_t blockedLimit,
                         bool ignoreSquad);
    // Follows the given path to its last point; nothing for an empty path.
    void RequestFollowPath(const SimPath& path, int32_t blockedLimit);
    bool IsFollowingPath() const override;
    // A facing request's direction (taken or waiting); while following its path, the way to the
    // path's current waypoint.
    bool GetFacingGoal(Math::Vector2f& direction) const override;
    Math::Vector2f GetPathEndOrPosition() const;
    bool IsRemainingPathStraight() const;
    // The rest of the path followed (from the position through the waypoints not yet reached to
    // the last point) is no longer than `distance`; with no path followed nothing is left.
    bool IsRemainingPathWithin(float distance) const;
    void ClearPathPointMarks();
    // The maximum speed; a tenth of it while the avoidance yields.
    void SetSpeedLimit(float speed) override;
    // Leaning to the terrain: a change tilts the entity to the terrain under it, or stands it
    // upright.
    void SetLeanFlag(bool lean);
    bool GetLeanFlag() const { return m_lean; }
    void SetSnapFlag(bool snap) { m_snap = snap; }
    void SetSmoothHalt(bool smoothHalt) { m_smoothHalt = smoothHalt; }
    bool IsSmoothHalt() const { return m_smoothHalt; }
    // Footprint masks and the right-of-way override (negative: the unit's own priority).
    void SetPassLayerMask(uint32_t mask);
    void AddPassLayerBits(uint32_t bits);
    void RemovePassLayerBits(uint32_t bits);
    void SetRightOfWayPriorityOverride(int32_t priority);
    // The move-type extension's path cost (null: the basic cost).
    void SetPathCost(const pathmap::GetPathCost* cost) { m_pathCost = cost; }
    const pathmap::GetPathCost* GetPathCost() const { return m_pathCost; }
    // Appends the sub-state's name (none for halting), " - RoW Pri Ovr" when the right of way
    // is overridden, and the object's address (debug text only: never in a checksum).
    void AppendSubStateName(std::string& text) const;
    // "\tGD subState = %d" (and the path's size and index when it has points).
    void GetDebugSubStateLine(char* buffer, size_t size) const;

    // Around each search of the path state (kind 0 the whole path, 1 a leg of a sector route):
    // a goal entity's footprint is lifted so that a path may end at it, and the blocker of a
    // crossed way is an obstacle (GroundLookAhead::PlaceBlocker).
    void BeforePathSearch(int32_t searchKind);
    void AfterPathSearch(int32_t searchKind);
    // An entity in pathfinding has an entry in the unit's footprint rectangle on the cells of
    // the layers of its own first entry.
    bool AnyPathfindingEntityInFootprint() const;
    // The avoidance record of a large unit, else null.
    const GroundLookAhead* GetAvoidance() const { return m_avoidance.get(); }
    GroundLookAhead* GetAvoidance() { return m_avoidance.get(); }

    // Reservation of the cell the unit stands on (the reservation map of the pathfinder).
    bool ReserveCell(const PathCell& cell);
    void ReleaseCell();
    bool IsCellReserved() const { return m_cellReserved; }
    const PathCell& GetReservedCell() const { return m_reservedCell; }

    // What the planner and the tests read
    int32_t GetSubState() const { return m_subState; }
    int32_t GetStatus() const { return m_status; }
    int32_t GetCantGetThereType() const { return m_cantGetThere; }
    const Target& GetGoal() const { return m_goal; }
    float GetCurrentSpeed() const { return m_currentSpeed; }
    // The speed the next drive step starts from (a cinematic hands its actor's over).
    void SetCurrentSpeed(float speed) { m_currentSpeed = speed; }
    float GetAcceleration() const { return m_acceleration; }
    float GetDecelerationRate() const { return GetDeceleration(); }
    const Math::Vector2f& GetOptimalDirection() const { return m_optimalDirection; }
    int32_t GetFootprintSize() const { return m_footprintSize; }
    int32_t GetHighwaySize() const { return m_highwaySize; }
    int32_t GetPriority() const { return m_priority; }
    // "OvrROWPri": -1 when not overridden.
    int32_t GetRightOfWayPriorityOverride() const { return m_rowOverride; }
    // The occupancy layers the unit's own tests ask: 4 for flight dynamics, else the mask of its
    // first layer-0 entry.
    uint32_t GetOwnPassLayerMask() const { return GetOwnPassLayer(); }
    int32_t GetBlockedPasses() const { return m_blockedPasses; }
    bool HasNewRequest() const { return m_newRequest; }
    // In the world's pathfinding maps; without maps (open land) every unit counts as in them.
    bool IsInPathfinding() const;
    bool IsOverrideActive() const { return m_overrideActive; }
    const MoveRequest& GetPendingRequest() const { return m_request; }
    GroundDynamicsPath& GetPathState() { return m_path; }
    const GroundDynamicsPath& GetPathState() const { return m_path; }
    const GroundFootprintLayer& GetLayer(int32_t layer) const
    {
        return m_layers[static_cast<size_t>(layer)];
    }
    // The footprint rectangle of the unit at its position (cells, inclusive).
    void GetFootprintRect(PathCell& from, PathCell& to) const;

protected:
    // The ground step; flight dynamics lift the entity after it.
    void SimulateGround();
    uint32_t GetOwnPassLayer() const;

private:
    // Step context of RunSubStates
    struct StepContext
    {
        bool blocked = false;
        bool staticOnly = false;
        bool dynamic = false;
        bool yield = false;
        Math::Vector2f position;
        Math::Vector2f heading;
        float timeLeft = kStepSeconds;
        float maxSpeed = 0.0f;
        float speed = 0.0f;
        int32_t searches = 0;
    };

    void ProcessRequest();
    void AcceptMove();
    void AcceptStop();
    void Finish(int32_t status);
    void SetPathGoal();
    bool RunSubStates();
    int32_t StepWaitingForPath(StepContext& context);
    int32_t StepWaitBlocked(StepContext& context);
    int32_t StepFollowingPath(StepContext& context);
    int32_t StepReachedGoal(StepContext& context);
    // The sector route's advance before and after a motion step: a sector lost gives
    // SS_WaitingForPath, the route's next sector entered SS_NextSector (true for both).
    bool SectorAdvance(int32_t& next);
    int32_t SearchPath(StepContext& context);
    int32_t MotionStep(StepContext& context);
    void EndOverride();
    // Into the grid (snap, own footprint, tilt) and out of it (own and predicted one).
    void EnterGrid();
    // The tilt from the heading: to the terrain's normal while leaning, else upright.
    void OrientEntity();
    void LeaveGrid();
    // Neighbours lifted for this step, with whether each has ground dynamics (only its
    // overlapping layer-0 entries out) or other dynamics (out of pathfinding); a lent list.
    using LiftedNeighbours = ScratchVector<std::pair<Entity*, bool>>;
    LiftedNeighbours LiftNeighbours();
    void RestoreNeighbours(const LiftedNeighbours& lifted);
    // The nearest cell within kFreeCellRings where the unit stands free and unreserved; it is
    // reserved. False when none.
    bool FindAndReserveFreeCell(const Math::Vector2f& near, PathCell& found);
    bool IsOwnCellFree() const;
    float StepMaxSpeed() const;
    bool IsWithinGoal(const Math::Vector2f& position, float distance) const;
    void SyncMoveState();
    void SetMovingMarks(bool moving) { m_layers[0].SetMoving(moving); }
    Math::Vector2f Position2D() const;
    Math::Vector2f Heading2D() const;
    // The drive state of a motion step from the context.
    void FillDriveState(DriveState& state, SimPath& path, const StepContext& context);
    // The ground dynamics of another entity, null when it has none.
    static GroundDynamics* GroundOf(const Entity& entity);
    static GroundDynamics* GroundOf(uint32_t id);

    // IGroundLookAheadHost
    uint32_t GetOwnerId() const override;
    bool IsAvoidancePaused() const override;
    bool IsDrivingAlongPath() const override;
    GroundLookAhead::Prediction BeginPathCopy() override;
    int32_t StepPathCopy(float seconds, GroundLookAhead::Prediction& pose) override;
    GroundLookAhead::Prediction PredictPoseAhead(float seconds) const override;
    void ClampIntoWorld(Math::Vector2f& point) const override;
    void PlacePredictedFootprint(const GroundLookAhead::Prediction& pose) override;
    bool RequestTargetsDirection() const override;
    uint32_t GetPredictedCellCount() const override;
    std::vector<GroundLookAhead::Neighbour> TestPredictedCell(uint32_t cell) const override;
    float GetOwnDistanceToGoalSq() const override;
    void Yield() override;
    void ReissueRequest() override;
    bool HasGroundOrFlightDynamics(uint32_t id) const override;
    bool PlaceBlockerFootprint(uint32_t id, const GroundLookAhead::Prediction& pose) override;
    void RemoveBlockerFootprint(uint32_t id) override;
    GroundLookAhead::Prediction GetCurrentPose(uint32_t id) const override;

    int32_t m_status = ST_Done;
    Target m_goal;
    float m_approach = 0.0f;
    int32_t m_footprintSize = 1;
    float m_currentSpeed = 0.0f;
    float m_acceleration;
    int32_t m_priority = 1;
    const pathmap::GetPathCost* m_pathCost = nullptr;
    std::unique_ptr<DriverModuleChain> m_driver;
    MoveRequest m_request;
    bool m_newRequest = false;
    int32_t m_subState = SS_ReachedGoal;
    int32_t m_cantGetThere = CGT_None;
    int32_t m_blockedPasses = 0;
    int32_t m_blockedLimit = kDefaultBlockedLimit;
    GroundDynamicsPath m_path;
    std::array<GroundFootprintLayer, 3> m_layers;
    float m_extraLength = 0.0f;
    int32_t m_highwaySize = 0;
    float m_groupMultiplier = 1.0f;
    uint32_t m_style = kStyleMove;
    Math::Vector2f m_optimalDirection;
    bool m_ignoreSquad = false;
    bool m_expandedDestination;
    bool m_clip = false;
    bool m_snap = true;
    bool m_lean = false;
    bool m_smoothHalt = false;
    int32_t m_rowOverride = -1;
    std::unique_ptr<GroundLookAhead> m_avoidance;
    // The prediction's copy of the path and its drive state (valid inside the avoidance step).
    SimPath m_predictionPath;
    DriveState m_predictionDrive;
    // The goal entity lifted by BeforePathSearch, put back by AfterPathSearch.
    uint32_t m_liftedGoalId = 0;
    bool m_overrideActive = false;
    bool m_inOverrideStep = false;
    bool m_overrideReleasePending = false;
    bool m_inPathfinding = false;
    bool m_cellReserved = false;
    PathCell m_reservedCell{GroundFootprintLayer::kNoCell, GroundFootprintLayer::kNoCell};
};
