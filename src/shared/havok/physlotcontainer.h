#pragma once

// One item per rigid-body slot of a blueprint: the blueprint's dependency records, the entities
// of one instance, the contact manager's entries. Items are kept dense; two index lists map slots
// to items and back. A slot handle is a node's (slot index, slot counter) pair; the container
// serves only handles made with the counter it was set up with, so a container set up before
// its blueprint renumbered its slots refuses the new handles.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Phy
{
// A rigid-body node's slot: its index and the blueprint's slot counter, whose address names
// the numbering the index belongs to.
struct SlotHandle
{
    int32_t index = -1;
    const int32_t* counter = nullptr;
};

template <class T>
class SlotContainer
{
public:
    // The dense item list.
    class FixedVector : public std::vector<T>
    {
    public:
        virtual ~FixedVector() = default;
    };

    // Where a handle's slot and item are; -1 for what the handle does not reach.
    struct Location
    {
        int32_t item = -1;
        int32_t slot = -1;
    };

    // Setting up
    void Reset()
    {
        m_items.clear();
        m_slotToItem.clear();
        m_itemToSlot.clear();
        m_counter = nullptr;
        m_valid = false;
    }
    // Every slot empty; for entities.
    void SetUpSparse(const int32_t* counter)
    {
        Reset();
        m_counter = counter;
        if (counter == nullptr || *counter < 0)
        {
            return;
        }
        const size_t count = static_cast<size_t>(*counter);
        m_slotToItem.assign(count, -1);
        m_items.reserve(count);
        m_itemToSlot.reserve(count);
        m_valid = true;
    }
    // One copy of the prototype in every slot, slot i holding item i; for dependency records.
    void SetUpDense(const int32_t* counter, const T& prototype)
    {
        Reset();
        m_counter = counter;
        if (counter == nullptr || *counter < 0)
        {
            return;
        }
        const int32_t count = *counter;
        m_items.assign(static_cast<size_t>(count), prototype);
        m_slotToItem.resize(static_cast<size_t>(count));
        m_itemToSlot.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            m_slotToItem[static_cast<size_t>(i)] = i;
            m_itemToSlot[static_cast<size_t>(i)] = i;
        }
        m_valid = true;
    }

    // Whether the handle belongs to this container's numbering and lies within it.
    bool IsUsable(const SlotHandle& handle) const
    {
        return handle.counter != nullptr && handle.index != -1 && handle.index >= 0 &&
               handle.index < *handle.counter && handle.counter == m_counter;
    }

    Location Locate(const SlotHandle& handle) const
    {
        Location where;
        if (!IsUsable(handle) || static_cast<size_t>(handle.index) >= m_slotToItem.size())
        {
            return where;
        }
        where.slot = handle.index;
        where.item = m_slotToItem[static_cast<size_t>(handle.index)];
        return where;
    }

    // Changing
    // False (nothing changed) unless the handle is usable and its slot is empty.
    bool Insert(const T& item, const SlotHandle& handle)
    {
        const Location where = Locate(handle);
        if (where.slot < 0 || where.item != -1 || m_items.size() >= m_slotToItem.size())
        {
            return false;
        }
        m_slotToItem[static_cast<size_t>(where.slot)] = static_cast<int32_t>(m_items.size());
        m_items.push_back(item);
        m_itemToSlot.push_back(where.slot);
        return true;
    }
    // Gives out the slot's item; the last item moves into its place.
    bool Remove(const SlotHandle& handle, T& out)
    {
        const Location where = Locate(handle);
        if (where.slot < 0 || where.item < 0)
        {
            return false;
        }
        const size_t at = static_cast<size_t>(where.item);
        out = std::move(m_items[at]);
        const size_t last = m_items.size() - 1;
        if (at != last)
        {
            m_items[at] = std::move(m_items[last]);
            m_itemToSlot[at] = m_itemToSlot[last];
            m_slotToItem[static_cast<size_t>(m_itemToSlot[at])] = static_cast<int32_t>(at);
        }
        m_items.pop_back();
        m_itemToSlot.pop_back();
        m_slotToItem[static_cast<size_t>(where.slot)] = -1;
        return true;
    }
    // Every slot empty; the counter stays.
    void Clear()
    {
        for (int32_t& entry : m_slotToItem)
        {
            entry = -1;
        }
        m_items.clear();
        m_itemToSlot.clear();
    }

    // Queries
    bool Find(const SlotHandle& handle, T& out) const
    {
        const Location where = Locate(handle);
        if (where.item < 0)
        {
            return false;
        }
        out = m_items[static_cast<size_t>(where.item)];
        return true;
    }
    // The slot's item in place; null when the slot is empty or the handle not usable.
    T* FindItem(const SlotHandle& handle)
    {
        const Location where = Locate(handle);
        return where.item < 0 ? nullptr : &m_items[static_cast<size_t>(where.item)];
    }
    const std::vector<T>& GetItems() const { return m_items; }
    const std::vector<int32_t>& GetItemToSlot() const { return m_itemToSlot; }
    size_t GetSlotCount() const { return m_slotToItem.size(); }
    const int32_t* GetCounter() const { return m_counter; }
    bool IsValid() const { return m_valid; }

private:
    FixedVector m_items;
    std::vector<int32_t> m_slotToItem;  // per slot: the item's position or -1
    const int32_t* m_counter = nullptr;
    std::vector<int32_t> m_itemToSlot;  // per item: its slot
    bool m_valid = false;
};
}  // namespace Phy
