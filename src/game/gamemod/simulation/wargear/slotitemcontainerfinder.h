#pragma once

// Where a slot item is carried: the container an item designates for a target. A squad item
// ("owner_type" squad) goes to the item-slot extension of the target's squad (an entity or
// squad target), a player item to the target's player; null otherwise, or when that holder has
// no container. With no item, the target's own container: its squad's, else (a player target)
// its player's. Players keep their containers in the mod's player, which installs the finder
// of a player's container; without one, player items have none.

#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"

class Player;
class PropertyBagGroup;
class SlotItemContainer;

using PlayerSlotItemFinder = SlotItemContainer* (*)(const Player* player);
void SetPlayerSlotItemFinder(PlayerSlotItemFinder finder);
PlayerSlotItemFinder GetPlayerSlotItemFinder();

// `players` null: the installed finder.
SlotItemContainer* FindSlotItemContainer(const PropertyBagGroup* item,
                                         const ConstOwnerPointer& target,
                                         PlayerSlotItemFinder players = nullptr);
// The same for an action target (entity, squad or player; none for other kinds).
SlotItemContainer* FindSlotItemContainer(const PropertyBagGroup* item, const Target& target);
