#pragma once

// What the wargear code asks of the slot-item actions that add, remove or replenish an item:
// which item, and by how many the count changes (add: +count, remove: -count, replenish: +1).

#include <cstdint>
#include <variant>

#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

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

// The answers of an action that adds or replenishes an item: AQ_Item the item (as above),
// AQ_Refusal a refusal flag set when the action cannot execute on its owner; true for both.
// Other query kinds are not answered (false).
inline bool GatherSlotItemOrRefusal(const ActionInfo& action, const PropertyBagGroup* item,
                                    const ConstOwnerPointer& owner, int32_t queryKind,
                                    const ActionQueryOutput& output)
{
    if (queryKind == AQ_Item)
    {
        return GatherSlotItem(item, output);
    }
    if (queryKind == AQ_Refusal)
    {
        int32_t* const* refused = std::get_if<int32_t*>(&output);
        if (refused != nullptr && *refused != nullptr &&
            !action.CanExecute(owner, OwnerAsTarget(owner)))
        {
            **refused = 1;
        }
        return true;
    }
    return false;
}

class SlotItemModifier_interface
{
public:
    virtual ~SlotItemModifier_interface() = default;

    const PropertyBagGroup* GetSlotItem() const { return slotItem; }
    virtual int32_t GetCountChange() const = 0;

    const PropertyBagGroup* slotItem = nullptr;
    int32_t count = 1;
};
