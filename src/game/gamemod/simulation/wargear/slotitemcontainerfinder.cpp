/*
 * Picks the container that holds a slot item, from the item's owner type and the target it is used
 * on. The Target overload wraps its target in a ConstOwnerPointer and calls the main one, which
 * reads the item's bag and asks either the squad extension or a player finder. That finder is a
 * function pointer kept in one file-wide variable, so until something installs it, or a caller
 * passes its own, player lookups give null.
 */
#include "game/gamemod/simulation/wargear/slotitemcontainerfinder.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/slotitembag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace
{
PlayerSlotItemFinder s_players = nullptr;

// An entity in the target decides alone: if GetEntitySquad finds nothing for it, GetSquad is not
// tried.
const Squad* TargetSquad(const ConstOwnerPointer& target)
{
    if (const Entity* entity = target.GetEntity())
    {
        return GetEntitySquad(*entity);
    }
    return target.GetSquad();
}

SlotItemContainer* SquadContainer(const ConstOwnerPointer& target)
{
    SquadItemSlotExt* ext = const_cast<SquadItemSlotExt*>(GetSquadItemSlotExt(TargetSquad(target)));
    return ext != nullptr ? &ext->GetSlotItems() : nullptr;
}

SlotItemContainer* PlayerContainer(const ConstOwnerPointer& target, PlayerSlotItemFinder players)
{
    return players != nullptr ? players(target.GetOwningPlayer()) : nullptr;
}
}  // namespace

void SetPlayerSlotItemFinder(PlayerSlotItemFinder finder)
{
    s_players = finder;
}

PlayerSlotItemFinder GetPlayerSlotItemFinder()
{
    return s_players;
}

SlotItemContainer* FindSlotItemContainer(const PropertyBagGroup* item,
                                         const ConstOwnerPointer& target,
                                         PlayerSlotItemFinder players)
{
    if (players == nullptr)
    {
        players = s_players;
    }
    if (item == nullptr)
    {
        SlotItemContainer* own = SquadContainer(target);
        // The squad's container wins. Only a player target goes on to the player's, so an entity
        // whose squad has none gets null and not its owner's container.
        return own != nullptr || target.GetKind() != OwnerPointer::OP_Player
                   ? own
                   : PlayerContainer(target, players);
    }
    // The group type is compared first, so a group of another type is not queried for a
    // SlotItemBag and ends in null.
    const SlotItemBag* bag =
        item->GetType() == SlotItemBag::kGroupType ? Query<SlotItemBag>(*item) : nullptr;
    if (bag == nullptr)
    {
        return nullptr;
    }
    switch (bag->ownerType)
    {
        case SlotItemBag::OT_Squad:
            return SquadContainer(target);
        case SlotItemBag::OT_Player:
            return PlayerContainer(target, players);
        default:
            return nullptr;
    }
}

SlotItemContainer* FindSlotItemContainer(const PropertyBagGroup* item, const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            return FindSlotItemContainer(item, ConstOwnerPointer(target.GetEntity()));
        case Target::TK_Squad:
            return FindSlotItemContainer(item, ConstOwnerPointer(target.GetSquad()));
        case Target::TK_Player:
            return FindSlotItemContainer(item, ConstOwnerPointer(target.GetPlayer()));
        default:
            return nullptr;
    }
}
