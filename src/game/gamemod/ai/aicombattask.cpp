/*
 * Runs one combat task of the computer player: a squad is tied to a military point, gathers at a
 * rally position, advances when the odds are good enough, waits at the target and fights whenever
 * it is engaged. TryStart picks or adopts squad and point, ChooseState finds the entry state, and
 * the Update methods then answer with the next state or with STATE_STAY. Tasks influence each
 * other through the attacker list on each point: TakeTarget and DropTarget maintain it, and the
 * AICombatTargets functions count and rate the allied squads found there. Those counts feed back
 * into target scoring and the decision to advance. CreateTaskInfo takes a snapshot through which
 * an interrupted task can later resume its state, rally position and wait timer.
 */
#include "game/gamemod/ai/aicombattask.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/debugrender.h"
#include "game/gamemod/ai/aicombatsupport.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadcombatstatus.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aistatssquad.h"

namespace
{
// Kept squared so that callers can compare it with reach * reach and need no square root.
float DistanceSq(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return Math::LengthSq(a - b);
}

float Distance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return Math::Length(a - b);
}

// The type tag is checked before the cast, so null and tasks of other types both come out as null.
const AICombatTask* AsCombatTask(const AITask* task)
{
    return task != nullptr && task->GetTaskType() == AITask::TASK_Combat
               ? static_cast<const AICombatTask*>(task)
               : nullptr;
}

// The two hosts are no enemies: the same host, or the same game team.
bool AreFriendly(const AIPlayer& a, const AIPlayer& b)
{
    return &a == &b || a.GetTeamID() == b.GetTeamID();
}

AISquadRegistry* GetRegistry(const AIPlayer* ai)
{
    return ai != nullptr ? ai->GetSquadRegistry() : nullptr;
}

// The squad's combat status (not engaged without a valid squad).
int32_t GetCombatStatus(const AISquad* squad)
{
    return squad != nullptr && squad->IsValid() && squad->GetAIPlayer() != nullptr
               ? GetSquadCombatStatus(squad, *squad->GetAIPlayer(), false)
               : SQUADCOMBAT_None;
}

// The entry of the list whose point stands for the entity.
const MilitaryTarget* FindTargetOfEntity(const std::vector<MilitaryTarget>& entries,
                                         const Entity& entity)
{
    // Entities are compared by address, so a different entity of the same kind does not match. The
    // first matching entry wins.
    for (const MilitaryTarget& entry : entries)
    {
        const AIStatsMilitaryPoint* point = entry.GetPoint();
        if (point != nullptr && point->GetEntity() == &entity)
        {
            return &entry;
        }
    }
    return nullptr;
}

// The debug drawing channel of the rally points.
constexpr const char* kRallyChannel = "TerrainLine";
constexpr uint32_t kRallyColour = 0xFF00FF00u;
constexpr float kRallyLineHeight = 0.3f;
}  // namespace

// AICombatTaskInfo

AICombatTaskInfo::AICombatTaskInfo(int32_t stateId, const Entity* targetEntity, int32_t waitStart,
                                   const AITaskMoveData& moveData, int32_t rallyCode,
                                   const Math::Vector3f& rallyPosition)
    : AITaskInfo(AITask::TASK_Combat, stateId),
      m_targetEntity(targetEntity),
      m_waitStart(waitStart),
      m_moveData(moveData),
      m_rallyCode(rallyCode),
      m_rallyPosition(rallyPosition)
{
}

// AICombatTask: construction

AICombatTask::AICombatTask(AIPlayer* owner, float priority, const AICombatStyle& style,
                           const AICombatScoreWeights& weights)
    : AISquadTask(owner, priority, AICombatSupport::GetTick()),
      m_style(style),
      m_weights(weights),
      m_waitStart(AICombatSupport::GetTick())
{
    AddStates();
}

// Adopts a squad that is given from outside, and its military point if it already has one, so
// TryStart finds both in place for COMBAT_Default. A null or invalid squad leaves the task empty,
// and TryStart then gives up.
AICombatTask::AICombatTask(AIPlayer* owner, const AICombatStyle& style, AISquad* squad)
    : AISquadTask(owner, 0.0f, AICombatSupport::GetTick()),
      m_style(style),
      m_waitStart(AICombatSupport::GetTick())
{
    AddStates();
    if (squad != nullptr && squad->IsValid())
    {
        AcquireSquad(squad);
        if (AIStatsMilitaryPoint* point = squad->GetMilitaryTarget())
        {
            TakeTarget(point);
        }
    }
}

AICombatTask::~AICombatTask()
{
    // The release has to happen before the object goes: the target's attacker list holds this
    // task's pointer, and the counting functions below dereference the entries of that list.
    SetLastResult(SR_Done);
    ReleaseResources();
}

const char* AICombatTask::GetCombatTypeName(int32_t combatType)
{
    switch (combatType)
    {
        case COMBAT_Attack:
            return "COMBAT_Attack";
        case COMBAT_Defend:
            return "COMBAT_Defend";
        case COMBAT_Default:
            return "COMBAT_Default";
        default:
            return "COMBAT_Unknown";
    }
}

AIStatsMilitaryPoint* AICombatTask::GetTarget() const
{
    return m_target.Get();
}

int32_t AICombatTask::Now() const
{
    return AICombatSupport::GetTick();
}

// Builds the state table that both constructors need before a state can be chosen. The callbacks
// get the machine passed in and `self` casts it back to the task, which holds because the records
// are only added to an AICombatTask.
void AICombatTask::AddStates()
{
    const auto self = [](AITaskState& machine) -> AICombatTask&
    { return static_cast<AICombatTask&>(machine); };
    // Takes a pointer to the style member and not its value, so one lambda serves both wait states
    // and the time left is worked out whenever the text is built.
    const auto ticksText = [self](int32_t AICombatStyle::*timeout)
    {
        return [self, timeout](AITaskState& machine, std::string& text)
        {
            AICombatTask& task = self(machine);
            char line[32];
            std::snprintf(line, sizeof(line), "(ticks %d)", task.TicksLeft(task.m_style.*timeout));
            text += line;
        };
    };

    Record moveToRally;
    moveToRally.id = STATE_MoveToRally;
    // The forwarding to the move state comes first, so that the assignments after it have the last
    // word on this record's callbacks.
    ForwardToSubMachine(moveToRally, GetMoveState());
    moveToRally.getTacticClass = [](AITaskState&) { return 2; };
    moveToRally.appendDebugText = nullptr;
    moveToRally.enter = [self](AITaskState& machine)
    {
        AICombatTask& task = self(machine);
        Target destination;
        destination.SetPosition(task.m_rallyPosition);
        task.StartMove(destination, MOVE_AttackMoveWhenEngaged);
    };
    moveToRally.update = [self](AITaskState& machine) { return self(machine).UpdateMoveToRally(); };
    std::snprintf(moveToRally.name.data(), moveToRally.name.size(), "%s", "STATE_MoveToRally");
    AddState(std::move(moveToRally));

    Record waitAtRally;
    waitAtRally.id = STATE_WaitAtRally;
    waitAtRally.enter = [self](AITaskState& machine) { self(machine).EnterWait(); };
    waitAtRally.update = [self](AITaskState& machine) { return self(machine).UpdateWaitAtRally(); };
    // While waiting, the squad's position of interest is the rally position and not the target it
    // will go for later.
    waitAtRally.getTargetPosition =
        [self](AITaskState& machine, const AISquad*, Math::Vector3f& position)
    {
        position = self(machine).m_rallyPosition;
        return true;
    };
    waitAtRally.getTacticClass = [](AITaskState&) { return 3; };
    waitAtRally.canShuffle = [](AITaskState&) { return true; };
    waitAtRally.debugRender = [self](AITaskState& machine)
    {
        const Math::Vector3f at = self(machine).m_rallyPosition;
        DebugRender::Draw(
            DebugRender::Line{at, {at.x, at.y + kRallyLineHeight, at.z}, kRallyColour},
            kRallyChannel);
    };
    waitAtRally.appendDebugText = ticksText(&AICombatStyle::timeoutTicksAtRally);
    std::snprintf(waitAtRally.name.data(), waitAtRally.name.size(), "%s", "STATE_WaitAtRally");
    AddState(std::move(waitAtRally));

    Record moveToTarget;
    moveToTarget.id = STATE_MoveToTarget;
    ForwardToSubMachine(moveToTarget, GetMoveState());
    moveToTarget.getTacticClass = [](AITaskState&) { return 2; };
    moveToTarget.appendDebugText = nullptr;
    // A point with an entity is approached by way of GetApproachTarget; one without is approached
    // at its bare position. With no point at all, the move starts with a destination that was
    // never set.
    moveToTarget.enter = [self](AITaskState& machine)
    {
        AICombatTask& task = self(machine);
        const AIStatsMilitaryPoint* point = task.GetTarget();
        Target destination;
        if (point != nullptr && point->GetEntity() != nullptr)
        {
            destination = GetApproachTarget(*task.GetAIPlayer(), *point->GetEntity());
        }
        else if (point != nullptr)
        {
            destination.SetPosition(point->GetPosition());
        }
        task.StartMove(destination, MOVE_AttackMoveInMelee);
    };
    moveToTarget.update = [self](AITaskState& machine)
    { return self(machine).UpdateMoveToTarget(); };
    std::snprintf(moveToTarget.name.data(), moveToTarget.name.size(), "%s", "STATE_MoveToTarget");
    AddState(std::move(moveToTarget));

    Record atTarget;
    atTarget.id = STATE_AtTarget;
    atTarget.enter = [self](AITaskState& machine) { self(machine).EnterWait(); };
    atTarget.update = [self](AITaskState& machine) { return self(machine).UpdateAtTarget(); };
    // Answers false and leaves the position alone when the target has gone, since a point can
    // disappear while the squad stands there.
    atTarget.getTargetPosition =
        [self](AITaskState& machine, const AISquad*, Math::Vector3f& position)
    {
        const AIStatsMilitaryPoint* point = self(machine).GetTarget();
        if (point == nullptr)
        {
            return false;
        }
        position = point->GetPosition();
        return true;
    };
    atTarget.getTacticClass = [](AITaskState&) { return 3; };
    atTarget.canShuffle = [](AITaskState&) { return true; };
    atTarget.appendDebugText = ticksText(&AICombatStyle::timeoutTicksAtTarget);
    std::snprintf(atTarget.name.data(), atTarget.name.size(), "%s", "STATE_AtTarget");
    AddState(std::move(atTarget));

    Record combat;
    combat.id = STATE_Combat;
    ForwardToSubMachine(combat, GetCombatState());
    // Relies on m_squadStatus being fresh: each path that returns STATE_Combat has just had
    // RefreshSquadStatus answer true. The target may be null here, because a squad can be drawn
    // into a fight without one.
    combat.enter = [self](AITaskState& machine)
    {
        AICombatTask& task = self(machine);
        task.GetCombatState().Start(task.m_squadStatus, task.GetTarget());
        task.SetCurrentSubState(&task.GetCombatState());
    };
    combat.update = [self](AITaskState& machine) { return self(machine).UpdateCombat(); };
    std::snprintf(combat.name.data(), combat.name.size(), "%s", "STATE_Combat");
    AddState(std::move(combat));
}

// Both move states share the one move sub-machine, so each entry restarts it with its own
// destination and mode. The host's arrival distance passed here is also the one ChooseState uses
// to decide whether the squad is there already.
void AICombatTask::StartMove(const Target& destination, int32_t mode)
{
    GetMoveState().Start(destination, AICombatSupport::GetTaskAP(*this), mode, true, GetTarget());
    SetCurrentSubState(&GetMoveState());
}

// Targets

void AICombatTask::TakeTarget(AIStatsMilitaryPoint* point)
{
    // Dropping first keeps the registrations paired: each AddAttacker and AddEngagement is undone
    // once, even when the same point is taken again. It also makes a null point simply mean "no
    // target".
    DropTarget();
    if (point == nullptr)
    {
        return;
    }
    m_target.Reset(point);
    point->AddAttacker(this);
    if (AISquadRegistry* registry = GetRegistry(GetAIPlayer()))
    {
        registry->AddEngagement(point);
    }
}

void AICombatTask::DropTarget()
{
    // Undoes TakeTarget. It uses Get and not GetValid, so that a point which still exists but is
    // no longer valid is also unregistered.
    if (AIStatsMilitaryPoint* point = m_target.Get())
    {
        if (AISquadRegistry* registry = GetRegistry(GetAIPlayer()))
        {
            registry->ReleaseEngagement(point);
        }
        point->RemoveAttacker(this);
    }
    // Runs even if no point came back, which clears a handle that is still set although its point
    // is gone.
    m_target.Reset();
}

// Gives the squad's remembered snapshot only if it came from a combat task with the same target
// entity; a snapshot about another target must not steer this one. The type check makes the cast
// valid.
const AICombatTaskInfo* AICombatTask::GetRememberedInfo() const
{
    const AISquad* squad = GetSquadResource();
    const AITaskInfo* info = squad != nullptr ? squad->GetRememberedTaskInfo() : nullptr;
    if (info == nullptr || info->GetTaskType() != TASK_Combat || !MatchesTaskInfo(*info))
    {
        return nullptr;
    }
    return static_cast<const AICombatTaskInfo*>(info);
}

// Decisions

bool AICombatTask::RefreshSquadStatus()
{
    // Stores the status as well as answering whether the squad is engaged: the enter callback of
    // STATE_Combat hands the stored value to the combat state.
    const AISquad* squad = GetSquadResource();
    m_squadStatus = GetCombatStatus(squad);
    return m_squadStatus != kNotEngaged;
}

// Decides whether to leave the rally and attack. The cheap, unconditional reasons come first (full
// aggression, a long enough engagement, enough squads), and the comparison of forces is made only
// when none of them applies. Without a squad or target the answer is false, so a caller that gets
// true may dereference the target.
bool AICombatTask::IsReadyToAdvance(bool squadHasCombatTarget) const
{
    const AISquad* squad = GetSquadResource();
    const AIStatsMilitaryPoint* target = GetTarget();
    if (squad == nullptr || target == nullptr)
    {
        return false;
    }
    const AIPlayer& ai = *GetAIPlayer();
    const AIMilitarySettings& military = const_cast<AIPlayer&>(ai).GetMilitary();
    if (squad->GetAggression() >= 1.0f)
    {
        return true;
    }
    // The engagement was registered by TakeTarget, so this lets a squad go after the host has been
    // after the point for the set time, whatever the odds.
    const AISquadRegistry* registry = GetRegistry(&ai);
    if (registry != nullptr &&
        registry->IsEngagedFor(target, static_cast<uint32_t>(military.advanceTimer)))
    {
        return true;
    }
    // Squads waiting at their rally count as engaged, this one included, but squads still walking
    // to it do not. With advanceSquadCount 3, two squads waiting and one already at the target are
    // enough to set off.
    if (AICombatTargets::CountEngagedTasksOn(ai, *target).count >= military.advanceSquadCount)
    {
        return true;
    }
    // Recent deaths make the enemy look stronger only for a squad that has no military point
    // assigned yet; one that has is judged by the present enemy alone.
    const AIClassRating enemy =
        AICombatSupport::GetEnemyRatingAt(ai, target->GetPosition(), !squadHasCombatTarget);
    const AIClassRating own = AICombatTargets::GetOwnForceAtTarget(ai, *target);
    // Nothing of ours there that the enemy can hurt. Without any force of ours at all this says
    // nothing (it would send a lone squad at any defence): the ratio below decides.
    bool present = false;
    bool exposed = false;
    // Compared per armour type. If our durability is all in type 1 and the enemy's ranged damage
    // is all in type 0, `present` is true and `exposed` false, and the squad goes without looking
    // at the ratio.
    for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
    {
        present = present || own.durability[i] > 0.0f;
        exposed = exposed || (own.durability[i] > 0.0f && enemy.rangedDamage[i] > 0.0f);
    }
    if (present && !exposed)
    {
        return true;
    }
    // Once an allied squad has moved past its rally, the bar is scaled so that others follow more
    // readily when the multiplier is below 1. With a percentage of 1.5 and a multiplier of 0.8, a
    // ratio of 1.2 is enough instead of 1.5.
    float threshold = military.advanceRatingPercentage;
    if (AICombatTargets::IsAnyTaskAdvancedOn(ai, *target))
    {
        threshold *= military.advanceInertiaMultiplier;
    }
    return GetCombatRatio(own, enemy) >= threshold;
}

// A squad that wants reinforcing goes to be reinforced, whatever rally location the style prefers.
int32_t AICombatTask::GetRallyKind() const
{
    const AISquad* squad = GetSquadResource();
    if (squad == nullptr)
    {
        return RALLY_None;
    }
    if (squad->WantsReinforcing())
    {
        return RALLY_ReinforcePoint;
    }
    return m_style.rallyLocation;
}

// Answers with a code and writes the position when that code is RC_Found. A target without an
// entity gives RC_None for every kind, even for the base, so the rally logic needs a live target
// entity.
int32_t AICombatTask::ComputeRallyPoint(int32_t kind, Math::Vector3f& position) const
{
    const AISquad* squad = GetSquadResource();
    AIPlayer* ai = GetAIPlayer();
    const AIStatsMilitaryPoint* target = GetTarget();
    if (squad == nullptr || ai == nullptr || target == nullptr || target->GetEntity() == nullptr)
    {
        return RC_None;
    }
    switch (kind)
    {
        case RALLY_InBase:
        {
            AIPlayerStats* own = ai->GetOwnStats();
            if (own == nullptr)
            {
                return RC_None;
            }
            position = own->GetBasePosition();
            return RC_Found;
        }
        case RALLY_LastPosSafe:
        case RALLY_NearDefendPoint:
        case RALLY_ReinforcePoint:
        {
            int32_t code = FindRallyPosition(kind, *squad, *ai, *target->GetEntity(), position);
            // Only reinforcing falls back to a headquarters or spawner. It is the one nearest to
            // the squad, not to the target, since the squad has to walk there first.
            if (code == RC_None && kind == RALLY_ReinforcePoint)
            {
                const Squad* simSquad = squad->GetSquad();
                const AIStatsMilitaryPoint* nearest =
                    simSquad != nullptr
                        ? FindNearestRallyPoint(*ai, AICombatSupport::GetSquadPosition(*squad))
                        : nullptr;
                if (nearest != nullptr)
                {
                    position = nearest->GetPosition();
                    code = RC_Found;
                }
            }
            return code;
        }
        default:
            return RC_None;
    }
}

// Takes the first available squad that has an acceptable point, not the best pair of all squads
// and points, so the order of the registry's list decides between squads. On false both outputs
// are null.
bool AICombatTask::ChooseCombatSquadAndTarget(AISquad*& squad, AIStatsMilitaryPoint*& target) const
{
    squad = nullptr;
    target = nullptr;
    AIPlayer* ai = GetAIPlayer();
    AISquadRegistry* registry = GetRegistry(ai);
    if (registry == nullptr || registry->GetSquads().GetAvailable().empty())
    {
        return false;
    }
    const bool attack = m_style.combatType == COMBAT_Attack;
    const uint32_t kind =
        attack ? AISquadRegistry::MTARGET_Attack : AISquadRegistry::MTARGET_Defend;
    const std::vector<MilitaryTarget>& entries = registry->GetTargets(kind);
    AIPlayerStats* own = ai->GetOwnStats();
    const Math::Vector3f base = own != nullptr ? own->GetBasePosition() : Math::Vector3f{};
    // The allied task count of the busiest point. ScoreCombatTarget divides by it, which places
    // each point between "nobody there" (1) and "the busiest" (0).
    int32_t maxAllied = AICombatTargets::GetMaxAlliedTasksPerTarget(*ai, kind);

    for (AISquad* candidate : registry->GetSquads().GetAvailable())
    {
        if (candidate == nullptr)
        {
            continue;
        }
        // A free squad that can fight for the task. The scores ask nothing it would change, so
        // it is asked only of a candidate that has a point to go for (the remembered point
        // counts towards the allied tasks only for a free one, so it is asked first there).
        const auto isFree = [&]
        {
            return AICombatSupport::CanFightFor(*candidate, attack) &&
                   candidate->GetMilitaryTarget() == nullptr &&
                   GetCombatStatus(candidate) == kNotEngaged;
        };
        bool free = false;
        AIStatsMilitaryPoint* best = nullptr;
        float bestScore = 0.0f;
        const AITaskInfo* info = candidate->GetRememberedTaskInfo();
        if (info != nullptr && info->GetTaskType() == TASK_Combat)
        {
            const Entity* entity = static_cast<const AICombatTaskInfo*>(info)->GetTargetEntity();
            const MilitaryTarget* remembered =
                entity != nullptr ? FindTargetOfEntity(entries, *entity) : nullptr;
            AIStatsMilitaryPoint* point = remembered != nullptr ? remembered->GetPoint() : nullptr;
            if (point != nullptr && point->IsValid())
            {
                // With a remembered point the freedom check comes early, and a squad that fails it
                // is passed over entirely, including for the other points.
                if (!isFree())
                {
                    continue;
                }
                free = true;
                maxAllied = std::max(maxAllied, AICombatTargets::CountAlliedTasksOn(*ai, *point));
                // The weight favours going back to the former target. If its plain score is 2 and
                // inertia is 1.5, it stands at 3, so another point scoring 2.8 loses and one
                // scoring 3.2 wins.
                const float score =
                    ScoreCombatTarget(point, remembered->importance, *candidate, base, maxAllied) *
                    m_weights.inertia;
                // A score of 0 is accepted here but not in the loop below, so the remembered point
                // stays the choice when no other point scores above 0.
                if (score >= 0.0f)
                {
                    best = point;
                    bestScore = score;
                }
            }
        }
        for (const MilitaryTarget& entry : entries)
        {
            const float score =
                ScoreCombatTarget(entry.GetPoint(), entry.importance, *candidate, base, maxAllied);
            // The comparison is strict, so on a tie the remembered point or the earlier entry is
            // kept.
            if (score > 0.0f && score > bestScore)
            {
                best = entry.GetPoint();
                bestScore = score;
            }
        }
        // `free` saves asking again for a squad that was already checked on the way through its
        // remembered point.
        if (best != nullptr && (free || isFree()))
        {
            squad = candidate;
            target = best;
            return true;
        }
    }
    return false;
}

// Adds up the point's importance, its nearness to the squad, its distance from the base, the lack
// of allied crowding and the gain against the enemy there. 0 stands for "do not go": it is
// returned for an invalid point or squad and when the squad would not improve the fight.
float AICombatTask::ScoreCombatTarget(const AIStatsMilitaryPoint* point, float priority,
                                      const AISquad& squad, const Math::Vector3f& base,
                                      int32_t maxAllied) const
{
    if (point == nullptr || !point->IsValid() || !squad.IsValid())
    {
        return 0.0f;
    }
    const AIPlayer& ai = *GetAIPlayer();
    const AIClassRating enemy = AICombatSupport::GetEnemyRatingAt(ai, point->GetPosition(), true);
    // Counts every allied squad assigned to the point, on its way or not and within reach or not,
    // because the question is what this candidate would add to what is already planned.
    AIClassRating own = AICombatTargets::SumInTaskRatings(ai, *point, false, false);
    const float ratio = GetCombatRatio(own, enemy);
    float threat = 0.0f;
    // Starts at the full weight and is reduced only in the branch without a threat; a contested
    // point keeps the full value, so joining allies there costs nothing.
    float clumps = m_weights.avoidClumpsAtNoThreat;
    // Without any enemy force at the point there is no fight to weigh (the ratio of two empty
    // ratings is 1, which would make every undefended point score 0).
    const bool enemyThere = enemy.Total() > 0.0f || enemy.GetTotalRangedDamage() > 0.0f;
    if (enemy.GetTotalRangedDamage() > 0.0f ||
        (enemyThere && ratio <= const_cast<AIPlayer&>(ai).GetMilitary().advanceRatingPercentage))
    {
        // The outcome is taken from the enemy's side, so a lower value is better for us. It is
        // measured without and then with the candidate, and a squad that does not lower it is
        // refused.
        const float before = GetCombatOutcome(enemy, own);
        if (const AIStatsSquad* stats = squad.GetStats())
        {
            own.Add(stats->GetRating());
        }
        const float with = GetCombatOutcome(enemy, own);
        if (with >= before)
        {
            return 0.0f;
        }
        // Scores the share of the enemy's advantage that the squad removes: from 4 down to 1 gives
        // (1 - 1/4) = 0.75 of the weight, and anything at or below 0 gives all of it. If the enemy
        // had no advantage to begin with, the term stays 0 and the division is avoided.
        if (before > 0.0f)
        {
            threat = (1.0f - std::max(with, 0.0f) / before) * m_weights.threat;
        }
    }
    else if (maxAllied > 0)
    {
        const float allied = static_cast<float>(AICombatTargets::CountAlliedTasksOn(ai, *point));
        // With the busiest point at 4 tasks, a point with 1 gets 0.75 of the weight and the
        // busiest itself gets 0, which spreads squads over undefended points.
        clumps = (1.0f - allied / static_cast<float>(maxAllied)) * m_weights.avoidClumpsAtNoThreat;
    }
    const float mobility = AICombatSupport::GetMobilityPriority(squad);
    const float diagonal = AICombatTargets::GetMapDiagonal(ai);
    const Math::Vector3f squadPosition = AICombatSupport::GetSquadPosition(squad);
    // Nearer points score higher. At 100 units on a map diagonal of 500 with mobility 1, the
    // factor is 1 - 0.2 + 1 = 1.8. Mobility is added here, so it raises all of a squad's points by
    // the same amount.
    const float near =
        diagonal > 0.0f
            ? (1.0f - Distance(point->GetPosition(), squadPosition) / diagonal + mobility) *
                  m_weights.distanceToSquad
            : 0.0f;
    // Here mobility multiplies the distance, so mobile squads are drawn further from the base: 250
    // of 500 gives 0.5 with mobility 1 and 1.0 with mobility 2, each times the weight.
    const float far = diagonal > 0.0f ? Distance(point->GetPosition(), base) / diagonal * mobility *
                                            m_weights.distanceToBase
                                      : 0.0f;
    // A NaN would make every later comparison false; turned into 0 it counts as an ordinary
    // refusal.
    return AICombatSupport::Sanitised(far + priority + near + clumps + threat);
}

// Picks the state to enter, in order of urgency: fight, end without a target, take up the
// remembered state, advance, and last rally. It also sets the rally fields and m_resume, which the
// entered state reads.
int32_t AICombatTask::ChooseState(bool resume)
{
    m_resume = false;
    if (RefreshSquadStatus())
    {
        return STATE_Combat;
    }
    // Only an attack ends for want of a target. The other types go on: IsReadyToAdvance is false
    // without a target and no rally is found, so they end up in STATE_WaitAtRally.
    if (m_style.combatType == COMBAT_Attack && m_target.GetValid() == nullptr)
    {
        return STATE_DONE;
    }
    if (resume)
    {
        const AICombatTaskInfo* info = GetRememberedInfo();
        // A remembered fight is not resumed, since the check above has just found the squad not
        // engaged. FindState rejects an id that has no record in this machine.
        if (info != nullptr && info->GetStateID() != STATE_Combat &&
            FindState(info->GetStateID()) != nullptr)
        {
            // Only the two waiting states have a timer to restore, and EnterWait uses this flag
            // up.
            m_resume =
                info->GetStateID() == STATE_WaitAtRally || info->GetStateID() == STATE_AtTarget;
            m_rallyCode = info->GetRallyCode();
            m_rallyPosition = info->GetRallyPosition();
            return info->GetStateID();
        }
    }
    const AISquad* squad = GetSquadResource();
    const float reach = AICombatSupport::GetTaskAP(*this);
    const Math::Vector3f squadPosition =
        squad != nullptr ? AICombatSupport::GetSquadPosition(*squad) : Math::Vector3f{};
    if (IsReadyToAdvance(squad != nullptr && squad->GetMilitaryTarget() != nullptr))
    {
        // IsReadyToAdvance has already ruled out a null target. Squared distances are compared:
        // with a reach of 5, a squad 4 away gives 16 <= 25 and counts as having arrived.
        return DistanceSq(squadPosition, GetTarget()->GetPosition()) <= reach * reach
                   ? STATE_AtTarget
                   : STATE_MoveToTarget;
    }
    // The search works on a copy, so a failed one leaves the last good rally position in place for
    // STATE_WaitAtRally.
    Math::Vector3f rally = m_rallyPosition;
    m_rallyCode = ComputeRallyPoint(GetRallyKind(), rally);
    if (m_rallyCode != RC_Found)
    {
        return STATE_WaitAtRally;
    }
    m_rallyPosition = rally;
    return DistanceSq(squadPosition, m_rallyPosition) <= reach * reach ? STATE_WaitAtRally
                                                                       : STATE_MoveToRally;
}

// A task that has not begun yet answers with the state its squad remembers, so allied counts on a
// point do not drop while a task is being restarted.
int32_t AICombatTask::GetEngagementState() const
{
    if (GetCurrentState() != STATE_START)
    {
        return GetCurrentState();
    }
    const AICombatTaskInfo* info = GetRememberedInfo();
    return info != nullptr ? info->GetStateID() : STATE_START;
}

bool AICombatTask::IsSquadNearTarget() const
{
    const AISquad* squad = GetSquadResource();
    const AIStatsMilitaryPoint* target = GetTarget();
    return squad != nullptr && target != nullptr &&
           IsSquadNear(squad, target->GetPosition(), AICombatSupport::GetTaskAP(*this));
}

bool AICombatTask::IsEngaging() const
{
    return IsOnTheWay(true);
}

bool AICombatTask::HasAdvanced() const
{
    return IsOnTheWay(false);
}

// Shared by IsEngaging and HasAdvanced, which differ only in whether waiting at the rally counts.
// Moving to the rally counts for neither.
bool AICombatTask::IsOnTheWay(bool waitingAtRally) const
{
    if (GetSquadResource() == nullptr)
    {
        return false;
    }
    switch (GetEngagementState())
    {
        case STATE_WaitAtRally:
            return waitingAtRally;
        case STATE_MoveToTarget:
        case STATE_AtTarget:
            return true;
        // A fight counts only near the target; a squad held up by enemies on the way there is no
        // help at the point.
        case STATE_Combat:
            return IsSquadNearTarget();
        default:
            return false;
    }
}

// States

int32_t AICombatTask::TicksLeft(int32_t timeout) const
{
    // With a start at tick 100 and a timeout of 80, tick 150 leaves 30. At tick 200 the result
    // would be -20 and is raised to 0.
    const int32_t left = m_waitStart + timeout - Now();
    return std::max(left, 0);
}

// A resumed wait keeps its old start tick, so being interrupted does not grant the squad a whole
// new timeout. The flag is cleared once used, which makes the next wait start afresh.
void AICombatTask::EnterWait()
{
    const AICombatTaskInfo* info = m_resume ? GetRememberedInfo() : nullptr;
    if (info != nullptr)
    {
        m_waitStart = info->GetWaitStart();
        m_resume = false;
    }
    else
    {
        m_waitStart = Now();
    }
}

// Compares with the position last accepted, not with the last one computed, so small shifts are
// ignored but still add up. With a reach of 5, a shift of 3 changes nothing, and a further 3 the
// same way makes 6 and moves the rally. The code is handed back even on false, as the callers look
// for RC_Deferred.
bool AICombatTask::RallyPointMoved(int32_t& freshCode)
{
    Math::Vector3f rally = m_rallyPosition;
    freshCode = ComputeRallyPoint(GetRallyKind(), rally);
    const float reach = AICombatSupport::GetTaskAP(*this);
    if (freshCode == RC_Found && DistanceSq(rally, m_rallyPosition) > reach * reach)
    {
        m_rallyPosition = rally;
        m_rallyCode = RC_Found;
        return true;
    }
    return false;
}

// The checks shared by both rally states, the most urgent first: being in a fight beats advancing,
// and advancing beats following a moved rally point. STATE_STAY tells the caller to carry on with
// its own work.
int32_t AICombatTask::CheckAtRally(int32_t& freshCode)
{
    freshCode = RC_None;
    if (RefreshSquadStatus())
    {
        return STATE_Combat;
    }
    const AISquad* squad = GetSquadResource();
    if (IsReadyToAdvance(squad != nullptr && squad->GetMilitaryTarget() != nullptr))
    {
        return STATE_MoveToTarget;
    }
    if (RallyPointMoved(freshCode))
    {
        return STATE_MoveToRally;
    }
    return STATE_STAY;
}

int32_t AICombatTask::UpdateMoveToRally()
{
    int32_t freshCode = RC_None;
    if (const int32_t next = CheckAtRally(freshCode); next != STATE_STAY)
    {
        return next;
    }
    // The move is stepped only after the checks, so no step is spent on a walk that is about to be
    // abandoned.
    const int32_t result = GetMoveState().Step();
    if (result == SR_Done || result == SR_DoneKeepInertia)
    {
        return STATE_WaitAtRally;
    }
    if (result == SR_Running && freshCode == RC_Deferred)
    {
        return STATE_REPEAT;
    }
    return StepResultToState(result);
}

int32_t AICombatTask::UpdateWaitAtRally()
{
    int32_t freshCode = RC_None;
    if (const int32_t next = CheckAtRally(freshCode); next != STATE_STAY)
    {
        return next;
    }
    // The wait goes on until the timeout, with the conditions to advance checked anew at each
    // update. If they are never met the task ends here and does not attack against the odds.
    if (Now() - m_waitStart < m_style.timeoutTicksAtRally)
    {
        return freshCode == RC_Deferred ? STATE_REPEAT : STATE_STAY;
    }
    return STATE_DONE;
}

// Unlike in the rally states, the readiness to advance is not checked again: a squad on its way
// does not turn back because the ratio has dropped. Only a fight, or the result of the move, takes
// it out of this state.
int32_t AICombatTask::UpdateMoveToTarget()
{
    if (RefreshSquadStatus())
    {
        return STATE_Combat;
    }
    const int32_t result = GetMoveState().Step();
    if (result == SR_Done || result == SR_DoneKeepInertia)
    {
        return STATE_AtTarget;
    }
    return StepResultToState(result);
}

int32_t AICombatTask::UpdateAtTarget()
{
    if (RefreshSquadStatus())
    {
        return STATE_Combat;
    }
    return Now() - m_waitStart < m_style.timeoutTicksAtTarget ? STATE_STAY : STATE_DONE;
}

// After the fight the state is chosen from scratch, without the snapshot, because the squad may
// stand elsewhere and the balance may have changed. ChooseState may well answer STATE_Combat again
// if the squad is still engaged.
int32_t AICombatTask::UpdateCombat()
{
    const int32_t result = GetCombatState().Step();
    if (result == SR_Done || result == SR_DoneKeepInertia)
    {
        return m_target.GetValid() != nullptr ? ChooseState(false) : STATE_DONE;
    }
    return StepResultToState(result);
}

// AITaskState and AITask

int32_t AICombatTask::GetInitialState() const
{
    // Not a pure query despite being const: choosing updates the squad status, the rally fields
    // and m_resume of this task, hence the cast.
    return const_cast<AICombatTask*>(this)->ChooseState(true);
}

void AICombatTask::AppendDebugSummary(std::string& text) const
{
    text += "(style ";
    text += GetCombatTypeName(m_style.combatType);
    text += ")";
}

void AICombatTask::AppendDebugDetails(std::string& text) const
{
    AISquadTask::AppendDebugDetails(text);
    // Holds only formatted numbers; blueprint file names go straight into the string, so their
    // length does not matter here.
    char line[96];
    const AISquad* squad = GetSquadResource();
    const Squad* simSquad = squad != nullptr ? squad->GetSquad() : nullptr;
    if (simSquad != nullptr)
    {
        std::snprintf(line, sizeof(line), "%u ", simSquad->GetID());
        text += "\nSquad (this task):\n";
        text += line;
        text += simSquad->GetBlueprint() != nullptr ? simSquad->GetBlueprint()->GetFilename() : "";
        text += '\n';
    }
    const AIStatsMilitaryPoint* target = GetTarget();
    if (target == nullptr)
    {
        return;
    }
    const AIPlayer& ai = *GetAIPlayer();
    text += "\nTarget:\n";
    if (const Entity* entity = target->GetEntity())
    {
        std::snprintf(line, sizeof(line), "%u ", entity->GetID());
        text += line;
        text += entity->GetBlueprint() != nullptr ? entity->GetBlueprint()->GetFilename() : "";
        text += '\n';
    }
    // Shown without recent deaths, while the percentage at the end includes them, so the two need
    // not agree.
    AICombatSupport::GetEnemyRatingAt(ai, target->GetPosition(), false).AppendDebugText(text);
    text += '\n';
    if (simSquad == nullptr || !target->IsValid())
    {
        return;
    }
    text += "\nSquads (all tasks with target):\n";
    for (const AISquad* other : AICombatTargets::CollectTargetingSquads(ai, *target))
    {
        const Squad* otherSquad = other->GetSquad();
        if (otherSquad == nullptr)
        {
            continue;
        }
        std::snprintf(line, sizeof(line), "%u ", otherSquad->GetID());
        text += line;
        text +=
            otherSquad->GetBlueprint() != nullptr ? otherSquad->GetBlueprint()->GetFilename() : "";
        text += '\n';
    }
    // Uses the same filter as the list of squads above it (engaging, within reach or not), so the
    // sum belongs to the squads shown.
    AICombatTargets::SumInTaskRatings(ai, *target, true, false).AppendDebugText(text);
    text += '\n';
    const float ratio =
        GetCombatRatio(AICombatTargets::GetOwnForceAtTarget(ai, *target),
                       AICombatSupport::GetEnemyRatingAt(ai, target->GetPosition(), true));
    // FLT_MAX times 100 would overflow to infinity, so that ratio gets no line. A ratio of 0.85
    // prints as 85.00.
    if (ratio != FLT_MAX)
    {
        std::snprintf(line, sizeof(line), "%0.2f %% of Target Rating",
                      static_cast<double>(ratio * 100.0f));
        text += line;
        text += '\n';
    }
}

void AICombatTask::ReleaseResources()
{
    // The base class gives back the squad and DropTarget then unregisters the point. A second call
    // finds no target and does nothing more to it, which matters because the destructor calls this
    // too.
    AISquadTask::ReleaseResources();
    DropTarget();
}

int32_t AICombatTask::TryStart(const ResourceAmount& /*available*/)
{
    switch (m_style.combatType)
    {
        case COMBAT_Attack:
        case COMBAT_Defend:
        {
            AISquad* squad = nullptr;
            AIStatsMilitaryPoint* target = nullptr;
            // Having no suitable pair is a passing condition, so the answer is SC_NotNow and not
            // SC_GiveUp.
            if (!ChooseCombatSquadAndTarget(squad, target))
            {
                return SC_NotNow;
            }
            AcquireSquad(squad);
            TakeTarget(target);
            if (m_style.combatType == COMBAT_Attack && !m_launched)
            {
                // A task sent back to pending and started again is still the one attack.
                m_launched = true;
                GetAIPlayer()->CountAttackLaunched();
            }
            return SC_Ready;
        }
        case COMBAT_Default:
        {
            // Uses the squad adopted in the constructor and never looks for another, so without
            // one there is nothing to wait for. A target is optional and is picked up late if the
            // squad has been given one since.
            AISquad* squad = GetSquadResource();
            if (squad == nullptr)
            {
                return SC_GiveUp;
            }
            if (GetTarget() == nullptr)
            {
                if (AIStatsMilitaryPoint* point = squad->GetMilitaryTarget())
                {
                    TakeTarget(point);
                }
            }
            return SC_Ready;
        }
        default:
            return SC_GiveUp;
    }
}

bool AICombatTask::IsStillValid()
{
    const AIStatsMilitaryPoint* target = m_target.Get();
    // Tells a target that was set and then lost from one that was never set: the first ends the
    // task, the second is allowed. The point must be dropped here so that its registrations do not
    // outlast it.
    if (m_target.IsSet() &&
        (target == nullptr || !target->IsValid() || target->GetEntity() == nullptr))
    {
        DropTarget();
        return false;
    }
    if (AISquad* squad = GetSquad(); squad != nullptr && !squad->IsValid())
    {
        // Calls the base version on purpose: it lets go of the squad but leaves the target
        // registered until the task releases everything.
        AISquadTask::ReleaseResources();
    }
    const AISquad* squad = GetSquadResource();
    if (squad == nullptr)
    {
        return false;
    }
    // If the squad has been assigned to another point, this task is out of date. A squad with no
    // assignment is fine.
    const AIStatsMilitaryPoint* assigned = squad->GetMilitaryTarget();
    return assigned == nullptr || assigned == m_target.Get();
}

float AICombatTask::GetPriorityBonus() const
{
    if (IsSpecialStateID(GetCurrentState()))
    {
        return 0.0f;
    }
    // Asked first, so a fight close to the target gives 50 like the rest of the advance, and the
    // last line gives its 100 only to a fight away from it.
    if (IsEngaging())
    {
        return 50.0f;
    }
    return GetCurrentState() == STATE_Combat ? 100.0f : 0.0f;
}

// Saves what GetRememberedInfo, ChooseState and EnterWait read back later. The target is kept as
// its entity and not as the point; FindTargetOfEntity leads back from the entity to an entry of
// the current list.
std::unique_ptr<AITaskInfo> AICombatTask::CreateTaskInfo() const
{
    const AIStatsMilitaryPoint* target = GetTarget();
    const AITaskMoveData move = AICombatSupport::GetMoveData(const_cast<AICombatTask&>(*this));
    return std::make_unique<AICombatTaskInfo>(GetCurrentState(),
                                              target != nullptr ? target->GetEntity() : nullptr,
                                              m_waitStart, move, m_rallyCode, m_rallyPosition);
}

bool AICombatTask::MatchesTaskInfo(const AITaskInfo& info) const
{
    if (info.GetTaskType() != TASK_Combat)
    {
        return false;
    }
    const auto& combat = static_cast<const AICombatTaskInfo&>(info);
    const AIStatsMilitaryPoint* target = GetTarget();
    // Two records without a target match each other. A target that has lost its entity matches
    // nothing, because null is excluded below.
    if (target == nullptr)
    {
        return combat.GetTargetEntity() == nullptr;
    }
    return combat.GetTargetEntity() != nullptr && combat.GetTargetEntity() == target->GetEntity();
}

const AITaskMoveData* AICombatTask::GetTaskInfoData(const AITaskInfo& info) const
{
    // The pointer leads into `info` itself and is good only as long as that object lives.
    return info.GetTaskType() == TASK_Combat
               ? &static_cast<const AICombatTaskInfo&>(info).GetMoveData()
               : nullptr;
}

// Allied tasks

bool IsAlliedCombatTask(const AITask* task, const AIPlayer& ai, bool engaging, bool outOfReach)
{
    // Passes combat tasks of the same host or team that hold a squad, so callers may dereference
    // GetSquadResource after a true. The two flags narrow this down further.
    const AICombatTask* combat = AsCombatTask(task);
    if (combat == nullptr || combat->GetAIPlayer() == nullptr ||
        !AreFriendly(*combat->GetAIPlayer(), ai))
    {
        return false;
    }
    const AISquad* squad = combat->GetSquadResource();
    if (squad == nullptr)
    {
        return false;
    }
    if (engaging && !combat->IsEngaging())
    {
        return false;
    }
    // Keeps just the squads whose reach does not cover their target yet. A task without a target
    // passes, as there is no position to test.
    if (outOfReach)
    {
        const AIStatsMilitaryPoint* target = combat->GetTarget();
        if (target != nullptr &&
            AICombatSupport::SquadReachCovers(ai, *squad, target->GetPosition()))
        {
            return false;
        }
    }
    return true;
}

namespace AICombatTargets
{
// Counts assigned tasks in any state, unlike CountEngagedTasksOn, which needs the squad to be
// waiting at its rally or further on.
int32_t CountAlliedTasksOn(const AIPlayer& ai, const AIStatsObject& target)
{
    int32_t count = 0;
    for (const AICombatTask* task : target.GetAttackers())
    {
        count += IsAlliedCombatTask(task, ai, false, false) ? 1 : 0;
    }
    return count;
}

int32_t GetMaxAlliedTasksPerTarget(const AIPlayer& ai, uint32_t kind)
{
    const AISquadRegistry* registry = GetRegistry(&ai);
    int32_t most = 0;
    if (registry == nullptr)
    {
        return most;
    }
    for (const MilitaryTarget& entry : registry->GetTargets(kind))
    {
        const AIStatsMilitaryPoint* point = entry.GetPoint();
        // Invalid points are left out, so tasks on a dead point do not inflate the divisor used in
        // the scoring.
        if (point != nullptr && point->IsValid())
        {
            most = std::max(most, CountAlliedTasksOn(ai, *point));
        }
    }
    return most;
}

EngagedCount CountEngagedTasksOn(const AIPlayer& ai, const AIStatsObject& target)
{
    EngagedCount result;
    for (const AICombatTask* task : target.GetAttackers())
    {
        if (task == nullptr || task->GetAIPlayer() == nullptr ||
            !AreFriendly(*task->GetAIPlayer(), ai) || task->GetSquadResource() == nullptr ||
            !task->IsEngaging())
        {
            continue;
        }
        ++result.count;
        // Keeps the highest squad id among the counted tasks beside the count itself.
        result.largestSquadId = std::max(result.largestSquadId, task->GetSquadId());
    }
    return result;
}

AIClassRating SumInTaskRatings(const AIPlayer& ai, const AIStatsObject& target, bool engaging,
                               bool outOfReach)
{
    AIClassRating sum;
    for (const AICombatTask* task : target.GetAttackers())
    {
        if (!IsAlliedCombatTask(task, ai, engaging, outOfReach))
        {
            continue;
        }
        // A squad without statistics adds nothing to the sum, though it still counts as a task
        // elsewhere.
        if (const AIStatsSquad* stats = task->GetSquadResource()->GetStats())
        {
            sum.Add(stats->GetRating());
        }
    }
    return sum;
}

// Adds the threat map's rating of our side at the point to the engaged squads that do not reach it
// yet. Leaving out those that do keeps them from being counted twice: with A at the point and B on
// its way, the sum is the map's value plus B.
AIClassRating GetOwnForceAtTarget(const AIPlayer& ai, const AIStatsMilitaryPoint& target)
{
    AIClassRating own = AICombatSupport::GetOwnRatingAt(ai, target.GetPosition());
    own.Add(SumInTaskRatings(ai, target, true, true));
    return own;
}

// The pointers are borrowed from the tasks and none is null, but they should not be kept longer
// than the tasks hold their squads.
std::vector<AISquad*> CollectTargetingSquads(const AIPlayer& ai, const AIStatsObject& target)
{
    std::vector<AISquad*> squads;
    for (const AICombatTask* task : target.GetAttackers())
    {
        if (IsAlliedCombatTask(task, ai, true, false))
        {
            squads.push_back(task->GetSquadResource());
        }
    }
    return squads;
}

bool IsAnyTaskAdvancedOn(const AIPlayer& ai, const AIStatsObject& target)
{
    for (const AICombatTask* task : target.GetAttackers())
    {
        // Waiting at the rally is enough for the first test but not for HasAdvanced, so the
        // threshold changes only after a squad has really set off.
        if (IsAlliedCombatTask(task, ai, true, false) && task->HasAdvanced())
        {
            return true;
        }
    }
    return false;
}

// The longer side times the square root of 2: right for a square map and too long for others,
// 565.68 instead of 500 for 400 by 300. Distances divided by it therefore stay within about 1 on
// the map. Without a world it is 0, which the scoring tests before dividing.
float GetMapDiagonal(const AIPlayer& /*ai*/)
{
    if (g_World == nullptr)
    {
        return 0.0f;
    }
    return 1.4142f * std::max(g_World->GetPlayableWidth(), g_World->GetPlayableLength());
}
}  // namespace AICombatTargets
