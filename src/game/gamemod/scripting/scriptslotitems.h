#pragma once

// The slot-item functions the squad and player libraries share: a container's items by slot
// number, giving and replenishing items of a blueprint id, with the script errors both raise.
// A null container (a squad without item slots) reads as empty and takes nothing.

#include <string>

class PropertyBagGroup;
class SlotItemContainer;

namespace ScriptSlotItems
{
// The slot-item blueprint with the id; null for none (ids past 32 bits included).
const PropertyBagGroup* Blueprint(unsigned long id);
// The blueprint id of the item in slot `index`, counted from 1; 4294967295 for a null
// container. A slot that is not there: "<function>: <owner>, index %d out of range. There are
// %d slots."
unsigned long ItemAt(const SlotItemContainer* items, unsigned long index, const char* function,
                     const std::string& owner);
// "<function>: invalid itemID (%d)" for an id of no slot-item blueprint.
void Give(SlotItemContainer* items, unsigned long itemId, const char* function);
// Every stack of the item (or of a kind of it) gains its replenish uses; an id of no blueprint
// or a blueprint without slot-item bag is a script error.
void Replenish(SlotItemContainer* items, unsigned long itemId, const char* function);
}  // namespace ScriptSlotItems
