#pragma once

// Printf-style formatting with the forms the system's messages use besides the standard ones:
//   %I64d %I64i %I64u %I64x %I64X %I64o   64-bit integers (also %I32... 32-bit, %Id size_t)
//   %ls %ws %S                            UTF-16 text (const char16_t*), written as UTF-8;
//                                         null prints "(null)"; precision counts UTF-16 units
//   %lc %wc %C                            one UTF-16 unit (char16_t, passed as int)
//   %hs %hc                               narrow text / char
// Integer lengths follow the 32-bit-long model of the data: %ld and %lu read 32-bit values
// (int32_t / uint32_t); use %lld, %I64d, %zu or %jd for 64-bit ones. %n writes nothing (its
// pointer is skipped). A null %s prints "(null)". An unknown conversion is copied as text.
// Width and precision are limited to 4096.
//
// Format and FormatTo take formats checked at compile time against their arguments (see
// formatstring.h for what each conversion accepts; it also refuses unknown conversions). The
// Unchecked and va_list forms take formats known only at run time, which nothing checks.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <type_traits>

#include "engine/debug/formatstring.h"

namespace db
{
std::string FormatUnchecked(const char* fmt, ...);
std::string VFormat(const char* fmt, va_list args);
// Appends the text to `out`: a string reused from call to call allocates only to grow.
void VFormatAppend(std::string& out, const char* fmt, va_list args);

template <class... Args>
std::string Format(FormatString<std::type_identity_t<Args>...> fmt, const Args&... args)
{
    return FormatUnchecked(fmt.Get(), args...);
}

// Bounded: writes at most size-1 chars, always terminates (when size > 0) and returns the
// number of chars written. Longer output is truncated.
size_t FormatToUnchecked(char* buffer, size_t size, const char* fmt, ...);
size_t VFormatTo(char* buffer, size_t size, const char* fmt, va_list args);

template <class... Args>
size_t FormatTo(char* buffer, size_t size, FormatString<std::type_identity_t<Args>...> fmt,
                const Args&... args)
{
    return FormatToUnchecked(buffer, size, fmt.Get(), args...);
}
}  // namespace db
