#pragma once

// Entity state 3: moves one entity. It asks the entity's ground dynamics for a path to its
// target, follows a list of waypoints (queued moves), turns to face a target, fidgets and
// halts, and tells how the move ended through its exit state, which the squad sub-states read.
// Each path request first gives the unit's path cost the weights of the order's move type
// (MoveTypeExt), and a unit whose moving bag lets it jump leaps a jumpable obstacle on its way
// through the nested jump state.
//
// Sync token: the section "StateMove" holds the state's own values first and the core part
// last. A move to a point that is not finite or lies outside the world is refused: it never
// starts, and a start made by other code ends at once with "cannot path" (terrain).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class EntityController;
class StraightLineDynamics;

// A fresh move record of the target (the world's InitMoveTarget): approach distance 0, posture
// 3, pace 6, speed multiplier 1, highway size 0, suggestion duration 5, final direction (0, 0),
// the flags clear; the move type is the pathfinding tuning's default, of which the stand-in
// movement has none (-1).
MoveTarget InitMoveTarget(const Target& target);
// The move record of an order: kind 24 field by field, or a kind-1 single target as the fresh
// record of that target. False (traced, `out` unchanged) for another kind, a malformed record
// or a float field that is not finite (a peer can send one).
bool ReadMoveOrder(const WorldCommand& command, MoveTarget& out);

class StateMove : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_Move;

    enum MoveExitState : int32_t
    {
        MES_ReachedTarget = 0,
        MES_ExitRequested = 1,
        MES_CantPathToTargetEntity = 2,
        MES_CantPathToTargetTerrain = 3,
        MES_CantPathToTargetBuilding = 4,
        MES_NoTarget = 5,
        MES_Invalid = 6,
    };
    enum InternalState : int32_t
    {
        STATE_MOVETO_TARGET = 0,
        STATE_WAIT_TO_MOVE = 1,
        STATE_FACE_TARGET = 2,
        STATE_JUMP = 3,  // only when the controller has StateJump
        STATE_HALT = 4,
    };
    // The game event sent when a move finds no path.
    static constexpr int32_t kGameEventCantPath = 38;

    explicit StateMove(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    // "MES_ReachedTarget" ... "MES_Invalid"; "<unknown>" for any other value.
    static const char* GetMoveExitStateName(int32_t exitState);
    // MES_Invalid while the state runs, else how the last move ended.
    int32_t GetMoveExitState() const;

    // ModState slots
    bool AcceptsCommand(const WorldCommand* command) const override;
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    void GetSyncToken(CRCBlock& block) const override;
    // The order under way: targets, the order's fields, waypoints, fidget and halt marks.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;
    // A move restored from a save gives the unit's path cost its move type's weights again.
    void OnRestored() override;
    // The formation moves of the squad read the last run's target and order.
    bool KeepsMembersWhenIdle() const override { return true; }

    // Starts a move on the record (reset, targets, fields, first waypoint); the internal state
    // to start in, or NO_TRANSITION (exit state "cannot path") for a goal that is not a finite
    // point inside the world.
    int32_t StartMove(const MoveTarget& record);

    // Queries
    bool IsStale() const { return m_isStale; }
    void SetStale(bool stale) { m_isStale = stale; }
    const Target& GetTarget() const { return m_target; }
    const Target& GetOriginalTarget() const { return m_originalTarget; }
    const std::vector<Math::Vector3f>& GetWaypoints() const { return m_waypoints; }
    int32_t GetWaypointsVisited() const { return m_waypointsVisited; }
    bool IsFidgeting() const { return m_fidgeting; }
    bool IsFidgetRight() const { return m_fidgetRight; }
    const Math::Vector2f& GetFidgetDest() const { return m_fidgetDest; }
    const MoveTarget& GetOrder() const { return m_order; }

private:
    void Reset();
    // The handlers of the internal states.
    int32_t OnMoveTo(const Event& event);
    int32_t OnWaitToMove(const Event& event);
    int32_t OnFaceTarget(const Event& event);
    int32_t OnJump(const Event& event);
    int32_t OnHalt(const Event& event);
    // Helpers of the handlers
    void EnterMoveTo();
    void EnterFaceTarget();
    void ApplyPosture() const;
    void RestorePosture() const;
    void StopDynamics() const;
    bool IsMoveTargetUsable() const;
    // For an entity whose moving bag lets it jump: an obstacle that may be jumped (impassability
    // bit 32 without 16) within its look-ahead along the way ahead, and past it, within the
    // post-obstacle distance, the last free cell (neither bit) as the landing point.
    bool FindJumpPoint(Math::Vector3f& landing) const;
    // The capability of the entity's moving extension; -1 without one.
    int32_t GetCapability() const;
    StraightLineDynamics* GetGroundDynamics() const;

    Target m_originalTarget;
    Math::Vector3f m_origTargetPos{0.0f, 0.0f, 0.0f};
    Target m_target;
    Target m_jumpTarget;
    MoveTarget m_order;  // the running order's fields (approach distance to limited turn)
    bool m_checkFOW = true;
    int32_t m_exitState = MES_NoTarget;
    std::vector<Math::Vector3f> m_waypoints;
    int32_t m_waypointsVisited = 0;
    bool m_fidgeting = false;
    bool m_fidgetRight = true;
    Math::Vector2f m_fidgetDest{0.0f, 0.0f};
    bool m_issueHalt = false;
    bool m_isStale = false;
};
