/*
 * Keeps one squad of a computer player up to date and answers questions about it. Update refreshes
 * the nearby lists, sends tactic commands, starts or ends a tactic and then runs the task's
 * sender, so a tactic started in this update already holds the task's commands back.
 * m_currentTactic ties the two senders together, because the pause predicate reads it. GetSquad
 * and GetStats yield null once the squad is gone, empty or under another owner, which is how the
 * queries notice an invalid record.
 */
#include "game/gamemod/ai/aisquad.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aitactic.h"
#include "game/gamemod/ai/aitargetchoice.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/reinforcementqueries.h"
#include "game/gamemod/scripting/veskhandletable.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/queries/squadscanrecord.h"

namespace
{
// The squad's entry of the tuning's squad tactics; the shared default without a tuning entry.
const AITuningInfo::SquadTacticsInfo* TacticsOf(const Squad& squad)
{
    // The result is never null, so callers read it unchecked; being static, the default stays
    // alive after the call.
    static const AITuningInfo::SquadTacticsInfo kDefault;
    const AITuningInfo* tuning = GetAITuningInfo();
    if (squad.GetBlueprint() == nullptr || tuning == nullptr)
    {
        return &kDefault;
    }
    return &tuning->GetSquadTacticsInfo(*squad.GetBlueprint());
}

uint32_t Now()
{
    return g_World != nullptr ? g_World->GetTick() : 0u;
}
}  // namespace

// m_playerID is fixed here, and IsValid compares the squad's owner with it from then on. The pause
// predicate is declared ahead of the task sender that points at it, so it is destroyed later.
// SetTactics comes last because BuildTacticList receives this record and needs its senders set up.
AISquad::AISquad(AIManagerBase* manager, AIPlayer* player, CommandProxy& proxy, const Squad& squad,
                 AIStatsSquad* stats)
    : AIResource(squad.GetID(), manager, player),
      m_squad(&squad),
      m_playerID(stats != nullptr ? stats->GetOwner().GetID() : squad.GetOwnerID()),
      m_stats(stats),
      m_proxy(&proxy),
      m_pausePred(*this),
      m_taskSender(ConstOwnerPointer(&squad), proxy),
      m_tacticSender(ConstOwnerPointer(&squad), proxy)
{
    m_taskSender.SetPausePredicate(&m_pausePred);
    m_taskSender.SetUnloadFirst(true);
    SetTactics(BuildTacticList(*this));
}

AISquad::~AISquad()
{
    // Gives up the script handle table's entry for this record while its address is still good.
    VeskHandleTable<AISquad>::Instance().Release(this);
}

void AISquad::SetTactics(std::vector<std::unique_ptr<AITactic>> tactics)
{
    // Assigning the new list destroys the old tactics, so the pointer to the running one must be
    // dropped first. Its Stop is not called.
    m_currentTactic = nullptr;
    m_tacticSender.ClearCommands(false);
    m_tactics = std::move(tactics);
    m_tacticReach = 0.0f;
    for (const auto& tactic : m_tactics)
    {
        if (tactic->UsesTarget())
        {
            // With targeted tactics reaching 20 and 35 and an untargeted one reaching 60, the
            // result is 35.
            m_tacticReach = std::max(m_tacticReach, tactic->GetReach());
        }
    }
}

// A squad that changes hands makes the record invalid even though the squad itself lives on,
// because the owner is compared with the player stored at construction.
bool AISquad::IsValid() const
{
    const Squad* squad = m_squad.Get();
    return squad != nullptr && squad->GetMemberCount() > 0 && squad->GetOwnerID() == m_playerID;
}

const Squad* AISquad::GetSquad() const
{
    return IsValid() ? m_squad.Get() : nullptr;
}

const AIStatsSquad* AISquad::GetStats() const
{
    return IsValid() ? m_stats.Get() : nullptr;
}

void AISquad::Update()
{
    // Counted even for an invalid record, so the staggered work keyed to the counter keeps its
    // rhythm.
    ++m_updateCount;
    if (!IsValid())
    {
        return;
    }
    RefreshNearby();
    // The tactic sender runs before UpdateTactics, so commands queued by a tactic that starts in
    // this update wait for the next one. The task's sender runs after it and therefore sees the
    // new pause state.
    m_tacticSender.Update();
    UpdateTactics();
    m_taskSender.Update();
    AIPlayer* host = GetAIPlayer();
    if (host == nullptr)
    {
        return;
    }
    const AIMilitarySettings& military = host->GetMilitary();
    const uint32_t now = Now();
    // Each roll has its own clock and is kept between redraws, so a retreat or fallback decision
    // does not flicker from one update to the next.
    if (now - m_fallbackRollTick >= static_cast<uint32_t>(military.fallbackChanceReevaluateTicks))
    {
        m_fallbackRoll = Roll(host->GetRandom());
        m_fallbackRollTick = now;
    }
    if (now - m_retreatRollTick >= static_cast<uint32_t>(military.retreatChanceReevaluateTicks))
    {
        m_retreatRoll = Roll(host->GetRandom());
        m_retreatRollTick = now;
    }
    UpdateReinforcementWait();
}

void AISquad::SetAggression(float aggression)
{
    const float value = std::clamp(aggression, 0.0f, 1.0f);
    // Compared after limiting, so passing 1.5 while the aggression is already 1 redraws nothing.
    if (value == m_aggression)
    {
        return;
    }
    m_aggression = value;
    DrawRolls();
}

// The redraw ticks stay untouched, so the periodic redraw in Update still comes at its old time.
// Without a host the previous rolls remain.
void AISquad::DrawRolls()
{
    if (AIPlayer* host = GetAIPlayer())
    {
        m_fallbackRoll = Roll(host->GetRandom());
        m_retreatRoll = Roll(host->GetRandom());
    }
}

float AISquad::Roll(Random& random) const
{
    // Aggression 0 always rolls 0, 1 always 1, 0.5 uniformly over [0, 1].
    const float low = std::clamp(2.0f * (m_aggression - 0.5f), 0.0f, 1.0f);
    // Below 0.5 only the upper bound moves and above it only the lower one: 0.25 gives a roll in
    // [0, 0.5], 0.75 one in [0.5, 1].
    const float high = std::clamp(2.0f * m_aggression, 0.0f, 1.0f);
    return low + random.GetUnitInclusive() * (high - low);
}

bool AISquad::IsCombatant(bool requireRating) const
{
    // What the world says is asked once a thinking turn; the rating is the statistics' own.
    const bool able = m_ableToFight.Get(
        [this]
        {
            const Squad* squad = GetSquad();
            if (squad == nullptr || IsAnySquadMemberUnconscious(squad))
            {
                return false;
            }
            const AITuningInfo::SquadTacticsInfo* tactics = TacticsOf(*squad);
            // One positive priority is enough: attack 0 with defend 2 passes, while 0 and 0 fails.
            return !(tactics->attackPriority <= 0.0f && tactics->defendPriority <= 0.0f) &&
                   IsSquadMobile(squad) && !SquadHasDefaultCapabilityOne(squad);
        });
    if (!able || !requireRating)
    {
        return able;
    }
    // Read afresh on each call, so a record that became invalid after the cached answer was
    // computed still fails here.
    const AIStatsSquad* stats = GetStats();
    return stats != nullptr && stats->GetRating().GetTotalRangedDamage() > 0.0f;
}

bool AISquad::CanCapture() const
{
    const Squad* squad = GetSquad();
    return squad != nullptr && squad->GetBlueprint() != nullptr &&
           QuerySquadCaptureExtInfo(*squad->GetBlueprint()) != nullptr &&
           TacticsOf(*squad)->capturePriority > 0.0f;
}

bool AISquad::HasFiredWeapon(uint32_t ticks) const
{
    const Squad* squad = GetSquad();
    if (squad == nullptr || g_World == nullptr)
    {
        return false;
    }
    // One member's attack is enough; the loop ends at the first hit.
    for (const uint32_t id : squad->GetMemberIDs())
    {
        if (DidEntityAttackWithin(g_World->GetEntityFromID(id), static_cast<int32_t>(ticks)))
        {
            return true;
        }
    }
    return false;
}

bool AISquad::HasRecentCombat() const
{
    const Squad* squad = GetSquad();
    return squad != nullptr && !IsSquadIdle(squad) && HasFiredWeapon(32);
}

float AISquad::GetCombatPriority() const
{
    const Squad* squad = GetSquad();
    if (squad == nullptr)
    {
        return 0.0f;
    }
    const AITuningInfo::SquadTacticsInfo* tactics = TacticsOf(*squad);
    return tactics->attackPriority + tactics->defendPriority;
}

// The first matching reason wins: a held squad that also runs a tactic reports 2, not 3.
int32_t AISquad::GetTaskEligibility() const
{
    if (!IsValid())
    {
        return 1;
    }
    if (IsHeld())
    {
        return 2;
    }
    return m_currentTactic != nullptr ? 3 : 0;
}

// The tactics stay disabled until ApplyTacticClass enables some again for the next task.
void AISquad::OnReleased()
{
    for (const auto& tactic : m_tactics)
    {
        tactic->SetEnabledByTask(false);
    }
    StopCurrentTactic();
    // StopCurrentTactic returns early when no tactic runs, so the tactic queue is emptied here as
    // well.
    m_tacticSender.ClearCommands(false);
    m_taskSender.ClearCommands(false);
}

void AISquad::StopCurrentTactic()
{
    if (m_currentTactic == nullptr)
    {
        return;
    }
    AITactic* tactic = m_currentTactic;
    // Cleared before Stop, so anything Stop itself queues is not wiped here. The tactic also stays
    // current during Stop, which keeps the task's sender paused until the pointer is reset.
    m_tacticSender.ClearCommands(false);
    tactic->Stop();
    m_currentTactic = nullptr;
    m_taskSender.ResetLastSendTick();
}

void AISquad::UpdateTactics()
{
    const uint32_t now = Now();
    if (m_currentTactic != nullptr)
    {
        // A tactic ends when the squad becomes invalid, when it has run for kMaxRunTicks or when
        // it reports being done, whichever comes first.
        if (IsValid() && now - m_currentTactic->GetStartTick() < AITactic::kMaxRunTicks &&
            !m_currentTactic->IsDone())
        {
            return;
        }
        // The task's pending command may go out in this update; the next tactic waits.
        StopCurrentTactic();
        return;
    }
    // Squad 7 sorts at updates 8, 23, 38 and so on. This point is reached only with no tactic
    // running, so a sort that falls due during a tactic is skipped until the next multiple.
    if ((m_updateCount + GetID()) % kTacticSortInterval == 0)
    {
        SortTacticsByPriority(m_tactics);
    }
    for (const auto& tactic : m_tactics)
    {
        // List order decides: the first tactic that starts wins and the later ones are not asked.
        if (tactic->TryStart())
        {
            m_currentTactic = tactic.get();
            m_currentTactic->SetStartTick(now);
            if (AIPlayer* host = GetAIPlayer())
            {
                host->CountTacticStarted(m_currentTactic->GetTacticType());
            }
            return;
        }
    }
}

void AISquad::ApplyTacticClass(int32_t tacticClass)
{
    for (const auto& tactic : m_tactics)
    {
        const AITacticInfo* info = tactic->GetTacticInfo();
        // A tactic without an info entry belongs to no class and is always disabled here.
        const bool enabled =
            info != nullptr && std::find(info->tacticClasses.begin(), info->tacticClasses.end(),
                                         tacticClass) != info->tacticClasses.end();
        tactic->SetEnabledByTask(enabled);
    }
    if (m_currentTactic != nullptr && !m_currentTactic->IsEnabledByTask())
    {
        StopCurrentTactic();
    }
}

// The first test covers a squad that is attacking, the second one that is under attack, so a squad
// that cannot shoot back may still count as engaged.
bool AISquad::IsEngaged() const
{
    const Squad* squad = GetSquad();
    if (squad == nullptr || g_World == nullptr)
    {
        return false;
    }
    if (!IsSquadIdle(squad) && HasFiredWeapon(kEngagedTicks) && IsFightingKillableTarget())
    {
        return true;
    }
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    // A squad in a hold gets 64 ticks instead of 32.
    const uint32_t window = IsSquadInHold(squad) ? 2 * kEngagedTicks : kEngagedTicks;
    if (behaviour == nullptr || !behaviour->WasAttackedWithin(static_cast<int32_t>(window)))
    {
        return false;
    }
    // Computed as signed because the start may lie before tick 0: at tick 20 with a window of 32
    // it is -12, where unsigned arithmetic would wrap to a huge tick.
    const int32_t since = static_cast<int32_t>(Now()) - static_cast<int32_t>(window);
    bool remembered = false;
    behaviour->GetAttackMemory().VisitMemories(since,
                                               [&remembered](uint32_t) { remembered = true; });
    return remembered;
}

bool AISquad::IsFightingKillableTarget() const
{
    const Squad* squad = GetSquad();
    return squad != nullptr && !IsSquadIdle(squad) && AreMembersTargetsWorthAttacking(*this);
}

bool AISquad::CanRetreat() const
{
    const Squad* squad = GetSquad();
    const PropertyBagGroup* blueprint = squad != nullptr ? squad->GetBlueprint() : nullptr;
    if (blueprint == nullptr)
    {
        return false;
    }
    const SquadCombatBehaviourExtInfo* behaviour = QuerySquadCombatBehaviourExtInfo(*blueprint);
    // Only a behaviour bag that says otherwise forbids retreating.
    return behaviour == nullptr || behaviour->canRetreat;
}

bool AISquad::CanBeReinforced(bool withInProgress) const
{
    const Squad* squad = GetSquad();
    const AIPlayer* host = GetAIPlayer();
    const Player* player = host != nullptr ? host->GetPlayer() : nullptr;
    if (squad == nullptr || !CanPlayerControlSquad(player, squad) || !SquadHasReinforceItem(squad))
    {
        return false;
    }
    // With withInProgress, a reinforcement already queued makes up for a failed production check,
    // but the reinforce point below is still required.
    if (GetSquadReinforceResult(squad) != PR_Allowed &&
        !(withInProgress && IsReinforcementInProgress()))
    {
        return false;
    }
    return FindAlliedReinforcePoint(player, GetSquadPosition(*squad), true,
                                    squad->GetBlueprint()) != nullptr;
}

bool AISquad::IsReinforcementInProgress() const
{
    const SquadProductionQueueExt* queue = FindSquadProductionQueueExt(GetSquad());
    if (queue == nullptr)
    {
        return false;
    }
    const auto& queued = queue->GetQueued();
    return std::any_of(queued.begin(), queued.end(),
                       [](const ProductionQueueEntry& entry) {
                           // Queue entries may carry no item, so the pointer is checked before its
                           // kind is read.
                           return entry.item != nullptr &&
                                  entry.item->GetKind() == ProductionItem::PITEM_SquadReinforce;
                       });
}

bool AISquad::WantsReinforcing() const
{
    const Squad* squad = GetSquad();
    const AIPlayer* host = GetAIPlayer();
    // The limit is strict: a health fraction of 0.85 asks for reinforcement, 0.95 does not.
    return squad != nullptr && host != nullptr && CanPlayerControlSquad(host->GetPlayer(), squad) &&
           SquadHasReinforceItem(squad) && GetSquadHealthFraction(squad) < kWantsReinforcingHealth;
}

void AISquad::EnterReinforcementWait()
{
    // Repeated calls while waiting neither restart the give-up clock nor add the squad to the
    // host's list again.
    if (m_reinforceWait == RW_Waiting)
    {
        return;
    }
    if (AIPlayer* host = GetAIPlayer())
    {
        host->AddSquadToReinforcementWait(GetID());
    }
    m_reinforceWait = RW_Waiting;
    m_reinforceWaitTick = Now();
}

void AISquad::UpdateReinforcementWait()
{
    if (m_reinforceWait != RW_Waiting)
    {
        return;
    }
    const uint32_t now = Now();
    if (IsReinforcementInProgress())
    {
        // The clock moves along while a reinforcement is under way, so the limit counts from the
        // last update that saw one. Entered at tick 5000 with none queued, the wait ends at 6200;
        // last seen at 5600, it ends at 6800.
        m_reinforceWaitTick = now;
        return;
    }
    const bool reinforceable = CanBeReinforced(false);
    if (reinforceable && now - m_reinforceWaitTick < kReinforceGiveUpTicks)
    {
        return;
    }
    if (AIPlayer* host = GetAIPlayer())
    {
        host->RemoveSquadFromReinforcementWait(GetID());
    }
    // Still reinforceable means the time ran out; otherwise reinforcing became impossible and the
    // state returns to RW_None.
    m_reinforceWait = reinforceable ? RW_GaveUp : RW_None;
}

// Unlike StopCurrentTactic, this does not call the tactic's Stop, and the enabled flags stay as
// they are.
void AISquad::SwitchOffTactics()
{
    if (m_currentTactic == nullptr)
    {
        return;
    }
    m_tacticSender.ClearCommands(false);
    m_currentTactic = nullptr;
    m_taskSender.ResetLastSendTick();
}

void AISquad::RefreshNearby()
{
    const Squad* squad = GetSquad();
    // Adding the id spreads the rebuilds of different squads over the updates.
    if ((m_updateCount + GetID()) % kNearbyInterval == 0)
    {
        m_nearby.clear();
        const SquadScanRecord* scan = squad != nullptr ? SquadScanRecord::Of(*squad) : nullptr;
        if (scan != nullptr)
        {
            // Allies are taken first, so they claim places under the limit of 24 before any enemy
            // does.
            for (const EntityGroupObs* group : {&scan->GetCloseAllies(), &scan->GetCloseEnemies()})
            {
                for (const uint32_t id : group->GetIDs())
                {
                    if (m_nearby.size() < kNearbyCapacity &&
                        std::find(m_nearby.begin(), m_nearby.end(), id) == m_nearby.end())
                    {
                        m_nearby.push_back(id);
                    }
                }
            }
        }
    }
    // The split is redone on every update, since entities can vanish or change squads between two
    // rebuilds of m_nearby.
    m_nearbySquads.clear();
    m_nearbyLoose.clear();
    if (g_World == nullptr)
    {
        return;
    }
    for (const uint32_t id : m_nearby)
    {
        const Entity* entity = g_World->GetEntityFromID(id);
        if (entity == nullptr)
        {
            continue;
        }
        const uint32_t squadID = entity->GetSquadID();
        if (squadID == Squad::InvalidID)
        {
            m_nearbyLoose.push_back(id);
        }
        else if (std::find(m_nearbySquads.begin(), m_nearbySquads.end(), squadID) ==
                 m_nearbySquads.end())
        {
            // Several members of one squad yield a single squad id.
            m_nearbySquads.push_back(squadID);
        }
    }
}
