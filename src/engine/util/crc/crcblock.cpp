#include "engine/util/crc/crcblock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/memory/mempool.h"
#include "engine/util/asanmark.h"
#include "engine/util/logfile.h"

namespace
{
// A chunk: its header, then entries in append order.
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kChunkHeaderBytes = 16;
// Chunks a thread keeps for later blocks: enough for the manager's recent frames of a large
// match (a frame of six armies fills about 24); more are given back to the memory pool.
constexpr size_t kCachedChunks = 512;

// Set when the thread's cache has ended (at thread or program exit); blocks that end later
// give their chunks straight back to the memory pool.
thread_local bool t_chunkCacheEnded = false;

// The chunks a thread's ended blocks gave back, reused by its next blocks.
class ChunkCache
{
public:
    ChunkCache() { m_chunks.reserve(kCachedChunks); }
    ~ChunkCache()
    {
        for (void* chunk : m_chunks)
        {
            MarkMemoryUsable(chunk, kChunkBytes);
            MemPoolFree(CRCEntry::GetMemoryPool(), chunk);
        }
        t_chunkCacheEnded = true;
    }
    ChunkCache(const ChunkCache&) = delete;
    ChunkCache& operator=(const ChunkCache&) = delete;

    // Null when the memory pool yields none.
    void* Take()
    {
        if (m_chunks.empty())
        {
            return MemPoolAlloc(CRCEntry::GetMemoryPool(), kChunkBytes);
        }
        void* chunk = m_chunks.back();
        m_chunks.pop_back();
        MarkMemoryUsable(chunk, kChunkBytes);
        return chunk;
    }
    void Give(void* chunk)
    {
        if (m_chunks.size() < kCachedChunks)
        {
            MarkMemoryUnusable(chunk, kChunkBytes);
            m_chunks.push_back(chunk);  // never reallocates: reserved for the limit
        }
        else
        {
            MemPoolFree(CRCEntry::GetMemoryPool(), chunk);
        }
    }

private:
    std::vector<void*> m_chunks;
};

ChunkCache& ThreadChunkCache()
{
    thread_local ChunkCache cache;
    return cache;
}

void* TakeChunk()
{
    return t_chunkCacheEnded ? MemPoolAlloc(CRCEntry::GetMemoryPool(), kChunkBytes)
                             : ThreadChunkCache().Take();
}

void GiveChunk(void* chunk)
{
    if (t_chunkCacheEnded)
    {
        MemPoolFree(CRCEntry::GetMemoryPool(), chunk);
    }
    else
    {
        ThreadChunkCache().Give(chunk);
    }
}
}  // namespace

struct CRCBlock::ArenaChunk
{
    ArenaChunk* next;
};

CRCBlock::CRCBlock() = default;

CRCBlock::~CRCBlock()
{
    // A log of arena entries alone is simply left: its chunks go back whole. Otherwise the
    // chunks oldest first: the arena holds only entries made from the records, in log order, so
    // one walk of the log beside the chunks tells arena entries, which are left, from entries
    // made elsewhere, which are deleted, as is every entry whose record was not read.
    ArenaChunk* oldest = nullptr;
    while (m_chunks != nullptr)
    {
        ArenaChunk* const chunk = m_chunks;
        m_chunks = chunk->next;
        chunk->next = oldest;
        oldest = chunk;
    }
    const ArenaChunk* current = oldest;
    CRCEntry* entry = m_foreignEntries ? m_entries.GetFirst() : nullptr;
    while (entry != nullptr)
    {
        CRCEntry* const next = entry->GetNext();
        bool inArena = current != nullptr && InChunk(current, entry);
        // A chunk may hold no entry, so look further on.
        for (const ArenaChunk* later = current != nullptr ? current->next : nullptr;
             !inArena && later != nullptr; later = later->next)
        {
            if (InChunk(later, entry))
            {
                inArena = true;
                current = later;
            }
        }
        if (!inArena)
        {
            delete entry;
        }
        entry = next;
    }
    m_entries.Forget();
    while (CRCEntry* const linked = m_linked.PopFirst())
    {
        delete linked;
    }
    while (oldest != nullptr)
    {
        ArenaChunk* const chunk = oldest;
        oldest = chunk->next;
        GiveChunk(chunk);
    }
    for (ArenaChunk** list : {&m_firstRecordChunk, &m_firstByteChunk})
    {
        while (*list != nullptr)
        {
            ArenaChunk* const chunk = *list;
            *list = chunk->next;
            GiveChunk(chunk);
        }
    }
}

namespace
{
// The kinds of value records, by kind number; entries below the first value kind are unused.
struct ValueKindTable
{
    std::mutex mutex;  // guards count and the entries being filled
    std::array<CRCValueKind, 256> kinds{};
    uint32_t count = 0;
};

ValueKindTable& ValueKinds()
{
    // Never destroyed: blocks may end late.
    static ValueKindTable* const table = new ValueKindTable;
    return *table;
}
}  // namespace

uint32_t CRCBlock::RegisterValueKind(const CRCValueKind& kind)
{
    if (kind.makeEntry == nullptr || kind.valueWords > kLargestRecordedValueWords)
    {
        return 0;
    }
    ValueKindTable& table = ValueKinds();
    const std::lock_guard<std::mutex> lock(table.mutex);
    if (table.count == 0)
    {
        table.count = kFirstValueKind;
    }
    if (table.count >= table.kinds.size())
    {
        return 0;
    }
    table.kinds[table.count] = kind;
    return table.count++;
}

namespace
{
// The named runs, numbered from 1 in the order registered; each run's fields are copied here
// and never change, so a reader may use them after letting the lock go.
struct RunTable
{
    std::mutex mutex;  // guards runs
    std::deque<std::vector<CRCBlock::RunField>> runs;
};

RunTable& Runs()
{
    // Never destroyed: blocks may end late.
    static RunTable* const table = new RunTable;
    return *table;
}
}  // namespace

uint32_t CRCBlock::RegisterRun(const RunField* fields, size_t count)
{
    if (fields == nullptr || count == 0)
    {
        return 0;
    }
    {
        ValueKindTable& kinds = ValueKinds();
        const std::lock_guard<std::mutex> lock(kinds.mutex);
        for (const RunField* field = fields; field != fields + count; ++field)
        {
            const bool section = field->kind == kPushRecord || field->kind == kPopRecord;
            const bool value = field->kind >= kFirstValueKind && field->kind < kinds.count &&
                               kinds.kinds[field->kind].valueWords == 0;
            if ((!section && !value) ||
                (field->kind != kPopRecord && field->key.GetValue() > kLargestRecordedKey))
            {
                return 0;
            }
        }
    }
    RunTable& table = Runs();
    const std::lock_guard<std::mutex> lock(table.mutex);
    if (table.runs.size() >= kLargestRecordedKey)
    {
        return 0;
    }
    table.runs.emplace_back(fields, fields + count);
    return kRunRecord | (static_cast<uint32_t>(table.runs.size()) << kKindBits);
}

uint32_t* CRCBlock::TakeRecordWordsInNewChunk(size_t words)
{
    if (m_recordsLost || words > (kChunkBytes - kChunkHeaderBytes) / sizeof(uint32_t))
    {
        return nullptr;
    }
    if (m_recordsFree != m_recordsEnd)
    {
        *m_recordsFree = kChunkEndRecord;
    }
    void* const bytes = TakeChunk();
    if (bytes == nullptr)
    {
        LoseLaterRecords();
        return nullptr;
    }
    auto* const chunk = ::new (bytes) ArenaChunk{nullptr};
    (m_lastRecordChunk != nullptr ? m_lastRecordChunk->next : m_firstRecordChunk) = chunk;
    m_lastRecordChunk = chunk;
    m_recordsFree = reinterpret_cast<uint32_t*>(static_cast<char*>(bytes) + kChunkHeaderBytes);
    m_recordsEnd = reinterpret_cast<uint32_t*>(static_cast<char*>(bytes) + kChunkBytes);
    uint32_t* const at = m_recordsFree;
    m_recordsFree += words;
    return at;
}

void CRCBlock::LoseLaterRecords()
{
    if (m_recordsLost)
    {
        return;
    }
    m_recordsLost = true;
    // The reader stops at the end marker or at the chunk's end (m_recordsEnd, kept); no
    // record fits any more.
    if (m_recordsFree != m_recordsEnd)
    {
        *m_recordsFree = kChunkEndRecord;
    }
    m_recordsFree = m_recordsEnd;
}

bool CRCBlock::CopyKeptBytes(uint32_t position, size_t size, void* out)
{
    constexpr uint32_t kPerChunk = static_cast<uint32_t>(kChunkBytes - kChunkHeaderBytes);
    const uint32_t kept = m_foldingAtOnce ? m_keptLength : GetFoldedLength();
    if (position > kept || size > kept - position)
    {
        return false;
    }
    // Every byte chunk but the last is full; reads go forward, so the search starts where the
    // last one ended.
    if (m_copyChunk == nullptr || position < m_copyChunkPosition)
    {
        m_copyChunk = m_firstByteChunk;
        m_copyChunkPosition = 0;
    }
    auto* to = static_cast<char*>(out);
    while (size > 0 && m_copyChunk != nullptr)
    {
        if (position - m_copyChunkPosition >= kPerChunk)
        {
            m_copyChunk = m_copyChunk->next;
            m_copyChunkPosition += kPerChunk;
            continue;
        }
        const uint32_t offset = position - m_copyChunkPosition;
        const size_t take = std::min<size_t>(size, kPerChunk - offset);
        std::memcpy(to, reinterpret_cast<const char*>(m_copyChunk) + kChunkHeaderBytes + offset,
                    take);
        to += take;
        position += static_cast<uint32_t>(take);
        size -= take;
    }
    return size == 0;
}

bool CRCBlock::LinkSectionEntry(Dictionary::Key key)
{
    auto* const entry = new pushCRCEntry(key);
    if (entry == nullptr)
    {
        return false;
    }
    LinkEntry(entry);
    return true;
}

void CRCBlock::MakeValueEntry(uint32_t kind, Dictionary::Key key, const uint32_t* words)
{
    const CRCValueKind& value = ValueKinds().kinds[kind];
    const uint32_t start = m_readPosition;
    m_readPosition += value.foldWidth;
    if (value.valueWords > 0)
    {
        value.makeEntry(*this, key, words, m_readPosition);
        return;
    }
    alignas(16) std::array<unsigned char, kLargestRecordedValueWords * 4> bytes;
    // Records end where the kept bytes do (LoseLaterRecords), so they are all there.
    if (value.foldWidth <= bytes.size() && CopyKeptBytes(start, value.foldWidth, bytes.data()))
    {
        value.makeEntry(*this, key, bytes.data(), m_readPosition);
    }
}

void CRCBlock::MakeRunEntries(uint32_t run)
{
    RunTable& table = Runs();
    const RunField* fields = nullptr;
    size_t count = 0;
    {
        const std::lock_guard<std::mutex> lock(table.mutex);
        if (run == 0 || run > table.runs.size())
        {
            return;
        }
        fields = table.runs[run - 1].data();
        count = table.runs[run - 1].size();
    }
    // The fields stay in place: a run is never changed once registered.
    for (const RunField* field = fields; field != fields + count; ++field)
    {
        switch (field->kind)
        {
            case kPushRecord:
                PlaceEntry<pushCRCEntry>(m_readPosition, field->key);
                break;
            case kPopRecord:
                PlaceEntry<popCRCEntry>(m_readPosition);
                break;
            default:
                MakeValueEntry(field->kind, field->key, nullptr);
                break;
        }
    }
}

void CRCBlock::MakeEntriesOfNewRecords()
{
    if (m_readChunk == nullptr)
    {
        m_readChunk = m_firstRecordChunk;
    }
    const ValueKindTable& table = ValueKinds();
    while (m_readChunk != nullptr)
    {
        char* const begin = reinterpret_cast<char*>(m_readChunk);
        if (m_readAt == nullptr)
        {
            m_readAt = reinterpret_cast<uint32_t*>(begin + kChunkHeaderBytes);
        }
        const bool last = m_readChunk == m_lastRecordChunk;
        uint32_t* const end =
            last ? m_recordsFree : reinterpret_cast<uint32_t*>(begin + kChunkBytes);
        while (m_readAt != end && *m_readAt != kChunkEndRecord)
        {
            const uint32_t word = *m_readAt;
            const uint32_t kind = word & ((1u << kKindBits) - 1);
            const Dictionary::Key key{word >> kKindBits};
            switch (kind)
            {
                case kPushRecord:
                    PlaceEntry<pushCRCEntry>(m_readPosition, key);
                    m_readAt += 1;
                    break;
                case kPopRecord:
                    PlaceEntry<popCRCEntry>(m_readPosition);
                    m_readAt += 1;
                    break;
                case kLinkedRecord:
                    if (CRCEntry* const linked = m_linked.PopFirst())
                    {
                        // Its value's bytes (folded without a record) end where it says.
                        m_readPosition = linked->GetCRC();
                        linked->LinkAtTail(m_entries);
                    }
                    m_readAt += 1;
                    break;
                case kBytesRecord:
                    m_readPosition += m_readAt[1];
                    m_readAt += 2;
                    break;
                case kRunRecord:
                    MakeRunEntries(key.GetValue());
                    m_readAt += 1;
                    break;
                default:
                    MakeValueEntry(kind, key, m_readAt + 1);
                    m_readAt += 1 + table.kinds[kind].valueWords;
                    break;
            }
        }
        if (last)
        {
            break;  // the next read goes on from here
        }
        m_readChunk = m_readChunk->next;
        m_readAt = nullptr;
    }
    if (m_recordsLost)
    {
        // The entries whose records found no room, after those of the records kept.
        while (CRCEntry* const linked = m_linked.PopFirst())
        {
            linked->LinkAtTail(m_entries);
        }
    }
}

namespace
{
// Folds `length` kept bytes from the cursor (`chunk`, `at`; a null `at` is the start of
// `chunk`) into `state` and moves the cursor past them. Every chunk but the last is full.
template <class Chunk>
void FoldKept(const Chunk*& chunk, const char*& at, uint32_t length, CRC& state)
{
    while (length > 0 && chunk != nullptr)
    {
        const char* const begin = reinterpret_cast<const char*>(chunk);
        if (at == nullptr)
        {
            at = begin + kChunkHeaderBytes;
        }
        const size_t room = static_cast<size_t>(begin + kChunkBytes - at);
        if (room == 0)
        {
            chunk = chunk->next;
            at = nullptr;
            continue;
        }
        const size_t take = room < length ? room : length;
        state.crc = CRC32Update(state.crc, at, take);
        state.byteCount += static_cast<uint32_t>(take);
        at += take;
        length -= static_cast<uint32_t>(take);
    }
}
}  // namespace

void CRCBlock::FoldBytesInNewChunks(const char* data, size_t size)
{
    while (!m_foldingAtOnce && size > 0)
    {
        const size_t room = static_cast<size_t>(m_bytesEnd - m_bytesFree);
        if (room > 0)
        {
            const size_t take = room < size ? room : size;
            std::memcpy(m_bytesFree, data, take);
            m_bytesFree += take;
            data += take;
            size -= take;
            continue;
        }
        void* const bytes = TakeChunk();
        if (bytes == nullptr)
        {
            m_keptLength = GetFoldedLength();
            m_foldingAtOnce = true;
            FoldKeptBytes();
            // Later values could not be read back from their bytes: the log ends here.
            LoseLaterRecords();
            break;
        }
        const uint32_t length = GetFoldedLength();
        auto* const chunk = ::new (bytes) ArenaChunk{nullptr};
        (m_lastByteChunk != nullptr ? m_lastByteChunk->next : m_firstByteChunk) = chunk;
        m_lastByteChunk = chunk;
        m_bytesFree = static_cast<char*>(bytes) + kChunkHeaderBytes;
        m_bytesOrigin = reinterpret_cast<uintptr_t>(m_bytesFree) - length;
        m_bytesEnd = static_cast<char*>(bytes) + kChunkBytes;
    }
    if (m_foldingAtOnce && size > 0)
    {
        m_crc.crc = CRC32Update(m_crc.crc, data, size);
        m_crc.byteCount += static_cast<uint32_t>(size);
        m_bytesOrigin -= size;  // counted, though not kept
    }
}

void CRCBlock::FoldKeptBytes() const
{
    const uint32_t kept = m_foldingAtOnce ? m_keptLength : GetFoldedLength();
    if (m_foldChunk == nullptr)
    {
        m_foldChunk = m_firstByteChunk;
    }
    const uint32_t before = m_crc.byteCount;
    FoldKept(m_foldChunk, m_foldAt, kept - m_foldedKept, m_crc);
    m_foldedKept += m_crc.byteCount - before;
}

const CRC& CRCBlock::GetCRC() const
{
    if (!m_foldingAtOnce && m_foldedKept != GetFoldedLength())
    {
        FoldKeptBytes();
    }
    return m_crc;
}

const CRCBlock::EntryList& CRCBlock::GetEntryList() const
{
    // Reads write the block (crcblock.h), which is never itself a const object.
    const_cast<CRCBlock*>(this)->MakeEntriesOfNewRecords();
    // Entries appended since the last read hold their position among the folded bytes.
    CRCEntry* entry = m_lastFilled != nullptr ? m_lastFilled->GetNext() : m_entries.GetFirst();
    if (entry != nullptr && m_fillChunk == nullptr)
    {
        m_fillChunk = m_firstByteChunk;
    }
    const uint32_t kept = m_foldingAtOnce ? m_keptLength : GetFoldedLength();
    for (; entry != nullptr; entry = entry->GetNext())
    {
        const uint32_t position = entry->GetCRC();
        if (position > kept)
        {
            entry->SetCRC(0);  // past the bytes kept: no running checksum to show
        }
        else
        {
            if (position > m_fillState.byteCount)
            {
                FoldKept(m_fillChunk, m_fillAt, position - m_fillState.byteCount, m_fillState);
            }
            entry->SetCRC(m_fillState.crc);
        }
        m_lastFilled = entry;
    }
    return m_entries;
}

bool CRCBlock::InChunk(const ArenaChunk* chunk, const CRCEntry* entry)
{
    const auto* const begin = reinterpret_cast<const char*>(chunk);
    const auto* const at = reinterpret_cast<const char*>(entry);
    return std::less_equal<const char*>()(begin, at) &&
           std::less<const char*>()(at, begin + kChunkBytes);
}

size_t CRCBlock::GetLargestArenaEntry()
{
    return kChunkBytes - kChunkHeaderBytes;
}

size_t CRCBlock::GetByteChunkCount() const
{
    size_t count = 0;
    for (const ArenaChunk* chunk = m_firstByteChunk; chunk != nullptr; chunk = chunk->next)
    {
        ++count;
    }
    return count;
}

size_t CRCBlock::GetArenaChunkCount() const
{
    size_t count = 0;
    for (const ArenaChunk* list : {m_chunks, m_firstRecordChunk})
    {
        for (const ArenaChunk* chunk = list; chunk != nullptr; chunk = chunk->next)
        {
            ++count;
        }
    }
    return count;
}

void* CRCBlock::AllocateInNewChunk(size_t size, size_t alignment)
{
    if (size > GetLargestArenaEntry() || alignment > kChunkHeaderBytes || alignment == 0 ||
        (alignment & (alignment - 1)) != 0)
    {
        return nullptr;
    }
    void* const bytes = TakeChunk();
    if (bytes == nullptr)
    {
        return nullptr;
    }
    m_chunks = ::new (bytes) ArenaChunk{m_chunks};
    // The header's size is a multiple of every alignment taken, so the first entry is aligned.
    char* const first = static_cast<char*>(bytes) + kChunkHeaderBytes;
    m_free = first + size;
    m_end = static_cast<char*>(bytes) + kChunkBytes;
    return first;
}

bool CRCBlock::Print(const char* label) const
{
    LogFile log;
    if (!log.CreateLog(label, "txt", LogFile::kDateStamp))
    {
        return false;
    }
    Print(log, label);
    log.Close();
    return true;
}

void CRCBlock::Print(LogFile& log, const char* label) const
{
    const CRC& state = GetCRC();
    log.printf("Sync token \"%s\": checksum 0x%08X, %u bytes folded\n",
               label != nullptr ? label : "", state.crc, state.byteCount);
    // Entries that fold nothing show the checksum as it stood before them, so every line of
    // two dumps can be compared.
    uint32_t running = 0;
    int depth = 0;
    for (const CRCEntry* entry = GetEntryList().GetFirst(); entry != nullptr;
         entry = entry->GetNext())
    {
        const bool opens = dynamic_cast<const pushCRCEntry*>(entry) != nullptr;
        const bool closes = dynamic_cast<const popCRCEntry*>(entry) != nullptr;
        if (!opens && !closes && dynamic_cast<const commentCRCEntry*>(entry) == nullptr)
        {
            running = entry->GetCRC();
        }
        if (closes && depth > 0)
        {
            --depth;
        }
        log.printf("%08X %*s", running, depth * 2, "");
        entry->Print(log);
        log.puts("\n");
        if (opens)
        {
            ++depth;
        }
    }
}
