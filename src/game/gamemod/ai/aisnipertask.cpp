/*
 * Drives one sniper squad through five states whose updates ask the static squad queries and
 * answer the next state. The queries weigh the squad's rating against those of the enemies it has
 * close by or remembers. ChooseSniperTarget sets m_positionTarget, which EnterMove hands to the
 * move machine; a state that finds an enemy stores it in m_fireTarget before answering STATE_Fire,
 * because EnterFire reads it from there. Move and RunForIt share one move machine, so each starts
 * it afresh on entry. In Move, Fire and Defend the health and threat tests come before the search
 * for an enemy.
 */
#include "game/gamemod/ai/aisnipertask.h"

#include <cstdio>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/random.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aicombatsupport.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aistatssquad.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadscanrecord.h"

namespace
{
const Squad* SimSquadOf(const AISquad* squad)
{
    return squad != nullptr && squad->IsValid() ? squad->GetSquad() : nullptr;
}

// Calls `visit(entity, enemy statistics)` for every close enemy of the squad whose squad the
// AI player's statistics record.
template <typename Visit>
void ForEachRatedCloseEnemy(const AISquad& squad, Visit&& visit)
{
    // The squad is used without a validity test here, so callers check it with SimSquadOf first.
    const Squad* simSquad = squad.GetSquad();
    const AIPlayer* ai = squad.GetAIPlayer();
    const SquadScanRecord* scan = simSquad != nullptr ? SquadScanRecord::Of(*simSquad) : nullptr;
    const AISharedStatistics* shared = ai != nullptr ? ai->GetSharedStatistics() : nullptr;
    if (scan == nullptr || shared == nullptr || g_World == nullptr)
    {
        return;
    }
    // The scan lists entities, not squads: an enemy squad with several listed members is visited
    // once for each. Entities that no longer exist, have no squad or belong to a player without a
    // record are passed over.
    for (const uint32_t id : scan->GetCloseEnemies().GetIDs())
    {
        const Entity* entity = g_World->GetEntityFromID(id);
        const Squad* enemy = entity != nullptr ? GetEntitySquad(*entity) : nullptr;
        const AIPlayerStats* owner =
            enemy != nullptr ? shared->FindPlayerStats(entity->GetOwnerID()) : nullptr;
        const AIStatsSquad* stats =
            owner != nullptr ? owner->GetSquads().FindById(enemy->GetID()) : nullptr;
        if (stats != nullptr)
        {
            visit(*entity, *stats);
        }
    }
}

const AIClassRating* OwnRatingOf(const AISquad& squad)
{
    const AIStatsSquad* stats = squad.GetStats();
    return stats != nullptr ? &stats->GetRating() : nullptr;
}
}  // namespace

AISniperTask::AISniperTask(AIPlayer* owner, int32_t style, float priority)
    : AISquadTask(owner, priority, AICombatSupport::GetTick()),
      m_style(style >= SNIPER_Defend ? SNIPER_Defend : SNIPER_Attack)
{
    AddStates();
}

AISniperTask::~AISniperTask()
{
    SetLastResult(SR_Done);
    ReleaseResources();
}

const char* AISniperTask::GetStyleName(int32_t style)
{
    return style == SNIPER_Defend ? "SNIPER_Defend" : "SNIPER_Attack";
}

void AISniperTask::AddStates()
{
    struct State
    {
        int32_t id;
        const char* name;
        void (AISniperTask::*enter)();
        int32_t (AISniperTask::*update)();
        bool drawsMove;  // its drawing is the move machine's
    };
    static constexpr State kStates[] = {
        {STATE_Move, "STATE_Move", &AISniperTask::EnterMove, &AISniperTask::UpdateMove, true},
        {STATE_Fire, "STATE_Fire", &AISniperTask::EnterFire, &AISniperTask::UpdateFire, false},
        {STATE_RunForIt, "STATE_RunForIt", &AISniperTask::EnterRunForIt,
         &AISniperTask::UpdateRunForIt, true},
        {STATE_Retreat, "STATE_Retreat", &AISniperTask::EnterRetreat, &AISniperTask::UpdateRetreat,
         true},
        {STATE_Defend, "STATE_Defend", &AISniperTask::EnterDefend, &AISniperTask::UpdateDefend,
         false},
    };
    // Each wrapper copies its member pointer or id out of the table and casts the machine back to
    // AISniperTask. The cast holds because the records are added only to this task's own machine.
    for (const State& state : kStates)
    {
        Record record;
        record.id = state.id;
        record.enter = [enter = state.enter](AITaskState& machine)
        { (static_cast<AISniperTask&>(machine).*enter)(); };
        record.update = [update = state.update](AITaskState& machine)
        { return (static_cast<AISniperTask&>(machine).*update)(); };
        record.getTacticClass = [id = state.id](AITaskState& machine)
        { return static_cast<AISniperTask&>(machine).GetStateTacticClass(id); };
        record.canShuffle = [](AITaskState&) { return false; };
        if (state.drawsMove)
        {
            record.debugRender = [](AITaskState& machine)
            { static_cast<AISniperTask&>(machine).GetMoveState().DebugRender(); };
        }
        // The copy is bounded by the record's name array; a longer name would be cut, not overrun
        // it.
        std::snprintf(record.name.data(), record.name.size(), "%s", state.name);
        AddState(std::move(record));
    }
}

int32_t AISniperTask::GetStateTacticClass(int32_t state) const
{
    // Move and RunForIt switch between the same two classes in opposite directions: an enemy that
    // beats the squad turns a move from 4 to 5, while a threat turns a run from 5 to 4. The answer
    // is worked out on each call, so it can change while the state stays the same.
    switch (state)
    {
        case STATE_Move:
            return CanVisibleEnemyKillSquad(GetSquadResource()) ? 5 : 4;
        case STATE_RunForIt:
            return IsSniperThreatened(GetSquadResource()) ? 4 : 5;
        case STATE_Retreat:
            return kNoTacticClass;
        default:
            return 5;
    }
}

// Squad queries

bool AISniperTask::ShouldSniperRun(const AISquad* squad)
{
    const Squad* simSquad = SimSquadOf(squad);
    // Without a recent attack the answer is false however low the health is, so a badly hurt squad
    // that is left alone does not retreat.
    if (simSquad == nullptr || !WasSquadAttackedWithin(simSquad, kAttackedTicks))
    {
        return false;
    }
    float current = 0.0f;
    float maximum = 0.0f;
    // Failed totals answer true before the division is reached. With 30 of 200 health the share is
    // 0.15, below 0.2, and the squad runs; with 50 of 200 it is 0.25 and it does not.
    return !GetSquadHealthTotals(simSquad, current, maximum) || current / maximum < kRunHealth;
}

bool AISniperTask::IsSniperThreatened(const AISquad* squad)
{
    const Squad* simSquad = SimSquadOf(squad);
    const AIPlayer* ai = squad != nullptr ? squad->GetAIPlayer() : nullptr;
    const AIStatsSquad* stats = squad != nullptr ? squad->GetStats() : nullptr;
    if (simSquad == nullptr || ai == nullptr || stats == nullptr ||
        !WasSquadAttackedWithin(simSquad, kAttackedTicks))
    {
        return false;
    }
    float limit = kThreatLimit;
    if (IsSquadInHold(simSquad))
    {
        limit = kHoldThreatLimit;
    }
    // Tested after the hold so that it wins: a hurt squad gets the stricter limit of 8 even inside
    // a hold.
    if (GetSquadHealthFraction(simSquad) < kHurtHealth)
    {
        limit = kHurtThreatLimit;
    }
    AIClassRating enemies;
    SumRememberedEnemyRatings(*simSquad, *ai, enemies);
    const uint32_t armour = stats->GetPrimaryArmourType();
    // The type is used as an array index below, so a value outside the armour types must end the
    // query here.
    if (armour >= AIClassRating::kArmourTypes)
    {
        return false;
    }
    const float damage = enemies.rangedDamage[armour];
    // The damage test also guards the division. Durability 300 against damage 60 gives 5: no
    // threat at the open limit of 4 or the hold limit of 2.5, but a threat at the hurt limit of 8.
    return damage > 0.0f && stats->GetRating().durability[armour] / damage < limit;
}

const Entity* AISniperTask::FindBestSniperTarget(const AISquad* squad)
{
    // SimSquadOf rejects a null squad first, which makes the dereference in the second test valid.
    if (SimSquadOf(squad) == nullptr || OwnRatingOf(*squad) == nullptr)
    {
        return nullptr;
    }
    const AIClassRating& own = *OwnRatingOf(*squad);
    const Entity* best = nullptr;
    float bestRatio = 0.0f;
    ForEachRatedCloseEnemy(*squad,
                           [&](const Entity& entity, const AIStatsSquad& enemy)
                           {
                               const float ratio = GetCombatRatio(own, enemy.GetRating());
                               // Starting from 0 with a strict comparison leaves out enemies the
                               // squad does not beat, and on equal ratios keeps the entity met
                               // first.
                               if (ratio > bestRatio)
                               {
                                   bestRatio = ratio;
                                   best = &entity;
                               }
                           });
    return best;
}

bool AISniperTask::CanVisibleEnemyKillSquad(const AISquad* squad)
{
    if (SimSquadOf(squad) == nullptr || OwnRatingOf(*squad) == nullptr)
    {
        return false;
    }
    const AIClassRating& own = *OwnRatingOf(*squad);
    bool kills = false;
    // The ratio is taken from the enemy's side here, the reverse of FindBestSniperTarget. Once one
    // enemy beats the squad, no further ratios are computed.
    ForEachRatedCloseEnemy(*squad, [&](const Entity&, const AIStatsSquad& enemy)
                           { kills = kills || GetCombatRatio(enemy.GetRating(), own) > 0.0f; });
    return kills;
}

// The position target

Target AISniperTask::GetBaseTarget() const
{
    Target target;
    AIPlayerStats* own = GetAIPlayer() != nullptr ? GetAIPlayer()->GetOwnStats() : nullptr;
    if (own == nullptr)
    {
        return target;
    }
    if (const Entity* base = own->GetBaseEntity())
    {
        target.SetEntity(*base);
    }
    else
    {
        target.SetPosition(own->GetBasePosition());
    }
    return target;
}

// Scores the registry's military targets and stores the winner in m_positionTarget. The military
// attack share picks the lists, not the task's style. Without a registry, an own rating or a score
// above 0 the result falls back to the base.
int32_t AISniperTask::ChooseSniperTarget(bool stayWhenUnchanged)
{
    AIPlayer* ai = GetAIPlayer();
    const AISquad* squad = GetSquadResource();
    const AISquadRegistry* registry = ai != nullptr ? ai->GetSquadRegistry() : nullptr;
    const AIClassRating* own = squad != nullptr ? OwnRatingOf(*squad) : nullptr;
    const AIStatsMilitaryPoint* best = nullptr;
    float bestScore = 0.0f;
    if (registry != nullptr && own != nullptr)
    {
        // Null when the position target is a bare position, in which case no entry gets the
        // inertia bonus.
        const Entity* current = m_positionTarget.GetEntity();
        const auto scoreList = [&](uint32_t kind)
        {
            for (const MilitaryTarget& entry : registry->GetTargets(kind))
            {
                const AIStatsMilitaryPoint* point = entry.GetPoint();
                if (point == nullptr || !point->IsValid() || point->GetEntity() == nullptr)
                {
                    continue;
                }
                // The bonus alone beats the starting best of 0, so the current target can win even
                // when no armour type qualifies, provided no other entry scores more than its 3.
                float score =
                    current != nullptr && point->GetEntity() == current ? kInertiaScore : 0.0f;
                const AIClassRating threat =
                    AICombatSupport::GetEnemyRatingAt(*ai, point->GetPosition(), true);
                for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
                {
                    // Both thresholds must be passed on the same armour type. With own damage 6 on
                    // two types, enemy durability 10 and 0.5, target value 8 and a draw of 0.5,
                    // the first type adds 10 + 0.25 * 0.5 * 8 = 11 and the second adds nothing;
                    // the current target would reach 14.
                    if (own->rangedDamage[i] > kMinRangedDamage &&
                        threat.durability[i] > kMinDurability)
                    {
                        // One draw is made for each qualifying type, so changing the order of the
                        // entries or the tests also changes which numbers later draws from this
                        // generator get.
                        const float u = ai->GetRandom().GetUnitInclusive();
                        score += threat.durability[i] +
                                 kTargetValueWeight * u * point->GetTargetValue(*ai);
                    }
                }
                if (score > bestScore)
                {
                    bestScore = score;
                    best = point;
                }
            }
        };
        // A share of 1 scores only the attack list, a share of 0 only the defend list, and
        // anything between scores both. Attack entries go first and therefore win ties.
        const float attackShare = ai->GetMilitary().attackPercentage;
        if (attackShare > 0.0f)
        {
            scoreList(AISquadRegistry::MTARGET_Attack);
        }
        if (attackShare < 1.0f)
        {
            scoreList(AISquadRegistry::MTARGET_Defend);
        }
    }
    Target target;
    if (best != nullptr)
    {
        target.SetEntity(*best->GetEntity());
    }
    else
    {
        target = GetBaseTarget();
    }
    // Compared before the assignment, since the caller's flag matters only for an unchanged
    // target. A caller that has left Move passes false and gets STATE_Move, which sends the squad
    // back to the same place.
    if (target == m_positionTarget)
    {
        return stayWhenUnchanged ? STATE_STAY : STATE_Move;
    }
    m_positionTarget = target;
    return STATE_Move;
}

// States

void AISniperTask::EnterMove()
{
    GetMoveState().Start(m_positionTarget, AICombatSupport::GetTaskAP(*this),
                         MOVE_AttackMoveInMelee, false, nullptr);
    SetCurrentSubState(&GetMoveState());
    m_moveTime = 0;
}

int32_t AISniperTask::UpdateMove()
{
    const AISquad* squad = GetSquadResource();
    // Retreat is tested before the run for home, so a squad that meets both conditions retreats.
    // Each early return also skips this update's step of the move machine.
    if (ShouldSniperRun(squad))
    {
        return STATE_Retreat;
    }
    if (IsSniperThreatened(squad))
    {
        return STATE_RunForIt;
    }
    if (const Entity* target = FindBestSniperTarget(squad))
    {
        m_fireTarget = ConstEntityPointer(target);
        return STATE_Fire;
    }
    // The first 50 updates only travel. A stay does not reset the counter, so from the 51st on the
    // choice is made again on every update until the target changes; the inertia score works
    // against switching on small differences.
    if (++m_moveTime > kMoveRethinkUpdates)
    {
        const int32_t next = ChooseSniperTarget(true);
        if (next != STATE_STAY)
        {
            return next;
        }
    }
    const int32_t result = GetMoveState().Step();
    if (result != SR_Done && result != SR_DoneKeepInertia)
    {
        return StepResultToState(result);
    }
    // On arrival the defend style starts waiting, while the attack style picks again and remains
    // in Move if its target is still the best.
    return m_style == SNIPER_Defend ? STATE_Defend : ChooseSniperTarget(true);
}

void AISniperTask::EnterFire()
{
    SetCurrentSubState(nullptr);
    m_attackTime = 0;
    AISquad* squad = GetSquadResource();
    const Entity* target = m_fireTarget.Get();
    // A squad in a hold gets no attack order; UpdateFire then goes by the counter alone.
    if (squad == nullptr || target == nullptr || IsSquadInHold(squad->GetSquad()))
    {
        return;
    }
    Target order;
    order.SetEntity(*target);
    squad->GetTaskSender().AddCommand(std::make_unique<AICommand_SquadAttack>(order));
}

int32_t AISniperTask::UpdateFire()
{
    AISquad* squad = GetSquadResource();
    if (ShouldSniperRun(squad))
    {
        return STATE_Retreat;
    }
    if (IsSniperThreatened(squad))
    {
        return STATE_RunForIt;
    }
    // A lost target is replaced at once if another enemy can be beaten. Otherwise the checks below
    // decide how the state ends.
    if (m_fireTarget.Get() == nullptr)
    {
        if (const Entity* target = FindBestSniperTarget(squad))
        {
            m_fireTarget = ConstEntityPointer(target);
            return STATE_Fire;
        }
    }
    // The queries above accept a null squad, but the code below dereferences it.
    if (squad == nullptr)
    {
        return STATE_DONE;
    }
    if (!IsSquadInHold(squad->GetSquad()))
    {
        AICommandSenderImp& sender = squad->GetTaskSender();
        AICommand* current = sender.GetLastCommand();
        // With no command left in the sender the order is issued again, which also restarts the
        // attack count.
        if (current == nullptr)
        {
            EnterFire();
            return STATE_STAY;
        }
        if (current->IsComplete(sender.GetOwner()))
        {
            return STATE_RunForIt;
        }
        // Updates 1 to 29 keep the order; the 30th falls through to a new search, which may pick
        // the same enemy or a better one.
        if (++m_attackTime < kAttackUpdates)
        {
            return STATE_STAY;
        }
    }
    else if (m_fireTarget.Get() != nullptr && ++m_attackTime < kHoldAttackUpdates)
    {
        return STATE_STAY;
    }
    const Entity* target = FindBestSniperTarget(squad);
    if (target == nullptr)
    {
        return STATE_RunForIt;
    }
    m_fireTarget = ConstEntityPointer(target);
    return STATE_Fire;
}

void AISniperTask::EnterRunForIt()
{
    // The base is looked up on entry and m_positionTarget is left alone, so the choice after the
    // run still compares with the place the squad was heading for.
    GetMoveState().Start(GetBaseTarget(), kRunArrival, MOVE_AttackMoveInMelee, false, nullptr);
    SetCurrentSubState(&GetMoveState());
}

int32_t AISniperTask::UpdateRunForIt()
{
    const AISquad* squad = GetSquadResource();
    if (ShouldSniperRun(squad))
    {
        return STATE_Retreat;
    }
    const int32_t result = GetMoveState().Step();
    // The run goes on only while the squad is threatened or a close enemy beats it. Once both have
    // passed, or the squad has arrived, it chooses a position again without waiting to reach the
    // base.
    if (result != SR_Done && result != SR_DoneKeepInertia &&
        (IsSniperThreatened(squad) || CanVisibleEnemyKillSquad(squad)))
    {
        return StepResultToState(result);
    }
    return ChooseSniperTarget(false);
}

void AISniperTask::EnterRetreat()
{
    GetRetreatState().Start();
    SetCurrentSubState(&GetRetreatState());
}

int32_t AISniperTask::UpdateRetreat()
{
    // No health or threat test here: only the result of the retreat machine ends this state.
    return StepResultToState(GetRetreatState().Step());
}

void AISniperTask::EnterDefend()
{
    SetCurrentSubState(nullptr);
    m_defendTime = 0;
}

int32_t AISniperTask::UpdateDefend()
{
    const AISquad* squad = GetSquadResource();
    // The threat is tested before the health here, unlike in Move and Fire. A squad that meets
    // both goes to RunForIt, whose own update tests the health first and can pass it on to
    // Retreat.
    if (IsSniperThreatened(squad))
    {
        return STATE_RunForIt;
    }
    if (ShouldSniperRun(squad))
    {
        return STATE_Retreat;
    }
    if (const Entity* target = FindBestSniperTarget(squad))
    {
        m_fireTarget = ConstEntityPointer(target);
        return STATE_Fire;
    }
    // The squad waits 120 updates and chooses on the 121st. Even an unchanged target answers
    // STATE_Move.
    if (++m_defendTime < kDefendUpdates)
    {
        return STATE_STAY;
    }
    return ChooseSniperTarget(false);
}

// AITaskState and AITask

int32_t AISniperTask::GetInitialState() const
{
    // Choosing the first position target is part of starting.
    return const_cast<AISniperTask*>(this)->ChooseSniperTarget(false);
}

void AISniperTask::AppendDebugSummary(std::string& text) const
{
    char line[160];
    // The longest text, with three ten-digit counters, is 91 characters, so it fits the buffer.
    std::snprintf(line, sizeof(line), "sniper style: %s defendTime:%u attacktime:%u moveTime:%u",
                  GetStyleName(m_style), m_defendTime, m_attackTime, m_moveTime);
    text += line;
}

int32_t AISniperTask::TryStart(const ResourceAmount& /*available*/)
{
    const AIPlayer* ai = GetAIPlayer();
    AISquadRegistry* registry = ai != nullptr ? ai->GetSquadRegistry() : nullptr;
    if (registry == nullptr)
    {
        return SC_NotNow;
    }
    for (AISquad* squad : registry->GetSquads().GetAvailable())
    {
        // The first squad that passes is taken, with no comparison between candidates. Returning
        // right after the acquisition means the loop does not go on over a list that taking the
        // squad may have changed.
        if (squad != nullptr && squad->IsValid() && squad->IsCombatant(true))
        {
            AcquireSquad(squad);
            return SC_Ready;
        }
    }
    return SC_NotNow;
}

bool AISniperTask::IsStillValid()
{
    if (AISquad* squad = GetSquad(); squad != nullptr && !squad->IsValid())
    {
        ReleaseResources();
    }
    // Asked anew after the possible release, so the answer reflects what the task holds now.
    return GetSquadResource() != nullptr;
}
