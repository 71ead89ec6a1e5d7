/*
 * Decides whether an owner may use an ability now and, in the second form, on given targets. The
 * tests append reason codes to the caller's list and mostly run on after a failure, so one call
 * can report several causes. The result is whether that list is empty at the end, so it has to be
 * empty on entry. The owner-level check covers costs, timers, holds, the player's state for the
 * ability, requirements and start actions. The target check runs it first and goes on to
 * visibility, range and further targets only when it passes.
 */
#include "game/gamemod/simulation/abilities/abilityusechecks.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// What the player's state for an ability does here: 0 refuses with AR_Requirements, 2 refuses with
// AR_NotACaster, and 1 passes without the requirements test and without the visibility and range
// tests of the main target. Another value, such as the -1 used without a player, leaves the
// decision to those tests.
constexpr int32_t kStateLocked = 0;
constexpr int32_t kStateGranted = 1;
constexpr int32_t kStateTwo = 2;

// Null when the entity, its controller or the extension is absent; the callers read null as no
// timer and no running instance.
const AbilityContainer* EntityAbilities(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    const auto* ext = controller != nullptr
                          ? ExtensionCast<const AbilityExt*>(controller->QI(EXTID_Ability))
                          : nullptr;
    return ext != nullptr ? &ext->GetAbilities() : nullptr;
}

// Hands out the extension rather than its container, because the limit break points are read from
// it too.
const SquadAbilityExt* SquadAbilities(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr
               ? ExtensionCast<const SquadAbilityExt*>(controller->QI(SEXTID_Ability))
               : nullptr;
}

// The container's timer for the ability has ticks left.
bool HasTicksLeft(const AbilityContainer* container, const PropertyBagGroup* ability)
{
    // A null container or ability counts as not recharging, so callers can pass a lookup result on
    // untested.
    return container != nullptr && ability != nullptr && container->IsRecharging(*ability);
}

// The owner as one check sees it, looked up once: the entity or the squad that it is (null
// when gone or of another kind), the squad it acts in (the entity's own squad) and the player
// who pays for it.
struct CheckedOwner
{
    // Members are initialised in the order they are declared, and each of the first four reads the
    // ones before it: squad needs entity, actingSquad needs both. Reordering the fields would read
    // values not yet set.
    explicit CheckedOwner(const OwnerWithPlayer& pointer)
        : owner(pointer.owner),
          entity(owner.GetEntity()),
          squad(entity == nullptr ? owner.GetSquad() : nullptr),
          actingSquad(entity != nullptr ? GetEntitySquad(*entity) : squad),
          player(pointer.player)
    {
    }
    // A reference to the caller's owner, so this object must not outlive the check that builds it.
    const ConstOwnerPointer& owner;
    const Entity* entity;
    const Squad* squad;
    // Null for a player owner and for an entity without a squad. Energy, limit break points and an
    // entity's hold are judged on this squad.
    const Squad* actingSquad;
    const Player* player;
};

// An instance that runs or recharges has paid its energy and limit break points already.
bool IsInstanceRunning(const CheckedOwner& owner, const PropertyBagGroup* ability)
{
    // Stays null for an owner of another kind or without abilities, which then reads as no running
    // instance, so energy and points are tested.
    const AbilityContainer* own = nullptr;
    if (owner.entity != nullptr)
    {
        // The entity's own container is asked, not its squad's.
        own = EntityAbilities(owner.entity);
    }
    else if (owner.squad != nullptr)
    {
        const SquadAbilityExt* ext = SquadAbilities(owner.squad);
        own = ext != nullptr ? &ext->GetAbilities() : nullptr;
    }
    else if (owner.owner.GetKind() == OwnerPointer::OP_Player)
    {
        own = BlueprintCostModifiers::Instance().GetPlayerAbilities(owner.owner.GetPlayer());
    }
    return own != nullptr && own->GetAbilityStatus(ability) != AbilityContainer::kReady;
}

// Tests the paying player's resources and population room. It only reads them; nothing is charged
// here.
void CheckCosts(const CheckedOwner& checked, const PropertyBagGroup& group,
                const AbilityBag& ability, UseReasonList& reasons)
{
    const Player* player = checked.player;
    const ConstOwnerPointer& owner = checked.owner;
    if (player == nullptr)
    {
        // Without a paying player there is no stock to compare with, so the cost test adds no
        // reason.
        return;
    }
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    ResourceAmount resources;
    // When the player's resources cannot be read, the price is not tested, but the population
    // still is.
    if (modifiers.GetPlayerResources(player, resources))
    {
        // The index of the first resource kind that falls short; kKinds means that none does.
        const size_t kind = ResourceAmount::FirstShortfall(
            ability.GetCostForOwner(group.GetID(), owner), resources);
        if (kind < ResourceAmount::kKinds)
        {
            reasons.push_back(AR_CannotAfford);
            // The specific reason is the requisition code plus the kind's index, so the reason
            // codes must follow the order of the resource kinds: index 0 gives AR_NeedRequisition,
            // index 1 the code after it. Only the first shortfall is named.
            reasons.push_back(AR_NeedRequisition + static_cast<int32_t>(kind));
        }
    }
    PopulationPair added;
    GatherAllFromActionList(ability.startTargetActions, owner, AQ_Population, &added);
    PopulationPair current;
    PopulationPair maximum;
    // An ability that adds no population is not refused for the cap, even when the player already
    // stands above it.
    if ((added.personnel != 0 || added.vehicle != 0) &&
        modifiers.GetPlayerPopulation(player, current, maximum))
    {
        // Widened to 64 bits before adding, so that large values cannot overflow past the
        // comparison.
        const int64_t personnel = static_cast<int64_t>(added.personnel) + current.personnel;
        const int64_t vehicle = static_cast<int64_t>(added.vehicle) + current.vehicle;
        // Filling the cap exactly is allowed: with 95 of 100 personnel in use, adding 5 gives 100
        // and passes, adding 6 gives 101 and fails. Either kind over its maximum is enough to
        // refuse.
        if (personnel > maximum.personnel || vehicle > maximum.vehicle)
        {
            reasons.push_back(AR_CannotAfford);
            reasons.push_back(AR_NeedPopcap);
        }
    }
}

// Both costs fall on the acting squad, also when an entity casts. A blueprint that asks for them
// from a caster that cannot hold them is logged as a content error and refused as well.
void CheckEnergyAndLimitBreak(const CheckedOwner& owner, const PropertyBagGroup& group,
                              const AbilityBag& ability, UseReasonList& reasons)
{
    const Squad* squad = owner.actingSquad;
    const char* file = group.GetFilename().c_str();
    const float energyCost = ability.GetEnergyCostForSquad(squad);
    const float limitBreakCost = ability.limitBreakPointsCost;
    if (squad == nullptr)
    {
        // Each positive cost logs and adds its own reason, so an ability with both adds
        // AR_CasterBusy twice. With neither cost, an entity without a squad passes.
        for (const float cost : {energyCost, limitBreakCost})
        {
            if (cost > 0.0f)
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                                      "Attempting to use an ability that requires energy or limit "
                                      "break points on an entity without a squad - needs to be "
                                      "cast from an entity with a squad or a squad directly");
                reasons.push_back(AR_CasterBusy);
            }
        }
        return;
    }
    if (energyCost > 0.0f)
    {
        const SquadEnergyExt* energy = GetSquadEnergyExt(squad);
        if (energy == nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                                  "Attempting to use an ability that requires energy on a squad "
                                  "that has no energy extension");
        }
        // Having exactly the cost is enough: a cost of 30 passes at 30 energy and fails at 29.5.
        // The null test must come first, as it guards the read.
        if (energy == nullptr || energy->GetCurrentEnergy() < energyCost)
        {
            reasons.push_back(AR_NeedEnergy);
        }
    }
    if (limitBreakCost > 0.0f)
    {
        const SquadAbilityExt* abilities = SquadAbilities(squad);
        if (abilities == nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                                  "Attempting to use an ability that requires limit break points "
                                  "on a squad that has no ability extension");
        }
        // Same rule as for energy: no extension refuses, and points equal to the cost pass.
        if (abilities == nullptr || abilities->GetLimitBreakPoints() < limitBreakCost)
        {
            reasons.push_back(AR_NeedLimitBreakPoints);
        }
    }
}

// One refusing action is enough, and however many refuse, the list adds a single reason. Null
// entries are skipped.
void CheckActionList(const ActionList& list, const ConstOwnerPointer& owner, UseReasonList& reasons)
{
    if (std::any_of(list.begin(), list.end(),
                    [&owner](const ActionInfo* action)
                    { return action != nullptr && !action->CheckOwner(owner); }))
    {
        // The reason is drawn from the whole list, not from the action that refused.
        PushActionListReason(list, reasons, owner);
    }
}
}  // namespace

// The form for callers without a separate payer: the owner's own player pays.
bool CheckUsable(const ConstOwnerPointer& owner, const PropertyBagGroup* group, bool skipCostChecks,
                 bool skipRequirementChecks, UseReasonList& reasons)
{
    return CheckUsable(OwnerWithPlayer{owner, owner.GetOwningPlayer()}, group, skipCostChecks,
                       skipRequirementChecks, reasons);
}

// Skipping costs leaves out resources, population, energy and limit break points. Skipping
// requirements leaves out only the requirements test; a player state of 0 or 2 still refuses.
bool CheckUsable(const OwnerWithPlayer& payer, const PropertyBagGroup* group, bool skipCostChecks,
                 bool skipRequirementChecks, UseReasonList& reasons)
{
    const AbilityBag* ability = group != nullptr ? RequireAbilityBag(*group) : nullptr;
    if (ability == nullptr || ability->disabled)
    {
        reasons.push_back(AR_InvalidOwnerOrTarget);
        // The one early return: the tests below all read the bag.
        return false;
    }
    const ConstOwnerPointer& owner = payer.owner;
    const CheckedOwner checked(payer);
    // An always-on ability is spared the resource and population test, but not the energy and
    // limit break test further down.
    if (!skipCostChecks && ability->activation != AbilityBag::AA_AlwaysOn)
    {
        CheckCosts(checked, *group, *ability, reasons);
    }

    if (const Squad* squad = checked.squad)
    {
        const SquadAbilityExt* abilities = SquadAbilities(squad);
        // A squad owner's own timer blocks whether or not the ability has a shared timer. An
        // entity owner gets no such test in its branch.
        if (abilities != nullptr && HasTicksLeft(&abilities->GetAbilities(), group))
        {
            reasons.push_back(AR_Recharging);
        }
        if (IsBlockedByHold(squad, *ability) ||
            (ability->disableAbilityOnWorship && IsSquadInWorshipState(squad)))
        {
            reasons.push_back(AR_CasterBusy);
        }
    }
    else if (checked.entity != nullptr)
    {
        if (IsBlockedByHold(checked.actingSquad, *ability))
        {
            reasons.push_back(AR_CasterBusy);
        }
    }

    // A shared timer is looked up in the container that GetCasterAbilityContainer names for this
    // owner and ability, so a squad can be given AR_Recharging by both tests.
    if (ability->hasSharedTimer && HasTicksLeft(GetCasterAbilityContainer(owner, *group), group))
    {
        reasons.push_back(AR_Recharging);
    }

    const Player* player = checked.player;
    const int32_t state =
        player != nullptr ? BlueprintCostModifiers::Instance().GetPlayerAbilityState(player, group)
                          : -1;
    // Locked, and without a state of its own failing its requirements, read alike.
    const bool testRequirements =
        state != kStateLocked && state != kStateTwo && state != kStateGranted;
    // Requirements are tested only when the state is none of 0, 1 and 2. The skip flag is read
    // before the check, so the check is not run when skipped.
    if (state == kStateLocked ||
        (testRequirements && !skipRequirementChecks && !CheckAbilityRequirements(ability, owner)))
    {
        reasons.push_back(AR_Requirements);
    }
    else if (state == kStateTwo)
    {
        reasons.push_back(AR_NotACaster);
    }

    // Tested only for a ready ability: an instance that runs or recharges must not be refused
    // because its own payment emptied the squad's energy.
    if (!skipCostChecks && !IsInstanceRunning(checked, group))
    {
        CheckEnergyAndLimitBreak(checked, *group, *ability, reasons);
    }
    // The start actions can veto the use only when the blueprint asks for validation. Each of the
    // two lists can add its own reason.
    if (ability->validateActions)
    {
        CheckActionList(ability->startSelfActions, owner, reasons);
        CheckActionList(ability->startTargetActions, owner, reasons);
    }
    return reasons.empty();
}

// A squad without a hold entity is not blocked. In a hold, an ability with an override plan, or
// one not marked castable there, is blocked throughout; the others are blocked only while the
// squad loads or unloads.
bool IsBlockedByHold(const Squad* squad, const AbilityBag& ability)
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    if (holdable == nullptr || !holdable->HasHoldEntity())
    {
        return false;
    }
    if (ability.overrideAbilityPlan == nullptr && ability.castableInBuildingsOrHolds)
    {
        const int32_t state = holdable->GetHoldableState();
        return state == SquadHoldableExt::HS_Loading || state == SquadHoldableExt::HS_Unloading;
    }
    return true;
}

void PushActionListReason(const ActionList& list, UseReasonList& reasons,
                          const ConstOwnerPointer& owner)
{
    // The value that stands when no action answers. Only an answer of 0 selects
    // AR_ActionsCannotExecute, so a silent list yields AR_CasterBusy.
    int32_t answer = 2;
    GatherFirstFromActionList(list, owner, AQ_Refusal, &answer);
    reasons.push_back(answer == 0 ? AR_ActionsCannotExecute : AR_CasterBusy);
}

namespace
{
// Kinds for which no position is measured; the range test fails them and the further-target test
// is not run for them.
bool IsUntestableKind(Target::Kind kind)
{
    return kind == Target::TK_None || kind == Target::TK_Direction || kind == Target::TK_Player;
}

// Goes through a squad target, so a squad caster is measured from the same point as a squad that
// is aimed at.
Math::Vector3f SquadPositionOf(const Squad& squad)
{
    Target target;
    target.SetSquad(squad);
    return target.GetPosition();
}

// Ground distance, squared: height (y) is ignored, and callers compare with squared ranges to
// spare the root.
float PlanarDistanceSq(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The entity a squad is held by, while it sits in its hold (neither loading nor unloading).
const Entity* HoldingEntity(const Squad* squad)
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    if (holdable == nullptr || !holdable->HasHoldEntity() || g_World == nullptr)
    {
        return nullptr;
    }
    const int32_t state = holdable->GetHoldableState();
    // During loading and unloading the hold does not count yet, so members are measured from where
    // they stand.
    if (state == SquadHoldableExt::HS_Loading || state == SquadHoldableExt::HS_Unloading)
    {
        return nullptr;
    }
    // Can be null when the id no longer resolves; callers then measure as if there were no hold.
    return g_World->GetEntityFromID(holdable->GetHoldEntityID());
}

bool HasMobileMovingExt(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    const auto* moving = controller != nullptr
                             ? ExtensionCast<const MovingExt*>(controller->QI(EXTID_Moving))
                             : nullptr;
    return moving != nullptr && moving->GetCapability() == MovingExt::CAP_Mobile;
}

bool IsTargetVisible(const Player* player, const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_None:
        case Target::TK_Direction:
        case Target::TK_Player:
            // These kinds count as unseen.
            return false;
        case Target::TK_Entity:
            return IsEntityVisibleToPlayer(player, target.GetEntity(), true, false);
        case Target::TK_Squad:
            return IsSquadVisibleToPlayer(player, target.GetSquad(), false, true, false);
        default:
            return IsPositionVisibleToPlayer(player, target.GetPosition());
    }
}

// A member in range, or one beyond it that can walk there.
bool IsInReach(const Entity* member, const Math::Vector3f& from, const Math::Vector3f& to,
               float rangeSq)
{
    // The edge is included. With a range of 30 (900 squared), a target 40 away (1600) is out of
    // range, so only a member that can move passes.
    return PlanarDistanceSq(from, to) <= rangeSq || HasMobileMovingExt(member);
}

// Tests the main target against the ability's minimum and its range. Being able to walk makes up
// for a target too far away, never for one too close.
bool IsWithinRange(const ConstOwnerPointer& owner, const AbilityBag& ability, const Target& target)
{
    if (IsUntestableKind(target.GetKind()))
    {
        return false;
    }
    const Math::Vector3f to = target.GetPosition();
    const float minimumSq = ability.minRange * ability.minRange;
    const float range = ability.GetRange(owner);
    const float rangeSq = range * range;
    if (const Entity* entity = owner.GetEntity())
    {
        // The minimum is measured from the entity itself, even when it sits in a hold; only the
        // outer range below is measured from the hold.
        if (PlanarDistanceSq(entity->GetPosition(), to) < minimumSq)
        {
            return false;
        }
        const Squad* squad = GetEntitySquad(*entity);
        const Entity* hold = HoldingEntity(squad);
        const Math::Vector3f from = hold != nullptr ? hold->GetPosition() : entity->GetPosition();
        return IsInReach(entity, from, to, rangeSq);
    }
    if (const Squad* squad = owner.GetSquad())
    {
        if (PlanarDistanceSq(SquadPositionOf(*squad), to) < minimumSq)
        {
            return false;
        }
        const Entity* hold = HoldingEntity(squad);
        const std::vector<Entity*> members = GetSquadMembers(squad, false);
        // One member in reach is enough for the squad. An empty member list gives false.
        return std::any_of(members.begin(), members.end(),
                           [&](const Entity* member)
                           {
                               const Math::Vector3f from =
                                   hold != nullptr ? hold->GetPosition() : member->GetPosition();
                               return IsInReach(member, from, to, rangeSq);
                           });
    }
    // A player owner has no position, so every target with a testable kind is in range for it.
    return owner.GetKind() == OwnerPointer::OP_Player && owner.GetPlayer() != nullptr;
}

// False for an owner that is neither entity nor squad; the output is then left untouched.
bool OwnerPosition(const ConstOwnerPointer& owner, Math::Vector3f& out)
{
    if (const Entity* entity = owner.GetEntity())
    {
        out = entity->GetPosition();
        return true;
    }
    if (const Squad* squad = owner.GetSquad())
    {
        out = SquadPositionOf(*squad);
        return true;
    }
    return false;
}

// The second to the last target must lie in the band around the reference point: the main
// target with a proxy caster, else the owner.
bool AreFurtherTargetsInPlace(const ConstOwnerPointer& owner, const AbilityBag& ability,
                              std::span<const Target> targets)
{
    const bool proxy = ability.HasProxyCaster();
    Math::Vector3f reference;
    if (proxy)
    {
        // Reads the first target, so with a proxy caster the span must not be empty.
        reference = targets[0].GetPosition();
    }
    else if (!OwnerPosition(owner, reference))
    {
        // Without a reference point there is no distance to measure, so the further targets pass.
        return true;
    }
    // A proxy caster has no minimum and uses its own range in place of the owner's.
    const float minimum = proxy ? 0.0f : ability.minRange;
    const float maximum = proxy ? ability.proxyCasterRange : ability.GetRange(owner);
    // Starts at 1 because the main target has its own tests, and stops at kMaxUseTargets even if
    // the span is longer.
    for (size_t i = 1; i < targets.size() && i < kMaxUseTargets; ++i)
    {
        const Target::Kind kind = targets[i].GetKind();
        if (kind == Target::TK_None || kind == Target::TK_Invalid)
        {
            // The first unset slot ends the list; targets after it are not looked at. A direction
            // or a player, by contrast, is passed over and the scan goes on.
            break;
        }
        if (kind == Target::TK_Direction || kind == Target::TK_Player)
        {
            continue;
        }
        const float distanceSq = PlanarDistanceSq(reference, targets[i].GetPosition());
        // Both edges are included. With a minimum of 5 and a maximum of 20 the squared band is 25
        // to 400: a target 5 away passes, one 21 away (441) fails. Unlike for the main target,
        // mobility does not help.
        if (distanceSq < minimum * minimum || distanceSq > maximum * maximum)
        {
            return false;
        }
    }
    return true;
}
}  // namespace

bool CheckUsableOnTarget(const ConstOwnerPointer& owner, std::span<const Target> targets,
                         const PropertyBagGroup* group, UseReasonList& reasons, bool skipCostChecks,
                         bool skipRequirementChecks)
{
    // An owner-level failure returns at once, so its reasons are not mixed with target reasons.
    // Past this point the list is empty and the group is known to have a bag, which the
    // dereference below relies on.
    if (!CheckUsable(owner, group, skipCostChecks, skipRequirementChecks, reasons))
    {
        return false;
    }
    const AbilityBag& ability = *RequireAbilityBag(*group);
    // Static so that the reference below stays valid when the span is empty.
    static const Target s_none;
    const Target& target = targets.empty() ? s_none : targets[0];

    // Actions are asked about the main target only, and several refusals still add one reason.
    if (ability.validateActions &&
        std::any_of(ability.startTargetActions.begin(), ability.startTargetActions.end(),
                    [&](const ActionInfo* action)
                    { return action != nullptr && !action->CheckTarget(owner, target); }))
    {
        PushActionListReason(ability.startTargetActions, reasons, owner);
    }

    // A locked or unavailable ability has already failed the usability check above, so the
    // first two branches are never taken from here; they stay for callers that skip it.
    const Player* player = owner.GetOwningPlayer();
    const int32_t state =
        player != nullptr ? BlueprintCostModifiers::Instance().GetPlayerAbilityState(player, group)
                          : -1;
    if (state == kStateLocked)
    {
        reasons.push_back(AR_Requirements);
    }
    else if (state == kStateTwo)
    {
        reasons.push_back(AR_NotACaster);
    }
    else if (state != kStateGranted)
    {
        // Visibility and range are separate tests with the same code, so a target that fails both
        // adds AR_CasterBusy twice.
        if (!ability.canTargetInFOW && !IsTargetVisible(player, target))
        {
            reasons.push_back(AR_CasterBusy);
        }
        if (!IsWithinRange(owner, ability, target))
        {
            reasons.push_back(AR_CasterBusy);
        }
    }

    // Runs whatever the player's state is: a state of 1 waives range for the main target but not
    // for the further ones.
    if (!IsUntestableKind(target.GetKind()) && !AreFurtherTargetsInPlace(owner, ability, targets))
    {
        reasons.push_back(AR_InvalidOwnerOrTarget);
    }
    return reasons.empty();
}

bool CheckUsableOnTarget(const ConstOwnerPointer& owner, const Target& target,
                         const PropertyBagGroup* group, UseReasonList& reasons, bool skipCostChecks,
                         bool skipRequirementChecks)
{
    // A view of the caller's target, not a copy, valid for the length of the call. With one
    // element there are no further targets to test.
    return CheckUsableOnTarget(owner, std::span<const Target>(&target, 1), group, reasons,
                               skipCostChecks, skipRequirementChecks);
}
