/*
 * Rotates three slot numbers under one lock: write, read, and a third that is either free or
 * published.
 */
#include "game/gamemodui/triplebufferindex.h"

#include <mutex>

uint32_t TripleBufferIndex::PublishWrite()
{
    std::lock_guard lock(m_mutex);
    if (m_published != kNone)
    {
        // The reader did not take it: it is free again.
        m_free[m_freeCount++] = m_published;
    }
    // Two publishes from the start without a read: 0 is published, then 2, and 0 is written again.
    m_published = m_write;
    if (m_freeCount > 0)
    {
        m_write = m_free[--m_freeCount];
    }
    return m_write;
}

uint32_t TripleBufferIndex::AcquireRead()
{
    std::lock_guard lock(m_mutex);
    if (m_published != kNone)
    {
        // The old read slot may be written next, so its data must not be used after this call.
        m_free[m_freeCount++] = m_read;
        m_read = m_published;
        m_published = kNone;
    }
    return m_read;
}

uint32_t TripleBufferIndex::GetWriteSlot() const
{
    std::lock_guard lock(m_mutex);
    return m_write;
}

uint32_t TripleBufferIndex::GetReadSlot() const
{
    std::lock_guard lock(m_mutex);
    return m_read;
}

uint32_t TripleBufferIndex::GetPublishedSlot() const
{
    std::lock_guard lock(m_mutex);
    return m_published;
}
