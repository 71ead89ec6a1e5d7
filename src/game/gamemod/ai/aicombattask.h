#pragma once

// The task that sends one squad of the computer player to one military point, to attack it or
// to defend it. The attack and defend styles pick the squad and the point themselves from the
// squad registry's target lists; the default style (the registry's task for an idle squad
// that is already fighting) fights for the point the registry gave its squad, or for none.
// The squad gathers at a rally point, waits there until the fight looks winnable, moves to the
// point and waits there; whenever it is engaged the squad task's combat machine takes over,
// and when that ends the task chooses its state anew.
//
// The targets are held through their life tokens: a point whose record is destroyed reads as
// null and ends the task at its next validity check. A squad taken from the task remembers its
// state, wait start and rally data (AICombatTaskInfo), so that a later combat task on the same
// point resumes there.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/target/constentitypointer.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aiobject.h"
#include "game/gamemod/ai/aisquadtask.h"

class AIPlayer;
class AISquad;
class AIStatsMilitaryPoint;
class AIStatsObject;
class Entity;

// What the creator gives a combat task: its kind, where it rallies and how long it waits.
struct AICombatStyle
{
    int32_t combatType = 0;     // AICombatTask::CombatType
    int32_t rallyLocation = 0;  // AICombatTask::RallyKind
    int32_t timeoutTicksAtTarget = 0;
    int32_t timeoutTicksAtRally = 0;
};

// How a combat task weighs its candidate targets.
struct AICombatScoreWeights
{
    float threat = 0.0f;
    float avoidClumpsAtNoThreat = 0.0f;
    float distanceToSquad = 0.0f;
    float distanceToBase = 0.0f;
    float inertia = 0.0f;
};

// What a squad remembers of a combat task it was taken from.
class AICombatTaskInfo final : public AITaskInfo
{
public:
    // `targetEntity` null when the task's point was gone.
    AICombatTaskInfo(int32_t stateId, const Entity* targetEntity, int32_t waitStart,
                     const AITaskMoveData& moveData, int32_t rallyCode,
                     const Math::Vector3f& rallyPosition);

    // Null once the entity is gone, or when the task had no point.
    const Entity* GetTargetEntity() const { return m_targetEntity.Get(); }
    int32_t GetWaitStart() const { return m_waitStart; }
    const AITaskMoveData& GetMoveData() const { return m_moveData; }
    int32_t GetRallyCode() const { return m_rallyCode; }
    const Math::Vector3f& GetRallyPosition() const { return m_rallyPosition; }

private:
    ConstEntityPointer m_targetEntity;
    int32_t m_waitStart;
    AITaskMoveData m_moveData;
    int32_t m_rallyCode;
    Math::Vector3f m_rallyPosition;
};

class AICombatTask final : public AISquadTask
{
public:
    enum CombatType : int32_t
    {
        COMBAT_Attack = 0,
        COMBAT_Defend = 1,
        COMBAT_Default = 2,
    };
    enum RallyKind : int32_t
    {
        RALLY_None = 0,
        RALLY_InBase = 1,
        RALLY_LastPosSafe = 2,
        RALLY_NearDefendPoint = 3,
        RALLY_ReinforcePoint = 4,
    };
    // The result of a rally computation.
    enum RallyCode : int32_t
    {
        RC_Found = 0,
        RC_Deferred = 2,  // the search waits for the squad's turn: ask again
        RC_None = 3,
    };
    // The states, in table order.
    enum StateID : int32_t
    {
        STATE_MoveToRally = 0,
        STATE_WaitAtRally = 1,
        STATE_MoveToTarget = 2,
        STATE_AtTarget = 3,
        STATE_Combat = 4,
    };
    // The squad combat status that means "not engaged".
    static constexpr int32_t kNotEngaged = 4;
    // The task group of the registry's default tasks: 'DFLT'.
    static constexpr uint32_t kDefaultTaskGroup = 0x44464C54;

    // The task a script requests.
    AICombatTask(AIPlayer* owner, float priority, const AICombatStyle& style,
                 const AICombatScoreWeights& weights);
    // The registry's task for `squad` (all weights 0): it takes the squad when valid and, when
    // the squad has a military target, that point.
    AICombatTask(AIPlayer* owner, const AICombatStyle& style, AISquad* squad);
    ~AICombatTask() override;

    // "COMBAT_Attack", "COMBAT_Defend", "COMBAT_Default", else "COMBAT_Unknown".
    static const char* GetCombatTypeName(int32_t combatType);

    const AICombatStyle& GetStyle() const { return m_style; }
    int32_t GetCombatType() const { return m_style.combatType; }
    const AICombatScoreWeights& GetWeights() const { return m_weights; }
    // The point, null when none or once its record is gone.
    AIStatsMilitaryPoint* GetTarget() const;
    int32_t GetWaitStart() const { return m_waitStart; }
    int32_t GetRallyCode() const { return m_rallyCode; }
    const Math::Vector3f& GetRallyPosition() const { return m_rallyPosition; }
    // The squad's combat status at the last look (kNotEngaged: not engaged).
    int32_t GetSquadStatus() const { return m_squadStatus; }

    // The state to go to now (a table id or STATE_DONE); with `resume` a remembered state of
    // a combat task on the same point is taken up again.
    int32_t ChooseState(bool resume);
    // The squad goes for the point (rallying, waiting, moving or at the point, or fighting
    // near it); before the start the squad's remembered task on the point is asked.
    bool IsEngaging() const;
    // The same, only moving to or at the point (or fighting near it).
    bool HasAdvanced() const;

    // The parts of the task's decisions, open for tests.
    // Whether the squad should go for the point now.
    bool IsReadyToAdvance(bool squadHasCombatTarget) const;
    // 0 without a valid squad, RALLY_ReinforcePoint when the squad wants reinforcing, else the
    // style's rally location.
    int32_t GetRallyKind() const;
    // The rally point for the squad and point by `kind`: RC_Found with the position, else
    // RC_None (or RC_Deferred) and the position untouched.
    int32_t ComputeRallyPoint(int32_t kind, Math::Vector3f& position) const;
    // The first available squad (in list order) that can take a point of the style's list,
    // with its best point; false when none.
    bool ChooseCombatSquadAndTarget(AISquad*& squad, AIStatsMilitaryPoint*& target) const;
    // The score of a target list entry for a squad; 0 for an entry without a valid point.
    float ScoreCombatTarget(const AIStatsMilitaryPoint* point, float priority, const AISquad& squad,
                            const Math::Vector3f& base, int32_t maxAllied) const;

    // AITaskState
    int32_t GetInitialState() const override;
    void AppendDebugSummary(std::string& text) const override;
    void AppendDebugDetails(std::string& text) const override;

    // AITask
    int32_t GetTaskType() const override { return TASK_Combat; }
    const char* GetTypeName() const override { return "AICombatTask"; }
    void ReleaseResources() override;
    int32_t TryStart(const ResourceAmount& available) override;
    bool IsStillValid() override;
    float GetPriorityBonus() const override;
    std::unique_ptr<AITaskInfo> CreateTaskInfo() const override;
    bool MatchesTaskInfo(const AITaskInfo& info) const override;
    const AITaskMoveData* GetTaskInfoData(const AITaskInfo& info) const override;

private:
    void AddStates();
    // Launches the move machine toward `destination` (arrival within misc_taskAP, attack-moving,
    // the point as its target record).
    void StartMove(const Target& destination, int32_t mode);
    // Takes the point: on its attacker list and counted on the registry's engagement.
    void TakeTarget(AIStatsMilitaryPoint* point);
    // Lets the point go again.
    void DropTarget();
    // The squad's remembered combat info about this task's point, null when none.
    const AICombatTaskInfo* GetRememberedInfo() const;
    // The state the engagement tests look at: the current one, or before the start the
    // remembered one.
    int32_t GetEngagementState() const;
    bool IsSquadNearTarget() const;
    // Moving to or at the point, or fighting near it; with `waitingAtRally` also waiting at
    // the rally point (engaging counts it, having advanced does not).
    bool IsOnTheWay(bool waitingAtRally) const;
    // Stores the squad's combat status; true when it is engaged.
    bool RefreshSquadStatus();
    // The rally recheck of the rally states: STATE_MoveToRally when the point moved away,
    // else 0 with the fresh code in `freshCode`.
    bool RallyPointMoved(int32_t& freshCode);
    int32_t TicksLeft(int32_t timeout) const;
    int32_t Now() const;

    // What both rally states check first: engaged (Combat), ready to advance (MoveToTarget),
    // the rally point moved away (MoveToRally); STATE_STAY when none holds. `freshCode` is the
    // fresh rally computation's code.
    int32_t CheckAtRally(int32_t& freshCode);
    int32_t UpdateMoveToRally();
    int32_t UpdateWaitAtRally();
    int32_t UpdateMoveToTarget();
    int32_t UpdateAtTarget();
    int32_t UpdateCombat();
    void EnterWait();

    AICombatStyle m_style;
    AICombatScoreWeights m_weights;
    AIObjectRef<AIStatsMilitaryPoint> m_target;
    bool m_resume = false;
    int32_t m_waitStart = 0;
    int32_t m_rallyCode = RC_None;
    Math::Vector3f m_rallyPosition{};
    int32_t m_squadStatus = kNotEngaged;
    bool m_launched = false;  // counted in the host's attacks
};

// A combat task of a player that is no enemy of `ai`, holding a valid squad; with `engaging`
// it must be engaging; with `outOfReach` its squad's reach must not cover its point.
bool IsAlliedCombatTask(const AITask* task, const AIPlayer& ai, bool engaging, bool outOfReach);

// The operations on a point's attackers (the combat tasks that hold it).
namespace AICombatTargets
{
// Allied combat tasks on the point that hold a valid squad.
int32_t CountAlliedTasksOn(const AIPlayer& ai, const AIStatsObject& target);
// The largest CountAlliedTasksOn over the valid points of the registry's list of `kind`
// (AISquadRegistry::MTARGET_Defend or MTARGET_Attack).
int32_t GetMaxAlliedTasksPerTarget(const AIPlayer& ai, uint32_t kind);
struct EngagedCount
{
    int32_t count = 0;
    uint32_t largestSquadId = 0;
};
// Engaging combat tasks on the point of players that are no enemies of `ai`, holding a valid
// squad, with the largest squad id among them.
EngagedCount CountEngagedTasksOn(const AIPlayer& ai, const AIStatsObject& target);
// The squad statistics ratings of the allied tasks on the point.
AIClassRating SumInTaskRatings(const AIPlayer& ai, const AIStatsObject& target, bool engaging,
                               bool outOfReach);
// The threat map's own side at the point plus the engaging allied tasks' squads.
AIClassRating GetOwnForceAtTarget(const AIPlayer& ai, const AIStatsMilitaryPoint& target);
// The squads of the allied engaging tasks on the point.
std::vector<AISquad*> CollectTargetingSquads(const AIPlayer& ai, const AIStatsObject& target);
bool IsAnyTaskAdvancedOn(const AIPlayer& ai, const AIStatsObject& target);
// 1.4142 times the larger horizontal extent of the world.
float GetMapDiagonal(const AIPlayer& ai);
}  // namespace AICombatTargets
