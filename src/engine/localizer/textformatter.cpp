/*
 * Expands numbered placeholders and finds the highest number a text uses. Expand and CountArgsUsed
 * scan alike: at each '%' they ask MatchPlaceholder, skip the whole match, or move on by one unit.
 * They therefore agree on what a placeholder is, and in "%%1%" the first '%' is plain text while
 * the second opens argument 1. Inserted argument text goes straight to the result and is not
 * scanned again.
 */
#include "engine/localizer/textformatter.h"

#include <algorithm>
#include <cmath>

namespace loc
{
namespace
{
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsLabelChar(char16_t c)
{
    return IsDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

// Writes one argument; false when it cannot be written faithfully.
bool AppendArgument(const LocArgument& arg, const LocaleFormat& locale, std::u16string& out)
{
    switch (arg.GetKind())
    {
        case LocArgument::Kind::Signed:
            out += locale.FormatInteger(arg.GetSigned());
            return true;
        case LocArgument::Kind::Unsigned:
            out += locale.FormatUnsigned(arg.GetUnsigned());
            return true;
        case LocArgument::Kind::Float:
        {
            const float value = arg.GetFloat();
            std::u16string number;
            if (!locale.FormatFloat(value, 2, number))
            {
                // NaN must be tested first: it compares false with 0 and would otherwise come out
                // as "Inf".
                out += std::isnan(value) ? u"NaN" : (value < 0.0f ? u"-Inf" : u"Inf");
                return false;
            }
            // Drop trailing zeros of the fraction, and the separator when nothing is left.
            while (number.back() == u'0')
            {
                number.pop_back();
            }
            if (number.back() == locale.decimalSeparator)
            {
                number.pop_back();
            }
            out += number;
            return true;
        }
        case LocArgument::Kind::Text:
            out += arg.GetText();
            return true;
    }
    return false;
}
}  // namespace

bool TextFormatter::MatchPlaceholder(std::u16string_view format, size_t pos, int& number,
                                     size_t& length)
{
    size_t i = pos + 1;
    int value = 0;
    while (i < format.size() && IsDigit(format[i]))
    {
        // The cap of 100 keeps long digit runs from overflowing and still marks them as out of
        // range: "%1000%" goes 1, 10, 100, 100 and is refused below.
        value = std::min(value * 10 + (format[i] - u'0'), kMaxArgumentNumber + 1);
        ++i;
    }
    if (i == pos + 1 || value < 1 || value > kMaxArgumentNumber)
    {
        return false;
    }
    // The loop above has taken all leading digits, so a label starts with a letter or '_': "%12%"
    // is argument 12, not argument 1 with label "2".
    while (i < format.size() && IsLabelChar(format[i]))
    {
        ++i;
    }
    if (i >= format.size() || format[i] != u'%')
    {
        return false;
    }
    number = value;
    // Counts both '%' signs: for "%1%" at 0, i ends at 2 and the length is 3.
    length = i + 1 - pos;
    return true;
}

bool TextFormatter::Expand(std::u16string_view format, std::span<const LocArgument> args,
                           const LocaleFormat& locale, std::u16string& out)
{
    std::u16string result;
    result.reserve(format.size());
    bool complete = true;
    size_t pos = 0;
    while (pos < format.size())
    {
        int number = 0;
        size_t length = 0;
        if (format[pos] == u'%' && MatchPlaceholder(format, pos, number, length))
        {
            if (static_cast<size_t>(number) <= args.size())
            {
                // &= still calls AppendArgument after an earlier failure, so the remaining
                // arguments are written too.
                complete &= AppendArgument(args[static_cast<size_t>(number) - 1], locale, result);
            }
            else
            {
                result.append(format.substr(pos, length));
                complete = false;
            }
            pos += length;
        }
        else
        {
            result.push_back(format[pos]);
            ++pos;
        }
    }
    // out is written only here, so format may be a view of its old content.
    out = std::move(result);
    return complete;
}

int TextFormatter::CountArgsUsed(std::u16string_view format)
{
    // Tracks the largest number, not how many placeholders there are: "%3% %1%" gives 3.
    int highest = 0;
    size_t pos = 0;
    while (pos < format.size())
    {
        int number = 0;
        size_t length = 0;
        if (format[pos] == u'%' && MatchPlaceholder(format, pos, number, length))
        {
            highest = std::max(highest, number);
            pos += length;
        }
        else
        {
            ++pos;
        }
    }
    return highest;
}
}  // namespace loc
