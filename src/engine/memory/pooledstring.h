#pragma once

// Immutable narrow text kept once per distinct value in the pool "PooledStrings". Copies share
// the stored text; the text goes when its last holder does. Equal values give equal
// pointers, so comparison is a pointer test. Thread-safe.

#include <cstddef>
#include <string_view>

namespace Memory
{
class PooledString
{
public:
    PooledString() = default;
    explicit PooledString(std::string_view text);
    PooledString(const PooledString& other);
    PooledString(PooledString&& other) noexcept;
    PooledString& operator=(const PooledString& other);
    PooledString& operator=(PooledString&& other) noexcept;
    ~PooledString();

    // Never null: an empty string gives "".
    const char* c_str() const;
    std::string_view view() const;
    size_t size() const;
    bool empty() const { return m_entry == nullptr; }

    friend bool operator==(const PooledString& a, const PooledString& b)
    {
        return a.m_entry == b.m_entry;
    }

    // Number of distinct texts currently stored.
    static size_t StoredCount();

    struct Entry;

private:
    void Release();

    Entry* m_entry = nullptr;  // null for the empty string
};
}  // namespace Memory
