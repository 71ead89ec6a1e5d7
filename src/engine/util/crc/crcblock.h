#pragma once

// One sync token: the ordered log of entries (crcentry.h, valuecrcentry.h) from which one
// 32-bit checksum of the simulation state is formed. Writers append entries to the list and
// the bytes of their values to the block's folded bytes (synccheck.h does both in one call);
// the checksum is the CRC-32 of those bytes. The block owns its entries.
//
// The bytes are kept in the order written and folded in bulk when the checksum is first asked
// for, not one value at a time: a token of tens of thousands of values would otherwise wait on
// each fold in turn. Likewise each entry's running checksum (the checksum of the bytes up to
// and including its own) is filled in only when the log is read: until then the entry holds
// its position among the folded bytes.
//
// The writers' entries that own nothing (synccheck.h) live in the block's own arena: chunks
// taken from a cache of the building thread, filled in append order and handed back whole when
// the block goes, so making and ending a log costs no allocation and no free list once warm.
// The folded bytes take their chunks from the same cache. Entries made elsewhere (their own
// pools, the heap) may be linked in too; the block deletes those.
// A block is built and destroyed on one thread; the checksum and the log are then read on one
// thread at a time (the first read folds, as said, and so writes the block).

#include <cstddef>
#include <cstdint>
#include <cstring>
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

    // Entries in append order, each with its running checksum (filled in here on the first
    // read after appends).
    const EntryList& GetEntryList() const;
    // Appends an entry made elsewhere (its pool, the heap), which the block then owns and
    // deletes; its running checksum is that after the bytes folded so far.
    void LinkEntry(CRCEntry* entry)
    {
        m_foreignEntries = true;
        entry->SetCRC(GetFoldedLength());
        entry->LinkAtTail(m_entries);
    }
    // The state after every byte folded so far; {0, 0} for a new block.
    const CRC& GetCRC() const;
    // The block's checksum.
    uint32_t GetCRCValue() const { return GetCRC().crc; }

    // Adds `size` bytes at `data` to those folded into the checksum, with no entry in the log
    // (a writer's entry, or a value only the checksum covers).
    void FoldBytes(const void* data, size_t size)
    {
        if (static_cast<size_t>(m_bytesEnd - m_bytesFree) >= size) [[likely]]
        {
            if (size > 0)
            {
                std::memcpy(m_bytesFree, data, size);
            }
            m_bytesFree += size;
            return;
        }
        FoldBytesInNewChunks(static_cast<const char*>(data), size);
    }

    // Makes an E from `args` in the block's arena and appends it; the entry ends with the
    // block, its destructor never run, so E must own nothing. Its running checksum is that
    // after the bytes folded so far, so a value's bytes are folded before its entry is made. Null,
    // with nothing appended, when no storage is left or E is larger than a chunk holds.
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
        entry->SetCRC(GetFoldedLength());
        entry->LinkAtTail(m_entries);
        return entry;
    }

    // The largest entry the arena takes.
    static size_t GetLargestArenaEntry();
    // The count of bytes folded so far.
    uint32_t GetFoldedLength() const
    {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_bytesFree) - m_bytesOrigin);
    }

    // Chunks the arena holds now, and those holding the folded bytes (for tests and the
    // benchmark).
    size_t GetArenaChunkCount() const;
    size_t GetByteChunkCount() const;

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
    // FoldBytes when the newest byte chunk lacks room: fills it and goes on in new chunks. When
    // no chunk can be had, the bytes kept so far and these are folded at once and every later
    // byte too; the log's entries from there on then show no running checksum (0).
    void FoldBytesInNewChunks(const char* data, size_t size);
    // Folds the kept bytes not yet in m_crc.
    void FoldKeptBytes() const;

    EntryList m_entries;
    ArenaChunk* m_chunks = nullptr;  // newest first
    char* m_free = nullptr;          // the next free byte of the newest chunk
    char* m_end = nullptr;           // the end of the newest chunk
    // Set once an entry made elsewhere was linked: the block's end must then walk the log to
    // delete those.
    bool m_foreignEntries = false;

    // The folded bytes, in chunks oldest first.
    ArenaChunk* m_firstByteChunk = nullptr;
    ArenaChunk* m_lastByteChunk = nullptr;
    char* m_bytesFree = nullptr;  // the next free byte of the last byte chunk
    char* m_bytesEnd = nullptr;   // the end of the last byte chunk
    // The address m_bytesFree would have if every byte folded lay in one run: the count of
    // bytes folded is the distance between them, one counter fewer for a writer to bump.
    uintptr_t m_bytesOrigin = 0;
    // Set when a byte chunk could not be had: bytes are folded as they come from then on.
    bool m_foldingAtOnce = false;
    uint32_t m_keptLength = 0;  // the bytes kept in chunks, when folding at once

    // What the reads have done (they are const): the state over the bytes up to
    // m_foldChunk/m_foldAt, and the running checksums filled in up to m_lastFilled, the state
    // then being m_fillState over the bytes up to m_fillChunk/m_fillAt.
    mutable CRC m_crc;
    mutable uint32_t m_foldedKept = 0;  // kept bytes in m_crc
    mutable const ArenaChunk* m_foldChunk = nullptr;
    mutable const char* m_foldAt = nullptr;
    mutable CRCEntry* m_lastFilled = nullptr;
    mutable CRC m_fillState;
    mutable const ArenaChunk* m_fillChunk = nullptr;
    mutable const char* m_fillAt = nullptr;
};
