#pragma once

// One conversion of a format ("%-08.3I64d") as db::Format reads it. The formatting at run time
// and the format check at compile time (formatstring.h) parse with the same function, so the
// check sees each format exactly as it is formatted.

#include <cstdint>

namespace db
{
enum class FormatLength : uint8_t
{
    Default,  // int, or 32-bit for 'l' on integers (the data's long)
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
    // Widths and precisions are limited to this.
    static constexpr int kMaxWidth = 4096;

    const char* flags = nullptr;  // the flag characters ("-+ #0'"), flagCount of them
    int flagCount = 0;
    bool widthStar = false;
    int width = -1;
    bool hasPrecision = false;
    bool precisionStar = false;
    int precision = -1;
    FormatLength length = FormatLength::Default;
    bool narrowForced = false;  // 'h' on c and s
    char conversion = 0;
};

namespace formatitem
{
constexpr bool IsOneOf(char c, const char* set)
{
    for (; *set != '\0'; ++set)
    {
        if (*set == c)
        {
            return true;
        }
    }
    return false;
}

constexpr int ReadNumber(const char*& p)
{
    int value = 0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10 + (*p - '0');
        value = value < FormatItem::kMaxWidth ? value : FormatItem::kMaxWidth;
        ++p;
    }
    return value;
}

constexpr FormatLength ReadLength(const char*& p, bool& narrowForced)
{
    switch (*p)
    {
        case 'h':
            ++p;
            narrowForced = true;
            if (*p == 'h')
            {
                ++p;
                return FormatLength::Char;
            }
            return FormatLength::Short;
        case 'l':
            ++p;
            if (*p == 'l')
            {
                ++p;
                return FormatLength::LongLong;
            }
            return FormatLength::Wide;
        case 'w':
            ++p;
            return FormatLength::Wide;
        case 'q':
            ++p;
            return FormatLength::LongLong;
        case 'L':
            ++p;
            return FormatLength::LongDouble;
        case 'j':
            ++p;
            return FormatLength::IntMax;
        case 'z':
            ++p;
            return FormatLength::Size;
        case 't':
            ++p;
            return FormatLength::PtrDiff;
        case 'I':
            ++p;
            if (p[0] == '6' && p[1] == '4')
            {
                p += 2;
                return FormatLength::LongLong;
            }
            if (p[0] == '3' && p[1] == '2')
            {
                p += 2;
                return FormatLength::Default;
            }
            return FormatLength::Size;
        default:
            return FormatLength::Default;
    }
}
}  // namespace formatitem

// Parses the item after '%'; p is left after the conversion character. Returns false when the
// text does not end in a conversion character (p is then where parsing stopped).
constexpr bool ParseFormatItem(const char*& p, FormatItem& item)
{
    item.flags = p;
    while (*p != '\0' && formatitem::IsOneOf(*p, "-+ #0'"))
    {
        ++p;
    }
    item.flagCount = static_cast<int>(p - item.flags);
    if (*p == '*')
    {
        item.widthStar = true;
        ++p;
    }
    else if (*p >= '0' && *p <= '9')
    {
        item.width = formatitem::ReadNumber(p);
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
            item.precision = formatitem::ReadNumber(p);
        }
    }
    item.length = formatitem::ReadLength(p, item.narrowForced);
    if (*p == '\0' || !formatitem::IsOneOf(*p, "diuoxXfFeEgGaAcCsSpn%"))
    {
        return false;
    }
    item.conversion = *p++;
    return true;
}
}  // namespace db
