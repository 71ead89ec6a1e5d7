#pragma once

// One argument of Localizer::FormatText: an integer, a float, or a UTF-16 text (which must
// outlive the call; the argument only views it).

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/localizer/locstring.h"

// Integer types taken as numbers (bool and the character types are not).
template <typename T>
concept LocInteger =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
    !std::same_as<T, signed char> && !std::same_as<T, unsigned char> && !std::same_as<T, char8_t> &&
    !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>;

class LocArgument
{
public:
    enum class Kind
    {
        Signed,
        Unsigned,
        Float,
        Text
    };

    template <LocInteger T>
    LocArgument(T value)  // implicit, as all of these: arguments convert at the call
    {
        if constexpr (std::is_signed_v<T>)
        {
            m_kind = Kind::Signed;
            m_signed = value;
        }
        else
        {
            m_kind = Kind::Unsigned;
            m_unsigned = value;
        }
    }
    LocArgument(float value) : m_kind(Kind::Float), m_float(value) {}
    LocArgument(std::u16string_view text) : m_kind(Kind::Text), m_text(text) {}
    LocArgument(const std::u16string& text) : m_kind(Kind::Text), m_text(text) {}
    // A null pointer is the empty text.
    LocArgument(const char16_t* text)
        : m_kind(Kind::Text),
          m_text(text != nullptr ? std::u16string_view(text) : std::u16string_view())
    {
    }
    LocArgument(const LocString& text) : m_kind(Kind::Text), m_text(text.GetText()) {}

    Kind GetKind() const { return m_kind; }
    int64_t GetSigned() const { return m_signed; }
    uint64_t GetUnsigned() const { return m_unsigned; }
    float GetFloat() const { return m_float; }
    std::u16string_view GetText() const { return m_text; }

private:
    Kind m_kind = Kind::Text;
    int64_t m_signed = 0;
    uint64_t m_unsigned = 0;
    float m_float = 0.0f;
    std::u16string_view m_text;
};
