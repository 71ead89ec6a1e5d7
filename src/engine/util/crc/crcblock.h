#pragma once

// One sync token: the ordered log of entries (crcentry.h, valuecrcentry.h) from which one
// 32-bit checksum of the simulation state is formed. Writers add the bytes of their values to
// the block's folded bytes and a record of each value, section and entry to its log (synccheck.h
// does both in one call); the checksum is the CRC-32 of the folded bytes. The block owns its
// entries.
//
// The bytes are kept in the order written and folded in bulk when the checksum is first asked
// for, not one value at a time: a token of tens of thousands of values would otherwise wait on
// each fold in turn.
//
// The log is kept as compact records until it is read: a word naming the record's kind and key,
// then the value's own bytes. A checksum is taken every frame and its log read only after a
// divergence, so the entries (crcentry.h, valuecrcentry.h) are made from the records when the
// log is first read (GetEntryList), in the block's arena, each with its running checksum (the
// checksum of the bytes up to and including its own). Reads may fall anywhere among the writes:
// each read makes the entries of the records written since the last one.
//
// Records, folded bytes and the entries made from the records take their chunks from a cache of
// the building thread, handed back whole when the block goes, so making and ending a log costs
// no allocation once warm. Entries made elsewhere (their own pools, the heap) may be linked in
// too; the block deletes those.
// A block is built and destroyed on one thread; the checksum and the log are then read on one
// thread at a time (the first read folds and makes the entries, as said, and so writes the
// block).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "engine/base/crc.h"
#include "engine/util/crc/crcentry.h"

class LogFile;
class CRCBlock;

// A kind of value the log keeps as a record (CRCBlock::RegisterValueKind): how many bytes of it
// are folded, how many words its record keeps, and how its entry is made when the log is read.
// A record of no words stands for a value that is its folded bytes: the entry is made from
// those.
struct CRCValueKind
{
    // Makes the entry of the value kept at `value` (its record's words, or a copy of its folded
    // bytes), named `key`, whose bytes end at `position` among the folded bytes
    // (CRCBlock::PlaceEntry).
    void (*makeEntry)(CRCBlock& block, Dictionary::Key key, const void* value, uint32_t position);
    uint32_t foldWidth;
    uint32_t valueWords;
};

class CRCBlock
{
public:
    using EntryList = linked_list_base<CRCEntry>::List;

    // What AppendValueRecord did.
    enum class RecordResult
    {
        kAppended,
        kNoRoom,       // no storage left: the log lacks the line (the bytes are folded anyway)
        kNotRecorded,  // a key or kind no record can name: the caller makes the entry itself
    };

    CRCBlock();
    // Destroys every entry, which gives every cell back to its pool.
    ~CRCBlock();
    CRCBlock(const CRCBlock&) = delete;
    CRCBlock& operator=(const CRCBlock&) = delete;

    // Entries in append order, each with its running checksum (the entries of the records
    // written since the last read are made here, and their checksums filled in).
    const EntryList& GetEntryList() const;
    // Appends an entry made elsewhere (its pool, the heap), which the block then owns and
    // deletes; its running checksum is that after the bytes folded so far.
    void LinkEntry(CRCEntry* entry)
    {
        m_foreignEntries = true;
        entry->SetCRC(GetFoldedLength());
        entry->LinkAtTail(m_linked);
        // Without room for its record it is logged after the records kept.
        if (uint32_t* const at = TakeRecordWords(1)) [[likely]]
        {
            at[0] = kLinkedRecord;
        }
    }
    // The state after every byte folded so far; {0, 0} for a new block.
    const CRC& GetCRC() const;
    // The block's checksum.
    uint32_t GetCRCValue() const { return GetCRC().crc; }

    // Adds `size` bytes at `data` to those folded into the checksum, with no entry in the log
    // (a writer's entry made apart, or a value only the checksum covers).
    void FoldBytes(const void* data, size_t size)
    {
        FoldValueBytes(data, size);
        if (size > 0)
        {
            if (uint32_t* const at = TakeRecordWords(2)) [[likely]]
            {
                at[0] = kBytesRecord;
                at[1] = static_cast<uint32_t>(size);
            }
        }
    }
    // The bytes of a value whose record (AppendValueRecord) or entry follows.
    void FoldValueBytes(const void* data, size_t size)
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

    // Records a value of `kind` (RegisterValueKind) named `key` whose bytes were just folded:
    // the record keeps the kind's words from `value` (`size` bytes, the rest of the last word
    // left as it is; none for a kind that is read back from its folded bytes).
    RecordResult AppendValueRecord(uint32_t kind, Dictionary::Key key, const void* value,
                                   size_t size, uint32_t words)
    {
        if (!CanRecordValue(kind, key)) [[unlikely]]
        {
            return RecordResult::kNotRecorded;
        }
        const uint32_t word = ValueRecordWord(kind, key);
        uint32_t* at = m_recordsFree;
        if (static_cast<size_t>(m_recordsEnd - at) >= 1 + words) [[likely]]
        {
            m_recordsFree = at + 1 + words;
        }
        else if ((at = TakeRecordWordsInNewChunk(1 + words)) == nullptr)
        {
            return RecordResult::kNoRoom;
        }
        at[0] = word;
        std::memcpy(at + 1, value, size);
        return RecordResult::kAppended;
    }
    // Whether a record can name a value of `kind` named `key` (a kind, and a key small enough).
    static bool CanRecordValue(uint32_t kind, Dictionary::Key key)
    {
        return static_cast<uint32_t>(kind != 0) &
               static_cast<uint32_t>(key.GetValue() <= kLargestRecordedKey);
    }
    // The first word of the record of a value of `kind` named `key`, which CanRecordValue
    // accepts.
    static uint32_t ValueRecordWord(uint32_t kind, Dictionary::Key key)
    {
        return kind | (key.GetValue() << kKindBits);
    }
    // Storage for a run of values written together (AddCRCValues): `words` record words and
    // `bytes` folded bytes taken at once, which the caller fills in full. False when the newest
    // chunks lack the room; the values are then written one by one.
    bool TakeValueRun(size_t words, size_t bytes, uint32_t*& records, char*& folded)
    {
        if (static_cast<size_t>(m_recordsEnd - m_recordsFree) < words ||
            static_cast<size_t>(m_bytesEnd - m_bytesFree) < bytes) [[unlikely]]
        {
            return false;
        }
        records = m_recordsFree;
        folded = m_bytesFree;
        m_recordsFree += words;
        m_bytesFree += bytes;
        return true;
    }
    // Opens (`opens`) or closes a section in the log; a close has no key. False when no
    // storage was left.
    bool AppendSectionRecord(bool opens, Dictionary::Key key = Dictionary::Key::INVALID)
    {
        if (opens && key.GetValue() > kLargestRecordedKey) [[unlikely]]
        {
            return LinkSectionEntry(key);
        }
        uint32_t* const at = TakeRecordWords(1);
        if (at == nullptr) [[unlikely]]
        {
            return false;
        }
        at[0] = opens ? kPushRecord | (key.GetValue() << kKindBits) : kPopRecord;
        return true;
    }

    // A named run (synccheck.h, CRCRun): sections and values whose names and kinds are kept
    // once, apart from every block, so the run's record is one word, its values' bytes lying
    // together among the folded bytes. A field opens a section (kRunOpensSection, named by its
    // key), closes one (kRunClosesSection, no key) or is a value of a kind that is read back
    // from its folded bytes (RegisterValueKind, no record words).
    struct RunField
    {
        uint32_t kind = 0;
        Dictionary::Key key;
    };
    static constexpr uint32_t kRunOpensSection = 1;
    static constexpr uint32_t kRunClosesSection = 2;
    // The record word of a run of `count` fields; 0 when none can be made (no field, a kind
    // or key no record names, or every run number taken): the writer then writes the fields
    // one by one. Safe from any thread; a writing site registers its run once.
    static uint32_t RegisterRun(const RunField* fields, size_t count);
    // Appends the record `word` (RegisterRun) of a run whose values' `bytes` the caller then
    // stores at the address returned, in full; null when the newest chunks lack the room (the
    // run is then written field by field).
    char* TakeNamedRun(uint32_t word, size_t bytes)
    {
        uint32_t* record = nullptr;
        char* folded = nullptr;
        if (!TakeValueRun(1, bytes, record, folded)) [[unlikely]]
        {
            return nullptr;
        }
        *record = word;
        return folded;
    }

    // The kind of value records whose entries `kind` describes; its words are at most
    // kLargestRecordedValueWords. 0 when every kind is taken (the writers then make entries
    // apart). Safe from any thread; a writing site registers its type once.
    static uint32_t RegisterValueKind(const CRCValueKind& kind);
    static constexpr uint32_t kLargestRecordedValueWords = 16;

    // Makes an E from `args` while the log is read and appends it with the running checksum
    // at `position` among the folded bytes: in the arena, so E must own nothing (its destructor
    // is never run), or from E's own allocation when the arena has no room.
    template <class E, class... Args>
    void PlaceEntry(uint32_t position, Args&&... args)
    {
        static_assert(E::kEndsWithItsBlock, "an entry that owns memory must be deleted");
        static_assert(alignof(E) <= 16 && (alignof(E) & (alignof(E) - 1)) == 0);
        E* entry = nullptr;
        if (void* storage = AllocateEntryStorage<alignof(E)>(sizeof(E)))
        {
            entry = ::new (storage) E(std::forward<Args>(args)...);
        }
        else
        {
            entry = new E(std::forward<Args>(args)...);
            if (entry == nullptr)
            {
                return;
            }
            m_foreignEntries = true;
        }
        entry->SetCRC(position);
        entry->LinkAtTail(m_entries);
    }

    // The largest entry the arena takes.
    static size_t GetLargestArenaEntry();
    // The count of bytes folded so far.
    uint32_t GetFoldedLength() const
    {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_bytesFree) - m_bytesOrigin);
    }

    // Chunks the arena holds now (the records and the entries made from them), and those
    // holding the folded bytes (for tests and the benchmark).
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

    // A record's first word: its kind in the low bits, its key above.
    static constexpr uint32_t kKindBits = 8;
    static constexpr uint32_t kLargestRecordedKey = (1u << (32 - kKindBits)) - 1;
    static constexpr uint32_t kChunkEndRecord = 0;  // the rest of the chunk is unused
    static constexpr uint32_t kPushRecord = kRunOpensSection;
    static constexpr uint32_t kPopRecord = kRunClosesSection;
    static constexpr uint32_t kLinkedRecord = 3;  // the next entry of m_linked
    static constexpr uint32_t kBytesRecord = 4;   // then the count of bytes folded
    static constexpr uint32_t kRunRecord = 5;     // a named run, its number as the key
    static constexpr uint32_t kFirstValueKind = 6;

    // `words` words of a record in the newest record chunk or a new one; null when none, and
    // from then on for every later record, so the log's records keep their order and positions
    // (the log then ends there).
    uint32_t* TakeRecordWords(size_t words)
    {
        if (static_cast<size_t>(m_recordsEnd - m_recordsFree) >= words) [[likely]]
        {
            uint32_t* const at = m_recordsFree;
            m_recordsFree += words;
            return at;
        }
        return TakeRecordWordsInNewChunk(words);
    }
    uint32_t* TakeRecordWordsInNewChunk(size_t words);
    // A section named by a key no record holds: its entry is made now, apart.
    bool LinkSectionEntry(Dictionary::Key key);
    // Makes the entries of the records written since the last read.
    void MakeEntriesOfNewRecords();
    // Makes the entry of a value of `kind` whose bytes follow m_readPosition, reading its
    // record words at `words` (none for a kind read back from its folded bytes); moves
    // m_readPosition past its bytes.
    void MakeValueEntry(uint32_t kind, Dictionary::Key key, const uint32_t* words);
    // Makes the entries of the named run `run` (RegisterRun).
    void MakeRunEntries(uint32_t run);
    // Ends the log at the records written so far (no storage for more, or their values'
    // bytes are no longer kept).
    void LoseLaterRecords();
    // Copies the `size` kept bytes folded from `position` on to `out`; false when they are not
    // all kept.
    bool CopyKeptBytes(uint32_t position, size_t size, void* out);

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
    // FoldValueBytes when the newest byte chunk lacks room: fills it and goes on in new chunks.
    // When no chunk can be had, the bytes kept so far and these are folded at once and every
    // later byte too; the log then ends there (the values' bytes are not kept), and entries
    // linked later show no running checksum (0).
    void FoldBytesInNewChunks(const char* data, size_t size);
    // Folds the kept bytes not yet in m_crc.
    void FoldKeptBytes() const;

    EntryList m_entries;             // the entries made from the records so far, in log order
    EntryList m_linked;              // entries made elsewhere, in order, until their record is read
    ArenaChunk* m_chunks = nullptr;  // the entries' arena, newest first
    char* m_free = nullptr;          // the next free byte of the newest chunk
    char* m_end = nullptr;           // the end of the newest chunk
    // Set once an entry made elsewhere was linked: the block's end must then walk the log to
    // delete those.
    bool m_foreignEntries = false;

    // The records, in chunks oldest first, and how far the log's reads have made entries.
    ArenaChunk* m_firstRecordChunk = nullptr;
    ArenaChunk* m_lastRecordChunk = nullptr;
    uint32_t* m_recordsFree = nullptr;  // the next free word of the last record chunk
    uint32_t* m_recordsEnd = nullptr;   // the end of the last record chunk
    ArenaChunk* m_readChunk = nullptr;  // the chunk of the next record to read
    uint32_t* m_readAt = nullptr;       // the next record to read (null: the chunk's first)
    uint32_t m_readPosition = 0;        // the bytes folded up to the next record
    bool m_recordsLost = false;         // set by LoseLaterRecords
    // Where CopyKeptBytes last found bytes: the byte chunk and the position of its first byte.
    ArenaChunk* m_copyChunk = nullptr;
    uint32_t m_copyChunkPosition = 0;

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
