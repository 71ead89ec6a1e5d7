#include "engine/util/crc/crcentry.h"

#include <array>
#include <cstring>

#include "engine/util/crc/synccheck.h"

#include "engine/util/fixedsizeobjallocator.h"
#include "engine/util/logfile.h"

namespace
{
using PushAllocator = FixedSizeObjAllocator<pushCRCEntry>;
using PopAllocator = FixedSizeObjAllocator<popCRCEntry>;

// The pools are never destroyed: a block that lives until exit may still give cells back.
PushAllocator& GetPushAllocator()
{
    static PushAllocator* const allocator = new PushAllocator(CRCEntry::GetMemoryPool());
    return *allocator;
}

PopAllocator& GetPopAllocator()
{
    static PopAllocator* const allocator = new PopAllocator(CRCEntry::GetMemoryPool());
    return *allocator;
}
}  // namespace

CRCEntry::~CRCEntry() = default;

MemPool* CRCEntry::GetMemoryPool()
{
    static MemPool* const pool = MemPoolCreate("CRCEntries", kMemPoolGeneral, 0, true, 0);
    return pool;  // null falls back to the default pool
}

Dictionary keyedCRCEntry::s_dictionary;

keyedCRCEntry::~keyedCRCEntry() = default;

void keyedCRCEntry::Print(LogFile& log) const
{
    log.puts(GetName());
}

pushCRCEntry::~pushCRCEntry() = default;

void pushCRCEntry::Print(LogFile& log) const
{
    keyedCRCEntry::Print(log);
    log.puts(" {");
}

void* pushCRCEntry::operator new(size_t) noexcept
{
    return GetPushAllocator().Allocate();
}

void pushCRCEntry::operator delete(void* cell) noexcept
{
    GetPushAllocator().Free(cell);
}

popCRCEntry::~popCRCEntry() = default;

void popCRCEntry::Print(LogFile& log) const
{
    log.puts("}");
}

void* popCRCEntry::operator new(size_t) noexcept
{
    return GetPopAllocator().Allocate();
}

void popCRCEntry::operator delete(void* cell) noexcept
{
    GetPopAllocator().Free(cell);
}

commentCRCEntry::~commentCRCEntry() = default;

void commentCRCEntry::Print(LogFile& log) const
{
    log.puts("// ");
    log.puts(m_text.c_str());
}

namespace
{
// One remembered name: the text it was given at (address and length) and its key, with the
// dictionary's copy of the text, which stays in place while the dictionary lives.
struct CachedCRCName
{
    const char* given = nullptr;
    size_t length = 0;
    const char* interned = nullptr;
    Dictionary::Key key;
};
constexpr size_t kCachedCRCNames = 256;  // a power of two

size_t CachedCRCNameSlot(const char* text)
{
    const auto address = reinterpret_cast<uintptr_t>(text);
    return static_cast<size_t>((address >> 3) ^ (address >> 11)) & (kCachedCRCNames - 1);
}
}  // namespace

Dictionary::Key InternCRCName(std::string_view name)
{
    if (name.empty())
    {
        return Dictionary::Key::INVALID;
    }
    thread_local std::array<CachedCRCName, kCachedCRCNames> cache;
    CachedCRCName& slot = cache[CachedCRCNameSlot(name.data())];
    if (slot.given == name.data() && slot.length == name.size() &&
        std::memcmp(slot.interned, name.data(), name.size()) == 0)
    {
        return slot.key;
    }
    const Dictionary::Key key = keyedCRCEntry::s_dictionary.GetKey(name);
    slot = CachedCRCName{name.data(), name.size(), keyedCRCEntry::s_dictionary.GetString(key), key};
    return key;
}
