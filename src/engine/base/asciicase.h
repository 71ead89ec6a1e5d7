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
