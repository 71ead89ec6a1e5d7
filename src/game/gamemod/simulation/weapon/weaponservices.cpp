/*
 * Answers the small questions that weapons and melee swings ask of the simulation: which enemy is
 * nearest, who in a hold faces an attacker, and whether an entity is moving, aimed by hand,
 * striking, knocked back or in cover. The functions keep no state between calls; they read
 * extensions, running states and blueprint values, and several take a missing controller,
 * extension or state as a plain no. The scan and the shuffle rely on a fixed order of candidates
 * and draws, which the control log and the synchronised random numbers follow.
 * HandSwingToMeleeState differs from the rest in that it starts an attack.
 */
#include "game/gamemod/simulation/weapon/weaponservices.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/directfireext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/statemelee.h"
#include "game/gamemod/simulation/states/stateunconscious.h"
#include "game/gamemod/simulation/weapon/hitresolution.h"
#include "game/gamemod/simulation/weapon/weapon.h"

bool ScanForWeaponTarget(const Weapon& weapon, const Target& /*primary*/, Target& out)
{
    const Entity& owner = weapon.GetController().GetEntity();
    const float range = weapon.GetMaxRange();
    Entity* best = nullptr;
    float bestDistance = 0.0f;
    const bool checkRelationship = !weapon.IgnoresRelationship();
    // One screen serves the whole scan, as the owner and the relationship setting stay the same
    // for every candidate.
    AttackRelationshipScreen screen(owner, checkRelationship);
    // The candidates in id order; the checks run for each one in range that is nearer than the
    // best so far, so the nearest (then lowest id) that passes them wins, and the checks (which
    // write the control log) run in the same order whichever walk hands them the candidates.
    const auto consider = [&](Entity* entity)
    {
        if (entity == &owner || !entity->IsAliveAndSpawned())
        {
            return;
        }
        const Math::Vector3f d = entity->GetPosition() - owner.GetPosition();
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        // Distances stay squared, so 5 units compare as 25. The >= refuses a tie, which leaves the
        // win with the lower id visited earlier. The tests run left to right and stop at the first
        // refusal, so a farther entity never reaches IsValidAttackTarget.
        if (distance > range * range || (best != nullptr && distance >= bestDistance) ||
            screen.RefusesAsNoEnemy(*entity) ||
            !IsValidAttackTarget(entity, &owner, checkRelationship, false, true))
        {
            return;
        }
        Target candidate;
        candidate.SetEntity(*entity);
        // The best changes only after the weapon accepts the candidate. A near entity it cannot
        // attack therefore does not shut out a farther one that it can.
        if (weapon.CheckTarget(candidate) == WeaponRecord::AT_CanAttack)
        {
            best = entity;
            bestDistance = distance;
        }
    };
    // An infinite or NaN range makes no usable sphere, so those walk the whole world instead; the
    // range comparison above then refuses nobody. A range of 40 gives a radius of about 40.014,
    // and the exact test in the lambda still drops what lies between 40 and that.
    if (std::isfinite(range))
    {
        // Every spawned entity has its box in the collision grid, and an entity whose position
        // lies in range has its box meet the sphere; the margin keeps rounding in the box test
        // from dropping one on the rim.
        const float radius = std::fabs(range) * 1.0001f + 0.01f;
        g_World->GetCollisionSystem().VisitEntitiesById(Math::Spheref{owner.GetPosition(), radius},
                                                        CollisionSystem::kAllAttributes, consider);
    }
    else
    {
        g_World->VisitEntitiesInIdOrder(consider);
    }
    // The caller's target is written only on success, so a failed scan leaves its old value
    // standing.
    if (best == nullptr)
    {
        return false;
    }
    out.SetEntity(*best);
    return true;
}

void ShuffleWeaponTargets(std::vector<Entity*>& members)
{
    // A list of n members takes n - 1 draws, and an empty or single list takes none. Three members
    // draw with bounds 2 and then 3. The number of draws depends on the list's length, so that
    // length and the order of the members must agree wherever the simulation runs.
    for (size_t i = 1; i < members.size(); ++i)
    {
        const uint32_t j = g_World->GetRandMax(static_cast<uint32_t>(i + 1), FourLetterID("USFT"));
        std::swap(members[i], members[j]);
    }
}

Entity* PickOccupantForAttacker(const Entity& hold, const Entity& attacker)
{
    // The occupant the hold remembers for this attacker: its defender against it.
    HoldExt* ext = GetEntityHoldExt(&hold);
    return ext != nullptr ? ext->GetDefenderFor(attacker) : nullptr;
}

bool IsEntityMoveStateRunning(const Entity& entity)
{
    return IsEntityMoving(&entity);
}

bool CanWeaponEntityUseDirectFire(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    if (controller == nullptr || controller->QI(EXTID_DirectFire) == nullptr ||
        !IsEntityInDirectFireState(entity))
    {
        return false;
    }
    // The squad can only refuse. An entity without a squad, or whose squad is not found, is judged
    // by its own extension and state alone.
    const Squad* squad = entity.GetSquadID() != Squad::InvalidID && g_World != nullptr
                             ? g_World->GetSquadFromID(entity.GetSquadID())
                             : nullptr;
    return squad == nullptr || CanSquadUseDirectFire(squad);
}

bool CannotShootFromCover(const Entity& entity)
{
    const CoverExt* cover = CoverExt::Of(entity);
    // A cover object id of 0 means that no cover is taken.
    if (cover == nullptr || cover->GetCoverObjectID() == 0 || g_World == nullptr)
    {
        return false;
    }
    const Entity* object = g_World->GetEntityFromID(cover->GetCoverObjectID());
    // An object that is gone no longer forbids the shot, and a blueprint that lacks the value
    // reads as 0, which allows it.
    return object != nullptr &&
           BlueprintAccess::Instance().GetValue(object->GetBlueprint(), "obj_cover_ext",
                                                "cant_shoot_from_cover", 0.0f) != 0.0f;
}

bool IsEntityInMeleeStrike(const Entity& entity)
{
    const StateMelee* melee = StateMelee::OfRunning(entity);
    return melee != nullptr && melee->GetCurrentState() == StateMelee::STATE_ATTACK;
}

bool IsEntityInMeleeStrikeOrDowning(const Entity& entity)
{
    // A sync kill under way, on either side of it; then going down unconscious.
    const StateMelee* melee = StateMelee::OfRunning(entity);
    // The killer is known by its melee state and the victim by its flag, since the victim need not
    // be in a melee state itself. This comes first so that neither side needs a health extension
    // to be recognised.
    if ((melee != nullptr && melee->GetCurrentState() == StateMelee::STATE_SYNCKILL) ||
        entity.HasEntityFlag(Entity::EF_InSyncKill))
    {
        return true;
    }
    const auto* health =
        entity.GetController() != nullptr
            ? ExtensionCast<const HealthExt*>(entity.GetController()->QI(EXTID_Health))
            : nullptr;
    if (health == nullptr || !health->IsUnconscious() || !IsEntityUnconsciousOnDeath(&entity))
    {
        return false;
    }
    // Going down: the unconscious state has not laid it down yet.
    const BaseState* unconscious = entity.GetController()->IsStateActive(ESID_Unconscious);
    return unconscious != nullptr &&
           unconscious->GetCurrentState() == StateUnconscious::STATE_DISABLING;
}

bool IsEntityInMeleeSpecialAttack(const Entity& entity)
{
    const StateMelee* melee = StateMelee::OfRunning(entity);
    // An index of -1 means no special attack is chosen; 0 is a valid one. Testing the index as
    // well covers the time between the choice and the state reaching STATE_SPECIAL.
    return melee != nullptr && (melee->GetCurrentState() == StateMelee::STATE_SPECIAL ||
                                melee->GetSpecialIndex() != -1);
}

bool HandSwingToMeleeState(Entity& owner, Entity& target, const HitResult& result,
                           const PropertyBagGroup* weaponBlueprint)
{
    if (StateMelee::OfRunning(owner) == nullptr)
    {
        return false;
    }
    // The sync kill outranks a special attack when the result carries both. It returns false
    // although it has started, because true is kept for a special attack whose strike lands at
    // once.
    if (result.syncKill != nullptr)
    {
        StateMelee::DoSyncKill(owner, target, *result.syncKill);
        return false;
    }
    // A negative index means that none was chosen, and then StartSpecialAttack is not called.
    return result.specialAttack >= 0 &&
           StateMelee::StartSpecialAttack(owner, result.specialAttack, weaponBlueprint);
}

bool IsEntityInKnockback(const Entity& entity)
{
    // Active as the current state, and not standing up yet.
    constexpr int32_t kStandUp = 3;
    const EntityController* controller = entity.GetController();
    const BaseState* state = controller != nullptr ? controller->QIState(15) : nullptr;
    // Being active is not enough: the state must also be the entity's current one, and its
    // stand-up phase already counts as recovered.
    return state != nullptr && state->IsActive() && IsEntityInState(&entity, 15) &&
           state->GetCurrentState() != kStandUp;
}

bool SquadHasMovingPostureMember(const Squad* squad)
{
    // Lent: asked on every hit that may roll a special attack.
    for (Entity* member : GetSquadMembersLent(squad, false))
    {
        // One member that fits settles the answer for the squad; the others are not looked at.
        const PropertyBagGroup* blueprint = member->GetBlueprint();
        if (blueprint != nullptr && QueryPostureExtInfo(*blueprint) != nullptr &&
            QueryMovingExtInfo(*blueprint) != nullptr &&
            Query<StructureExtInfo>(*blueprint) == nullptr)
        {
            return true;
        }
    }
    return false;
}

bool IsObjectCover(const Entity& entity)
{
    return entity.GetBlueprint() != nullptr &&
           BlueprintAccess::Instance().GetValue(entity.GetBlueprint(), "obj_cover_ext",
                                                "is_obj_cover", 0.0f) != 0.0f;
}

bool IsEntityInObjectCover(const Entity& entity, const Entity& object)
{
    const Math::AABBf bounds = object.GetBounds();
    const Math::Vector3f& p = entity.GetPosition();
    constexpr float kReach = 2.0f;
    // The height is ignored and the edges count as inside. A box from x = 10 to x = 14 accepts x
    // from 8 to 16, and the same margin applies on z. The widened area keeps square corners, so an
    // entity off a corner may be a little more than 2 units from the box.
    return p.x >= bounds.minimum.x - kReach && p.x <= bounds.maximum.x + kReach &&
           p.z >= bounds.minimum.z - kReach && p.z <= bounds.maximum.z + kReach;
}

bool IsBuildingTarget(const Entity* e)
{
    if (e == nullptr)
    {
        return false;
    }
    // This comes before the blueprint test, so a soldier whose squad sits in a hold counts as a
    // building whatever its own blueprint says.
    if (e->GetSquadID() == Squad::InvalidID || IsEntitySquadInHold(e))
    {
        return true;
    }
    const PropertyBagGroup* blueprint = e->GetBlueprint();
    return blueprint != nullptr && QueryMovingExtInfo(*blueprint) == nullptr &&
           QueryPostureExtInfo(*blueprint) == nullptr && Query<HoldExtInfo>(*blueprint) != nullptr;
}
