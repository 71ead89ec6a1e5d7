#pragma once

// A vector lent for the length of a call: it comes from a free list of its thread with the
// capacity an earlier lender left it, and goes back there when it is destroyed. Code that gathers
// a few items every step (the members of a squad, the attackers of an entity) then allocates
// nothing once warm. Leases nest: each one takes its own vector. A lease made while its thread
// is ending, after the free list is gone (objects destroyed by other thread-local or static
// destructors), uses a vector of its own.
//
// Lists of objects that live a short while (a plan step's entity lists) draw on the same free
// list: such a list takes a spare vector's storage when it first needs room
// (TakeSpareStorage), and its owner gives the storage back when it ends (GiveBackStorage).
//
// A lease has room for at least kMinimumRoom items, so the spares that short lists left behind
// do not grow again, step after step, for the longer lists of other callers. A thread keeps at
// most kMaxSpares spare vectors of one type; more are freed.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class ScratchVector
{
public:
    static constexpr size_t kMinimumRoom = std::clamp<size_t>(1024 / sizeof(T), 16, 64);
    static constexpr size_t kMaxSpares = 1024;
    static constexpr size_t kReservedSpares = 64;  // the free list's own room, taken at once

    ScratchVector() { Reserve(m_items, kMinimumRoom); }
    ~ScratchVector()
    {
        if (m_owned)
        {
            GiveBackStorage(m_items);
        }
    }
    ScratchVector(ScratchVector&& other) noexcept
        : m_items(std::move(other.m_items)), m_owned(other.m_owned)
    {
        other.m_owned = false;
    }
    ScratchVector(const ScratchVector&) = delete;
    ScratchVector& operator=(const ScratchVector&) = delete;
    ScratchVector& operator=(ScratchVector&&) = delete;

    // When `items` has no storage yet, it takes that of a spare vector of the thread (empty,
    // with the capacity an earlier user left it), if there is one.
    static void TakeSpareStorage(std::vector<T>& items)
    {
        std::vector<std::vector<T>>* pool = items.capacity() == 0 ? Pool() : nullptr;
        if (pool != nullptr && !pool->empty())
        {
            items = std::move(pool->back());
            pool->pop_back();
        }
    }
    // Room for `room` items in `items`: a spare vector's storage first when it has none, then
    // grown to `room` only when it is smaller.
    static void Reserve(std::vector<T>& items, size_t room)
    {
        if (items.capacity() < room)
        {
            TakeSpareStorage(items);
            items.reserve(room);
        }
    }
    // Empties `items` and gives its storage to the thread's spare vectors (freed when the
    // thread has kMaxSpares of them).
    static void GiveBackStorage(std::vector<T>& items)
    {
        std::vector<std::vector<T>>* pool = items.capacity() > 0 ? Pool() : nullptr;
        if (pool != nullptr && pool->size() < kMaxSpares)
        {
            items.clear();
            pool->push_back(std::move(items));
        }
        items = std::vector<T>();
    }

    std::vector<T>& Get() { return m_items; }
    const std::vector<T>& Get() const { return m_items; }
    operator const std::vector<T>&() const { return m_items; }

    void push_back(const T& item) { m_items.push_back(item); }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T& operator[](size_t index) { return m_items[index]; }
    const T& operator[](size_t index) const { return m_items[index]; }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    // The thread's free list; null once the thread's destructors have ended it.
    static bool& PoolGone()
    {
        thread_local bool gone = false;  // trivial: still readable while the thread ends
        return gone;
    }
    struct FreeList
    {
        FreeList() { lists.reserve(kReservedSpares); }
        FreeList(const FreeList&) = delete;
        FreeList& operator=(const FreeList&) = delete;
        ~FreeList() { PoolGone() = true; }
        std::vector<std::vector<T>> lists;
    };
    static std::vector<std::vector<T>>* Pool()
    {
        if (PoolGone())
        {
            return nullptr;
        }
        thread_local FreeList freeList;
        return &freeList.lists;
    }

    std::vector<T> m_items;
    bool m_owned = true;
};
