/*
 * Expands printf-style formats into a std::string. FormatInto copies plain text and has ParseItem
 * read each conversion; AppendConversion then takes the arguments and picks a formatter. Numbers,
 * pointers and narrow text go through snprintf with a rebuilt one-item format, while UTF-16 text
 * is converted to UTF-8 and padded here. The public functions are thin layers over VFormatAppend,
 * which works on a copy of the caller's argument list.
 */
#include "engine/debug/format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/base/utf.h"
#include "engine/debug/formatitem.h"

// Each conversion is handed to snprintf with a format built here at run time.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace db
{
namespace
{
constexpr int kMaxWidth = FormatItem::kMaxWidth;

// va_list is an array type on some platforms and behaves differently when passed to a function.
// Wrapped in a struct and passed by reference, each va_arg moves the one position that all helpers
// share.
struct ArgList
{
    va_list ap;
};

// An item being converted: its flags as text, to which a negative star width adds '-'.
struct Item : FormatItem
{
    std::string flagText;
};

bool ParseItem(const char*& p, Item& item)
{
    if (!ParseFormatItem(p, item))
    {
        return false;
    }
    item.flagText.assign(item.flags, static_cast<size_t>(item.flagCount));
    return true;
}

// Builds the snprintf form of an item with the given length modifier and conversion.
std::string BuildItemFormat(const Item& item, const char* length, char conversion)
{
    std::string out(1, '%');
    out += item.flagText;
    if (item.width >= 0)
    {
        out += std::to_string(item.width);
    }
    if (item.hasPrecision)
    {
        out += '.';
        out += std::to_string(std::max(item.precision, 0));
    }
    out += length;
    out.push_back(conversion);
    return out;
}

// T must be the type that the length and conversion in format name, since snprintf reads the value
// by them.
template <class T>
void AppendConverted(std::string& out, const std::string& format, T value)
{
    char small[256];
    const int n = std::snprintf(small, sizeof(small), format.c_str(), value);
    if (n < 0)
    {
        return;
    }
    if (static_cast<size_t>(n) < sizeof(small))
    {
        // Appending by length and not as a C string keeps a zero character printed by %c.
        out.append(small, static_cast<size_t>(n));
        return;
    }
    const size_t start = out.size();
    // Long results are printed a second time, directly into the string. For n of 300 it grows by
    // 301 to give snprintf room for its terminator, then shrinks by that one character.
    out.resize(start + static_cast<size_t>(n) + 1);
    std::snprintf(out.data() + start, static_cast<size_t>(n) + 1, format.c_str(), value);
    out.resize(start + static_cast<size_t>(n));
}

// Pads by the given column count because UTF-8 bytes would overstate the width: "é" is two bytes
// but one column, so width 6 adds five spaces. Of the flags, just '-' matters here.
void AppendPadded(std::string& out, const Item& item, const std::string& text, size_t columns)
{
    const size_t width = item.width > 0 ? static_cast<size_t>(item.width) : 0;
    const size_t pad = width > columns ? width - columns : 0;
    const bool left = item.flagText.find('-') != std::string::npos;
    if (!left)
    {
        out.append(pad, ' ');
    }
    out += text;
    if (left)
    {
        out.append(pad, ' ');
    }
}

size_t CountCodePoints(const std::string& utf8)
{
    // UTF-8 continuation bytes have the top bits 10, so counting the other bytes counts
    // characters: the six bytes of "aé€" give 3.
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void AppendWideString(std::string& out, const Item& item, const char16_t* text)
{
    if (text == nullptr)
    {
        // The placeholder is printed whole, whatever the precision.
        AppendPadded(out, item, "(null)", 6);
        return;
    }
    size_t length = 0;
    const size_t limit = item.hasPrecision ? static_cast<size_t>(item.precision) : SIZE_MAX;
    // The limit is tested before the unit is read, so text with a precision needs no terminator if
    // it is at least that long.
    while (length < limit && text[length] != u'\0')
    {
        ++length;
    }
    // Do not cut a surrogate pair in two.
    if (length > 0 && length == limit && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
    {
        // With precision 3, two letters followed by a surrogate pair would end on the pair's first
        // half, so the length drops to 2.
        --length;
    }
    const std::string utf8 = base::Utf16ToUtf8(std::u16string_view(text, length));
    AppendPadded(out, item, utf8, CountCodePoints(utf8));
}

void AppendWideChar(std::string& out, const Item& item, char16_t c)
{
    std::string utf8;
    base::AppendUtf8(utf8, c);
    AppendPadded(out, item, utf8, 1);
}

void AppendSigned(std::string& out, const Item& item, ArgList& args)
{
    const char c = item.conversion;
    switch (item.length)
    {
        case FormatLength::LongLong:
            AppendConverted(out, BuildItemFormat(item, "ll", c), va_arg(args.ap, long long));
            break;
        case FormatLength::IntMax:
            AppendConverted(out, BuildItemFormat(item, "j", c), va_arg(args.ap, intmax_t));
            break;
        case FormatLength::Size:
            // ptrdiff_t stands in for the signed counterpart of size_t, which has no standard
            // name.
            AppendConverted(out, BuildItemFormat(item, "z", c), va_arg(args.ap, ptrdiff_t));
            break;
        case FormatLength::PtrDiff:
            AppendConverted(out, BuildItemFormat(item, "t", c), va_arg(args.ap, ptrdiff_t));
            break;
        case FormatLength::Short:
            // Variadic arguments of type short and char arrive promoted to int and must be read as
            // int. The length modifier makes snprintf narrow them again: %hhd with 300 prints 44.
            AppendConverted(out, BuildItemFormat(item, "h", c), va_arg(args.ap, int));
            break;
        case FormatLength::Char:
            AppendConverted(out, BuildItemFormat(item, "hh", c), va_arg(args.ap, int));
            break;
        // Lengths without a case of their own are read as a 32-bit int, including the l of %ld.
        default:
            AppendConverted(out, BuildItemFormat(item, "", c), va_arg(args.ap, int));
            break;
    }
}

void AppendUnsigned(std::string& out, const Item& item, ArgList& args)
{
    const char c = item.conversion;
    switch (item.length)
    {
        case FormatLength::LongLong:
            AppendConverted(out, BuildItemFormat(item, "ll", c),
                            va_arg(args.ap, unsigned long long));
            break;
        case FormatLength::IntMax:
            AppendConverted(out, BuildItemFormat(item, "j", c), va_arg(args.ap, uintmax_t));
            break;
        case FormatLength::Size:
            AppendConverted(out, BuildItemFormat(item, "z", c), va_arg(args.ap, size_t));
            break;
        case FormatLength::PtrDiff:
            // Here size_t serves as the unsigned counterpart of ptrdiff_t.
            AppendConverted(out, BuildItemFormat(item, "t", c), va_arg(args.ap, size_t));
            break;
        case FormatLength::Short:
            AppendConverted(out, BuildItemFormat(item, "h", c), va_arg(args.ap, unsigned int));
            break;
        case FormatLength::Char:
            AppendConverted(out, BuildItemFormat(item, "hh", c), va_arg(args.ap, unsigned int));
            break;
        default:
            AppendConverted(out, BuildItemFormat(item, "", c), va_arg(args.ap, unsigned int));
            break;
    }
}

// Arguments must be taken in the order the caller passed them: star width, star precision, then
// the value. Skipping or misreading one would shift all that follow.
void AppendConversion(std::string& out, Item& item, ArgList& args)
{
    if (item.widthStar)
    {
        const int width = va_arg(args.ap, int);
        if (width < 0)
        {
            // A negative star width means left alignment: -10 acts as the flag '-' with width 10.
            item.flagText.push_back('-');
        }
        // Widened before negation, because the smallest int has no positive counterpart in int.
        const long long magnitude = width < 0 ? -static_cast<long long>(width) : width;
        item.width = static_cast<int>(std::min<long long>(magnitude, kMaxWidth));
    }
    if (item.precisionStar)
    {
        const int precision = va_arg(args.ap, int);
        // A negative star precision counts as none given, as in printf. AppendWideString relies on
        // this when it casts the precision to an unsigned type.
        item.hasPrecision = precision >= 0;
        item.precision = std::min(precision, kMaxWidth);
    }
    const bool wide = item.length == FormatLength::Wide;
    switch (item.conversion)
    {
        case 'd':
        case 'i':
            AppendSigned(out, item, args);
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            AppendUnsigned(out, item, args);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (item.length == FormatLength::LongDouble)
            {
                AppendConverted(out, BuildItemFormat(item, "L", item.conversion),
                                va_arg(args.ap, long double));
            }
            else
            {
                AppendConverted(out, BuildItemFormat(item, "", item.conversion),
                                va_arg(args.ap, double));
            }
            break;
        case 'c':
        case 'C':
            // %C is wide unless an h prefix forced it narrow, and %c is narrow unless marked wide;
            // %s and %S follow the same rule below.
            if (wide || (item.conversion == 'C' && !item.narrowForced))
            {
                AppendWideChar(out, item, static_cast<char16_t>(va_arg(args.ap, int)));
            }
            else
            {
                AppendConverted(out, BuildItemFormat(item, "", 'c'), va_arg(args.ap, int));
            }
            break;
        case 's':
        case 'S':
            if (wide || (item.conversion == 'S' && !item.narrowForced))
            {
                AppendWideString(out, item, va_arg(args.ap, const char16_t*));
            }
            else
            {
                const char* text = va_arg(args.ap, const char*);
                // Passing a null pointer to snprintf's %s is undefined, so the placeholder text is
                // substituted first.
                AppendConverted(out, BuildItemFormat(item, "", 's'), text ? text : "(null)");
            }
            break;
        case 'p':
            AppendConverted(out, BuildItemFormat(item, "", 'p'), va_arg(args.ap, void*));
            break;
        case 'n':
            // The pointer is taken from the list but not written through, which keeps the
            // arguments after it in step.
            static_cast<void>(va_arg(args.ap, void*));
            break;
        default:  // '%'
            out.push_back('%');
            break;
    }
}

void FormatInto(std::string& out, const char* fmt, ArgList& args)
{
    if (fmt == nullptr)
    {
        return;
    }
    const char* p = fmt;
    while (*p != '\0')
    {
        const char* percent = std::strchr(p, '%');
        if (percent == nullptr)
        {
            out.append(p);
            return;
        }
        // Copies the plain text before the percent sign. ParseItem then advances p itself, so the
        // loop resumes after what it read.
        out.append(p, static_cast<size_t>(percent - p));
        p = percent + 1;
        Item item;
        if (ParseItem(p, item))
        {
            AppendConversion(out, item, args);
        }
        else
        {
            // An item that cannot be parsed is copied as written, from its percent sign to where
            // parsing stopped, and takes no argument.
            out.append(percent, static_cast<size_t>(p - percent));
        }
    }
}
}  // namespace

void VFormatAppend(std::string& out, const char* fmt, va_list args)
{
    ArgList list;
    // Working on a copy leaves the caller's list where it was; the caller still has to end its
    // own.
    va_copy(list.ap, args);
    FormatInto(out, fmt, list);
    va_end(list.ap);
}

std::string VFormat(const char* fmt, va_list args)
{
    std::string out;
    VFormatAppend(out, fmt, args);
    return out;
}

std::string FormatUnchecked(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out = VFormat(fmt, args);
    va_end(args);
    return out;
}

// Formats the whole text first and then copies what fits. With size 4, "hello" is stored as "hel"
// and the result is 3: the count stored, not the full length that snprintf would return.
size_t VFormatTo(char* buffer, size_t size, const char* fmt, va_list args)
{
    if (buffer == nullptr || size == 0)
    {
        return 0;
    }
    const std::string text = VFormat(fmt, args);
    const size_t count = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

size_t FormatToUnchecked(char* buffer, size_t size, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const size_t count = VFormatTo(buffer, size, fmt, args);
    va_end(args);
    return count;
}
}  // namespace db
