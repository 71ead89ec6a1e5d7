/*
 * Finds whom a squad or a single melee fighter should attack. GatherTargetCandidates collects
 * enemies from the close-enemy list, the attack memories and the current combat target, passing
 * each through the tests of CandidateGroup. One of two choosers then picks: ChooseTargetByPriority
 * reads a table of weapon family against armour, while ChooseBestTarget adds up distance, facing,
 * engagement and damage. FindSquadTarget selects the chooser from the flags and the melee stance.
 * Candidate order matters, because it settles ties.
 */
#include "game/gamemod/simulation/states/squadtargetsearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/typeext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/meleeopponents.h"
#include "game/gamemod/simulation/states/squadleashqueries.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"
#include "game/gamemod/simulation/weapon/weapontargetcandidates.h"

namespace
{
// The lowest finite float, used as the starting value of searches for a maximum and as the
// priority of a candidate without a table entry.
constexpr float kLowest = -3.4028235e38f;
// A marker for "no range test", compared for equality in AddWithin before any arithmetic, as its
// square would overflow.
constexpr float kUnlimited = 3.4028235e38f;
constexpr uint32_t kTargetScoreModifier = 48;
constexpr int32_t kMemorySince = 10;
constexpr int32_t kLargePathSize = 2;
// Score terms.
constexpr float kMeleeBandDistanceTerm = 3.1f;
constexpr float kFacingWeight = 0.1f;
// Scales an angle of 0 to pi down to 0 to 1.
constexpr float kInverseRightAngles = 0.31830987f;  // 1 / pi
constexpr float kWeightedDistance = 20.0f;
constexpr float kEngagedTerm = 1.0f;
constexpr float kEngagedWithUsTerm = 0.85f;
constexpr float kRetreatPenalty = 100.0f;
constexpr float kPriorityScale = 0.01f;
constexpr float kPreferredTypeFactor = 3.0f;
constexpr float kNonThreateningFactor = 0.1f;

const TypeExt* TypeOf(const Entity& entity)
{
    // Null when the entity has no controller or no type extension; both scoring paths handle that
    // case.
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<const TypeExt*>(controller->QI(EXTID_Type))
                                 : nullptr;
}

bool HasMeleeBlueprint(const Entity& entity)
{
    return BlueprintAccess::Instance().HasBag(entity.GetBlueprint(), "melee_ext");
}

// The hold the squad sits in: none while it loads or unloads.
const Entity* HeldIn(const Squad* squad)
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    return holdable != nullptr && IsSquadInHold(squad) ? holdable->GetHoldEntity() : nullptr;
}

Target EntityTarget(const Entity& entity)
{
    Target target;
    target.SetEntity(entity);
    return target;
}

// The candidate group being gathered for one squad.
class CandidateGroup
{
public:
    // The members and the centre are taken once, so every test of one gathering sees the same
    // squad. The output list is only appended to, and entities already in it count as duplicates.
    CandidateGroup(std::vector<Entity*>& out, const Squad& squad, int32_t flags)
        : m_out(out),
          m_squad(squad),
          m_flags(flags),
          m_members(GetSquadMembersLent(&squad, false)),
          m_centre(GetSquadPosition(squad))
    {
    }

    // AddTargetCandidate: the tests in order, each entity once.
    void Add(Entity* entity)
    {
        // The tests stop at the first failure, so the null test must stay first, and the duplicate
        // search spares listed entities the later tests. The flags are compared whole: the extra
        // melee test applies to a pure melee search, not to one with further bits set.
        if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Alive) ||
            std::find(m_out.begin(), m_out.end(), entity) != m_out.end() ||
            !CanSquadAttackEntity(m_squad, *entity) || !CanMembersDamage(*entity) ||
            !HasLineOfFire(*entity) ||
            (m_flags == kTargetMelee && !CanSquadMeleeEntity(entity, &m_squad)))
        {
            return;
        }
        // A structure that can hold squads but holds none is dropped unless it is a shared hold.
        // Holds that are not structures stay in.
        if (const HoldExt* hold = GetEntityHoldExt(entity);
            hold != nullptr && IsEntityStructure(entity) && !hold->HasHeldSquad() &&
            !IsSharedHold(entity))
        {
            return;
        }
        m_out.push_back(entity);
    }

    // FilterCandidatesByRange: beyond the radius plus the entity's larger half extent from the
    // squad's position is skipped, unless the radius is unlimited.
    void AddWithin(Entity* entity, float radius)
    {
        // Add tests for null too, but the size is read before that, so the test is needed here as
        // well.
        if (entity == nullptr)
        {
            return;
        }
        if (radius != kUnlimited)
        {
            const Math::Vector3f& size = entity->GetSize();
            // With a radius of 30 and extents of 4 and 6 the reach is 36, and squared distances up
            // to 1296 pass. Comparing squares saves a root per candidate.
            const float reach = radius + std::max(size.x, size.z);
            if (DistanceSqr2D(m_centre, entity->GetPosition()) > reach * reach)
            {
                return;
            }
        }
        Add(entity);
    }

private:
    // CanGroupDamageEntity: some member's current weapon (its melee weapon in the melee
    // stance) damages the entity's armour.
    bool CanMembersDamage(const Entity& entity) const
    {
        // For a squad without members this is false, so such a squad gathers no candidates.
        return std::any_of(
            m_members.begin(), m_members.end(),
            [&entity](const Entity* member)
            { return CanWeaponDamageEntity(GetEntityCurrentWeapon(member), &entity); });
    }
    // SquadHasLineOfFire: the first member whose line is not blocked.
    bool HasLineOfFire(const Entity& entity) const
    {
        const Target target = EntityTarget(entity);
        // CheckLineOfFire answers true for a blocked line, hence the negation; one member with a
        // clear line is enough.
        return std::any_of(
            m_members.begin(), m_members.end(),
            [&target](const Entity* member)
            { return !CheckLineOfFire(member, member->GetPosition(), target, nullptr); });
    }

    std::vector<Entity*>& m_out;
    const Squad& m_squad;
    int32_t m_flags;
    ScratchVector<Entity*> m_members;
    Math::Vector3f m_centre;
};

// PickPriorityWeapon: the ranged weapon of the highest targeting priority, the first of equal
// ones; a leader's weapon wins a tie with the overall maximum.
const WeaponBag* PickPriorityWeapon(const std::vector<Entity*>& attackers)
{
    const WeaponBag* best = nullptr;
    const WeaponBag* bestLeader = nullptr;
    for (const Entity* attacker : attackers)
    {
        const CombatExt* combat = attacker != nullptr ? CombatExt::Of(*attacker) : nullptr;
        const Weapon* ranged = combat != nullptr ? combat->GetRangedWeapon() : nullptr;
        const WeaponBag* bag = ranged != nullptr ? ranged->GetWeaponBag() : nullptr;
        if (bag == nullptr)
        {
            continue;
        }
        // The strict comparison keeps the first of equal weapons.
        if (best == nullptr || bag->targetingPriority > best->targetingPriority)
        {
            best = bag;
        }
        if (BlueprintAccess::Instance().HasBag(attacker->GetBlueprint(), "leader_ext") &&
            (bestLeader == nullptr || bag->targetingPriority > bestLeader->targetingPriority))
        {
            bestLeader = bag;
        }
    }
    // best is set whenever bestLeader is, because the loop updates it first. With priorities 5
    // (member) and 5 (leader) the leader's weapon is returned; with 7 and 5 the member's.
    if (bestLeader != nullptr && bestLeader->targetingPriority == best->targetingPriority)
    {
        return bestLeader;
    }
    return best;
}

// IsWithinMeleeBand: the distance from the point to the entity lies within the fudge factor of
// the two melee sizes' sum (the entity's own is 0 without a melee blueprint).
bool IsWithinMeleeBand(const Entity& entity, const Math::Vector3f& point, float meleeSize)
{
    const ModTuning::CombatInfo* tuning = GetCombatInfo();
    const float fudge = tuning != nullptr ? tuning->meleeMovementFudgeFactor : 0.1f;
    const float sum =
        meleeSize + (HasMeleeBlueprint(entity) ? GetEntityMeleeBaseSize(entity) : 0.0f);
    // With a sum of 2.0 and a fudge of 0.1 the band runs from 1.9 to 2.1. The floor of 0 matters
    // for small sums: a negative inner edge would become positive when squared and shut out the
    // nearest entities.
    const float inner = std::max(sum - fudge, 0.0f);
    const float outer = sum + fudge;
    const float distanceSq = DistanceSqr2D(point, entity.GetPosition());
    return distanceSq >= inner * inner && distanceSq <= outer * outer;
}

int32_t NonThreateningType()
{
    // The caller reads a negative index as "no such type" and then skips the factor.
    return FindFamilyTypeIndex(FamilyManager::kTypeUnitClass, "non_threatening");
}

// What ChooseBestTarget computes once before its score loop.
struct ScoreReference
{
    bool single = false;
    bool meleeMode = false;
    // Ground-plane direction, with world z in y. It is used only in melee mode.
    Math::Vector2f heading{0.0f, 1.0f};
    Math::Vector3f meleePosition{0.0f, 0.0f, 0.0f};
    float meleeSize = 0.0f;
    bool weighted = false;
    ScratchVector<const Entity*> engaged;  // lent: targets are chosen every step
    Math::Vector3f centre{0.0f, 0.0f, 0.0f};
    float range = 0.0f;
    // Highest damage among the attackers' current weapons; strongest is the weapon it came from,
    // and the two change together.
    float damage = kLowest;
    const WeaponBag* strongest = nullptr;
};

ScoreReference MakeScoreReference(const std::vector<Entity*>& attackers)
{
    ScoreReference ref;
    // Melee mode needs exactly one attacker with a melee blueprint. For a group the melee band and
    // the facing term play no part.
    if (attackers.size() == 1 && attackers.front() != nullptr)
    {
        const Entity& attacker = *attackers.front();
        ref.single = true;
        ref.heading = {attacker.GetHeading().x, attacker.GetHeading().z};
        if (HasMeleeBlueprint(attacker))
        {
            ref.meleeMode = true;
            ref.meleePosition = attacker.GetPosition();
            ref.meleeSize = GetEntityMeleeBaseSize(attacker);
        }
    }
    // Distance counts far more for a lone attacker, or for a group whose first member has a large
    // path size.
    ref.weighted =
        ref.single || (!attackers.empty() && attackers.front() != nullptr &&
                       GroundDynamicsUtils::GetEntityPathSize(attackers.front()) >= kLargePathSize);
    float leash = 0.0f;
    for (const Entity* attacker : attackers)
    {
        if (attacker == nullptr)
        {
            continue;
        }
        // Collects whom the attackers are fighting already, each opponent once; EngagementTerm
        // favours these.
        const MeleeExt* melee = MeleeExt::Of(*attacker);
        const Entity* engaged = melee != nullptr ? melee->GetTarget() : nullptr;
        if (engaged != nullptr &&
            std::find(ref.engaged.begin(), ref.engaged.end(), engaged) == ref.engaged.end())
        {
            ref.engaged.push_back(engaged);
        }
        ref.centre.x += attacker->GetPosition().x;
        ref.centre.z += attacker->GetPosition().z;
        if (const Squad* squad = GetEntitySquad(*attacker))
        {
            leash = std::max(leash, GetSquadMeleeLeashDistance(squad));
        }
        const Weapon* weapon = GetEntityCurrentWeapon(attacker);
        const WeaponBag* bag = weapon != nullptr ? weapon->GetWeaponBag() : nullptr;
        // Of equally strong weapons the first one stays, and its family later supplies the armour
        // multipliers.
        if (bag != nullptr && bag->damageHp > ref.damage)
        {
            ref.damage = bag->damageHp;
            ref.strongest = bag;
        }
    }
    // The test avoids a division by zero. Attackers at x 10 and x 20 give a centre at x 15; y
    // stays 0, since only ground distances are measured from it.
    if (!attackers.empty())
    {
        const float count = static_cast<float>(attackers.size());
        ref.centre = {ref.centre.x / count, 0.0f, ref.centre.z / count};
    }
    // The longest melee leash among the attackers' squads wins over weapon range, even where it is
    // the shorter of the two. Weapon range counts only when there is no leash.
    ref.range = leash > 0.0f ? leash : GetMaxWeaponRange(attackers);
    return ref;
}

// The engagement term: 1 for an engaged target, 0.85 for one fighting an attacker, else (with
// the engagement flag) minus its melee attackers.
float EngagementTerm(const ScoreReference& ref, const std::vector<Entity*>& attackers,
                     const Entity& candidate, bool engagement)
{
    // The first match decides: a candidate that an attacker is engaged with gets 1 even if it also
    // fights back, rather than 0.85.
    if (std::find(ref.engaged.begin(), ref.engaged.end(), &candidate) != ref.engaged.end())
    {
        return kEngagedTerm;
    }
    const MeleeExt* melee = MeleeExt::Of(candidate);
    const Entity* itsTarget = melee != nullptr ? melee->GetTarget() : nullptr;
    if (itsTarget != nullptr &&
        std::find(attackers.begin(), attackers.end(), itsTarget) != attackers.end())
    {
        return kEngagedWithUsTerm;
    }
    // Crowded opponents become less attractive: one with three melee attackers gets -3.
    if (engagement && melee != nullptr)
    {
        return -static_cast<float>(melee->GetAttackers().size());
    }
    return 0.0f;
}
}  // namespace

Target FindSquadTarget(const Squad& squad, int32_t flags, const Squad* preferred)
{
    Target found;
    // The low two bits select the kind of search. With neither set, or for a melee search by a
    // squad that is neither in the stance nor under melee attack, the answer is an unset target.
    const int32_t mode = flags & 3;
    if (mode == 0 ||
        (mode == kTargetMelee && !IsSquadInMeleeStance(&squad) && !IsSquadUnderMeleeAttack(&squad)))
    {
        return found;
    }
    const ScratchVector<Entity*> members = GetSquadMembersLent(&squad, false);
    const bool inMeleeStance = IsSquadInMeleeStance(&squad);
    // A squad of large movers in the melee stance is sent at one entity instead of a whole squad.
    // The empty test has to come before members[0].
    const bool singleEntities =
        (flags & kTargetMelee) != 0 && !members.empty() &&
        GroundDynamicsUtils::GetEntityPathSize(members[0]) >= kLargePathSize && inMeleeStance;
    ScratchVector<Entity*> candidates;
    GatherTargetCandidates(candidates.Get(), squad, flags);
    // An attack-move search uses the score only in the melee stance. Otherwise the priority table
    // decides, and that is the only path on which preferred has an effect.
    const bool byScore = mode == kTargetMelee || (mode == kTargetAttackMove && inMeleeStance);
    Entity* picked = byScore
                         ? ChooseBestTarget(candidates, members, (flags & kTargetMelee) != 0, false)
                         : ChooseTargetByPriority(candidates, members, preferred);
    if (picked == nullptr)
    {
        return found;
    }
    const Squad* pickedSquad = GetEntitySquad(*picked);
    if (singleEntities || pickedSquad == nullptr)
    {
        found.SetEntity(*picked);
    }
    else
    {
        found.SetSquad(*pickedSquad);
    }
    return found;
}

Target FindNearestMeleeTarget(const Entity& entity)
{
    const Squad* squad = GetEntitySquad(entity);
    if (squad == nullptr)
    {
        return Target();
    }
    ScratchVector<Entity*> candidates;
    GatherTargetCandidates(candidates.Get(), *squad, kTargetMelee);
    // Ignored targets must go before the choice is made, because a list of one is returned without
    // being scored.
    if (const MeleeExt* melee = MeleeExt::Of(entity))
    {
        std::erase_if(candidates.Get(), [melee](const Entity* candidate)
                      { return melee->IsIgnoredTarget(candidate->GetID()); });
    }
    return ChooseMeleeTarget(false, entity, candidates);
}

Target ChooseMeleeTarget(bool spread, const Entity& entity, const std::vector<Entity*>& candidates)
{
    Target target;
    ScratchVector<Entity*> attackers;
    // The list type holds mutable pointers, hence the cast. A list of one attacker puts the
    // scoring into its single-attacker form, with facing and the melee band where the entity has a
    // melee blueprint.
    attackers.push_back(const_cast<Entity*>(&entity));
    if (Entity* picked = ChooseBestTarget(candidates, attackers, true, spread))
    {
        target.SetEntity(*picked);
    }
    return target;
}

void GatherTargetCandidates(std::vector<Entity*>& out, const Squad& squad, int32_t flags)
{
    // With both flags the larger distance counts: a leash of 15 and a weapon range of 40 give 40.
    // Without a positive leash a pure melee search keeps radius 0, which leaves only the
    // candidates' own extents as reach.
    float radius = 0.0f;
    if ((flags & kTargetMelee) != 0)
    {
        const float leash = GetSquadMeleeLeashDistance(&squad);
        radius = leash > 0.0f ? leash : radius;
    }
    if ((flags & kTargetPriority) != 0)
    {
        radius = std::max(radius, GetMaxWeaponRange(GetSquadMembersLent(&squad, false)));
    }
    if (g_World == nullptr)
    {
        return;
    }
    CandidateGroup group(out, squad, flags);
    if (const auto* controller = dynamic_cast<const ModSquadController*>(squad.GetController()))
    {
        // In a priority search close enemies are taken at any distance, while remembered ones
        // below still have to lie within the radius.
        const float closeRadius = (flags & kTargetPriority) != 0 ? kUnlimited : radius;
        for (uint32_t id : controller->GetCloseEnemies().GetIDs())
        {
            group.AddWithin(g_World->GetEntityFromID(id), closeRadius);
        }
    }
    if (const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&squad))
    {
        for (const EntityMemory* memory :
             {&behaviour->GetAttackMemory(), &behaviour->GetAllyAttackMemory()})
        {
            // Memories hold ids, so each one is looked up in the world again; AddWithin drops an
            // id that yields null.
            memory->VisitMemories(kMemorySince, [&](uint32_t id)
                                  { group.AddWithin(g_World->GetEntityFromID(id), radius); });
        }
    }
    const auto* combat =
        squad.GetController() != nullptr
            ? ExtensionCast<const SquadStateCombat*>(squad.GetController()->QIState(SSID_Combat))
            : nullptr;
    // The target of the running combat state brings in its whole squad, even when the target is a
    // single entity.
    if (combat != nullptr && combat->GetTarget().IsSet())
    {
        const Target& target = combat->GetTarget();
        const Squad* targetSquad = target.GetKind() == Target::TK_Squad ? target.GetSquad()
                                   : target.GetKind() == Target::TK_Entity
                                       ? GetEntitySquad(*target.GetEntity())
                                       : nullptr;
        for (Entity* member : GetSquadMembersLent(targetSquad, false))
        {
            // Add is called directly, so the present opponents remain candidates however far away
            // they are, provided they pass the other tests.
            group.Add(member);
        }
    }
}

bool CanSquadAttackEntity(const Squad& squad, const Entity& entity)
{
    const Target target = EntityTarget(entity);
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&squad);
    if (behaviour != nullptr && behaviour->IsExcludedByExclusiveTarget(target))
    {
        return false;
    }
    // A squad that can fire without setting up skips the second test. One that still has to set up
    // must also pass CanSquadAttackTarget, whose third argument depends on whether it has a set-up
    // weapon that cannot rotate.
    if (!CanSquadFireWithoutSetup(&squad, false, true) &&
        !CanSquadAttackTarget(target, &squad, !SquadHasNonRotatingSetupWeapon(&squad), false))
    {
        return false;
    }
    const Squad* targetSquad = GetEntitySquad(entity);
    // Set only when the entity's squad sits in a hold. The test below then lets through only
    // attackers in that same hold.
    const Entity* targetHold = IsEntitySquadInHold(&entity) ? HeldIn(targetSquad) : nullptr;
    // Asked for every candidate of every search: the members are walked, not gathered.
    return AnySquadMember(
        &squad, false,
        [&](const Entity* member)
        {
            const Weapon* weapon =
                CombatExt::Of(*member) != nullptr ? GetEntityCurrentWeapon(member) : nullptr;
            if (weapon == nullptr || (targetHold != nullptr && HeldIn(&squad) != targetHold))
            {
                return false;
            }
            // One member with a weapon that may pick this target by itself is enough for the whole
            // squad.
            return CanWeaponAutoTarget(&entity, member, weapon, member->GetPosition(), false);
        });
}

Entity* ChooseTargetByPriority(const std::vector<Entity*>& candidates,
                               const std::vector<Entity*>& attackers, const Squad* preferred)
{
    // A single candidate is returned without looking at its priority, so this function does not
    // reject anything; the gathering has to.
    if (candidates.size() <= 1)
    {
        return candidates.empty() ? nullptr : candidates.front();
    }
    const WeaponBag* weapon = PickPriorityWeapon(attackers);
    const ModTuning::CombatInfo* tuning = GetCombatInfo();
    // One row of the table, for the chosen weapon's family, indexed by armour type. Without a row
    // all candidates tie at kLowest.
    const std::vector<float>* row = weapon != nullptr && tuning != nullptr
                                        ? tuning->FindTargetingPriorities(weapon->weaponFamily)
                                        : nullptr;
    Entity* pick = nullptr;
    float best = kLowest;
    for (Entity* candidate : candidates)
    {
        const TypeExt* type = TypeOf(*candidate);
        float priority = kLowest;
        if (type != nullptr && row != nullptr)
        {
            const uint32_t armour = type->GetArmorType();
            // An armour type past the end of the row ranks lowest instead of reading out of
            // bounds.
            priority = armour < row->size() ? (*row)[armour] : kLowest;
        }
        // The null test lets the first candidate in even at kLowest. Priorities 5, 8, 8 pick the
        // second candidate, or the third if it belongs to the preferred squad; among several tied
        // members of that squad the last one wins.
        if (pick == nullptr || priority > best ||
            (priority == best && preferred != nullptr && GetEntitySquad(*candidate) == preferred))
        {
            pick = candidate;
            best = priority;
        }
    }
    return pick;
}

Entity* ChooseBestTarget(const std::vector<Entity*>& candidates,
                         const std::vector<Entity*>& attackers, bool engagement, bool spread)
{
    if (candidates.size() <= 1)
    {
        return candidates.empty() ? nullptr : candidates.front();
    }
    const ScoreReference ref = MakeScoreReference(attackers);
    const ModTuning::CombatInfo* tuning = GetCombatInfo();
    const float spreadWeighting = tuning != nullptr ? tuning->meleeChaseSpreadWeighting : 0.75f;
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    Entity* pick = nullptr;
    float best = kLowest;
    for (Entity* candidate : candidates)
    {
        const Math::Vector3f& position = candidate->GetPosition();
        float distanceTerm = 0.0f;
        // The term falls from 2 at the centre to 0 at twice the range. With a range of 20, a
        // distance of 10 gives 1.5, 20 gives 1 and 40 or more gives 0.
        if (ref.range > 0.0f)
        {
            distanceTerm =
                std::max(2.0f - sqrtf(DistanceSqr2D(ref.centre, position)) / ref.range, 0.0f);
        }
        float facingTerm = 0.0f;
        // An opponent already at melee distance gets 3.1, above the usual maximum of 2, so by
        // distance it beats every candidate outside the band.
        if (ref.meleeMode && IsWithinMeleeBand(*candidate, ref.meleePosition, ref.meleeSize))
        {
            distanceTerm = kMeleeBandDistanceTerm;
            Math::Vector2f direction{position.x - ref.meleePosition.x,
                                     position.z - ref.meleePosition.z};
            const float lengthSq = direction.x * direction.x + direction.y * direction.y;
            // At almost the same spot there is no usable direction, and dividing by the length
            // could blow up, so a fixed one is taken.
            if (lengthSq < 1e-6f)
            {
                direction = {0.0f, 1.0f};
            }
            else
            {
                const float length = sqrtf(lengthSq);
                direction = {direction.x / length, direction.y / length};
            }
            // Rounding can push the product of two unit vectors slightly past 1, where the arc
            // cosine is undefined.
            const float cosine =
                std::clamp(direction.x * ref.heading.x + direction.y * ref.heading.y, -1.0f, 1.0f);
            // Straight ahead gives 0.1, a right angle 0.05 and directly behind 0, so facing mostly
            // separates candidates that are otherwise close.
            facingTerm = (1.0f - Numbrel::Acos(cosine) * kInverseRightAngles) * kFacingWeight;
        }
        // A distance term of 1.5 becomes 30 here, which outweighs the facing and engagement
        // bonuses.
        if (ref.weighted)
        {
            distanceTerm *= kWeightedDistance;
        }
        const float priority = GetTargetPriorityScore(ref.damage, ref.strongest, *candidate);
        float engagementTerm = EngagementTerm(ref, attackers, *candidate, engagement);
        // Spreading shrinks the bonus and the crowding penalty alike: at 0.75, a term of 1 becomes
        // 0.75 and -3 becomes -2.25.
        if (spread)
        {
            engagementTerm *= spreadWeighting;
        }
        const float modifier = modifiers.ModifyEntityValue(1.0f, candidate, kTargetScoreModifier);
        // With a modifier of 1, a priority of 40 gives 0.4; adding engagement 1, facing 0.1 and
        // distance 1.5 makes 3.0.
        float score =
            modifier * (priority * kPriorityScale + engagementTerm + facingTerm + distanceTerm);
        // Subtracted after the modifier, so the modifier does not scale it. A retreating entity
        // can still be picked when nothing else scores higher.
        if (IsSquadInState(GetEntitySquad(*candidate), SSID_Retreat))
        {
            score -= kRetreatPenalty;
        }
        // Of equal scores the later candidate wins, unlike in ChooseTargetByPriority, where the
        // earlier one normally stays.
        if (score >= best)
        {
            best = score;
            pick = candidate;
        }
    }
    return pick;
}

// Estimates how much the weapon's damage is worth against this entity. Without a damage type or
// the entity's type data the plain damage is returned.
float GetTargetPriorityScore(float damage, const WeaponBag* weapon, const Entity& entity)
{
    const WeaponFamilyBag* family = weapon != nullptr ? weapon->familyBag : nullptr;
    const WeaponDamageBag* damageType = family != nullptr ? family->damageBag : nullptr;
    if (damageType == nullptr)
    {
        return damage;
    }
    constexpr float kClassFactor = 1.0f;
    const TypeExt* type = TypeOf(entity);
    if (type == nullptr)
    {
        return kClassFactor * damage;
    }
    const uint32_t armour = type->GetArmorType();
    // Armour types beyond the table count as neutral.
    const float armourFactor = armour < damageType->armourDamageMultipliers.size()
                                   ? damageType->armourDamageMultipliers[armour]
                                   : 1.0f;
    float protection = 1.0f;
    GetCoverDamageMultipliers(*damageType, entity, nullptr, &protection, nullptr);
    // Damage 20 with an armour factor of 1.5 and protection of 0.5 gives 15. The factors below
    // multiply on top: 45 for a preferred type, and 4.5 if that type is also non-threatening.
    float score = armourFactor * damage * protection;
    // An index of -1 means the family prefers no unit type.
    if (family->preferredAutoTargetUnitType != -1 &&
        type->HasUnitTypeIndex(family->preferredAutoTargetUnitType))
    {
        score *= kPreferredTypeFactor;
    }
    if (const int32_t nonThreatening = NonThreateningType();
        nonThreatening >= 0 && type->HasUnitTypeIndex(nonThreatening))
    {
        score *= kNonThreateningFactor;
    }
    return score * kClassFactor;
}
