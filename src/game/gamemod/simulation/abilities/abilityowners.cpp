/*
 * Maps an ability owner (entity, squad or player) to the AbilityContainer that matters for a given
 * question. Extension lookups for entities and squads and a lookup for players sit at the bottom,
 * and the container getters build on them. Some getters choose by owner kind and blueprint data
 * alone, to say where an ability or its timer belongs; others search for a container whose ability
 * for the blueprint is active or recharging. Nothing is cached or owned here: each call resolves
 * again, and a null result means that no container fits.
 */
#include "game/gamemod/simulation/abilities/abilityowners.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// Each number goes to a different modifier call in GetRechargeStep (player, entity, squad), so
// they cannot be swapped for one another.
constexpr uint32_t kPlayerRechargeSpeed = 4;
constexpr uint32_t kEntityRechargeSpeed = 31;
constexpr uint32_t kSquadRechargeSpeed = 3;
}  // namespace

Squad* GetOwnerSquad(const ConstOwnerPointer& owner)
{
    if (Squad* squad = owner.GetSquad())
    {
        return squad;
    }
    const Entity* entity = owner.GetEntity();
    return entity != nullptr ? GetEntitySquad(*entity) : nullptr;
}

// Accepts null and returns null when the entity, its controller or the extension is missing, so
// callers can pass a lookup result straight in and test once at the end.
AbilityExt* FindAbilityExt(const Entity* entity)
{
    EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<AbilityExt*>(controller->QI(EXTID_Ability))
                                 : nullptr;
}

SquadAbilityExt* FindSquadAbilityExt(const Squad* squad)
{
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<SquadAbilityExt*>(controller->QI(SEXTID_Ability))
                                 : nullptr;
}

AbilityContainer* FindPlayerAbilityContainer(const Player* player)
{
    // The round trip through ConstOwnerPointer turns the const player into the mutable one that
    // GetMutablePlayerAbilities is called with.
    Player* resolved = player != nullptr ? ConstOwnerPointer(player).GetPlayer() : nullptr;
    return resolved != nullptr
               ? BlueprintCostModifiers::Instance().GetMutablePlayerAbilities(resolved)
               : nullptr;
}

// The container that squad members have in common: an entity in a squad resolves to the squad's
// container, a lone entity to its own. If the squad has no ability extension the result is null,
// with no fallback to the entity's own container.
AbilityContainer* GetSharedAbilityContainer(const ConstOwnerPointer& owner)
{
    switch (owner.GetKind())
    {
        case OwnerPointer::OP_Squad:
        {
            SquadAbilityExt* ext = FindSquadAbilityExt(owner.GetSquad());
            return ext != nullptr ? &ext->GetAbilities() : nullptr;
        }
        case OwnerPointer::OP_Entity:
        {
            const Entity* entity = owner.GetEntity();
            if (entity == nullptr)
            {
                return nullptr;
            }
            if (const Squad* squad = GetEntitySquad(*entity))
            {
                SquadAbilityExt* ext = FindSquadAbilityExt(squad);
                return ext != nullptr ? &ext->GetAbilities() : nullptr;
            }
            AbilityExt* ext = FindAbilityExt(entity);
            return ext != nullptr ? &ext->GetAbilities() : nullptr;
        }
        case OwnerPointer::OP_Player:
            return FindPlayerAbilityContainer(owner.GetPlayer());
        default:
            return nullptr;
    }
}

// Null means that no container beyond the caster's is involved, or that the chosen one cannot be
// found. Example: for a blueprint without a shared timer, a lone entity gets null, while an entity
// in a squad gets the squad's container.
AbilityContainer* GetTimerContainer(const ConstOwnerPointer& owner, const AbilityBag& bag)
{
    if (!bag.hasSharedTimer)
    {
        const bool inSquad =
            owner.GetKind() == OwnerPointer::OP_Squad ||
            (owner.GetKind() == OwnerPointer::OP_Entity && owner.GetEntity() != nullptr &&
             GetEntitySquad(*owner.GetEntity()) != nullptr);
        // Without a shared timer, a player owner passes only for toggled abilities.
        const bool toggledPlayer =
            owner.GetKind() == OwnerPointer::OP_Player && bag.activation == AbilityBag::AA_Toggled;
        if (!inSquad && !toggledPlayer)
        {
            return nullptr;
        }
    }
    // Tested after the gate above, so it also applies to squad owners, squad members and toggled
    // player abilities whose blueprint has no shared timer.
    if (bag.sharedTimerPlayerWide)
    {
        return FindPlayerAbilityContainer(owner.GetOwningPlayer());
    }
    return GetSharedAbilityContainer(owner);
}

AbilityContainer* GetCasterAbilityContainer(const ConstOwnerPointer& owner,
                                            const PropertyBagGroup& blueprint)
{
    switch (owner.GetKind())
    {
        case OwnerPointer::OP_Squad:
        {
            const Squad* squad = owner.GetSquad();
            const std::vector<Entity*> members = GetSquadMembers(squad, false);
            // Only the first member is asked. If it lists the blueprint, its own container is
            // used; otherwise, or when the squad has no members, the squad's container is.
            AbilityExt* first = members.empty() ? nullptr : FindAbilityExt(members.front());
            if (first != nullptr && first->ListsAbility(&blueprint))
            {
                return &first->GetAbilities();
            }
            SquadAbilityExt* ext = FindSquadAbilityExt(squad);
            return ext != nullptr ? &ext->GetAbilities() : nullptr;
        }
        case OwnerPointer::OP_Entity:
        {
            AbilityExt* ext = FindAbilityExt(owner.GetEntity());
            return ext != nullptr ? &ext->GetAbilities() : nullptr;
        }
        case OwnerPointer::OP_Player:
            return FindPlayerAbilityContainer(owner.GetPlayer());
        default:
            return nullptr;
    }
}

// Starts from 10, lets the player's modifiers change it, then the entity's or squad's, and scales
// by 0.1. With no modifier in effect the step is 10 * 0.1 = 1.0; modifiers that raise 10 to 15
// give 1.5.
float GetRechargeStep(const ConstOwnerPointer& owner, uint32_t abilityID)
{
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    float step = modifiers.ModifyPlayerAbilityCost(kPlayerRechargeSpeed, owner.GetOwningPlayer(),
                                                   abilityID, 10.0f);
    if (owner.GetKind() == OwnerPointer::OP_Entity)
    {
        step = modifiers.ModifyEntityValue(step, owner.GetEntity(), kEntityRechargeSpeed);
    }
    else if (owner.GetKind() == OwnerPointer::OP_Squad)
    {
        step = modifiers.ModifySquadValue(step, owner.GetSquad(), kSquadRechargeSpeed);
    }
    return step * 0.1f;
}

bool IsInitialRechargeDone(const AbilityContainer& container, const PropertyBagGroup& blueprint)
{
    const AbilityContainer* keeper = &container;
    // A squad's container is its own keeper. For an entity the lookup goes to the squad's
    // container if it has a squad, so a member's own entries are not consulted then.
    if (container.GetOwner().GetKind() != OwnerPointer::OP_Squad)
    {
        keeper = GetSharedAbilityContainer(container.GetOwner());
    }
    // Only a running count blocks. A finished count, a missing entry, an entry without a count and
    // a missing keeper all pass as done.
    return keeper == nullptr ||
           keeper->GetInitialRechargeState(&blueprint) != AbilityContainer::kInitialCounting;
}

// Looks in the entity's own container first and then in its squad's, so the entity's own instance
// wins when both hold one.
Ability* FindAbilityInstance(const Entity& entity, const PropertyBagGroup& blueprint)
{
    const AbilityContainer* containers[2] = {nullptr, nullptr};
    if (const AbilityExt* own = FindAbilityExt(&entity))
    {
        containers[0] = &own->GetAbilities();
    }
    const Squad* squad = GetEntitySquad(entity);
    if (const SquadAbilityExt* shared = squad != nullptr ? FindSquadAbilityExt(squad) : nullptr)
    {
        containers[1] = &shared->GetAbilities();
    }
    for (const AbilityContainer* container : containers)
    {
        // GetAbilityStatus also gives kReady when there is no ability, so this one test skips both
        // empty and finished cases.
        if (container != nullptr &&
            container->GetAbilityStatus(&blueprint) != AbilityContainer::kReady)
        {
            return container->FindAbility(&blueprint);
        }
    }
    return nullptr;
}

namespace
{
// Passes the container through only if its ability for the blueprint is active or recharging. Null
// goes in and comes out as null, which lets callers chain the lookups.
AbilityContainer* IfHolding(AbilityContainer* container, const PropertyBagGroup& blueprint)
{
    return container != nullptr &&
                   container->GetAbilityStatus(&blueprint) != AbilityContainer::kReady
               ? container
               : nullptr;
}
}  // namespace

// The squad's own container takes precedence, then the members' in list order; the first match
// ends the search. Unlike GetCasterAbilityContainer, it goes by what is held now, not by what a
// member lists.
AbilityContainer* FindSquadAbilityContainer(const PropertyBagGroup& blueprint, const Squad& squad)
{
    SquadAbilityExt* own = FindSquadAbilityExt(&squad);
    if (AbilityContainer* found =
            IfHolding(own != nullptr ? &own->GetAbilities() : nullptr, blueprint))
    {
        return found;
    }
    for (const Entity* member : GetSquadMembers(&squad, false))
    {
        AbilityExt* ext = FindAbilityExt(member);
        if (AbilityContainer* found =
                IfHolding(ext != nullptr ? &ext->GetAbilities() : nullptr, blueprint))
        {
            return found;
        }
    }
    return nullptr;
}

// Finds where the ability is currently held, so the result is null once it is ready again. An
// entity owner is searched in its own container and its squad's, but not in those of fellow
// members; a squad owner covers all its members.
AbilityContainer* GetOwnerAbilityContainer(const PropertyBagGroup& blueprint,
                                           const ConstOwnerPointer& owner)
{
    switch (owner.GetKind())
    {
        case OwnerPointer::OP_Entity:
        {
            const Entity* entity = owner.GetEntity();
            if (entity == nullptr)
            {
                return nullptr;
            }
            AbilityExt* own = FindAbilityExt(entity);
            if (AbilityContainer* found =
                    IfHolding(own != nullptr ? &own->GetAbilities() : nullptr, blueprint))
            {
                return found;
            }
            // GetEntitySquad may give null for a lone entity; FindSquadAbilityExt accepts that and
            // the chain ends in null.
            SquadAbilityExt* shared = FindSquadAbilityExt(GetEntitySquad(*entity));
            return IfHolding(shared != nullptr ? &shared->GetAbilities() : nullptr, blueprint);
        }
        case OwnerPointer::OP_Squad:
            return owner.GetSquad() != nullptr
                       ? FindSquadAbilityContainer(blueprint, *owner.GetSquad())
                       : nullptr;
        case OwnerPointer::OP_Player:
            return IfHolding(FindPlayerAbilityContainer(owner.GetPlayer()), blueprint);
        default:
            return nullptr;
    }
}
