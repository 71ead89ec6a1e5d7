#pragma once

// The sub-machines a squad task delegates to: walking the squad somewhere (move, with the
// simple move inside it that walks the planned route), keeping it fighting (combat), falling
// back and retreating. Each is a state machine of its own that knows the task it serves; a
// task's state launches one (Start) and steps it from its own update, turning the step result
// into its answer (StepResultToState: 0 stay, 1 repeat, 2 and 3 ended).
//
// Route planning is spread over thinking turns: while the AI player spreads its long searches,
// only a squad whose id & 3 is the current turn slot plans, and the move decides once per move,
// on a planning tick (a tick in which the AI player ran its shuffle check), whether ordering a
// retreat and walking on from the retreat point is quicker than the planned route.

#include <cstdint>
#include <string>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/aiobject.h"
#include "game/gamemod/ai/aitaskstate.h"

class AIPlayer;
class AISquad;
class AISquadTask;
class AIStatsObject;

// How a move orders its squad: 0 plain moves; attack-moves 1 while in melee, 2 while engaged,
// 3 always (and 1 and 2 near the route's end).
enum AIMoveMode : int32_t
{
    MOVE_Plain = 0,
    MOVE_AttackMoveInMelee = 1,
    MOVE_AttackMoveWhenEngaged = 2,
    MOVE_AttackMoveAlways = 3,
};

// The route status of an AI squad: 0 found, 1 partial, 2 deferred to the squad's turn, 3 none.
enum AIRouteStatus : int32_t
{
    ROUTE_Found = 0,
    ROUTE_Partial = 1,
    ROUTE_Deferred = 2,
    ROUTE_None = 3,
};

// The squad's position lies within `distance` of `position` (3-D); false without a valid
// squad.
bool IsSquadNear(const AISquad* squad, const Math::Vector3f& position, float distance);

// The target record a machine serves, held through its life token: null once the record is
// gone.
class AITargetRecordRef
{
public:
    AITargetRecordRef& operator=(const AIStatsObject* record)
    {
        m_ref.Reset(record);
        return *this;
    }
    const AIStatsObject* Get() const { return m_ref.Get(); }

private:
    AIObjectRef<const AIStatsObject> m_ref;
};

class AITaskSquadState : public AITaskState
{
public:
    explicit AITaskSquadState(AISquadTask& task) : m_task(task) {}
    AISquadTask& GetTask() const { return m_task; }
    // The task's squad while it is valid, else null.
    AISquad* GetSquad() const;
    // The task's AI player.
    AIPlayer* GetAIPlayer() const;
    // One step of `machine` as an Update answer of a parent state.
    static int32_t StepAsState(AITaskState& machine);

private:
    AISquadTask& m_task;
};

// Orders the squad to retreat (to its own retreat point when no destination is given), again
// whenever the order is gone, until the retreat has run its course.
class AITaskRetreatState final : public AITaskSquadState
{
public:
    static constexpr int32_t STATE_Retreat = 0;
    explicit AITaskRetreatState(AISquadTask& task);
    int32_t GetInitialState() const override { return STATE_Retreat; }

    // Both launches switch the squad's tactics off and enter the retreat.
    void Start(const Target& destination);
    void Start();

    bool disablesTactics = false;
    Target destination;

private:
    void EnterRetreat();
    int32_t UpdateRetreat();
};

// Walks the squad to the place ChooseFallbackTarget gives while falling back still holds.
class AITaskFallbackState final : public AITaskSquadState
{
public:
    static constexpr int32_t STATE_Fallback = 0;
    static constexpr float kArrivalRadius = 15.0f;
    explicit AITaskFallbackState(AISquadTask& task);
    int32_t GetInitialState() const override { return STATE_Fallback; }

    // `targetRecord`: the target the task serves (its attackers are the squad's group); may be
    // null.
    void Start(const AIStatsObject* targetRecord);

    bool disablesTactics = false;
    AITargetRecordRef targetRecord;
    Target fallbackTarget;

private:
    void EnterFallback();
    int32_t UpdateFallback();
};

// Walks the squad's route to a destination: waits for the route, then orders moves from
// point to point (looking ahead past points the leader already has in reach), planning the
// route again after kReplanPoints points.
class AITaskSimpleMoveState final : public AITaskSquadState
{
public:
    static constexpr int32_t STATE_InitialWaitForPath = 0;
    static constexpr int32_t STATE_Move = 1;
    // Points walked before the route is planned again.
    static constexpr int32_t kReplanPoints = 12;
    // A move with this many points still ahead (or, walking straight, farther than the
    // distance) may be shuffled.
    static constexpr int32_t kShufflePointsAhead = 16;
    static constexpr float kShuffleDistance = 50.0f;
    // The look-ahead takes a point while the cubed heading agreement exceeds kLookAheadDot and
    // the leader is within agreement x kLookAheadReach + the arrival radius of it.
    static constexpr float kLookAheadDot = 0.6f;
    static constexpr float kLookAheadReach = 25.0f;

    // `planningTick`: the owning move's flag, read by the remembered route request.
    AITaskSimpleMoveState(AISquadTask& task, const bool& planningTick);
    // STATE_Move when the route is found (fully or partly), else STATE_InitialWaitForPath.
    int32_t GetInitialState() const override;

    // A new destination, its route asked for (remembered and forced).
    void Retarget(const Target& target);
    void SetMoveParameters(int32_t moveMode, bool attackMoveFlag, float radius);
    // The route for the destination: the squad's remembered route when `remembered`, on a
    // planning tick, resumes it; else the squad's path request. False while deferred.
    bool RequestRoute(bool remembered, bool force);
    // Orders the move from route index `index` (-1: straight to the destination).
    void IssueMove(int32_t index);
    bool CanShuffle() const;

    Target destination;
    float arrivalRadius = 0.0f;
    int32_t mode = MOVE_Plain;
    bool attackMove = false;
    int32_t routeIndex = -1;
    int32_t routeStatus = ROUTE_None;
    // The attack-move flag of the last move ordered.
    bool orderFlag = false;
    Math::Vector3f currentPoint;

private:
    int32_t UpdateWaitForPath();
    int32_t UpdateMove();
    void RenderDestination() const;
    void RenderRoute() const;

    const bool& m_planningTick;
};

// Walks the squad to a destination, by way of a retreat when that is quicker.
class AITaskMoveState final : public AITaskSquadState
{
public:
    static constexpr int32_t STATE_SimpleMove = 0;
    static constexpr int32_t STATE_Retreat = 1;
    // The node limit of the search to the retreat point.
    static constexpr uint32_t kRetreatSearchNodes = 4096;
    // Retreat travel must be this much shorter than the route (and half the way to the retreat
    // point counts).
    static constexpr float kRetreatDetour = 1.2f;
    // GetTimeToArrive while retreating.
    static constexpr float kRetreatTimeToArrive = 10000.0f;
    explicit AITaskMoveState(AISquadTask& task);
    int32_t GetInitialState() const override { return STATE_SimpleMove; }

    // Launches the move: the simple move gets the destination and asks for its route; on a
    // planning tick the travel is decided at once. Ends at once (STATE_DONE) without a valid
    // squad.
    void Start(const Target& destination, float arrivalRadius, int32_t mode, bool attackMove,
               const AIStatsObject* targetRecord);
    // Decides, once per move and in the squad's turn, whether to travel by retreat.
    void DecideTravel(bool retarget);
    // All must hold: a valid squad with a route, the group may retreat, a retreat point
    // farther than the arrival radius, a straight-line and a path-length saving.
    bool ShouldTravelByRetreat();
    // The route's length from the route index over the squad's speed; 10000 while retreating,
    // 0 when it cannot tell.
    float GetTimeToArrive() const;

    AITaskSimpleMoveState& GetSimpleMove() { return m_simpleMove; }
    const AITaskSimpleMoveState& GetSimpleMove() const { return m_simpleMove; }

    Target destination;
    int32_t mode = MOVE_Plain;
    float arrivalRadius = 0.0f;
    bool attackMove = false;
    AITargetRecordRef targetRecord;
    bool planningTick = false;
    bool routeDecided = false;
    bool useRetreat = false;
    Target retreatPoint;

private:
    // The AI player ran its shuffle check in this tick.
    bool IsPlanningTickNow() const;
    // Planning may happen now: not spreading, or the squad's turn.
    bool IsSquadsTurn() const;
    void EnterSimpleMove();
    int32_t UpdateSimpleMove();
    void EnterRetreat();
    int32_t UpdateRetreat();

    AITaskSimpleMoveState m_simpleMove;
};

// Keeps the squad fighting, and switches it to falling back, retreating or reinforcing.
class AITaskCombatState final : public AITaskSquadState
{
public:
    static constexpr int32_t STATE_Combat = 0;
    static constexpr int32_t STATE_Fallback = 1;
    static constexpr int32_t STATE_Retreat = 2;
    static constexpr int32_t STATE_Reinforce = 3;
    static constexpr int32_t kNoMode = 4;
    static constexpr int32_t kRetreatNone = 2;
    // The arrival distance of the attack-move to the target.
    static constexpr float kAttackMoveArrival = 5.0f;
    AITaskCombatState(AISquadTask& task, int32_t tick);
    int32_t GetInitialState() const override { return STATE_Combat; }

    // `mode` is a squad combat status 0 to 3 and the first state; any other ends the machine
    // at once. `targetRecord` may be null.
    void Start(int32_t combatMode, const AIStatsObject* targetRecord);
    // "RETREAT_BelowCapacity", "RETREAT_PinnedOrSuppressed", "RETREAT_NONE" ("" otherwise).
    static const char* GetRetreatReasonName(int32_t reason);
    // "(retreat reason <name>)\n" while retreating.
    void AppendDebugDetails(std::string& text) const override;

    int32_t mode = kNoMode;
    AITargetRecordRef targetRecord;
    int32_t retreatReason = kRetreatNone;
    Target reinforceTarget;
    int32_t reinforceStartTick = 0;

private:
    void EnterCombat();
    int32_t UpdateCombat();
    bool CanShuffleCombat() const;
    void EnterFallback();
    int32_t UpdateFallback();
    void EnterRetreat();
    int32_t UpdateRetreat();
    void EnterReinforce();
    int32_t UpdateReinforce();
    // A retreat reason holds now (stored in retreatReason).
    bool CheckRetreat();
    // Steps the fallback or retreat machine; once it ended, reinforce when the squad can be.
    int32_t StepThenReinforce(AITaskState& machine);
};
