#include "engine/debug/formatstring.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The format check is made at compile time; these assertions fail the build of this file when it
// accepts a bad pair or refuses a good one. That a bad format at a call site stops the build
// is shown by the format_mismatch tests (CMakeLists.txt), which compile format_mismatch.cpp.in.

namespace
{
using db::IsValidFormat;

enum UnscopedCount
{
    kNone,
    kSome
};
enum class ScopedCount
{
    None,
    Some
};
struct NotText
{
};
using FunctionPointer = void (*)();

// 32-bit integers, of either signedness, and what promotes to int.
static_assert(IsValidFormat<int>("%d"));
static_assert(IsValidFormat<int>("%i"));
static_assert(IsValidFormat<unsigned>("%u"));
static_assert(IsValidFormat<unsigned>("%d"));
static_assert(IsValidFormat<int32_t, uint32_t, uint32_t, int>("%x %X %o %#08x"));
static_assert(IsValidFormat<int, int, int>("%+05d|%-5d|% d"));
static_assert(IsValidFormat<int>("%'d"));
static_assert(IsValidFormat<short, unsigned char>("%hd %hhu"));
static_assert(IsValidFormat<bool, char, char16_t, UnscopedCount>("%d %d %d %d"));
static_assert(IsValidFormat<int32_t, uint32_t>("%ld %lu"));  // the data's long is 32 bits
static_assert(IsValidFormat<int32_t, uint32_t>("%I32d %I32u"));
static_assert(!IsValidFormat<const char*>("%d"));
static_assert(!IsValidFormat<double>("%d"));
static_assert(!IsValidFormat<float>("%u"));
static_assert(!IsValidFormat<int64_t>("%d"));
static_assert(!IsValidFormat<long>("%ld"));
static_assert(!IsValidFormat<unsigned long>("%lu"));
static_assert(!IsValidFormat<size_t>("%u"));
static_assert(!IsValidFormat<void*>("%x"));
static_assert(!IsValidFormat<ScopedCount>("%d"));

// 64-bit integers.
static_assert(IsValidFormat<int64_t, int64_t, uint64_t>("%I64d %I64i %I64u"));
static_assert(IsValidFormat<uint64_t, uint64_t, uint64_t>("%I64x %I64X %I64o"));
static_assert(IsValidFormat<int64_t, long long, unsigned long long>("%lld %lld %llu"));
static_assert(IsValidFormat<size_t, size_t, ptrdiff_t>("%zu %Iu %Id"));
static_assert(IsValidFormat<intmax_t, ptrdiff_t, int64_t>("%jd %td %qd"));
static_assert(IsValidFormat<uint64_t>("[%016I64x]"));
static_assert(!IsValidFormat<int>("%I64d"));
static_assert(!IsValidFormat<uint32_t>("%I64u"));
static_assert(!IsValidFormat<int>("%lld"));
static_assert(!IsValidFormat<uint32_t>("%zu"));
static_assert(!IsValidFormat<int>("%jd"));
static_assert(!IsValidFormat<double>("%I64d"));

// Floating point.
static_assert(IsValidFormat<double, float, double>("%f %.2f %8.3e"));
static_assert(IsValidFormat<double, double, double, double>("%g %G %a %lf"));
static_assert(IsValidFormat<long double>("%Lf"));
static_assert(!IsValidFormat<int>("%f"));
static_assert(!IsValidFormat<const char*>("%g"));
static_assert(!IsValidFormat<long double>("%f"));
static_assert(!IsValidFormat<double>("%Lf"));

// Narrow text and chars.
static_assert(IsValidFormat<const char*, char*, char[4], std::nullptr_t>("%s %s %s %s"));
static_assert(IsValidFormat<const char*, const char*>("%hs %hS"));
static_assert(IsValidFormat<char, int, char>("%c%3c %hc"));
static_assert(!IsValidFormat<int>("%s"));
static_assert(!IsValidFormat<std::string>("%s"));
static_assert(!IsValidFormat<const char16_t*>("%s"));
static_assert(!IsValidFormat<const unsigned char*>("%s"));
static_assert(IsValidFormat<char16_t*>("%S") && !IsValidFormat<char16_t*>("%hS"));
static_assert(!IsValidFormat<int64_t>("%c"));
static_assert(!IsValidFormat<double>("%c"));

// UTF-16 text and units.
static_assert(IsValidFormat<const char16_t*, char16_t*, const char16_t*>("%ls %ws %S"));
static_assert(IsValidFormat<char16_t[3], std::nullptr_t>("%ls %.2ls"));
static_assert(IsValidFormat<char16_t, int, char16_t>("%lc%wc%C"));
static_assert(!IsValidFormat<const char*>("%ls"));
static_assert(!IsValidFormat<const wchar_t*>("%ws"));
static_assert(!IsValidFormat<const char*>("%S"));
static_assert(!IsValidFormat<std::u16string>("%ls"));
static_assert(!IsValidFormat<const char16_t*>("%lc"));

// Pointers.
static_assert(IsValidFormat<void*, const int*, const char*, std::nullptr_t>("%p %p %p %p"));
static_assert(IsValidFormat<int*>("a%nb"));
static_assert(!IsValidFormat<int>("%p"));
static_assert(!IsValidFormat<FunctionPointer>("%p"));
static_assert(!IsValidFormat<int NotText::*>("%p"));
static_assert(!IsValidFormat<int>("%n"));

// Star width and precision read an int before their value.
static_assert(IsValidFormat<int, int>("%*d"));
static_assert(IsValidFormat<int, const char*>("%.*s"));
static_assert(IsValidFormat<int, int, double>("%-*.*f"));
static_assert(!IsValidFormat<size_t, int>("%*d"));
static_assert(!IsValidFormat<size_t, const char*>("%.*s"));
static_assert(!IsValidFormat<int>("%*d"));

// Percent, counts and forms that are no conversion.
static_assert(IsValidFormat<>("100%% %%"));
static_assert(IsValidFormat<int>("%d%%"));
static_assert(IsValidFormat<>(""));
static_assert(IsValidFormat<>(nullptr));
static_assert(!IsValidFormat<int>("%%"));
static_assert(!IsValidFormat<>("%d"));
static_assert(!IsValidFormat<int>("%d %s"));
static_assert(!IsValidFormat<int>("text"));
static_assert(!IsValidFormat<int, int>("%d"));
static_assert(!IsValidFormat<int>(nullptr));
static_assert(!IsValidFormat<>("50% done"));  // "% d" is a conversion: write "50%% done"
static_assert(!IsValidFormat<>("%k"));
static_assert(!IsValidFormat<>("abc%"));
static_assert(!IsValidFormat<int>("%I6d"));
static_assert(!IsValidFormat<int, int>("%*5d"));  // a star and a number: copied as text
static_assert(!IsValidFormat<NotText>("%s"));

// What the error names, and where: the argument, or the offset of an unknown conversion.
constexpr bool Reports(db::formatcheck::FormatCheck check, db::formatcheck::FormatError error,
                       int where)
{
    return check.error == error && check.where == where;
}
using db::formatcheck::CheckFormatOf;
using db::formatcheck::FormatError;
static_assert(Reports(CheckFormatOf<int, int>("%d %s"), FormatError::WrongArgumentType, 2));
static_assert(Reports(CheckFormatOf<int>("%d %d"), FormatError::TooFewArguments, 2));
static_assert(Reports(CheckFormatOf<int, int, int>("%d"), FormatError::TooManyArguments, 2));
static_assert(Reports(CheckFormatOf<int>("ab %d %y"), FormatError::UnknownConversion, 6));
static_assert(Reports(CheckFormatOf<int>("%d"), FormatError::None, 0));
}  // namespace
