#pragma once

// A 32-bit id spelled with four characters, the first character in the highest byte:
// FourLetterID("SKBK") == FourLetterID(0x534B424B). Used for chunk ids, message channels,
// match options and the labels of random draws.

#include <cstdint>
#include <string>

class FourLetterID
{
public:
    constexpr FourLetterID() = default;
    constexpr explicit FourLetterID(uint32_t value) : m_value(value) {}
    // Exactly four characters; a shorter literal does not compile.
    constexpr explicit FourLetterID(const char (&text)[5])
        : m_value(Pack(text[0], text[1], text[2], text[3]))
    {
    }

    // From text of any length: false (and out untouched) unless it has exactly four characters.
    static bool FromString(const char* text, FourLetterID& out);

    constexpr uint32_t GetValue() const { return m_value; }

    // The four characters, highest byte first; bytes outside printable ASCII become '?'.
    std::string ToString() const;

    friend constexpr bool operator==(FourLetterID a, FourLetterID b) = default;
    friend constexpr auto operator<=>(FourLetterID a, FourLetterID b) = default;

private:
    static constexpr uint32_t Pack(char a, char b, char c, char d)
    {
        return (uint32_t{static_cast<unsigned char>(a)} << 24) |
               (uint32_t{static_cast<unsigned char>(b)} << 16) |
               (uint32_t{static_cast<unsigned char>(c)} << 8) |
               uint32_t{static_cast<unsigned char>(d)};
    }

    uint32_t m_value = 0;
};
