#pragma once

// One sync token: the ordered log of entries (crcentry.h, valuecrcentry.h) from which one
// 32-bit checksum of the simulation state is formed. Writers append entries to the list and
// fold their values into the block's CRC state (synccheck.h does both in one call); the
// checksum is the state's `crc` after the last entry. The block owns its entries.
//
// The writers' entries that own nothing (synccheck.h) live in the block's own arena: chunks
// taken from a cache of the building thread, filled in append order and handed back whole when
// the block goes, so making and ending a log costs no allocation and no free list once warm.
// Entries made elsewhere (their own pools, the heap) may be linked in too; the block deletes
// those.
// A block is built and destroyed on one thread.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "engine/base/crc.h"
#include "engine/util/crc/crcentry.h"

class LogFile;

class CRCBlock
{
public:
    using EntryList = linked_list_base<CRCEntry>::List;

    CRCBlock();
    // Destroys every entry, which gives every cell back to its pool.
    ~CRCBlock();
    CRCBlock(const CRCBlock&) = delete;
    CRCBlock& operator=(const CRCBlock&) = delete;

    // Entries in append order; writers append with CRCEntry::LinkAtTail. Whoever may link
    // an entry made elsewhere takes the list this way, so the block's end then looks for
    // such entries to delete them.
    EntryList& GetEntryList()
    {
        m_foreignEntries = true;
        return m_entries;
    }
    const EntryList& GetEntryList() const { return m_entries; }
    // The running state writers fold values into; {0, 0} for a new block.
    CRC& GetCRC() { return m_crc; }
    const CRC& GetCRC() const { return m_crc; }
    // The block's checksum.
    uint32_t GetCRCValue() const { return m_crc.crc; }

    // Makes an E from `args` in the block's arena and appends it; the entry ends with the
    // block, its destructor never run, so E must own nothing. Null, with nothing appended, when
    // no storage is left or E is larger than a chunk holds.
    template <class E, class... Args>
    E* AppendEntry(Args&&... args)
    {
        static_assert(E::kEndsWithItsBlock, "an entry that owns memory must be deleted");
        static_assert(alignof(E) <= 16 && (alignof(E) & (alignof(E) - 1)) == 0);
        void* storage = AllocateEntryStorage<alignof(E)>(sizeof(E));
        if (storage == nullptr)
        {
            return nullptr;
        }
        E* entry = ::new (storage) E(std::forward<Args>(args)...);
        entry->LinkAtTail(m_entries);
        return entry;
    }

    // The largest entry the arena takes.
    static size_t GetLargestArenaEntry();
    // Chunks the arena holds now (for tests and the benchmark).
    size_t GetArenaChunkCount() const;

    // Writes the log to a new log file named after `label` in the log folder (date-stamped,
    // so an earlier dump is never replaced). False when the file could not be created.
    bool Print(const char* label) const;
    // Writes the log to an open log (without automatic line breaks): a heading with the label
    // and the checksum, then one line per entry with the running checksum after it, sections
    // indented.
    void Print(LogFile& log, const char* label) const;

private:
    struct ArenaChunk;

    // Storage of `size` bytes (a multiple of `kAlignment`) aligned to `kAlignment` (a power
    // of two, at most 16); null when none. The newest chunk serves it when it has room, else
    // a new chunk. Every entry has a virtual table, so sizes are multiples of 8 and the next
    // free byte stays aligned to 8: only a stricter alignment rounds it up.
    template <size_t kAlignment>
    void* AllocateEntryStorage(size_t size)
    {
        static_assert(kAlignment >= alignof(void*));
        // The offset rounding up the next free byte (none while no chunk is taken: m_free and
        // m_end are both null then, leaving no room).
        size_t skip = 0;
        if constexpr (kAlignment > alignof(void*))
        {
            skip = (kAlignment - reinterpret_cast<uintptr_t>(m_free) % kAlignment) % kAlignment;
        }
        const size_t room = static_cast<size_t>(m_end - m_free);
        if (room >= skip && room - skip >= size)
        {
            char* const at = m_free + skip;
            m_free = at + size;
            return at;
        }
        return AllocateInNewChunk(size, kAlignment);
    }
    void* AllocateInNewChunk(size_t size, size_t alignment);
    // Whether the entry lies in one of the block's chunks.
    static bool InChunk(const ArenaChunk* chunk, const CRCEntry* entry);

    EntryList m_entries;
    CRC m_crc;
    ArenaChunk* m_chunks = nullptr;  // newest first
    char* m_free = nullptr;          // the next free byte of the newest chunk
    char* m_end = nullptr;           // the end of the newest chunk
    // Set once the list was handed out for linking: the block's end must then walk the log
    // to delete entries made elsewhere.
    bool m_foreignEntries = false;
};
