/*
 * Prints the entries of a sync log and supplies the storage of its section entries. No Print ends
 * its line, because the block's dump puts the running checksum after the text. Section entries
 * made with plain new take cells from one allocator per class, both built over the same memory
 * pool.
 */
#include "engine/util/crc/crcentry.h"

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
    // The inherited text comes first, so a section named Move prints as "Move {".
    keyedCRCEntry::Print(log);
    log.puts(" {");
}

// Being noexcept, a null cell makes the new expression yield null without running the constructor,
// which CRCBlock::PlaceEntry tests for.
void* pushCRCEntry::operator new(size_t) noexcept
{
    return GetPushAllocator().Allocate();
}

void pushCRCEntry::operator delete(void* cell) noexcept
{
    GetPushAllocator().Free(cell);
}

popCRCEntry::~popCRCEntry() = default;

// A close carries no name; only its place in the log pairs it with its opening.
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

Dictionary::Key InternCRCName(std::string_view name)
{
    // One cache per thread needs no lock here, while the dictionary behind it is shared.
    thread_local DictionaryCache cache;
    return cache.Intern(keyedCRCEntry::s_dictionary, name).key;
}
