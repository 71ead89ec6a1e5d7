#pragma once

// Printf-style formatting into fixed buffers and strings, with the system's extended forms
// (%I64d, %ls for UTF-16 text...; see engine/debug/format.h), the formats checked at compile
// time. Text that does not fit a buffer is truncated; the buffer always ends with a NUL. Each
// returns the characters written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/debug/format.h"

namespace ast
{
template <class... Args>
size_t FormatToBuffer32(char (&buffer)[32], db::FormatString<std::type_identity_t<Args>...> fmt,
                        const Args&... args)
{
    return db::FormatToUnchecked(buffer, sizeof(buffer), fmt.Get(), args...);
}

template <class... Args>
size_t FormatToBuffer128(char (&buffer)[128], db::FormatString<std::type_identity_t<Args>...> fmt,
                         const Args&... args)
{
    return db::FormatToUnchecked(buffer, sizeof(buffer), fmt.Get(), args...);
}

template <class... Args>
size_t FormatToBuffer256(char (&buffer)[256], db::FormatString<std::type_identity_t<Args>...> fmt,
                         const Args&... args)
{
    return db::FormatToUnchecked(buffer, sizeof(buffer), fmt.Get(), args...);
}

template <class... Args>
size_t FormatToPathBuffer(char (&buffer)[260], db::FormatString<std::type_identity_t<Args>...> fmt,
                          const Args&... args)
{
    return db::FormatToUnchecked(buffer, sizeof(buffer), fmt.Get(), args...);
}

template <class... Args>
size_t FormatString512(char (&buffer)[512], db::FormatString<std::type_identity_t<Args>...> fmt,
                       const Args&... args)
{
    return db::FormatToUnchecked(buffer, sizeof(buffer), fmt.Get(), args...);
}

// At most size - 1 characters (nothing, not even the NUL, when size is 0).
template <class... Args>
size_t FormatToBuffer(char* buffer, size_t size,
                      db::FormatString<std::type_identity_t<Args>...> fmt, const Args&... args)
{
    return db::FormatToUnchecked(buffer, size, fmt.Get(), args...);
}

template <class... Args>
size_t FormatToBufferSized(char* buffer, size_t size,
                           db::FormatString<std::type_identity_t<Args>...> fmt, const Args&... args)
{
    return db::FormatToUnchecked(buffer, size, fmt.Get(), args...);
}

// Replaces the text with the formatted one.
template <class... Args>
size_t StringFormat(std::string& text, db::FormatString<std::type_identity_t<Args>...> fmt,
                    const Args&... args)
{
    text = db::FormatUnchecked(fmt.Get(), args...);
    return text.size();
}

template <class... Args>
size_t StringAppendFormat(std::string& text, db::FormatString<std::type_identity_t<Args>...> fmt,
                          const Args&... args)
{
    const std::string formatted = db::FormatUnchecked(fmt.Get(), args...);
    text += formatted;
    return formatted.size();
}

// "[%08x:%08x]" of a 64-bit identifier given as its words: high word first.
void FormatHexPairW(std::u16string& text, uint32_t lowWord, uint32_t highWord);
}  // namespace ast
