/*
 * Finds, counts and appends carried items and the reservations made against them. Items match by
 * the address of their property bag group, so an equal copy of a group would not match. Records
 * and reservations keep the order they were added in, which decides the record a search finds
 * first. The usability query weighs one list against the other.
 */
#include "game/gamemod/simulation/slotitemcontainer.h"

#include <algorithm>

const SlotItemContainer::ItemRecord* SlotItemContainer::FindItem(const PropertyBagGroup* item,
                                                                 size_t& index) const
{
    const auto found =
        std::find_if(m_items.begin(), m_items.end(),
                     [item](const ItemRecord& record) { return record.item == item; });
    index = static_cast<size_t>(found - m_items.begin());
    // The pointer goes into the vector's own storage, so an append to m_items can leave it
    // dangling.
    return found != m_items.end() ? &*found : nullptr;
}

size_t SlotItemContainer::CountItems(const PropertyBagGroup* item) const
{
    return static_cast<size_t>(std::count_if(m_items.begin(), m_items.end(),
                                             [item](const ItemRecord& record)
                                             { return record.item == item; }));
}

size_t SlotItemContainer::CountReservationsReplacing(const PropertyBagGroup* item) const
{
    return static_cast<size_t>(std::count_if(m_reservations.begin(), m_reservations.end(),
                                             [item](const Reservation& reservation)
                                             { return reservation.oldItem == item; }));
}

bool SlotItemContainer::HasUnreservedUsableItem(const PropertyBagGroup* item) const
{
    if (item == nullptr)
    {
        return false;
    }
    const size_t usable = static_cast<size_t>(std::count_if(m_items.begin(), m_items.end(),
                                                            [item](const ItemRecord& record) {
                                                                return record.item == item &&
                                                                       record.remainingUses != 0;
                                                            }));
    // Three records of an item, one of them with 0 uses, give 2 usable: one reservation replacing
    // the item leaves 2 > 1, true, while two give 2 > 2, false. Unlimited records (-1) count, as
    // only 0 is excluded.
    return usable > CountReservationsReplacing(item);
}

void SlotItemContainer::AddItemDirect(const PropertyBagGroup* item, int32_t uses)
{
    if (item != nullptr)
    {
        m_items.push_back({item, uses, 0});
    }
}

void SlotItemContainer::Reserve(const PropertyBagGroup* item, const PropertyBagGroup* oldItem,
                                bool flag)
{
    if (item != nullptr)
    {
        m_reservations.push_back({item, oldItem, flag, 0});
    }
}
