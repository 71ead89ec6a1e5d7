/*
 * Decides whether an owner may use an ability and which squad members cast it. Refusals build up
 * as reason codes in one shared list, and several steps take only an empty list as a yes, so a
 * code left by an earlier step refuses later ones. CanUseAbility splits by owner kind: a squad is
 * tried as its own caster first, then through its members, and both ways end in a check of the
 * squad as owner. SelectAbilityCasters keeps its reasons to itself and returns just the casters
 * found.
 */
#include "game/gamemod/simulation/abilities/abilitycasters.h"

#include <algorithm>
#include <cfloat>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
// Added after the squared distance is doubled, so a knocked back member standing right on the
// target has the key 100, the same as a steady member 10 units away.
constexpr float kKnockbackPenalty = 100.0f;

// A blueprint without an ability bag counts as not global, so callers need no null check of their
// own.
bool IsGlobalMP(const PropertyBagGroup& blueprint)
{
    const AbilityBag* bag = RequireAbilityBag(blueprint);
    return bag != nullptr && bag->isGlobalMP;
}

// True for the three kinds where members cast; for SC_Squad the squad's own container is asked
// instead, in CanSquadCastSelf.
bool IsMemberCast(const AbilityBag& bag)
{
    return bag.squadCaster == AbilityBag::SC_AllEntities ||
           bag.squadCaster == AbilityBag::SC_AnyEntities ||
           bag.squadCaster == AbilityBag::SC_OneEntity;
}

bool HasReason(const UseReasonList& reasons, int32_t code)
{
    return std::find(reasons.begin(), reasons.end(), code) != reasons.end();
}

// Keeps duplicates: a code that two members report appears twice in the caller's list.
void AppendAll(UseReasonList& reasons, const UseReasonList& more)
{
    for (int32_t code : more)
    {
        reasons.push_back(code);
    }
}

// A null squad counts as not retreating, so an entity without a squad can be passed straight from
// GetEntitySquad.
bool IsSquadRetreatingFor(const Squad* squad, const AbilityBag& bag)
{
    return squad != nullptr && !bag.canWorkInRetreat && IsSquadInState(squad, SSID_Retreat);
}

// Scans up to five targets to the first empty one; a position outside the world appends 15
// and ends the scan, one inside it lets the scan go on.
void CheckTargetPositions(const Target* targets, UseReasonList& reasons)
{
    for (size_t i = 0; targets != nullptr && i < kAbilityTargetCount; ++i)
    {
        const Target::Kind kind = targets[i].GetKind();
        // An empty slot hides what follows it: with a position, an empty slot and a position
        // outside the world, the third is not looked at and no code is added.
        if (kind == Target::TK_None || kind == Target::TK_Invalid)
        {
            return;
        }
        // Other target kinds pass without a check here and the scan goes on to the next slot.
        if (kind == Target::TK_Position)
        {
            const Math::Vector3f p = targets[i].GetPosition();
            // Only x and z count, so a point high above the ground is still inside the world.
            if (!GroundDynamicsUtils::IsPointInsideWorld2D({p.x, p.z}))
            {
                reasons.push_back(AR_InvalidOwnerOrTarget);
                return;
            }
        }
    }
}

// `targets` is either null or the start of a full array of kAbilityTargetCount entries: the span
// covers them all, empty ones included, so a shorter array would be read past its end.
bool FinalCheck(const ConstOwnerPointer& owner, const PropertyBagGroup& blueprint,
                const Target* targets, bool skipCost, bool skipRequirements, UseReasonList& reasons)
{
    if (targets != nullptr)
    {
        return CheckUsableOnTarget(owner, std::span<const Target>(targets, kAbilityTargetCount),
                                   &blueprint, reasons, skipCost, skipRequirements);
    }
    return CheckUsable(owner, &blueprint, skipCost, skipRequirements, reasons);
}

// Step 3 of the squad check: the squad is no caster itself; some member must be.
bool ResolveMemberCasters(const Squad& squad, const PropertyBagGroup& blueprint,
                          const AbilityBag& bag, const Player* player, bool checkOwnership,
                          bool skipCost, bool skipRequirements, UseReasonList& reasons)
{
    // Takes back the code CanSquadCastSelf has just added: a squad that can't cast itself is no
    // refusal while a member may. Only one is erased, and codes such as AR_CasterBusy stay in the
    // list.
    if (auto first = std::find(reasons.begin(), reasons.end(), int32_t{AR_NotACaster});
        first != reasons.end())
    {
        reasons.erase(first);
    }
    bool found = false;
    for (const Entity* member : GetSquadMembers(&squad, false))
    {
        // Dead members, and with checkOwnership those that don't list the blueprint themselves,
        // are passed over without a reason, so they can't refuse the squad.
        if (!member->HasEntityFlag(Entity::EF_Alive) ||
            (checkOwnership && !EntityOwnsAbility(blueprint, *member)))
        {
            continue;
        }
        // A list of its own for the member, so the reasons of one that is passed over don't reach
        // the caller. The list, not the return value, decides below.
        UseReasonList memberReasons;
        CanEntityCastSquadAbility(*member, blueprint, skipCost, skipRequirements, player,
                                  memberReasons);
        if (HasReason(memberReasons, AR_NotACaster))
        {
            continue;
        }
        if (memberReasons.empty())
        {
            // The walk goes on after a hit: with checkOwnership a later owning member can still
            // refuse the whole squad.
            found = true;
        }
        else if (bag.squadCaster == AbilityBag::SC_AnyEntities && AreOnlyCostReasons(memberReasons))
        {
            // The member counts as a caster, yet its cost codes go to the caller, so a squad short
            // only of resources reports the shortage and not AR_NotACaster.
            AppendAll(reasons, memberReasons);
            found = true;
        }
        else if (checkOwnership)
        {
            // With checkOwnership one owning member that is refused ends the search, and its
            // reasons become the squad's. Without it the member is skipped silently.
            AppendAll(reasons, memberReasons);
            return false;
        }
    }
    if (!found)
    {
        // Puts back the code erased at the start. A squad-cast blueprint on a squad without the
        // extension ends here too, since its members all answer AR_NotACaster.
        reasons.push_back(AR_NotACaster);
    }
    return found;
}

bool MayCastAsMember(const Entity& member, const PropertyBagGroup& blueprint, const AbilityBag& bag,
                     bool ownerCheck, bool skipCost, bool skipRequirements)
{
    if (ownerCheck && !EntityOwnsAbility(blueprint, member))
    {
        return false;
    }
    // An always-on blueprint skips the whole use check, so cost, recharge and even being alive are
    // not asked; only ownership, when wanted, was tested above.
    if (bag.activation == AbilityBag::AA_AlwaysOn)
    {
        return true;
    }
    // The reasons are dropped: the selection needs only a yes or no for the member.
    UseReasonList reasons;
    return CanEntityCastSquadAbility(member, blueprint, skipCost, skipRequirements, nullptr,
                                     reasons);
}
}  // namespace

bool EntityOwnsAbility(const PropertyBagGroup& blueprint, const Entity& entity)
{
    const AbilityExt* ext = FindAbilityExt(&entity);
    return ext != nullptr && ext->ListsAbility(&blueprint) && !IsGlobalMP(blueprint);
}

bool SquadOwnsAbility(const Squad& squad, const PropertyBagGroup& blueprint)
{
    // Tested before the lists, so a global blueprint belongs to no squad even when the squad or a
    // member lists it.
    if (IsGlobalMP(blueprint))
    {
        return false;
    }
    const SquadAbilityExt* ext = FindSquadAbilityExt(&squad);
    if (ext != nullptr && ext->ListsAbility(&blueprint))
    {
        return true;
    }
    const std::vector<Entity*> members = GetSquadMembers(&squad, false);
    // One member with the blueprint is enough, and being alive is not asked here; the casting
    // checks test that later.
    return std::any_of(members.begin(), members.end(),
                       [&blueprint](const Entity* member)
                       {
                           const AbilityExt* own = FindAbilityExt(member);
                           return own != nullptr && own->ListsAbility(&blueprint);
                       });
}

bool PlayerOwnsAbility(const PropertyBagGroup& blueprint, const Player* player)
{
    // A state of zero or more counts as owned, a negative one as not owned. A null player owns
    // nothing.
    return player != nullptr &&
           BlueprintCostModifiers::Instance().GetPlayerAbilityState(player, &blueprint) >= 0;
}

bool AreOnlyCostReasons(const UseReasonList& reasons)
{
    // AR_CannotAfford together with AR_NeedEnergy gives true; one AR_CasterBusy among them gives
    // false.
    return std::all_of(reasons.begin(), reasons.end(),
                       [](int32_t code)
                       { return code == 0 || (code >= AR_CannotAfford && code <= AR_NeedEnergy); });
}

bool CanSquadCastSelf(const Squad& squad, const PropertyBagGroup& blueprint, bool skipCost,
                      bool skipRequirements, UseReasonList& reasons)
{
    const AbilityBag* bag = RequireAbilityBag(blueprint);
    if (bag == nullptr)
    {
        reasons.push_back(AR_InvalidOwnerOrTarget);
        return false;
    }
    // Doesn't return, so the caster kind is still looked at: a retreating squad with a member-cast
    // blueprint gets AR_CasterBusy and AR_NotACaster, and the second sends CanUseAbility on to the
    // members.
    if (IsSquadRetreatingFor(&squad, *bag) || SquadHasHunkeringUnconsciousMember(&squad))
    {
        reasons.push_back(AR_CasterBusy);
    }
    SquadAbilityExt* ext = FindSquadAbilityExt(&squad);
    if (bag->squadCaster == AbilityBag::SC_Squad && ext != nullptr)
    {
        // The list may hold the busy code from above or codes the caller brought along, such as a
        // target outside the world; any of them makes the answer false.
        return ext->GetAbilities().CanUse(&blueprint, skipCost, skipRequirements, reasons, true,
                                          nullptr) &&
               reasons.empty();
    }
    reasons.push_back(AR_NotACaster);
    return false;
}

bool CanEntityCastSquadAbility(const Entity& entity, const PropertyBagGroup& blueprint,
                               bool skipCost, bool skipRequirements, const Player* player,
                               UseReasonList& reasons)
{
    const AbilityBag* bag = RequireAbilityBag(blueprint);
    // A squad-cast blueprint is refused before the member is looked at, with the code that makes
    // ResolveMemberCasters pass over the member.
    if (bag == nullptr || !IsMemberCast(*bag))
    {
        reasons.push_back(AR_NotACaster);
        return false;
    }
    if (IsSquadRetreatingFor(GetEntitySquad(entity), *bag) ||
        !entity.HasEntityFlag(Entity::EF_Alive))
    {
        reasons.push_back(AR_CasterBusy);
        return false;
    }
    AbilityExt* ext = FindAbilityExt(&entity);
    if (ext == nullptr || IsEntityUnderConstruction(entity))
    {
        reasons.push_back(AR_NotACaster);
        return false;
    }
    // The member's own container judges recharge, cost and requirements, so two members of one
    // squad can get different answers. `player` is handed on as the player to check for.
    if (!ext->GetAbilities().CanUse(&blueprint, skipCost, skipRequirements, reasons, true, player))
    {
        return false;
    }
    // Comes last, so a member its container refuses reports those reasons without the melee one.
    if (IsEntityInMeleeStrikeOrDowning(entity))
    {
        reasons.push_back(AR_CasterBusy);
        return false;
    }
    return true;
}

bool CanUseAbility(const OwnerWithPlayer& owner, const PropertyBagGroup* blueprint,
                   const Target* targets, bool checkOwnership, bool skipCost, bool skipRequirements,
                   UseReasonList& reasons)
{
    // A null blueprint or one without an ability bag gives false with no reason added, so a caller
    // can't count on finding a code.
    const AbilityBag* bag = blueprint != nullptr ? RequireAbilityBag(*blueprint) : nullptr;
    if (bag == nullptr)
    {
        return false;
    }
    // Doesn't end the check: the code stays in the shared list, where the later tests for an empty
    // list turn it into a refusal while more reasons are gathered.
    CheckTargetPositions(targets, reasons);
    switch (owner.owner.GetKind())
    {
        case OwnerPointer::OP_Squad:
        {
            const Squad* squad = owner.owner.GetSquad();
            if (squad == nullptr)
            {
                return false;
            }
            if (checkOwnership && !SquadOwnsAbility(*squad, *blueprint))
            {
                reasons.push_back(AR_NotACaster);
                return false;
            }
            // The return value isn't needed: AR_NotACaster in the list means try the members, any
            // other code refuses, and an empty list means the squad casts itself.
            CanSquadCastSelf(*squad, *blueprint, skipCost, skipRequirements, reasons);
            if (HasReason(reasons, AR_NotACaster))
            {
                if (!ResolveMemberCasters(*squad, *blueprint, *bag, owner.player, checkOwnership,
                                          skipCost, skipRequirements, reasons))
                {
                    return false;
                }
            }
            else if (!reasons.empty())
            {
                return false;
            }
            // Runs even without targets, unlike the other two kinds: when members cast, their
            // containers checked them as owners, and the squad itself has not been checked yet.
            return FinalCheck(owner.owner, *blueprint, targets, skipCost, skipRequirements,
                              reasons);
        }
        case OwnerPointer::OP_Player:
        {
            const Player* player = owner.owner.GetPlayer();
            // A global blueprint needs no ownership from a player, while for squads and entities
            // it counts as not owned.
            if (checkOwnership && !bag->isGlobalMP && !PlayerOwnsAbility(*blueprint, player))
            {
                reasons.push_back(AR_NotACaster);
                return false;
            }
            const AbilityContainer* container = FindPlayerAbilityContainer(player);
            if (container == nullptr ||
                !container->CanUse(blueprint, skipCost, skipRequirements, reasons, true, player))
            {
                return false;
            }
            // Without targets the container's answer is final, as its CanUse has already run
            // CheckUsable for this owner.
            return targets == nullptr || FinalCheck(owner.owner, *blueprint, targets, skipCost,
                                                    skipRequirements, reasons);
        }
        case OwnerPointer::OP_Entity:
        {
            const Entity* entity = owner.owner.GetEntity();
            if (entity == nullptr)
            {
                return false;
            }
            const Squad* squad = GetEntitySquad(*entity);
            // Inside a squad the ownership of the whole squad counts, so a member passes here when
            // only a squadmate lists the blueprint.
            if (checkOwnership && !(squad != nullptr ? SquadOwnsAbility(*squad, *blueprint)
                                                     : EntityOwnsAbility(*blueprint, *entity)))
            {
                reasons.push_back(AR_NotACaster);
                return false;
            }
            if (!CanEntityCastSquadAbility(*entity, *blueprint, skipCost, skipRequirements,
                                           owner.player, reasons))
            {
                return false;
            }
            return targets == nullptr || FinalCheck(owner.owner, *blueprint, targets, skipCost,
                                                    skipRequirements, reasons);
        }
        default:
            // Any other owner kind has no caster to ask, so only codes already in the list refuse
            // it.
            return reasons.empty();
    }
}

bool SelectAbilityCasters(const Squad*& squadCaster, const Squad& squad,
                          const PropertyBagGroup& ability, bool ownerCheck,
                          std::vector<uint32_t>& entityCasters, const Target& target, bool skipCost,
                          bool skipRequirements)
{
    // Both outputs are reset before the first return, so a false answer leaves no caster from an
    // earlier call.
    squadCaster = nullptr;
    entityCasters.clear();
    const AbilityBag* bag = RequireAbilityBag(ability);
    if (bag == nullptr || (ownerCheck && !SquadOwnsAbility(squad, ability)))
    {
        return false;
    }
    switch (bag->squadCaster)
    {
        case AbilityBag::SC_Squad:
        {
            UseReasonList reasons;
            if (bag->activation == AbilityBag::AA_AlwaysOn ||
                CanSquadCastSelf(squad, ability, skipCost, skipRequirements, reasons))
            {
                squadCaster = &squad;
            }
            return squadCaster != nullptr;
        }
        case AbilityBag::SC_AllEntities:
        case AbilityBag::SC_AnyEntities:
            for (const Entity* member : GetSquadMembers(&squad, false))
            {
                if (MayCastAsMember(*member, ability, *bag, ownerCheck, skipCost, skipRequirements))
                {
                    entityCasters.push_back(member->GetID());
                }
            }
            return !entityCasters.empty();
        case AbilityBag::SC_OneEntity:
        {
            const Entity* chosen = nullptr;
            float bound = FLT_MAX;
            // All keys are measured from this one point, and squared distances are enough because
            // only their order matters.
            const Math::Vector3f to = target.GetPosition();
            for (const Entity* member : GetSquadMembers(&squad, false))
            {
                if (!MayCastAsMember(*member, ability, *bag, ownerCheck, skipCost,
                                     skipRequirements))
                {
                    continue;
                }
                float key = Math::LengthSq(member->GetPosition() - to);
                if (IsEntityInKnockback(*member))
                {
                    // A knocked back member 5 units away gets 25 * 2 + 100 = 150, so a steady one
                    // 12 units away (144) is chosen before it, but one 13 units away (169) is not.
                    key = key * 2.0f + kKnockbackPenalty;
                }
                if (key < bound)
                {
                    bound = key;
                    chosen = member;
                }
            }
            if (chosen != nullptr)
            {
                entityCasters.push_back(chosen->GetID());
            }
            return chosen != nullptr;
        }
        default:
            return false;
    }
}

bool CanSquadUseAbilityOnTarget(const Squad& squad, const PropertyBagGroup& ability,
                                const Target& target, bool skipCost, bool skipRequirements)
{
    UseReasonList reasons;
    if (!CheckUsableOnTarget(ConstOwnerPointer(&squad), target, &ability, reasons, skipCost,
                             skipRequirements))
    {
        return false;
    }
    // The casters are found only to learn whether there are any, then dropped. Ownership is not
    // asked, since ownerCheck is false.
    const Squad* squadCaster = nullptr;
    std::vector<uint32_t> casters;
    return SelectAbilityCasters(squadCaster, squad, ability, false, casters, target, skipCost,
                                skipRequirements);
}
