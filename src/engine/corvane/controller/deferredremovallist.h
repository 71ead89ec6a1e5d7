#pragma once

// A list that is walked while its walkers may remove entries: an entry removed during a walk
// is only marked (and skipped from then on) and taken out once the outermost walk returns.
// Entries added during a walk wait for the next walk. Order is the order of adding.

#include <cstddef>
#include <utility>
#include <vector>

template <typename T>
class DeferredRemovalList
{
public:
    // False when the item is there already.
    bool Add(T item)
    {
        for (const Entry& entry : m_entries)
        {
            if (!entry.removed && entry.item == item)
            {
                return false;
            }
        }
        m_entries.push_back({std::move(item), false});
        return true;
    }

    // False when the item is not there.
    bool Remove(const T& item)
    {
        for (size_t i = 0; i < m_entries.size(); ++i)
        {
            if (!m_entries[i].removed && m_entries[i].item == item)
            {
                if (m_walkDepth > 0)
                {
                    m_entries[i].removed = true;
                    m_pendingRemovals = true;
                }
                else
                {
                    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
                }
                return true;
            }
        }
        return false;
    }

    // Calls visit(item) for each entry present when the walk starts and not removed meanwhile.
    template <typename Visit>
    void ForEach(Visit&& visit)
    {
        ++m_walkDepth;
        const size_t count = m_entries.size();
        for (size_t i = 0; i < count; ++i)
        {
            if (!m_entries[i].removed)
            {
                // By value: the vector may grow during the call.
                T item = m_entries[i].item;
                visit(item);
            }
        }
        if (--m_walkDepth == 0 && m_pendingRemovals)
        {
            std::erase_if(m_entries, [](const Entry& entry) { return entry.removed; });
            m_pendingRemovals = false;
        }
    }

    size_t GetCount() const
    {
        size_t count = 0;
        for (const Entry& entry : m_entries)
        {
            count += entry.removed ? 0 : 1;
        }
        return count;
    }
    bool IsWalking() const { return m_walkDepth > 0; }

private:
    struct Entry
    {
        T item;
        bool removed;
    };
    std::vector<Entry> m_entries;
    int m_walkDepth = 0;
    bool m_pendingRemovals = false;
};
