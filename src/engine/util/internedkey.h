#pragma once

// The key of an interned text: a 32-bit index into one dictionary's table, index 0 being the
// empty text and the invalid key. Each table that hands out keys gives them a tag of its own,
// so that the keys of two tables are different types and cannot be mixed up: the same index
// names different texts in each.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

template <typename Tag>
class InternedKey
{
public:
    static const InternedKey INVALID;

    constexpr InternedKey() = default;
    // A key from its numeric value, as stored by callers; the value is not checked here (the
    // owning dictionary's lookups do that).
    constexpr explicit InternedKey(uint32_t value) : m_value(value) {}

    constexpr uint32_t GetValue() const { return m_value; }
    constexpr bool IsValid() const { return m_value != 0; }

    friend constexpr bool operator==(InternedKey a, InternedKey b) = default;
    friend constexpr auto operator<=>(InternedKey a, InternedKey b) = default;

private:
    uint32_t m_value = 0;
};

template <typename Tag>
inline constexpr InternedKey<Tag> InternedKey<Tag>::INVALID{};

template <typename Tag>
struct std::hash<InternedKey<Tag>>
{
    size_t operator()(InternedKey<Tag> key) const noexcept
    {
        return std::hash<uint32_t>{}(key.GetValue());
    }
};
