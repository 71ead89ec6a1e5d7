#pragma once

// The slot items a squad or a player carries: which items, with how many uses left, and which
// are promised to reservations. Every squad with a SquadItemSlotExt holds one, and so does
// every player; the item's "owner_type" says which of the two takes it.
//
// Adding with its checks, using, recharging, replenishing, the using entities and their
// weapons, save and load arrive with the slot-item issue behind this interface; what is here
// is the record keeping the construction checks read.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"

class PropertyBagGroup;

class SlotItemContainer
{
public:
    struct ItemRecord
    {
        const PropertyBagGroup* item = nullptr;
        int32_t remainingUses = 0;  // -1 unlimited, 0 none left
        uint32_t rechargeTicks = 0;
    };
    struct Reservation
    {
        const PropertyBagGroup* item = nullptr;
        const PropertyBagGroup* oldItem = nullptr;  // the item it will replace, or null
        bool flag = false;
        int32_t count = 0;  // extra copies of a stackable item
    };

    explicit SlotItemContainer(const ConstOwnerPointer& owner) : m_owner(owner) {}

    const ConstOwnerPointer& GetOwner() const { return m_owner; }
    int32_t GetNumSlotsTotal() const { return m_numSlotsTotal; }
    void SetNumSlotsTotal(int32_t slots) { m_numSlotsTotal = slots; }

    // Queries
    // The first record of the item, or null; `index` is its position, or the item count.
    const ItemRecord* FindItem(const PropertyBagGroup* item, size_t& index) const;
    size_t CountItems(const PropertyBagGroup* item) const;
    // True when a record of the item has uses left and is not promised to a reservation that
    // will replace it.
    bool HasUnreservedUsableItem(const PropertyBagGroup* item) const;

    // Changes
    // A record with `uses` uses left (the item's own count when it comes from its bag), no
    // owner-kind test and no on-add actions.
    void AddItemDirect(const PropertyBagGroup* item, int32_t uses);
    // A reservation of `item`, replacing `oldItem` when that is given.
    void Reserve(const PropertyBagGroup* item, const PropertyBagGroup* oldItem, bool flag);

private:
    size_t CountReservationsReplacing(const PropertyBagGroup* item) const;

    ConstOwnerPointer m_owner;
    int32_t m_numSlotsTotal = 0;
    std::vector<ItemRecord> m_items;
    std::vector<Reservation> m_reservations;
};
