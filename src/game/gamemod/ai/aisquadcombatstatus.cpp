/*
 * Decides what a computer player's squad should do in a fight by asking a chain of yes-or-no
 * tests, the most urgent first. The tests read the squad's recent attacks, the threat-map cell
 * under it, its losses and its health, and compare them with the thresholds of the AI player's
 * military settings. When the answer is to fall back, a second group of functions gathers friendly
 * squads and military points, drops those outside a cone toward the base and keeps the nearest.
 * Nothing is remembered between calls, so each answer reflects the state at the moment of asking.
 * The public functions check for a missing squad, while the local helpers below mostly rely on
 * their caller having done so.
 */
#include "game/gamemod/ai/aisquadcombatstatus.h"

#include <algorithm>
#include <cfloat>
#include <utility>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aicombattask.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aiproductionqueueregistry.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aisquadtask.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aistatssquad.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/retreatpoints.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadloadoutext.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/states/meleeopponents.h"
#include "game/gamemod/simulation/states/squadleashqueries.h"

namespace
{
using Limits = AISquadCombatLimits;

// Folds two cases into one null: no AI squad, and an AI squad without a simulation squad. The
// public functions can therefore accept either and need a single test before they use the squad.
const Squad* SimSquadOf(const AISquad* squad)
{
    return squad != nullptr ? squad->GetSquad() : nullptr;
}

// The AI player's threat-map cell at a position; an empty one without a threat map.
const AIThreatMap::RatingCell& ReadCell(const AIPlayer& player, const Math::Vector3f& position)
{
    // Static because the function returns a reference; a local cell would be gone before the
    // caller read it.
    static const AIThreatMap::RatingCell kEmpty;
    const AIThreatMap* map = player.GetThreatMap();
    return map != nullptr ? map->GetRatingCell(position) : kEmpty;
}

// The cell's enemy ranged damage against the squad's primary armour type.
float EnemyThreatOn(const AISquad& squad, const AIThreatMap::RatingCell& cell)
{
    const AIStatsSquad* stats = squad.GetStats();
    const uint32_t armour = stats != nullptr ? stats->GetPrimaryArmourType() : 0u;
    // The bounds test guards the array index. An armour type outside the table reads as no threat,
    // which in turn rules out a retreat and, for an armed squad, falling back.
    return armour < AIClassRating::kArmourTypes ? cell.enemy.rangedDamage[armour] : 0.0f;
}

bool WasRecentlyAttacked(const Squad* squad)
{
    return WasSquadAttackedWithin(squad, Limits::kRecentAttackTicks);
}

// A squad without statistics counts as unarmed, which sends it down the distance-only branch of
// ShouldSquadFallBack and straight to the base in ChooseFallbackTarget.
bool HasRangedDamage(const AISquad& squad)
{
    const AIStatsSquad* stats = squad.GetStats();
    return stats != nullptr && stats->GetRating().GetTotalRangedDamage() > 0.0f;
}

Math::Vector3f BasePosition(const AIPlayer& player)
{
    AIPlayerStats* own = player.GetOwnStats();
    return own != nullptr ? own->GetBasePosition() : Math::Vector3f();
}

// Both AI players' teams are one (a missing host has none).
bool OnTeamOf(const AIPlayer& player, const AIPlayer* other)
{
    return other != nullptr && other->GetTeamID() == player.GetTeamID();
}

// Goes through the world's alliance rather than comparing team ids as the overload above does,
// since a simulation player need not be an AI player. Anything missing, including the owner of an
// unowned entity, answers false.
bool OnTeamOf(const AIPlayer& player, const Player* other)
{
    const AIPlayerStats* own = player.GetOwnStats();
    const ModWorld* world = ModWorld::Instance();
    return own != nullptr && world != nullptr && other != nullptr &&
           ArePlayersOnSameGameTeam(world->GetAlliance(), &own->GetPlayer(), other);
}

// The share of pinned squads among the squads of the AI's side near the squad.
bool AreMostSquadsAroundPinned(const Squad& squad, const AIPlayer& player)
{
    const AITuningInfo* tuning = GetAITuningInfo();
    const float radius = tuning != nullptr ? tuning->battleRadius : Limits::kDefaultBattleRadius;
    const Math::Vector3f centre = GetSquadPosition(squad);
    // The collision query reports entities, not squads, so a squad with five members in range
    // turns up five times. This list lets each squad count once, and its size is the divisor of
    // the share.
    std::vector<uint32_t> squads;
    uint32_t pinned = 0;
    g_World->GetCollisionSystem().VisitEntitiesById(
        Math::Spheref{centre, radius}, CollisionSystem::kAllAttributes,
        [&](const Entity* entity)
        {
            const uint32_t squadID = entity->GetSquadID();
            if (squadID == Squad::InvalidID ||
                std::find(squads.begin(), squads.end(), squadID) != squads.end() ||
                !OnTeamOf(player, g_World->GetPlayerFromID(entity->GetOwnerID())))
            {
                return;
            }
            // Recorded before the behaviour is looked up, so a squad without a combat behaviour
            // still counts in the total as one that is not pinned.
            squads.push_back(squadID);
            const SquadCombatBehaviourExt* behaviour =
                GetSquadCombatBehaviourExt(g_World->GetSquadFromID(squadID));
            if (behaviour != nullptr && behaviour->IsSuppressed())
            {
                ++pinned;
            }
        });
    // The empty test avoids dividing by zero. With a share of 0.51, exactly half is not enough: 1
    // pinned of 2 gives 0.5 and fails, 2 of 3 gives 0.67 and passes.
    return !squads.empty() &&
           static_cast<float>(pinned) / static_cast<float>(squads.size()) >= Limits::kPinnedShare;
}

// The caller must have checked the simulation squad and the world, as both are used here without a
// test. Compare the answer with RETREAT_NONE and never use it as a boolean: RETREAT_BelowCapacity
// is 0 and RETREAT_NONE is 2.
int32_t RunRetreatTest(const AISquad& squad, AIPlayer& player)
{
    const Squad* simSquad = squad.GetSquad();
    if (!WasRecentlyAttacked(simSquad))
    {
        return RETREAT_NONE;
    }
    const AIThreatMap::RatingCell& cell = ReadCell(player, GetSquadPosition(*simSquad));
    if (EnemyThreatOn(squad, cell) <= 0.0f)
    {
        return RETREAT_NONE;
    }
    const AIMilitarySettings& military = player.GetMilitary();
    // Tested before suppression, so a squad that is both weakened and pinned reports the first
    // reason. Low health alone also gives this reason, whatever the member count.
    if (IsSquadWeakened(&squad, military.retreatCapacityPercentage,
                        military.retreatHealthPercentage))
    {
        return RETREAT_BelowCapacity;
    }
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(simSquad);
    // The squad's own suppression is tested first, which spares the area query around it for
    // squads that are not suppressed.
    if (behaviour != nullptr && behaviour->IsSuppressed() &&
        AreMostSquadsAroundPinned(*simSquad, player))
    {
        return RETREAT_PinnedOrSuppressed;
    }
    return RETREAT_NONE;
}

// An entity of the squad's nearby list that it can attack stands within the distance.
bool IsAttackableEntityNear(const AISquad& squad)
{
    const Squad* simSquad = squad.GetSquad();
    const Math::Vector3f centre = GetSquadPosition(*simSquad);
    // Squared once so that the loop compares squared lengths without a root: 15 becomes 225. An
    // entity exactly at the limit does not count as near.
    const float limit = Limits::kEnemyTooCloseDistance * Limits::kEnemyTooCloseDistance;
    for (const uint32_t id : squad.GetNearbyEntities())
    {
        const Entity* entity = g_World->GetEntityFromID(id);
        // The list holds ids, and an id may no longer resolve to an entity; such entries are
        // skipped.
        if (entity == nullptr || Math::LengthSq(entity->GetPosition() - centre) >= limit)
        {
            continue;
        }
        Target target;
        target.SetEntity(*entity);
        if (CanSquadAttackTarget(target, simSquad, false, false))
        {
            return true;
        }
    }
    return false;
}

// The nearest candidate so far (squared distance), the first kept on ties.
struct NearestCandidate
{
    float distance = FLT_MAX;
    Target target;
    bool found = false;

    // Distances must be squared, as both callers pass them. That is what lets squads and military
    // points compete in one search.
    void Offer(float candidateDistance, const Target& candidate)
    {
        if (!found || candidateDistance < distance)
        {
            distance = candidateDistance;
            target = candidate;
            found = true;
        }
    }
};

// A squad to fall back to: beyond its own weapon range from the falling-back squad (`from`, at
// `origin`) and in the cone.
void OfferSquad(const Squad& from, const Math::Vector3f& origin,
                const Math::Vector3f& homeDirection, const AISquad& candidate,
                NearestCandidate& nearest)
{
    const Squad* simSquad = candidate.GetSquad();
    // The same simulation squad can be reached through another task, so identity is tested here as
    // well as on the tasks.
    if (simSquad == nullptr || simSquad == &from)
    {
        return;
    }
    const Math::Vector3f position = GetSquadPosition(*simSquad);
    // The range is the candidate's, not that of the squad falling back. For a candidate with range
    // 30 the squared distance must exceed 900: at 25 away (625) it is passed over, at 40 away
    // (1600) it goes on to the cone test.
    const float range = GetMaxWeaponRange(GetSquadMembers(simSquad, false));
    const float distance = Math::LengthSq(origin - position);
    if (distance > range * range && IsInFallbackCone(origin, homeDirection, position))
    {
        Target target;
        target.SetSquad(*simSquad);
        nearest.Offer(distance, target);
    }
}

void OfferPoint(const Math::Vector3f& origin, const Math::Vector3f& homeDirection,
                const AIStatsMilitaryPoint& point, NearestCandidate& nearest)
{
    // The entity is required because the resulting target refers to it, while distance and cone
    // are measured from the point's own position.
    const Entity* entity = point.GetEntity();
    if (!point.IsValid() || entity == nullptr)
    {
        return;
    }
    const float distance = Math::LengthSq(origin - point.GetPosition());
    if (distance > Limits::kFallbackPointMinDistance * Limits::kFallbackPointMinDistance &&
        IsInFallbackCone(origin, homeDirection, point.GetPosition()))
    {
        Target target;
        target.SetEntity(*entity);
        nearest.Offer(distance, target);
    }
}

// The defenders of a point and the point itself.
void OfferPointAndDefenders(const Squad& from, const Math::Vector3f& origin, const AIPlayer& player,
                            const AISquadTask* task, const Math::Vector3f& homeDirection,
                            const AIStatsMilitaryPoint& point, NearestCandidate& nearest)
{
    for (const AICombatTask* defender : point.GetAttackers())
    {
        // The list can hold tasks of either combat style and of other teams, hence the filters.
        // The asking task is skipped so that a squad is not sent to itself.
        if (defender == nullptr || defender == task || !OnTeamOf(player, defender->GetAIPlayer()) ||
            defender->GetCombatType() != AICombatTask::COMBAT_Defend || !defender->IsEngaging())
        {
            continue;
        }
        if (const AISquad* candidate = defender->GetSquadResource())
        {
            OfferSquad(from, origin, homeDirection, *candidate, nearest);
        }
    }
    // Offered last, so a defender at exactly the same distance wins over the point. The point is a
    // candidate even when nobody defends it.
    OfferPoint(origin, homeDirection, point, nearest);
}
}  // namespace

int32_t GetSquadCombatStatus(const AISquad* squad, AIPlayer& player, bool ignoreAggression)
{
    const Squad* simSquad = SimSquadOf(squad);
    if (simSquad == nullptr)
    {
        return SQUADCOMBAT_None;
    }
    // The state test comes first so that a squad already retreating keeps this answer when the
    // reasons have passed or an enemy comes close, either of which would make ShouldSquadRetreat
    // say no.
    if (IsSquadInState(simSquad, Limits::kRetreatStateID) ||
        ShouldSquadRetreat(squad, player) != RETREAT_NONE)
    {
        return SQUADCOMBAT_Retreat;
    }
    if (ShouldSquadFallBack(squad, player))
    {
        return SQUADCOMBAT_FallBack;
    }
    if (IsSquadFighting(squad, ignoreAggression))
    {
        return SQUADCOMBAT_Fight;
    }
    // Reached when the squad neither withdraws nor fights, so a squad in combat is not reported as
    // waiting for reinforcements.
    return NeedsReinforcement(squad, true, true) ? SQUADCOMBAT_Reinforce : SQUADCOMBAT_None;
}

bool IsSquadFighting(const AISquad* squad, bool ignoreAggression)
{
    if (squad == nullptr || !squad->IsCombatant(true))
    {
        return false;
    }
    // Ignoring the aggression leaves engagement as the sole sign of a fight; the combatant check
    // above applies either way.
    return (!ignoreAggression && squad->GetAggression() >= 1.0f) || squad->IsEngaged();
}

int32_t ShouldSquadRetreat(const AISquad* squad, AIPlayer& player)
{
    const Squad* simSquad = SimSquadOf(squad);
    // The world is tested here on behalf of the helpers below, which look up entities and squads
    // through it unchecked.
    if (simSquad == nullptr || g_World == nullptr || !squad->CanRetreat() ||
        !CanSquadRetreat(simSquad))
    {
        return RETREAT_NONE;
    }
    const int32_t reason = RunRetreatTest(*squad, player);
    // The scan of nearby entities runs only once there is a reason to retreat. An attackable
    // entity close by then cancels that reason, and GetSquadCombatStatus goes on to consider
    // falling back.
    if (reason == RETREAT_NONE || IsAttackableEntityNear(*squad))
    {
        return RETREAT_NONE;
    }
    return reason;
}

bool ShouldSquadFallBack(const AISquad* squad, AIPlayer& player)
{
    const Squad* simSquad = SimSquadOf(squad);
    if (simSquad == nullptr)
    {
        return false;
    }
    const Math::Vector3f position = GetSquadPosition(*simSquad);
    // An unarmed squad is judged by distance from the base alone, with no attack or threat needed.
    // At 25 away, 625 is at least 400 and it falls back; at 10 away it stays.
    if (!HasRangedDamage(*squad))
    {
        const float distance = Limits::kUnarmedFallbackDistance;
        return Math::LengthSq(position - BasePosition(player)) >= distance * distance;
    }
    if (!WasRecentlyAttacked(simSquad))
    {
        return false;
    }
    const AIThreatMap::RatingCell& cell = ReadCell(player, position);
    if (EnemyThreatOn(*squad, cell) == 0.0f)
    {
        return false;
    }
    const AIMilitarySettings& military = player.GetMilitary();
    const float health = GetSquadHealthFraction(simSquad);
    const bool canRetreat = squad->CanRetreat();
    // Placed before the roll, so a squad that cannot retreat falls back below this health whatever
    // its roll says.
    if (!canRetreat && health < military.fallbackHealthPercentageAlways)
    {
        return true;
    }
    // The roll is read from the squad, not drawn here, so asking again does not roll again. With a
    // chance of 0.3, a roll of 0.5 ends the test and a roll of 0.3 goes on.
    if (squad->GetFallbackRoll() > military.fallbackChance)
    {
        return false;
    }
    // Allies against enemies in the cell: a ratio at or below the setting means the squad's side
    // is too weak there, and the squad's own condition no longer matters.
    if (GetCombatRatio(cell.ally, cell.enemy) <= military.fallbackRatingPercentage)
    {
        return true;
    }
    // A squad that may retreat is measured by members and health together, one that may not by
    // health alone. The first comparison includes the threshold, the second does not.
    if (canRetreat)
    {
        return IsSquadWeakened(squad, military.fallbackCapacityPercentage,
                               military.fallbackHealthPercentage);
    }
    return health < military.fallbackHealthPercentage;
}

bool IsSquadWeakened(const AISquad* squad, float capacity, float health)
{
    const Squad* simSquad = SimSquadOf(squad);
    if (simSquad == nullptr)
    {
        return false;
    }
    const SquadController* controller = simSquad->GetController();
    // A squad without the loadout extension gets a limit of 0 below, which switches the capacity
    // test off and leaves health to decide.
    const auto* loadout = controller != nullptr
                              ? dynamic_cast<const SquadLoadoutExt*>(controller->QI(SEXTID_Loadout))
                              : nullptr;
    return IsWeakenedBy(static_cast<int32_t>(simSquad->GetMemberCount()),
                        loadout != nullptr ? loadout->GetTotalLoadoutLimit() : 0,
                        GetSquadHealthFraction(simSquad), capacity, health,
                        IsSquadUnderMeleeAttack(simSquad));
}

bool IsWeakenedBy(int32_t members, int32_t loadoutLimit, float healthFraction, float capacity,
                  float health, bool underMeleeAttack)
{
    // Example: capacity 0.5 and health 0.4 rise to 0.55 and 0.46. Scaling by what is left to 1
    // keeps thresholds that start at or below 1 from passing it.
    if (underMeleeAttack)
    {
        capacity += (1.0f - capacity) * 0.1f;
        health += (1.0f - health) * 0.1f;
    }
    // Added after the melee rise, so it is not scaled. Continuing the example, 0.55 becomes 0.65,
    // and a squad with 1 of 2 members (0.5) is weakened. With 3 of 5 members (0.6) the threshold
    // stays 0.55 and health decides.
    if (loadoutLimit <= 2)
    {
        capacity += 0.1f;
    }
    // Without a loadout limit there is no capacity to fall below.
    if (loadoutLimit > 0 &&
        static_cast<float>(members) / static_cast<float>(loadoutLimit) <= capacity)
    {
        return true;
    }
    return healthFraction <= health;
}

bool NeedsReinforcement(const AISquad* squad, bool requireProgress, bool withInProgress)
{
    if (squad == nullptr || !squad->CanBeReinforced(withInProgress))
    {
        return false;
    }
    // A squad that gave up waiting still counts while a reinforcement is actually under way.
    return !requireProgress || squad->IsReinforcementInProgress() ||
           squad->GetReinforcementWaitState() != AISquad::RW_GaveUp;
}

Target ChooseFallbackTarget(const AISquad* squad, AIPlayer& player, const AISquadTask* task,
                            const std::vector<AICombatTask*>* group)
{
    Target target;
    const Squad* simSquad = SimSquadOf(squad);
    if (simSquad == nullptr)
    {
        return target;
    }
    const Math::Vector3f position = GetSquadPosition(*simSquad);
    const Math::Vector3f base = BasePosition(player);
    // Besides sparing a squad already at its base the search, this keeps the length below from
    // being zero. Height is ignored, as it is in the cone test.
    if (HasRangedDamage(*squad) && (position.x != base.x || position.z != base.z))
    {
        const float dx = base.x - position.x;
        const float dz = base.z - position.z;
        const float length = Numbrel::Sqrt(dx * dx + dz * dz);
        // The cone test expects a unit direction. From (0, 0) to a base at (30, 40) the length is
        // 50 and the direction (0.6, 0.8).
        const Math::Vector3f home{dx / length, 0.0f, dz / length};
        if (group != nullptr &&
            FindFallbackSquadInGroup(*squad, player, task, *group, home, target))
        {
            return target;
        }
        if (FindFallbackPoint(*squad, player, task, home, target))
        {
            return target;
        }
        if (squad->CanRetreat() && GetRetreatTarget(simSquad, target, false))
        {
            return target;
        }
    }
    // The last resort for an armed squad and the direct answer for an unarmed one. It sets the
    // target whatever the searches above found.
    target.SetPosition(base);
    return target;
}

bool IsInFallbackCone(const Math::Vector3f& from, const Math::Vector3f& homeDirection,
                      const Math::Vector3f& candidate)
{
    const float dx = candidate.x - from.x;
    const float dz = candidate.z - from.z;
    // A candidate on the same x-z spot has no direction, so no angle can be measured.
    if (dx == 0.0f && dz == 0.0f)
    {
        return false;
    }
    // The angle between the two directions, from their cross and dot products.
    const float cross = homeDirection.x * dz - homeDirection.z * dx;
    const float dot = homeDirection.x * dx + homeDirection.z * dz;
    // The absolute cross product makes left and right alike, giving an angle from 0 to pi, and the
    // offset needs no normalising. With home (1, 0), an offset of (10, 10) gives 0.785 and is
    // accepted; (0, 10) gives 1.571 and is rejected.
    const float angle = Numbrel::Atan2(cross < 0.0f ? -cross : cross, dot);
    return angle < Limits::kFallbackConeAngle;
}

bool FindFallbackSquadInGroup(const AISquad& squad, AIPlayer& player, const AISquadTask* task,
                              const std::vector<AICombatTask*>& group,
                              const Math::Vector3f& homeDirection, Target& out)
{
    const Squad* simSquad = squad.GetSquad();
    if (simSquad == nullptr)
    {
        return false;
    }
    const Math::Vector3f origin = GetSquadPosition(*simSquad);
    NearestCandidate nearest;
    for (const AICombatTask* other : group)
    {
        // Without a task of its own to compare with, the squad accepts tasks of any type; the team
        // test still applies.
        if (other == nullptr || other == task ||
            (task != nullptr && other->GetTaskType() != task->GetTaskType()) ||
            !OnTeamOf(player, other->GetAIPlayer()))
        {
            continue;
        }
        if (const AISquad* candidate = other->GetSquadResource())
        {
            OfferSquad(*simSquad, origin, homeDirection, *candidate, nearest);
        }
    }
    // The output is written on success alone, so the caller can go on to its next choice with the
    // target untouched.
    if (nearest.found)
    {
        out = nearest.target;
    }
    return nearest.found;
}

bool FindFallbackPoint(const AISquad& squad, AIPlayer& player, const AISquadTask* task,
                       const Math::Vector3f& homeDirection, Target& out)
{
    const AISharedStatistics* stats = player.GetSharedStatistics();
    const Squad* simSquad = squad.GetSquad();
    if (simSquad == nullptr || stats == nullptr)
    {
        return false;
    }
    const Math::Vector3f origin = GetSquadPosition(*simSquad);
    // Shared by both loops below, so the nearest candidate wins across the team's points and the
    // neutral ones, not the first list that has one.
    NearestCandidate nearest;
    for (const auto& playerStats : stats->GetPlayerStats())
    {
        if (playerStats == nullptr || !OnTeamOf(player, &playerStats->GetPlayer()))
        {
            continue;
        }
        for (const AIStatsMilitaryPoint* point : playerStats->GetMilitaryPoints().GetObjects())
        {
            if (point != nullptr)
            {
                OfferPointAndDefenders(*simSquad, origin, player, task, homeDirection, *point,
                                       nearest);
            }
        }
    }
    // Neutral points are themselves places to fall back to, not just their defenders. The team
    // test on each defender matters here, since a neutral point says nothing about whose squads
    // are on it.
    for (const AIStatsMilitaryPoint* point : stats->GetNeutralPoints().GetObjects())
    {
        if (point != nullptr)
        {
            OfferPointAndDefenders(*simSquad, origin, player, task, homeDirection, *point, nearest);
        }
    }
    if (nearest.found)
    {
        out = nearest.target;
    }
    return nearest.found;
}

bool AllGroupSquadsCanRetreat(const AISquadTask& task, const std::vector<AICombatTask*>& group)
{
    bool found = false;
    for (const AICombatTask* other : group)
    {
        // Stricter than the group search for falling back: the task must belong to the very same
        // AI player, not merely to the team. The given task itself is not skipped if the group
        // contains it.
        if (other == nullptr || other->GetTaskType() != task.GetTaskType() ||
            other->GetAIPlayer() != task.GetAIPlayer())
        {
            continue;
        }
        const AISquad* squad = other->GetSquadResource();
        if (squad == nullptr)
        {
            continue;
        }
        if (!squad->CanRetreat())
        {
            return false;
        }
        found = true;
    }
    // Stays false when no task passed the filters, so an empty group does not count as able to
    // retreat.
    return found;
}

bool IsRetreatPointFarther(const AISquad* squad, Target& out, float distance)
{
    const Squad* simSquad = SimSquadOf(squad);
    // The output is handed over before the distance is tested, so it may hold a retreat point even
    // when the answer is false. Callers must go by the return value.
    if (simSquad == nullptr || !GetRetreatTarget(simSquad, out, false))
    {
        return false;
    }
    return Math::LengthSq(out.GetPosition() - GetSquadPosition(*simSquad)) > distance * distance;
}

bool IsSquadHealthBelow(const AISquad* squad, float fraction)
{
    const Squad* simSquad = SimSquadOf(squad);
    return simSquad != nullptr && GetSquadHealthFraction(simSquad) < fraction;
}

AIResource* FindAIRecordOfEntity(const Entity* entity, const AIPlayer& player)
{
    if (entity == nullptr)
    {
        return nullptr;
    }
    // A squad member is looked up in the squad registry alone; if that has no record the answer is
    // null, without trying queues or capture points.
    if (entity->GetSquadID() != Squad::InvalidID)
    {
        const AISquadRegistry* squads = player.GetSquadRegistry();
        return squads != nullptr ? squads->FindBySquadID(entity->GetSquadID()) : nullptr;
    }
    if (const AIProductionQueueRegistry* queues = player.GetProductionQueueRegistry())
    {
        if (AIProductionQueue* queue = queues->GetEntityQueues().FindById(entity->GetID()))
        {
            return queue;
        }
    }
    const AICapturePointRegistry* points = player.GetCapturePointRegistry();
    return points != nullptr ? points->FindByEntity(*entity) : nullptr;
}

// Takes ownership of the command; a null one adds nothing, not even an unload.
void AddUnloadBeforeCommand(const ConstOwnerPointer& owner, std::unique_ptr<AICommand> command,
                            std::vector<std::unique_ptr<AICommand>>& list)
{
    if (command == nullptr)
    {
        return;
    }
    // The owner's kind is tested first, since the later checks treat it as a squad. All four
    // conditions must hold, otherwise the command is appended alone.
    if (owner.GetKind() == OwnerPointer::OP_Squad && IsSquadInHold(owner.GetSquad()) &&
        command->GetKindFlag(owner) && IsOwnerSquadHeld(owner))
    {
        Target target;
        // Must be asked before the command is moved into the list below, as the pointer is null
        // afterwards.
        if (command->GetTarget(target))
        {
            list.push_back(std::make_unique<AICommand_SquadUnload>(target));
        }
        else
        {
            list.push_back(std::make_unique<AICommand_SquadUnload>());
        }
    }
    list.push_back(std::move(command));
}
