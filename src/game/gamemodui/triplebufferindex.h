#pragma once

// Hands per-step snapshots from the simulation side to the interface through three slots: the
// writer fills its write slot and publishes it, the reader takes the newest published slot as
// its read slot. A slot published and not taken before the next publish goes back to the free
// slots, so a slow reader never holds the writer up and always jumps to the newest snapshot.
// The write and read slots never coincide. Both operations take one lock, briefly.

#include <cstdint>

#include "engine/platform/recursivemutex.h"

class TripleBufferIndex
{
public:
    TripleBufferIndex() = default;
    TripleBufferIndex(const TripleBufferIndex&) = delete;
    TripleBufferIndex& operator=(const TripleBufferIndex&) = delete;

    // Writer: publishes the write slot and answers the new write slot.
    uint32_t PublishWrite();
    // Reader: takes the published slot, when there is one, and answers the read slot.
    uint32_t AcquireRead();

    uint32_t GetWriteSlot() const;
    uint32_t GetReadSlot() const;
    // The slot waiting for the reader; kNone when none.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    uint32_t GetPublishedSlot() const;

private:
    mutable Plat::RecursiveMutex m_mutex;
    uint32_t m_write = 0;
    uint32_t m_read = 1;
    // At most two free slots (none published) and at most one published.
    uint32_t m_free[2] = {2, kNone};
    uint32_t m_freeCount = 1;
    uint32_t m_published = kNone;
};
