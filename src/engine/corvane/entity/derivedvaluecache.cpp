/*
 * Fills the slots that Find reads; a changed stamp or context empties them before the new pair
 * goes in.
 */
#include "engine/corvane/entity/derivedvaluecache.h"

void DerivedValueCache::Invalidate()
{
    s_stamp.fetch_add(1, std::memory_order_relaxed);
}

void DerivedValueCache::Store(uint32_t key, const Context& context, const Pair& pair) const
{
    const uint64_t stamp = CurrentStamp();
    if (m_stamp != stamp || !(m_context == context))
    {
        m_stamp = stamp;
        m_context = context;
        m_count = 0;
        m_next = 0;
    }
    for (uint32_t i = 0; i < m_count; ++i)
    {
        if (m_slots[i].key == key)
        {
            m_slots[i].pair = pair;
            return;
        }
    }
    if (m_count < kSlots)
    {
        m_slots[m_count++] = Slot{key, pair};
        return;
    }
    m_slots[m_next] = Slot{key, pair};
    // Once 8 keys are held, a ninth overwrites slot 0 and a tenth slot 1, wrapping after slot 7.
    m_next = (m_next + 1) % kSlots;
}
