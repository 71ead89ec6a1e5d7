#pragma once

// A list of pooled entries addressed by handles. A handle names its entry, carries the check
// value every handed-out handle has (kCheckValue) and the entry's use count when it was made
// (its serial); removing an entry raises the use count, so older handles of a reused entry no
// longer match. A non-null handle whose check value is wrong is a fatal stop ("HandleList --
// Memory corruption in handle"). Entries never move while the list lives. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_set>
#include <vector>

namespace ast
{
struct HandleListHandle
{
    const void* entry = nullptr;
    uint16_t check = 0;
    uint16_t serial = 0;

    // Field by field; handles are never ordered.
    friend bool operator==(const HandleListHandle& a, const HandleListHandle& b)
    {
        return a.entry == b.entry && a.check == b.check && a.serial == b.serial;
    }
    // Differs from the null handle in any field; says nothing about whether the entry lives.
    bool IsSet() const;
};

// The one null handle (all fields zero); nothing writes it.
const HandleListHandle& NullHandle();

// Stops with the corruption message when a non-null handle's check value is wrong.
void CheckHandle(const HandleListHandle& handle);

template <class T>
class HandleList
{
public:
    using Handle = HandleListHandle;
    static constexpr uint16_t kCheckValue = 222;

    HandleList() = default;
    // Handles name entries by address: a list is never copied.
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;

    Handle Add(const T& value)
    {
        Entry* entry = nullptr;
        if (!m_free.empty())
        {
            entry = m_free.back();
            m_free.pop_back();
        }
        else
        {
            entry = &m_entries.emplace_back();
            m_owned.insert(entry);
        }
        entry->value = value;
        entry->live = true;
        return {entry, kCheckValue, entry->useCount};
    }

    // The entry's value while the handle is valid, else null.
    T* Find(const Handle& handle)
    {
        Entry* entry = Resolve(handle);
        return entry != nullptr ? &entry->value : nullptr;
    }
    bool IsValid(const Handle& handle) const
    {
        return const_cast<HandleList*>(this)->Resolve(handle) != nullptr;
    }

    // False when the handle was not valid.
    bool Remove(const Handle& handle)
    {
        Entry* entry = Resolve(handle);
        if (entry == nullptr)
        {
            return false;
        }
        entry->live = false;
        ++entry->useCount;
        m_free.push_back(entry);
        return true;
    }

    size_t Count() const { return m_entries.size() - m_free.size(); }

private:
    struct Entry
    {
        uint16_t check = kCheckValue;
        uint16_t useCount = 0;
        bool live = false;
        T value{};
    };

    Entry* Resolve(const Handle& handle)
    {
        if (!handle.IsSet())
        {
            return nullptr;
        }
        CheckHandle(handle);
        // Only entries of this list are looked at through the handle.
        if (m_owned.count(handle.entry) == 0)
        {
            return nullptr;
        }
        Entry* entry = static_cast<Entry*>(const_cast<void*>(handle.entry));
        return entry->live && entry->check == kCheckValue && entry->useCount == handle.serial
                   ? entry
                   : nullptr;
    }

    std::deque<Entry> m_entries;
    std::vector<Entry*> m_free;
    std::unordered_set<const void*> m_owned;  // lookups only, never iterated
};
}  // namespace ast
