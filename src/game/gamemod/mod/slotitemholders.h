#pragma once

// Where a slot item is carried: the container that an item designates for a target.

class Player;
class PropertyBagGroup;
class SlotItemContainer;

#include "engine/corvane/target/ownerpointer.h"

// A squad item ("owner_type" squad) goes to the item-slot extension of the target's squad (an
// entity or squad target), a player item to the target's player; null otherwise, or when that
// holder has no container. With no item, the target's own container: its squad's, else its
// player's (FindSlotItemContainer with the players' own containers).
const SlotItemContainer* GetSlotItemContainer(const PropertyBagGroup* item,
                                              const ConstOwnerPointer& target);

// The container of a player that is a ModPlayer, else null; the finder the mod installs for
// the slot-item actions (SetPlayerSlotItemFinder).
SlotItemContainer* FindPlayerSlotItems(const Player* player);
