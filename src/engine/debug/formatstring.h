#pragma once

// The compile-time check of the formats that db::Format, the trace, fatal stops and their kin
// take. A FormatString<Args...> is made from a constant format by a consteval constructor that
// parses the format with db::Format's own item parser (formatitem.h; format.h gives the dialect)
// and compares what each conversion reads with the argument passed for it, so a mismatch does
// not build. The error names what is wrong through the function the check calls:
//   format_error_wrong_argument_type   an argument is not of the type its conversion reads
//   format_error_too_few_arguments     the format reads more arguments than are passed
//   format_error_too_many_arguments    arguments are left over
//   format_error_unknown_conversion    '%' starts no conversion, or ends the format ("%%" is '%')
//
// Arguments are taken as they are passed through '...': arrays decay, bool, the char types and
// short promote to int, float to double, an unscoped enum to its promoted integer. Integers are
// checked by width, not by signedness (the width decides how the argument is read; %d of an
// unsigned value or %x of a signed one only shows it differently). What each form reads:
//   %d %i %u %o %x %X, bare or with h hh l w I32  a 32-bit integer (the data's long is 32 bits)
//   the same with ll q I64 j z t I                a 64-bit integer
//   %c %C %lc %wc %hc (any length)                a 32-bit integer (a char, or a UTF-16 unit)
//   %f %F %e %E %g %G %a %A, bare or with l       double (or float); with L long double
//   %s %hs %hS                                    char* or const char*
//   %ls %ws %S                                    char16_t* or const char16_t*
//   %p %n                                         any object pointer (%n writes nothing)
//   * as width or precision                       a 32-bit integer
//   %%                                            nothing
// nullptr passes wherever a pointer is read; a null format reads nothing. Class types (strings),
// scoped enums, function and member pointers and 128-bit integers pass nowhere.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/debug/formatitem.h"

namespace db
{
namespace formatcheck
{
// An argument as '...' passes it.
enum class ArgClass : uint8_t
{
    Int32,
    Int64,
    Double,
    LongDouble,
    NarrowText,
    WideText,
    ObjectPointer,
    NullPointer,
    Unformattable,
};

// What a conversion reads.
enum class Read : uint8_t
{
    Nothing,  // "%%"
    Int32,
    Int64,
    Double,
    LongDouble,
    NarrowText,
    WideText,
    Pointer,
};

enum class FormatError : uint8_t
{
    None,
    WrongArgumentType,
    TooFewArguments,
    TooManyArguments,
    UnknownConversion,
};

struct FormatCheck
{
    FormatError error = FormatError::None;
    // The 1-based argument the error is about; for an unknown conversion, the offset of its '%'.
    int where = 0;
};

template <class T>
constexpr ArgClass ClassOf()
{
    using D = std::remove_cv_t<std::decay_t<T>>;
    if constexpr (std::is_same_v<D, std::nullptr_t>)
    {
        return ArgClass::NullPointer;
    }
    else if constexpr (std::is_pointer_v<D>)
    {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<D>>;
        if constexpr (std::is_same_v<Pointee, char>)
        {
            return ArgClass::NarrowText;
        }
        else if constexpr (std::is_same_v<Pointee, char16_t>)
        {
            return ArgClass::WideText;
        }
        else if constexpr (std::is_object_v<Pointee> || std::is_void_v<Pointee>)
        {
            return ArgClass::ObjectPointer;
        }
        else
        {
            return ArgClass::Unformattable;
        }
    }
    else if constexpr (std::is_floating_point_v<D>)
    {
        return std::is_same_v<D, long double> ? ArgClass::LongDouble : ArgClass::Double;
    }
    else if constexpr (std::is_integral_v<D> ||
                       (std::is_enum_v<D> && std::is_convertible_v<D, int>))
    {
        constexpr size_t promoted = sizeof(D) < sizeof(int) ? sizeof(int) : sizeof(D);
        if constexpr (promoted == 4)
        {
            return ArgClass::Int32;
        }
        else if constexpr (promoted == 8)
        {
            return ArgClass::Int64;
        }
        else
        {
            return ArgClass::Unformattable;
        }
    }
    else
    {
        return ArgClass::Unformattable;
    }
}

constexpr bool Accepts(Read read, ArgClass arg)
{
    switch (read)
    {
        case Read::Int32:
            return arg == ArgClass::Int32;
        case Read::Int64:
            return arg == ArgClass::Int64;
        case Read::Double:
            return arg == ArgClass::Double;
        case Read::LongDouble:
            return arg == ArgClass::LongDouble;
        case Read::NarrowText:
            return arg == ArgClass::NarrowText || arg == ArgClass::NullPointer;
        case Read::WideText:
            return arg == ArgClass::WideText || arg == ArgClass::NullPointer;
        case Read::Pointer:
            return arg == ArgClass::NarrowText || arg == ArgClass::WideText ||
                   arg == ArgClass::ObjectPointer || arg == ArgClass::NullPointer;
        case Read::Nothing:
            break;
    }
    return false;
}

// What the item's conversion reads, as db::Format reads it.
constexpr Read ReadOf(const FormatItem& item)
{
    switch (item.conversion)
    {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            switch (item.length)
            {
                case FormatLength::LongLong:
                case FormatLength::IntMax:
                case FormatLength::Size:
                case FormatLength::PtrDiff:
                    return Read::Int64;
                default:
                    return Read::Int32;
            }
        case 'c':
        case 'C':
            return Read::Int32;
        case 's':
        case 'S':
            return item.length == FormatLength::Wide ||
                           (item.conversion == 'S' && !item.narrowForced)
                       ? Read::WideText
                       : Read::NarrowText;
        case 'p':
        case 'n':
            return Read::Pointer;
        case '%':
            return Read::Nothing;
        default:  // the floating-point forms
            return item.length == FormatLength::LongDouble ? Read::LongDouble : Read::Double;
    }
}

// The arguments the format's conversions read, in order, against args[0..count).
constexpr FormatCheck CheckFormat(const char* format, const ArgClass* args, int count)
{
    int next = 0;
    FormatCheck check;
    const auto take = [&](Read read)
    {
        if (check.error != FormatError::None)
        {
            return;
        }
        if (next >= count)
        {
            check = {FormatError::TooFewArguments, next + 1};
        }
        else if (!Accepts(read, args[next]))
        {
            check = {FormatError::WrongArgumentType, next + 1};
        }
        ++next;
    };
    const char* p = format != nullptr ? format : "";
    while (*p != '\0' && check.error == FormatError::None)
    {
        const char* percent = p;
        if (*p++ != '%')
        {
            continue;
        }
        FormatItem item;
        if (!ParseFormatItem(p, item))
        {
            check = {FormatError::UnknownConversion, static_cast<int>(percent - format)};
            break;
        }
        if (item.widthStar)
        {
            take(Read::Int32);
        }
        if (item.precisionStar)
        {
            take(Read::Int32);
        }
        if (ReadOf(item) != Read::Nothing)
        {
            take(ReadOf(item));
        }
    }
    if (check.error == FormatError::None && next < count)
    {
        check = {FormatError::TooManyArguments, next + 1};
    }
    return check;
}

template <class... Args>
constexpr FormatCheck CheckFormatOf(const char* format)
{
    constexpr ArgClass classes[sizeof...(Args) + 1] = {ClassOf<Args>()..., ArgClass::Unformattable};
    return CheckFormat(format, classes, static_cast<int>(sizeof...(Args)));
}

// Not constexpr on purpose: the consteval check calls one of them for a bad format, which stops
// the build with the function's name in the message (and FormatCheck::where as its argument).
inline void format_error_wrong_argument_type(int /*argument*/) {}
inline void format_error_too_few_arguments(int /*argument*/) {}
inline void format_error_too_many_arguments(int /*argument*/) {}
inline void format_error_unknown_conversion(int /*offset*/) {}
}  // namespace formatcheck

// True when the format reads exactly arguments of the types Args (the check FormatString makes).
template <class... Args>
constexpr bool IsValidFormat(const char* format)
{
    return formatcheck::CheckFormatOf<Args...>(format).error == formatcheck::FormatError::None;
}

// A format checked against Args when it is made. Functions take it as
// FormatString<std::type_identity_t<Args>...> so that Args are deduced from the arguments.
template <class... Args>
class FormatString
{
public:
    // Implicit, like std::format_string: a literal at the call site is checked there.
    consteval FormatString(const char* format) : m_format(format)
    {
        using formatcheck::FormatError;
        const formatcheck::FormatCheck check = formatcheck::CheckFormatOf<Args...>(format);
        switch (check.error)
        {
            case FormatError::None:
                break;
            case FormatError::WrongArgumentType:
                formatcheck::format_error_wrong_argument_type(check.where);
                break;
            case FormatError::TooFewArguments:
                formatcheck::format_error_too_few_arguments(check.where);
                break;
            case FormatError::TooManyArguments:
                formatcheck::format_error_too_many_arguments(check.where);
                break;
            case FormatError::UnknownConversion:
                formatcheck::format_error_unknown_conversion(check.where);
                break;
        }
    }

    constexpr const char* Get() const { return m_format; }

private:
    const char* m_format;
};
}  // namespace db
