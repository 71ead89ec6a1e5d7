/*
 * Swaps one ability for another on an entity, a squad or a player, where either half may be
 * absent. Load reads both references, PostLoadValidate clears those that are not abilities, and
 * Execute picks the path by the kind of target. Entities and squads go through their ability
 * extension with Replace; players have no such extension here, so ReplaceForPlayer changes their
 * state list and ability container. Removal comes before adding on each path.
 */
#include "game/gamemod/simulation/actions/replaceabilityaction.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"

namespace
{

// Clears a reference that names no ability blueprint, with the message.
void ValidateReference(const PropertyBagGroup*& reference, const PropertyBagGroup& group,
                       const char* message)
{
    // The pointer is taken by reference, so clearing it changes the action's own field and Execute
    // later treats that half as absent.
    if (reference != nullptr && RequireAbilityBag(*reference) == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(), "%s", message);
        reference = nullptr;
    }
}

constexpr int32_t kAbilityGranted = 1;

// A player's granted abilities are those whose state is "granted": a removed one leaves the
// player's list (and its ability the container unless that runs); an added one joins it and,
// when always on, starts on the player.
void ReplaceForPlayer(Player& player, const PropertyBagGroup* remove, const PropertyBagGroup* add)
{
    const BlueprintCostModifiers& players = BlueprintCostModifiers::Instance();
    AbilityContainer* container = players.GetMutablePlayerAbilities(&player);
    // Without a container nothing is changed, so the player's list and container do not drift
    // apart.
    if (container == nullptr)
    {
        return;
    }
    if (remove != nullptr)
    {
        container->RemoveIdleAbility(remove);
        // Only a granted ability is reset to -1; one in another state keeps it.
        if (players.GetPlayerAbilityState(&player, remove) == kAbilityGranted)
        {
            players.SetPlayerAbilityState(&player, remove, -1);
        }
    }
    // The state is read after the removal. If both references name the same ability, it has just
    // been reset to -1 and is granted anew. An ability still granted ends here, so an always-on
    // one is not started a second time.
    if (add == nullptr || players.GetPlayerAbilityState(&player, add) == kAbilityGranted)
    {
        return;
    }
    players.SetPlayerAbilityState(&player, add, kAbilityGranted);
    const AbilityBag* bag = RequireAbilityBag(*add);
    if (bag != nullptr && bag->activation == AbilityBag::AA_AlwaysOn)
    {
        AbilityTargets targets;
        // The player is both the target of the ability and, in the call below, the one who
        // activates it.
        targets[0].SetPlayer(player);
        container->ActivateAbility(add, targets, false, &player);
    }
}

// Works for any extension with RevokeAbility and GrantAbility, which lets entities and squads
// share it. Naming the same ability twice leaves it granted, because the grant comes last.
template <typename Ext>
void Replace(Ext& ext, const PropertyBagGroup* remove, const PropertyBagGroup* add)
{
    if (remove != nullptr)
    {
        ext.RevokeAbility(remove);
    }
    if (add != nullptr)
    {
        ext.GrantAbility(add);
    }
}
}  // namespace

bool ReplaceAbilityAction::Load(AttributesInterface& attributes)
{
    // A missing or unknown reference does not fail the load; it leaves that half of the swap out.
    abilityToAdd = prop::GetPropertyBagGroup(attributes, "ability_to_add", BGT_Ability);
    abilityToRemove = prop::GetPropertyBagGroup(attributes, "ability_to_remove", BGT_Ability);
    return true;
}

bool ReplaceAbilityAction::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateReference(abilityToAdd, group, "ability_to_add in replace_ability_action is invalid.");
    ValidateReference(abilityToRemove, group,
                      "ability_to_remove in replace_ability_action is invalid.");
    // Tested after the two validations, so references they have just cleared count as empty too.
    // This is only a warning, and the action then does nothing when it runs.
    if (abilityToAdd == nullptr && abilityToRemove == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Warning, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "Both 'ablity_to_add' and 'ability_to_remove' are empty");
    }
    return true;
}

std::unique_ptr<Action> ReplaceAbilityAction::Execute(const ConstOwnerPointer&,
                                                      const Target& target,
                                                      const ActionExecuteContext&) const
{
    // The abilities change on the target; the owner of the action plays no part.
    const ConstOwnerPointer owner = TargetAsOwner(target);
    if (owner.GetKind() == OwnerPointer::OP_Entity)
    {
        if (AbilityExt* ext = FindAbilityExt(owner.GetEntity()))
        {
            Replace(*ext, abilityToRemove, abilityToAdd);
        }
    }
    else if (owner.GetKind() == OwnerPointer::OP_Squad)
    {
        if (SquadAbilityExt* ext = FindSquadAbilityExt(owner.GetSquad()))
        {
            Replace(*ext, abilityToRemove, abilityToAdd);
        }
    }
    else if (owner.GetKind() == OwnerPointer::OP_Player && owner.GetPlayer() != nullptr)
    {
        ReplaceForPlayer(*owner.GetPlayer(), abilityToRemove, abilityToAdd);
    }
    // The swap is permanent as far as this action goes: no state is returned that could undo it.
    return nullptr;
}
