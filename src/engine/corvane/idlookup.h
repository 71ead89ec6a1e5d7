#pragma once

// Look-ups of world objects by id. Ids are handed out from 1 upwards, so the low ones sit in a
// flat table indexed by id; an id past the table's limit (one a scenario or a saved game gave
// explicitly) goes to a hash map. Neither is iterated: the same objects are also kept in a
// vector sorted by id (InIdOrder), which walks that visit every object (the sync token's) take
// in place of the owner's id-ordered map, one contiguous run in place of a node each.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

template <typename T>
class IdLookup
{
public:
    // Ids below this live in the flat table: at most 8 MB of pointers.
    static constexpr uint32_t kFlatLimit = 1u << 20;

    T* Find(uint32_t id) const
    {
        if (id < m_flat.size())
        {
            return m_flat[id];
        }
        if (id < kFlatLimit || m_sparse.empty())
        {
            return nullptr;
        }
        const auto at = m_sparse.find(id);
        return at != m_sparse.end() ? at->second : nullptr;
    }
    // One object of an id and its id, as InIdOrder lists them.
    struct Entry
    {
        uint32_t id;
        T* object;
    };

    void Insert(uint32_t id, T* object)
    {
        InsertInIdOrder(id, object);
        if (id < kFlatLimit)
        {
            if (id >= m_flat.size())
            {
                // Grow geometrically so that ids handed out one by one stay cheap: the table
                // moves only when its capacity is used up.
                if (id >= m_flat.capacity())
                {
                    m_flat.reserve(
                        std::max<size_t>(static_cast<size_t>(id) + 1, m_flat.capacity() * 2));
                }
                m_flat.resize(static_cast<size_t>(id) + 1, nullptr);
            }
            m_flat[id] = object;
            return;
        }
        m_sparse[id] = object;
    }
    void Erase(uint32_t id)
    {
        const auto at = FindInIdOrder(id);
        if (at != m_inIdOrder.end() && at->id == id)
        {
            m_inIdOrder.erase(at);
        }
        if (id < m_flat.size())
        {
            m_flat[id] = nullptr;
        }
        else if (id >= kFlatLimit)
        {
            m_sparse.erase(id);
        }
    }

    // The objects by ascending id.
    const std::vector<Entry>& InIdOrder() const { return m_inIdOrder; }

    // The room of the flat table (for tests).
    size_t GetFlatCapacity() const { return m_flat.capacity(); }

private:
    typename std::vector<Entry>::iterator FindInIdOrder(uint32_t id)
    {
        return std::lower_bound(m_inIdOrder.begin(), m_inIdOrder.end(), id,
                                [](const Entry& entry, uint32_t wanted)
                                { return entry.id < wanted; });
    }
    // Ids handed out in turn go at the end, without a search.
    void InsertInIdOrder(uint32_t id, T* object)
    {
        if (m_inIdOrder.empty() || m_inIdOrder.back().id < id)
        {
            m_inIdOrder.push_back(Entry{id, object});
            return;
        }
        const auto at = FindInIdOrder(id);
        if (at != m_inIdOrder.end() && at->id == id)
        {
            at->object = object;
            return;
        }
        m_inIdOrder.insert(at, Entry{id, object});
    }

    std::vector<T*> m_flat;
    std::unordered_map<uint32_t, T*> m_sparse;
    std::vector<Entry> m_inIdOrder;
};
