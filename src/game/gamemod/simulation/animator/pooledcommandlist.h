#pragma once

// A named list of records in the order written, the records carved out of the list's own
// region pool (blocks of 10240 bytes). Emptying runs every record's destructor and gives the
// pool's room back in one step, keeping the regions and the pointer vector's capacity, so that
// a list refilled frame after frame with records of the same sizes asks the system for nothing.
// Used by the animator dispatch frames and by the interface mirror's two sync lists. Not
// thread-safe: its owner guards it (the pool itself is).

#include <cstddef>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/memory/memorypoolobj.h"

class PooledCommandList
{
public:
    // The base of every record a list holds.
    class Command
    {
    public:
        Command() = default;
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;
        virtual ~Command() = default;
    };

    static constexpr size_t kReserved = 256;
    static constexpr size_t kBlockBytes = 10240;

    explicit PooledCommandList(std::string name);
    ~PooledCommandList();
    PooledCommandList(const PooledCommandList&) = delete;
    PooledCommandList& operator=(const PooledCommandList&) = delete;

    const std::string& GetName() const { return m_name; }
    size_t GetCount() const { return m_records.size(); }
    bool IsEmpty() const { return m_records.empty(); }
    // Pointers the list holds without growing.
    size_t GetCapacity() const { return m_records.capacity(); }
    // Records that could not be made (the pool refused); they are not in the list.
    size_t GetFailedCount() const { return m_failed; }

    // Makes a record of type T (derived from Command) in the pool and appends it; null, counted,
    // when the pool has no room.
    template <class T, class... Args>
    T* Emplace(Args&&... args);

    // The records in the order written.
    Command* const* begin() const { return m_records.data(); }
    Command* const* end() const { return m_records.data() + m_records.size(); }

    // Destroys every record and empties the pool in one step.
    void Clear();
    // Destroys the records for which pred(const Command&) holds, keeping the others in their
    // order (their room comes back with the next Clear). Returns how many went.
    template <class Pred>
    size_t RemoveIf(Pred&& pred);

private:
    std::string m_name;
    MemoryPoolObj m_pool;
    std::vector<Command*> m_records;
    size_t m_failed = 0;
};

template <class T, class... Args>
T* PooledCommandList::Emplace(Args&&... args)
{
    static_assert(std::is_base_of_v<Command, T>);
    static_assert(alignof(T) <= 16, "the pool aligns to 16 bytes");
    void* room = m_pool.Alloc(sizeof(T));
    if (room == nullptr)
    {
        ++m_failed;
        return nullptr;
    }
    T* record = new (room) T(std::forward<Args>(args)...);
    m_records.push_back(record);
    return record;
}

template <class Pred>
size_t PooledCommandList::RemoveIf(Pred&& pred)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_records.size(); ++i)
    {
        Command* record = m_records[i];
        if (pred(static_cast<const Command&>(*record)))
        {
            record->~Command();
            m_pool.Free(record);
            continue;
        }
        m_records[kept++] = record;
    }
    const size_t removed = m_records.size() - kept;
    m_records.resize(kept);
    return removed;
}
