#pragma once

// What the wargear code asks of the slot-item actions that add, remove or replenish an item:
// which item, and by how many the count changes (add: +count, remove: -count, replenish: +1).

#include <cstdint>

class PropertyBagGroup;

class SlotItemModifier
{
public:
    virtual ~SlotItemModifier() = default;

    const PropertyBagGroup* GetSlotItem() const { return slotItem; }
    virtual int32_t GetCountChange() const = 0;

    const PropertyBagGroup* slotItem = nullptr;
    int32_t count = 1;
};
