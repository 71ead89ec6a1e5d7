#pragma once

// What the wargear code asks of the slot-item actions that add, remove or replenish an item:
// which item, and by how many the count changes (add: +count, remove: -count, replenish: +1).

#include <cstdint>
#include <variant>

#include "game/gamemod/simulation/actions/actioninfo.h"

class PropertyBagGroup;

// The answer to an AQ_Item query: the item into the output when it asks for one; true.
inline bool GatherSlotItem(const PropertyBagGroup* item, const ActionQueryOutput& output)
{
    if (const PropertyBagGroup** const* out = std::get_if<const PropertyBagGroup**>(&output);
        out != nullptr && *out != nullptr)
    {
        **out = item;
    }
    return true;
}

class SlotItemModifier
{
public:
    virtual ~SlotItemModifier() = default;

    const PropertyBagGroup* GetSlotItem() const { return slotItem; }
    virtual int32_t GetCountChange() const = 0;

    const PropertyBagGroup* slotItem = nullptr;
    int32_t count = 1;
};
