#pragma once

// One item of the War Room's and the survival mode's inventory buttons: the wargear blueprint
// it stands for and, for an item the inventory places without taking the kind from the
// blueprint, the slot kind it carries itself. The inventory enables an item's button by its
// slot kind (kind 5, expendable wargear, is told apart). Main thread; presentation only.

#include <cstdint>
#include <optional>

class PropertyBagGroup;

class InventoryItem
{
public:
    InventoryItem() = default;
    // An item of that blueprint (null: none); its slot kind is its wargear bag's.
    explicit InventoryItem(const PropertyBagGroup* wargear) : m_wargear(wargear) {}
    // An item that carries its own slot kind, whatever its blueprint says.
    InventoryItem(const PropertyBagGroup* wargear, int32_t slotKind)
        : m_wargear(wargear), m_slotKind(slotKind)
    {
    }

    // The item's own slot kind when it carries one; else the kind of its blueprint's wargear
    // bag (WargearKind 0 to 5), -1 without a blueprint or bag.
    int32_t GetSlotKind() const;
    const PropertyBagGroup* GetWargear() const { return m_wargear; }

private:
    const PropertyBagGroup* m_wargear = nullptr;
    std::optional<int32_t> m_slotKind;
};
