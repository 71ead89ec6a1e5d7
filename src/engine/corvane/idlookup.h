#pragma once

// Look-ups of world objects by id. Ids are handed out from 1 upwards, so the low ones sit in a
// flat table indexed by id; an id past the table's limit (one a scenario or a saved game gave
// explicitly) goes to a hash map. Nothing iterates this: order comes from the owner's own
// id-ordered container.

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
    void Insert(uint32_t id, T* object)
    {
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
        if (id < m_flat.size())
        {
            m_flat[id] = nullptr;
        }
        else if (id >= kFlatLimit)
        {
            m_sparse.erase(id);
        }
    }

    // The room of the flat table (for tests).
    size_t GetFlatCapacity() const { return m_flat.capacity(); }

private:
    std::vector<T*> m_flat;
    std::unordered_map<uint32_t, T*> m_sparse;
};
