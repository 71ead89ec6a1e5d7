/*
 * Keeps one AI squad for each squad of the player and, from scripted target lists, decides which
 * of them should fight where. Update has to run first in a turn: it rebuilds the ordered candidate
 * list that SuggestSquadTargets hands out. Targets take their own path: AddTarget fills a list,
 * SortAndCapTargets orders it and moves the surplus to the overflow, and the lookups then read the
 * list before the overflow. SuggestSquadTargets relies on that sorting, because it merges the two
 * lists from their heads and stops at the first entry worth too little. Engagement counts change
 * between updates, and entries at zero are dropped only in Update.
 */
#include "game/gamemod/ai/aisquadregistry.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisquadassignment.h"
#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/mod/reinforcementqueries.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
uint32_t Now()
{
    // Without a world the tick reads 0, so engagement times stay defined.
    return g_World != nullptr ? g_World->GetTick() : 0u;
}

// Compares ids rather than addresses, so two different records with the same id count as one
// point. A null on either side never matches, not even another null.
bool SamePoint(const AIStatsMilitaryPoint* a, const AIStatsMilitaryPoint* b)
{
    return a != nullptr && b != nullptr && a->GetID() == b->GetID();
}
}  // namespace

AISquadRegistry::AISquadRegistry(AIPlayer* host, CommandProxy* proxy) : m_host(host), m_proxy(proxy)
{
    m_candidates.reserve(16);
}

AISquadRegistry::~AISquadRegistry() = default;

void AISquadRegistry::Update(const AIPlayerStats& own)
{
    // Without a proxy no AI squads are made, but the squads already known are still purged,
    // updated and ranked below.
    if (m_proxy != nullptr)
    {
        for (AIStatsSquad* stats : own.GetSquads().GetObjects())
        {
            const Squad* squad = stats->IsValid() ? stats->GetSquad() : nullptr;
            // The lookup by squad id keeps this to one AI squad per squad, however many turns the
            // same statistics record shows up.
            if (squad != nullptr && m_squads.FindById(squad->GetID()) == nullptr)
            {
                m_squads.Add(new AISquad(&m_squads, m_host, *m_proxy, *squad, stats));
            }
        }
    }
    // The candidates are raw pointers from the last turn, so they are emptied along with the purge
    // and refilled only from what is left in the registry.
    m_squads.Purge();
    m_candidates.clear();
    for (AISquad* squad : m_squads.GetObjects())
    {
        if (!squad->IsValid())
        {
            continue;
        }
        squad->Update();
        const AITask* task = squad->GetTask();
        // A squad without a task is free, and one in a combat task may still be redirected. A
        // squad busy with another kind of task must not keep a military target, so it gives it up
        // in the else branch.
        if (squad->IsCombatant(true) &&
            (task == nullptr || task->GetTaskType() == AITask::TASK_Combat))
        {
            m_candidates.push_back(squad);
        }
        else
        {
            squad->ReleaseMilitaryTarget();
        }
    }
    // The larger priority first, each looked up once; equal ones keep their order.
    m_ranked.clear();
    for (AISquad* squad : m_candidates)
    {
        m_ranked.emplace_back(GetAISquadPriority(*squad), squad);
    }
    // Stability keeps the hand-out from flickering between equal squads: priorities 2, 5, 2 become
    // 5, then the first 2, then the second 2.
    std::stable_sort(m_ranked.begin(), m_ranked.end(),
                     [](const std::pair<float, AISquad*>& a, const std::pair<float, AISquad*>& b)
                     { return a.first > b.first; });
    // m_ranked has exactly one entry per candidate, so the order can be written back in place.
    for (size_t i = 0; i < m_ranked.size(); ++i)
    {
        m_candidates[i] = m_ranked[i].second;
    }
    // Since zero counts are dropped only here, a task that leaves a point and another that joins
    // it before the next Update share one entry, and its firstTick survives.
    std::erase_if(m_engagements,
                  [](const MilitaryEngagement& engagement) { return engagement.count == 0; });
}

std::vector<AISquad*> AISquadRegistry::StartIdleCombatTasks()
{
    // m_idleCombat keeps all idle fighters for GetIdleCombatSquads, including those that fail the
    // eligibility test below. Only the returned list is narrowed.
    m_idleCombat.clear();
    for (AISquad* squad : m_squads.GetAvailable())
    {
        if (squad->IsValid() && squad->IsCombatant(false) && squad->HasRecentCombat())
        {
            m_idleCombat.push_back(squad);
        }
    }
    std::vector<AISquad*> eligible;
    for (AISquad* squad : m_idleCombat)
    {
        // Zero is the answer that means eligible; any other value keeps the squad out of the
        // result.
        if (squad->GetTaskEligibility() == 0)
        {
            eligible.push_back(squad);
        }
    }
    return eligible;
}

size_t AISquadRegistry::GetCombatantCount() const
{
    return static_cast<size_t>(
        std::count_if(m_squads.GetObjects().begin(), m_squads.GetObjects().end(),
                      [](const AISquad* squad) { return squad->IsCombatant(true); }));
}

size_t AISquadRegistry::GetAttackOnlyCount() const
{
    return static_cast<size_t>(
        std::count_if(m_squads.GetObjects().begin(), m_squads.GetObjects().end(),
                      [](const AISquad* squad)
                      {
                          const AITuningInfo::SquadTacticsInfo& tactics = GetAISquadTactics(*squad);
                          // The two priority tests exclude each other's squads: one with both
                          // priorities above 0 counts neither here nor in GetDefendOnlyCount, and
                          // neither does one with both at 0.
                          return squad->IsCombatant(true) && tactics.attackPriority > 0.0f &&
                                 tactics.defendPriority <= 0.0f;
                      }));
}

size_t AISquadRegistry::GetDefendOnlyCount() const
{
    return static_cast<size_t>(
        std::count_if(m_squads.GetObjects().begin(), m_squads.GetObjects().end(),
                      [](const AISquad* squad)
                      {
                          const AITuningInfo::SquadTacticsInfo& tactics = GetAISquadTactics(*squad);
                          return squad->IsCombatant(true) && tactics.defendPriority > 0.0f &&
                                 tactics.attackPriority <= 0.0f;
                      }));
}

size_t AISquadRegistry::GetUnconsciousCount() const
{
    return static_cast<size_t>(std::count_if(
        m_squads.GetObjects().begin(), m_squads.GetObjects().end(),
        [](const AISquad* squad) { return IsAnySquadMemberUnconscious(squad->GetSquad()); }));
}

AISquad* AISquadRegistry::FindUnconsciousSquad() const
{
    for (AISquad* squad : m_squads.GetObjects())
    {
        if (IsAnySquadMemberUnconscious(squad->GetSquad()))
        {
            return squad;
        }
    }
    return nullptr;
}

AISquad* AISquadRegistry::FindUnconsciousSquadByBlueprint(const PropertyBagGroup& blueprint) const
{
    for (AISquad* squad : m_squads.GetObjects())
    {
        const Squad* simSquad = squad->GetSquad();
        // The blueprint is matched by address, so it must be the very object the squad refers to,
        // not an equal copy.
        if (simSquad != nullptr && simSquad->GetBlueprint() == &blueprint &&
            IsAnySquadMemberUnconscious(simSquad))
        {
            return squad;
        }
    }
    return nullptr;
}

// Appends without looking for duplicates, and leaves the list unsorted until SortAndCapTargets.
// The kind is used as an index unchecked, so kNoTarget must not get here.
void AISquadRegistry::AddTarget(uint32_t kind, AIStatsMilitaryPoint* point, float importance)
{
    if (point != nullptr)
    {
        // A NaN would leave the order of the list undefined; a computed one counts 0.
        m_targets[kind].emplace_back(point, std::isnan(importance) ? 0.0f : importance);
    }
}

AIStatsMilitaryPoint* AISquadRegistry::GetTargetAt(uint32_t kind, size_t index) const
{
    // A null does not mark the end of the list, as an entry whose point is gone also reads null;
    // use GetTargetCount to walk it.
    return index < m_targets[kind].size() ? m_targets[kind][index].GetPoint() : nullptr;
}

void AISquadRegistry::ClearTargets(uint32_t kind)
{
    // Both go together, or FindTargetForPoint would still find entries cut off in an earlier
    // round.
    m_targets[kind].clear();
    m_overflow[kind].clear();
}

size_t AISquadRegistry::GetTargetCap(uint32_t kind) const
{
    // These stand in when there is no host; difficulty 2 takes the default branch below.
    int32_t base = 3;
    int32_t difficulty = 2;
    if (m_host != nullptr)
    {
        const AITargetChoice& choice = m_host->GetTargetChoice();
        base = kind == MTARGET_Defend ? choice.maxDefendTargets : choice.maxAttackTargets;
        difficulty = m_host->GetDifficulty();
    }
    // The counts are compared unsigned, as the list's length is.
    const uint32_t max = static_cast<uint32_t>(base);
    // Whole thirds only: 8 rated combatants give 2, and fewer than 3 give 0.
    const uint32_t thirds = static_cast<uint32_t>(GetCombatantCount() / 3);
    switch (difficulty)
    {
        case 0:
            // Difficulties 0 and 1 scale the configured count and ignore the size of the army.
            // With a base of 3 they give 6 and 4, as 4.5 is cut to 4.
            return static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(base) * 2.0f));
        case 1:
            return static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(base) * 1.5f));
        case 3:
            // One target is kept even with a base of 0 or with no combatants. With a base of 3, 7
            // combatants give 2, and 2 combatants give 1.
            return std::max(std::min(thirds, max), 1u);
        default:
            // One target more than the thirds, but never above the base: with a base of 3, 2
            // combatants give 1 and 7 give 3. A base of 0 gives 0 here, unlike difficulty 3.
            return std::min(thirds + 1u, max);
    }
}

void AISquadRegistry::SortAndCapTargets(uint32_t kind)
{
    std::vector<MilitaryTarget>& targets = m_targets[kind];
    const size_t cap = GetTargetCap(kind);
    const auto byImportance = [](const MilitaryTarget& a, const MilitaryTarget& b)
    { return a.importance > b.importance; };
    // Sorted even when nothing is cut, because SuggestSquadTargets reads the list from its head.
    // The comparison needs importances that are not NaN, which AddTarget sees to.
    std::stable_sort(targets.begin(), targets.end(), byImportance);
    if (targets.size() <= cap)
    {
        return;
    }
    std::vector<MilitaryTarget>& overflow = m_overflow[kind];
    const auto cut = targets.begin() + static_cast<std::ptrdiff_t>(cap);
    // With a cap of 2, importances 10, 40, 20, 30 leave 40, 30 in the list and put 20, 10 at the
    // front of the overflow, ahead of anything cut earlier. The moved-from entries are erased
    // right after.
    overflow.insert(overflow.begin(), std::make_move_iterator(cut),
                    std::make_move_iterator(targets.end()));
    targets.erase(cut, targets.end());
}

const MilitaryTarget* AISquadRegistry::FindTargetForPoint(uint32_t kind,
                                                          const AIStatsMilitaryPoint* point) const
{
    // The kind is range-checked here, so kNoTarget can be passed and simply finds nothing.
    if (kind >= kTargetKinds || point == nullptr || !point->IsValid())
    {
        return nullptr;
    }
    // The kept list is searched first, so a point that stands in both answers with its kept entry.
    for (const std::vector<MilitaryTarget>* list : {&m_targets[kind], &m_overflow[kind]})
    {
        for (const MilitaryTarget& target : *list)
        {
            if (SamePoint(target.GetPoint(), point))
            {
                return &target;
            }
        }
    }
    return nullptr;
}

bool AISquadRegistry::IsReinforcementPoint(const AIStatsMilitaryPoint& point)
{
    const Entity* entity = point.GetEntity();
    // The owner is looked up at each call, so a structure that changes hands is judged for its
    // present owner.
    return entity != nullptr && g_World != nullptr &&
           IsReinforcementPointFor(point, g_World->GetPlayerFromID(entity->GetOwnerID()));
}

bool AISquadRegistry::IsReinforcementPointFor(const AIStatsMilitaryPoint& point,
                                              const Player* player)
{
    const Entity* entity = point.GetEntity();
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    // Both properties are required: a structure that spawns nothing and a spawner that is no
    // structure are both refused before the search for a reinforce point.
    if (blueprint == nullptr || QueryStructureExtInfo(*blueprint) == nullptr ||
        QuerySpawnerExtInfo(*blueprint) == nullptr)
    {
        return false;
    }
    return FindAlliedReinforcePoint(player, entity->GetPosition(), false, nullptr) != nullptr;
}

template <typename ListFilter, typename OverflowFilter>
AIStatsMilitaryPoint* AISquadRegistry::FindNearest(const Math::Vector3f& position,
                                                   ListFilter listFilter,
                                                   OverflowFilter overflowFilter) const
{
    // Squared distances are enough to compare: points 30 and 40 away measure 900 and 1600, and the
    // first wins. The null test on nearest lets the first passing point in, since nearestSq starts
    // at 0.
    AIStatsMilitaryPoint* nearest = nullptr;
    float nearestSq = 0.0f;
    const auto consider = [&](const std::vector<MilitaryTarget>& list, auto filter)
    {
        for (const MilitaryTarget& target : list)
        {
            AIStatsMilitaryPoint* point = target.GetPoint();
            if (point == nullptr || !point->IsValid() || !filter(*point))
            {
                continue;
            }
            const float distanceSq = Math::LengthSq(point->GetPosition() - position);
            if (nearest == nullptr || distanceSq < nearestSq)
            {
                nearest = point;
                nearestSq = distanceSq;
            }
        }
    };
    // The kept targets go first, so with the strict comparison they win a tie against the
    // overflow.
    consider(m_targets[MTARGET_Defend], listFilter);
    consider(m_overflow[MTARGET_Defend], overflowFilter);
    return nearest;
}

AIStatsMilitaryPoint* AISquadRegistry::FindNearestDefendTarget(const Math::Vector3f& position) const
{
    // Kept targets all qualify, while those cut off by the cap are considered only where
    // reinforcement is possible.
    return FindNearest(
        position, [](const AIStatsMilitaryPoint&) { return true; }, &IsReinforcementPoint);
}

AIStatsMilitaryPoint* AISquadRegistry::FindNearestReinforceTarget(
    const Math::Vector3f& position) const
{
    return FindNearest(position, &IsReinforcementPoint, &IsReinforcementPoint);
}

void AISquadRegistry::GetRatingsAtMilitaryPoint(const AIStatsMilitaryPoint& point,
                                                AIClassRating& requirement,
                                                AIClassRating& extraRequirement) const
{
    // The caller reuses both ratings from target to target; without this, a missing host or threat
    // map would leave the previous target's forces in them.
    requirement.Clear();
    extraRequirement.Clear();
    if (const AIThreatMap* map = m_host != nullptr ? m_host->GetThreatMap() : nullptr)
    {
        map->GetEnemyRating(point.GetPosition(), requirement, extraRequirement);
    }
}

void AISquadRegistry::SuggestSquadTargets()
{
    const std::vector<MilitaryTarget>& defend = m_targets[MTARGET_Defend];
    const std::vector<MilitaryTarget>& attack = m_targets[MTARGET_Attack];
    const auto headWorth = [](const std::vector<MilitaryTarget>& list)
    { return !list.empty() && list.front().importance >= kMinSuggestImportance; };
    // Looking at the heads is enough because the lists are sorted. This return comes before the
    // release below, so when nothing is worth suggesting the squads keep the military targets they
    // have.
    if (m_candidates.empty() || (!headWorth(defend) && !headWorth(attack)))
    {
        return;
    }
    for (AISquad* squad : m_candidates)
    {
        squad->ReleaseMilitaryTarget();
    }
    const float attackShare = m_host != nullptr ? m_host->GetMilitary().attackPercentage : 0.5f;
    const float threshold =
        m_host != nullptr ? m_host->GetMilitary().advanceRatingPercentage : 1.2f;
    // A share of 0 leaves only defend targets, 1 only attack targets, and 0.25 lets both kinds in.
    // The share only switches kinds on or off here; it does not divide the squads.
    const bool useAttack = attackShare > 0.0f;
    const bool useDefend = attackShare < 1.0f;

    std::vector<AISquad*> assigned;
    AIClassRating assignedRating;
    AIClassRating requirement;
    AIClassRating extraRequirement;
    // A kind that is switched off starts at its end, so the merge treats it as used up.
    size_t nextDefend = useDefend ? 0 : defend.size();
    size_t nextAttack = useAttack ? 0 : attack.size();
    while (nextDefend < defend.size() || nextAttack < attack.size())
    {
        // Takes the more important head, the defend one on a tie. Defend 50, 20 and attack 50, 30
        // are served as defend 50, attack 50, attack 30, defend 20.
        const bool takeAttack = nextDefend >= defend.size() ||
                                (nextAttack < attack.size() &&
                                 attack[nextAttack].importance > defend[nextDefend].importance);
        const MilitaryTarget& entry = takeAttack ? attack[nextAttack++] : defend[nextDefend++];
        // The entry is the larger of the two heads, so everything after it is below the minimum as
        // well.
        if (entry.importance < kMinSuggestImportance)
        {
            break;
        }
        AIStatsMilitaryPoint* point = entry.GetPoint();
        if (point == nullptr || !point->IsValid())
        {
            continue;
        }
        GetRatingsAtMilitaryPoint(*point, requirement, extraRequirement);
        // With no ranged damage in either rating there is nothing to measure squads against, so
        // the target gets none.
        if (requirement.GetTotalRangedDamage() == 0.0f &&
            extraRequirement.GetTotalRangedDamage() == 0.0f)
        {
            continue;
        }
        assigned.clear();
        assignedRating.Clear();
        TargetAssignment context;
        // The context points at locals of this function and at m_candidates itself, not at copies,
        // so it is valid only within this round.
        context.host = m_host;
        context.registry = this;
        context.target = point;
        context.targetImportance = entry.importance;
        context.requirement = &requirement;
        context.extraRequirement = &extraRequirement;
        context.requiredValue = requirement.Total();
        context.combatStyle = takeAttack ? 0 : 1;
        context.available = &m_candidates;
        context.assigned = &assigned;
        context.assignedRating = &assignedRating;
        context.advanceThreshold = threshold;

        AssignResult result = ASSIGN_NotMet;
        // All passes work on the same context, so a later one adds to what an earlier one
        // assigned. The next predicate is tried only while the requirement is not met.
        for (AISquadPassPredicate pass :
             {&IsAISquadOnTarget, &CanAISquadJoinNearTarget, &CanAISquadJoinTarget})
        {
            result = AssignAISquadsToTarget(context, pass);
            if (result != ASSIGN_NotMet)
            {
                break;
            }
        }
        // The target is met and no candidate remains, so the hand-out ends and this target keeps
        // its squads.
        if (result == ASSIGN_MetNoneLeft)
        {
            return;
        }
        // A target that could not be met gives its squads back, so that less important ones
        // further down can still use them.
        if (result == ASSIGN_NotMet || result == ASSIGN_RanOut)
        {
            ReleaseAssignedAISquads(context);
        }
    }
}

MilitaryEngagement* AISquadRegistry::FindEngagement(const AIStatsMilitaryPoint* point)
{
    for (MilitaryEngagement& engagement : m_engagements)
    {
        // The null test matters: an entry whose point is gone also reads null and would otherwise
        // match a null argument. Unlike the target lookup, this compares addresses, not ids.
        if (point != nullptr && engagement.GetPoint() == point)
        {
            return &engagement;
        }
    }
    return nullptr;
}

const MilitaryEngagement* AISquadRegistry::FindEngagement(const AIStatsMilitaryPoint* point) const
{
    // The cast is harmless, as the other overload changes nothing and its result is returned as
    // const.
    return const_cast<AISquadRegistry*>(this)->FindEngagement(point);
}

void AISquadRegistry::AddEngagement(AIStatsMilitaryPoint* point)
{
    if (point == nullptr)
    {
        return;
    }
    if (MilitaryEngagement* engagement = FindEngagement(point))
    {
        // firstTick is left alone, so IsEngagedFor measures from the first task, not the latest.
        ++engagement->count;
        return;
    }
    MilitaryEngagement engagement;
    engagement.point.Reset(point);
    engagement.firstTick = Now();
    engagement.count = 1;
    // This may move the whole vector, so a pointer from FindEngagement must not be kept across it.
    m_engagements.push_back(std::move(engagement));
}

void AISquadRegistry::ReleaseEngagement(const AIStatsMilitaryPoint* point)
{
    MilitaryEngagement* engagement = FindEngagement(point);
    // The count stops at 0, so a surplus release cannot push it below and cancel out a later
    // engagement.
    if (engagement != nullptr && engagement->count > 0)
    {
        --engagement->count;
    }
}

bool AISquadRegistry::IsEngagedFor(const AIStatsMilitaryPoint* point, uint32_t ticks) const
{
    const MilitaryEngagement* engagement = FindEngagement(point);
    // A point first engaged at tick 100 passes a 60-tick test from tick 160 on. An entry whose
    // count is 0 still answers until Update drops it.
    return engagement != nullptr && Now() - engagement->firstTick >= ticks;
}

// The scenario's view

std::vector<AISquad*> AISquadRegistry::GetUnlockedSquads() const
{
    std::vector<AISquad*> unlocked;
    for (AISquad* squad : m_squads.GetObjects())
    {
        if (squad != nullptr && !squad->IsLocked())
        {
            unlocked.push_back(squad);
        }
    }
    return unlocked;
}

uint32_t AISquadRegistry::GetNextSquadID(const std::vector<AISquad*>& list, uint32_t squadID) const
{
    if (list.empty())
    {
        return kNoSquadID;
    }
    // The id is checked against the registry before the list, which separates a squad that no
    // longer exists (start over at the front) from one that exists but is not in this list
    // (kNoSquadID).
    if (m_squads.FindById(squadID) == nullptr)
    {
        return list.front()->GetID();
    }
    const auto at =
        std::find_if(list.begin(), list.end(),
                     [squadID](const AISquad* squad) { return squad->GetID() == squadID; });
    if (at == list.end())
    {
        return kNoSquadID;
    }
    // For ids 4, 7, 9, squad 7 leads to 9 and squad 9 wraps to 4. A list of one answers with the
    // same squad.
    return std::next(at) == list.end() ? list.front()->GetID() : (*std::next(at))->GetID();
}
