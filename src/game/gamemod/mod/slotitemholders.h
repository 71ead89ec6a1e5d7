#pragma once

// Where a slot item is carried: the container that an item designates for a target.

class PropertyBagGroup;
class SlotItemContainer;

#include "engine/corvane/target/ownerpointer.h"

// A squad item ("owner_type" squad) goes to the item-slot extension of the target's squad (an
// entity or squad target), a player item to the target's player; null otherwise, or when that
// holder has no container. With no item, the target's own container: its squad's, else its
// player's.
const SlotItemContainer* GetSlotItemContainer(const PropertyBagGroup* item,
                                              const ConstOwnerPointer& target);
