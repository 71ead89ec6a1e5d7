/*
 * Answers questions about a squad from its combat behaviour, jump extension, holds and members,
 * changing nothing. The leash queries read everything through BehaviourOf, which turns a null
 * squad, a squad without a controller and one without the behaviour into the same null, so each
 * query can fall back to a neutral answer. The retreat, jump and set-up checks run as chains of
 * refusals, with the tests that guard later ones first.
 */
#include "game/gamemod/simulation/states/squadleashqueries.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadjumpext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weaponrecord.h"

namespace
{
constexpr uint32_t kSquadModifierRetreatEnable = 8;  // retreat_enable_squad_modifier

const SquadCombatBehaviourExt* BehaviourOf(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<const SquadCombatBehaviourExt*>(
                                       controller->QI(SEXTID_CombatBehaviour))
                                 : nullptr;
}
}  // namespace

// The behaviour answers its override, or the blueprint's distance where it keeps none.
float GetSquadMeleeLeashDistance(const Squad* squad)
{
    const SquadCombatBehaviourExt* behaviour = BehaviourOf(squad);
    return behaviour != nullptr ? behaviour->GetMeleeLeashDistance() : 0.0f;
}

float GetSquadIdleLeashDistance(const Squad* squad)
{
    const SquadCombatBehaviourExt* behaviour = BehaviourOf(squad);
    return behaviour != nullptr ? behaviour->GetIdleLeashDistance() : 0.0f;
}

bool IsTargetBeyondMeleeLeash(const Squad* squad, const Target& target)
{
    // The target below is built from a reference to the squad, so null has to leave first.
    if (squad == nullptr)
    {
        return false;
    }
    Target own;
    own.SetSquad(*squad);
    Math::Vector3f offset = target.GetPosition() - own.GetPosition();
    // Height is dropped, so a target straight above the squad counts as distance 0.
    offset.y = 0.0f;
    const float leash = GetSquadMeleeLeashDistance(squad);
    // Reaching the leash exactly counts as beyond it: with a leash of 5, a ground offset of (3, 4)
    // gives 25 >= 25. Without the behaviour the leash is 0, and even a target on the squad's own
    // position is beyond it.
    return Math::LengthSq(offset) >= leash * leash;
}

Math::Vector3f GetSquadLeashAnchor(const Squad* squad)
{
    const SquadCombatBehaviourExt* behaviour = BehaviourOf(squad);
    return behaviour != nullptr ? behaviour->GetLeashAnchor() : Math::Vector3f{};
}

bool IsSquadLeashed(const Squad* squad)
{
    const SquadCombatBehaviourExt* behaviour = BehaviourOf(squad);
    return behaviour != nullptr && behaviour->IsLeashed();
}

bool IsOutsideSquadLeash(const Squad* squad, float x, float z)
{
    const SquadCombatBehaviourExt* behaviour = BehaviourOf(squad);
    if (behaviour == nullptr || !behaviour->IsLeashed())
    {
        return false;
    }
    const float radius = behaviour->GetLeashRadius();
    // Written as a negation so that a NaN radius is refused too; a radius of 0 or less sets no
    // boundary at all.
    if (!(radius > 0.0f))
    {
        return false;
    }
    const float dx = x - behaviour->GetLeashAnchor().x;
    const float dz = z - behaviour->GetLeashAnchor().z;
    // Here the edge still counts as inside, unlike in the melee test: anchor (10, 10), radius 5
    // and point (13, 14) give 9 + 16 = 25, which is not greater than 25.
    return dx * dx + dz * dz > radius * radius;
}

// The holder's second squad list is not consulted: no hold keeps one yet.
bool CanSquadRetreat(const Squad* squad)
{
    // The null test must come first, since the modifier lookup and the calls below use the squad.
    if (squad == nullptr || !BlueprintCostModifiers::Instance().IsSquadModifierEnabled(
                                squad, kSquadModifierRetreatEnable, true))
    {
        return false;
    }
    const SquadCombatBehaviourExt* behaviour = BehaviourOf(squad);
    if (behaviour == nullptr || !behaviour->CanRetreat() || IsSquadInHold(squad) ||
        FindSharedHoldOwner(squad) != nullptr)
    {
        return false;
    }
    const PropertyBagGroup* blueprint = squad->GetBlueprint();
    // A squad without a valid owner may retreat without the match rules being asked; a missing
    // blueprint is asked about as ID 0.
    return !Player::IsValidID(squad->GetOwnerID()) ||
           ModMatchRules::Instance().IsRetreatAllowed(
               squad->GetOwnerID(), blueprint != nullptr ? blueprint->GetID() : 0);
}

bool CanSquadJumpTo(const Squad* squad, const Math::Vector3f* position)
{
    const SquadJumpExt* jump = SquadJumpExt::OfSquad(squad);
    if (!IsAnySquadMemberAliveAndSpawned(squad) || jump == nullptr || !jump->CanJump())
    {
        return false;
    }
    if (position == nullptr)
    {
        return true;
    }
    if (!GroundDynamicsUtils::IsPointInsideWorld2D({position->x, position->z}))
    {
        return false;
    }
    // The first member without an installed override decides for the whole squad, and the members
    // after it are not examined. Members with an override are passed over, and if that leaves none
    // the loop falls through to false.
    for (const Entity* member : GetSquadMembers(squad, true))
    {
        const EntityController* controller = member->GetController();
        const StraightLineDynamics* dynamics =
            controller != nullptr ? StraightLineDynamics::OfMover(*controller) : nullptr;
        if (dynamics == nullptr || dynamics->GetDynamicsType() != EntityDynamics::DT_Ground)
        {
            return false;
        }
        if (dynamics->GetInstalledOverride() != nullptr)
        {
            continue;
        }
        PathingParams params;
        return GroundDynamicsUtils::GetEntityPathingParams(member, params) &&
               GroundDynamicsUtils::HasCellClearance(
                   params.layer, GroundDynamicsUtils::WorldToCell(position->x, position->z),
                   params.size);
    }
    return false;
}

bool CanSquadUseSetupAbilityAt(const Squad* squad, const AbilityBag& ability,
                               const Math::Vector3f& position)
{
    if (squad == nullptr || !GroundDynamicsUtils::IsPointInsideWorld2D({position.x, position.z}))
    {
        return false;
    }
    const bool needsSetup = std::any_of(
        ability.requirements.begin(), ability.requirements.end(),
        [](const auto& requirement)
        { return requirement != nullptr && requirement->GetKindBit() == PK_IsWeaponSetup; });
    if (!needsSetup)
    {
        return true;
    }
    std::vector<Entity*> gunners;
    GetSquadEntitiesWithSetupWeapon(squad, gunners);
    const std::vector<Entity*> members = GetSquadMembers(squad, false);
    // An empty member list must stop here, because the mean below divides by its size and front()
    // needs a gunner.
    if (gunners.empty() || members.empty())
    {
        return false;
    }
    Math::Vector3f centre{0.0f, 0.0f, 0.0f};
    for (const Entity* member : members)
    {
        centre = centre + member->GetPosition();
    }
    centre = centre * (1.0f / static_cast<float>(members.size()));
    // The reach check is three-dimensional, so height counts. Members at x 0 and 10 put the centre
    // at 5, and with a reach of 20 a level position at x 25 still passes, since 400 > 400 is
    // false.
    const float reach = ability.GetRange(ConstOwnerPointer(squad));
    if (Math::LengthSq(position - centre) > reach * reach)
    {
        return false;
    }
    const WeaponRecord* weapon = GetEntitySetupWeapon(gunners.front());
    Target target;
    target.SetPosition(position);
    return weapon != nullptr && weapon->TestAttack(target) == WeaponRecord::AT_CanAttack;
}

Entity* FindLeaderExtMember(const Squad* squad)
{
    for (Entity* member : GetSquadMembers(squad, false))
    {
        if (BlueprintAccess::Instance().HasBag(member->GetBlueprint(), "leader_ext"))
        {
            return member;
        }
    }
    return nullptr;
}
