#include "engine/debug/format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/base/utf.h"

// Each conversion is handed to snprintf with a format built here at run time.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace db
{
namespace
{
constexpr int kMaxWidth = 4096;

struct ArgList
{
    va_list ap;
};

enum class Length
{
    Default,  // int, or 32-bit for 'l' (the data's long)
    Char,
    Short,
    LongLong,
    IntMax,
    Size,
    PtrDiff,
    LongDouble,
    Wide,  // l, w on c and s: UTF-16
};

struct FormatItem
{
    std::string flags;
    bool widthStar = false;
    int width = -1;
    bool hasPrecision = false;
    bool precisionStar = false;
    int precision = -1;
    Length length = Length::Default;
    bool narrowForced = false;  // 'h' on c and s
    char conversion = 0;
};

int ReadNumber(const char*& p)
{
    int value = 0;
    while (*p >= '0' && *p <= '9')
    {
        value = std::min(value * 10 + (*p - '0'), kMaxWidth);
        ++p;
    }
    return value;
}

// Parses the item after '%'; p is left after the conversion character. Returns false when the
// text does not end in a conversion character (p is then where parsing stopped).
bool ParseItem(const char*& p, FormatItem& item)
{
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr)
    {
        item.flags.push_back(*p++);
    }
    if (*p == '*')
    {
        item.widthStar = true;
        ++p;
    }
    else if (*p >= '0' && *p <= '9')
    {
        item.width = ReadNumber(p);
    }
    if (*p == '.')
    {
        ++p;
        item.hasPrecision = true;
        if (*p == '*')
        {
            item.precisionStar = true;
            ++p;
        }
        else
        {
            item.precision = ReadNumber(p);
        }
    }
    switch (*p)
    {
        case 'h':
            ++p;
            item.length = Length::Short;
            item.narrowForced = true;
            if (*p == 'h')
            {
                ++p;
                item.length = Length::Char;
            }
            break;
        case 'l':
            ++p;
            if (*p == 'l')
            {
                ++p;
                item.length = Length::LongLong;
            }
            else
            {
                item.length = Length::Wide;
            }
            break;
        case 'w':
            ++p;
            item.length = Length::Wide;
            break;
        case 'q':
            ++p;
            item.length = Length::LongLong;
            break;
        case 'L':
            ++p;
            item.length = Length::LongDouble;
            break;
        case 'j':
            ++p;
            item.length = Length::IntMax;
            break;
        case 'z':
            ++p;
            item.length = Length::Size;
            break;
        case 't':
            ++p;
            item.length = Length::PtrDiff;
            break;
        case 'I':
            ++p;
            if (p[0] == '6' && p[1] == '4')
            {
                p += 2;
                item.length = Length::LongLong;
            }
            else if (p[0] == '3' && p[1] == '2')
            {
                p += 2;
                item.length = Length::Default;
            }
            else
            {
                item.length = Length::Size;
            }
            break;
        default:
            break;
    }
    if (*p == '\0' || std::strchr("diuoxXfFeEgGaAcCsSpn%", *p) == nullptr)
    {
        return false;
    }
    item.conversion = *p++;
    return true;
}

// Builds the snprintf form of an item with the given length modifier and conversion.
std::string BuildItemFormat(const FormatItem& item, const char* length, char conversion)
{
    std::string out(1, '%');
    out += item.flags;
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
        out.append(small, static_cast<size_t>(n));
        return;
    }
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(n) + 1);
    std::snprintf(out.data() + start, static_cast<size_t>(n) + 1, format.c_str(), value);
    out.resize(start + static_cast<size_t>(n));
}

void AppendPadded(std::string& out, const FormatItem& item, const std::string& text, size_t columns)
{
    const size_t width = item.width > 0 ? static_cast<size_t>(item.width) : 0;
    const size_t pad = width > columns ? width - columns : 0;
    const bool left = item.flags.find('-') != std::string::npos;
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
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void AppendWideString(std::string& out, const FormatItem& item, const char16_t* text)
{
    if (text == nullptr)
    {
        AppendPadded(out, item, "(null)", 6);
        return;
    }
    size_t length = 0;
    const size_t limit = item.hasPrecision ? static_cast<size_t>(item.precision) : SIZE_MAX;
    while (length < limit && text[length] != u'\0')
    {
        ++length;
    }
    // Do not cut a surrogate pair in two.
    if (length > 0 && length == limit && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
    {
        --length;
    }
    const std::string utf8 = base::Utf16ToUtf8(std::u16string_view(text, length));
    AppendPadded(out, item, utf8, CountCodePoints(utf8));
}

void AppendWideChar(std::string& out, const FormatItem& item, char16_t c)
{
    std::string utf8;
    base::AppendUtf8(utf8, c);
    AppendPadded(out, item, utf8, 1);
}

void AppendSigned(std::string& out, const FormatItem& item, ArgList& args)
{
    const char c = item.conversion;
    switch (item.length)
    {
        case Length::LongLong:
            AppendConverted(out, BuildItemFormat(item, "ll", c), va_arg(args.ap, long long));
            break;
        case Length::IntMax:
            AppendConverted(out, BuildItemFormat(item, "j", c), va_arg(args.ap, intmax_t));
            break;
        case Length::Size:
            AppendConverted(out, BuildItemFormat(item, "z", c), va_arg(args.ap, ptrdiff_t));
            break;
        case Length::PtrDiff:
            AppendConverted(out, BuildItemFormat(item, "t", c), va_arg(args.ap, ptrdiff_t));
            break;
        case Length::Short:
            AppendConverted(out, BuildItemFormat(item, "h", c), va_arg(args.ap, int));
            break;
        case Length::Char:
            AppendConverted(out, BuildItemFormat(item, "hh", c), va_arg(args.ap, int));
            break;
        default:
            AppendConverted(out, BuildItemFormat(item, "", c), va_arg(args.ap, int));
            break;
    }
}

void AppendUnsigned(std::string& out, const FormatItem& item, ArgList& args)
{
    const char c = item.conversion;
    switch (item.length)
    {
        case Length::LongLong:
            AppendConverted(out, BuildItemFormat(item, "ll", c),
                            va_arg(args.ap, unsigned long long));
            break;
        case Length::IntMax:
            AppendConverted(out, BuildItemFormat(item, "j", c), va_arg(args.ap, uintmax_t));
            break;
        case Length::Size:
            AppendConverted(out, BuildItemFormat(item, "z", c), va_arg(args.ap, size_t));
            break;
        case Length::PtrDiff:
            AppendConverted(out, BuildItemFormat(item, "t", c), va_arg(args.ap, size_t));
            break;
        case Length::Short:
            AppendConverted(out, BuildItemFormat(item, "h", c), va_arg(args.ap, unsigned int));
            break;
        case Length::Char:
            AppendConverted(out, BuildItemFormat(item, "hh", c), va_arg(args.ap, unsigned int));
            break;
        default:
            AppendConverted(out, BuildItemFormat(item, "", c), va_arg(args.ap, unsigned int));
            break;
    }
}

void AppendConversion(std::string& out, FormatItem& item, ArgList& args)
{
    if (item.widthStar)
    {
        const int width = va_arg(args.ap, int);
        if (width < 0)
        {
            item.flags.push_back('-');
        }
        const long long magnitude = width < 0 ? -static_cast<long long>(width) : width;
        item.width = static_cast<int>(std::min<long long>(magnitude, kMaxWidth));
    }
    if (item.precisionStar)
    {
        const int precision = va_arg(args.ap, int);
        item.hasPrecision = precision >= 0;
        item.precision = std::min(precision, kMaxWidth);
    }
    const bool wide = item.length == Length::Wide;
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
            if (item.length == Length::LongDouble)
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
                AppendConverted(out, BuildItemFormat(item, "", 's'), text ? text : "(null)");
            }
            break;
        case 'p':
            AppendConverted(out, BuildItemFormat(item, "", 'p'), va_arg(args.ap, void*));
            break;
        case 'n':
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
        out.append(p, static_cast<size_t>(percent - p));
        p = percent + 1;
        FormatItem item;
        if (ParseItem(p, item))
        {
            AppendConversion(out, item, args);
        }
        else
        {
            out.append(percent, static_cast<size_t>(p - percent));
        }
    }
}
}  // namespace

std::string VFormat(const char* fmt, va_list args)
{
    ArgList list;
    va_copy(list.ap, args);
    std::string out;
    FormatInto(out, fmt, list);
    va_end(list.ap);
    return out;
}

std::string Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out = VFormat(fmt, args);
    va_end(args);
    return out;
}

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

size_t FormatTo(char* buffer, size_t size, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const size_t count = VFormatTo(buffer, size, fmt, args);
    va_end(args);
    return count;
}
}  // namespace db
