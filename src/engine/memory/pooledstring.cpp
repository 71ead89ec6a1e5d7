#include "engine/memory/pooledstring.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "engine/debug/fatal.h"
#include "engine/memory/mempool.h"

struct Memory::PooledString::Entry
{
    size_t references;
    size_t length;
    // The text with its terminating zero follows the entry.
    char* Text() { return reinterpret_cast<char*>(this + 1); }
};

namespace
{
using Entry = Memory::PooledString::Entry;

struct StringTable
{
    std::mutex mutex;  // guards entries and every entry's reference count
    std::unordered_map<std::string_view, Entry*> entries;  // keys view the entries' text
    MemPool* pool = MemPoolCreate("PooledStrings", kMemPoolGeneral, 0, false, 0);
};

StringTable& Table()
{
    // Never destroyed: pooled strings may be held by static objects until the very end.
    static StringTable* table = new StringTable;
    return *table;
}
}  // namespace

namespace Memory
{
PooledString::PooledString(std::string_view text)
{
    if (text.empty())
    {
        return;
    }
    StringTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.entries.find(text);
    if (it != table.entries.end())
    {
        m_entry = it->second;
        ++m_entry->references;
        return;
    }
    void* storage = MemPoolAlloc(table.pool, sizeof(Entry) + text.size() + 1);
    if (storage == nullptr)
    {
        dbFatalf("PooledString: out of memory for %zu characters", text.size());
    }
    m_entry = new (storage) Entry{1, text.size()};
    std::memcpy(m_entry->Text(), text.data(), text.size());
    m_entry->Text()[text.size()] = '\0';
    table.entries.emplace(std::string_view(m_entry->Text(), text.size()), m_entry);
}

PooledString::PooledString(const PooledString& other) : m_entry(other.m_entry)
{
    if (m_entry != nullptr)
    {
        std::lock_guard<std::mutex> lock(Table().mutex);
        ++m_entry->references;
    }
}

PooledString::PooledString(PooledString&& other) noexcept : m_entry(other.m_entry)
{
    other.m_entry = nullptr;
}

PooledString& PooledString::operator=(const PooledString& other)
{
    if (this != &other)
    {
        PooledString copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PooledString& PooledString::operator=(PooledString&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_entry = other.m_entry;
        other.m_entry = nullptr;
    }
    return *this;
}

PooledString::~PooledString()
{
    Release();
}

const char* PooledString::c_str() const
{
    return m_entry != nullptr ? m_entry->Text() : "";
}

std::string_view PooledString::view() const
{
    return m_entry != nullptr ? std::string_view(m_entry->Text(), m_entry->length)
                              : std::string_view();
}

size_t PooledString::size() const
{
    return m_entry != nullptr ? m_entry->length : 0;
}

size_t PooledString::StoredCount()
{
    StringTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.entries.size();
}

void PooledString::Release()
{
    if (m_entry == nullptr)
    {
        return;
    }
    StringTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (--m_entry->references == 0)
    {
        table.entries.erase(std::string_view(m_entry->Text(), m_entry->length));
        MemPoolFree(table.pool, m_entry);
    }
    m_entry = nullptr;
}
}  // namespace Memory
