#pragma once

// Case folding of ASCII letters only: names of switches, settings, aliases, files and locales
// compare without case, and nothing here depends on the C locale.

#include <cstddef>
#include <string>
#include <string_view>

namespace base
{
inline char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ToLowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
    {
        c = ToLowerAscii(c);
    }
    return lower;
}

// The value of a hex digit of either case; -1 for any other character.
inline int HexDigitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
    {
        return static_cast<int>(c - U'0');
    }
    if (c >= U'a' && c <= U'f')
    {
        return static_cast<int>(c - U'a') + 10;
    }
    if (c >= U'A' && c <= U'F')
    {
        return static_cast<int>(c - U'A') + 10;
    }
    return -1;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
        {
            return false;
        }
    }
    return true;
}
}  // namespace base
