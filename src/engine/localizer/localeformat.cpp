#include "engine/localizer/localeformat.h"
#include "engine/base/asciicase.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace loc
{
namespace
{
constexpr char16_t kNoBreakSpace = u'\u00A0';

// The program's supported locales, in its own order.
constexpr LocaleFormat kLocales[] = {
    {"english", u',', u'.', u"m/d/Y", u"I:N p"},
    {"french", kNoBreakSpace, u',', u"D/M/Y", u"H:N"},
    {"german", u'.', u',', u"D.M.Y", u"H:N"},
    {"russian", kNoBreakSpace, u',', u"D.M.Y", u"H:N"},
    {"spanish", u'.', u',', u"D/M/Y", u"h:N"},
    {"italian", u'.', u',', u"D/M/Y", u"H:N"},
    {"czech", kNoBreakSpace, u',', u"d. m. Y", u"h:N"},
    {"tchinese", u',', u'.', u"Y/m/d", u"H:N"},
    {"polish", kNoBreakSpace, u',', u"D.M.Y", u"H:N"},
    {"hungarian", kNoBreakSpace, u',', u"Y. M. D.", u"h:N"},
};

// Writes ASCII digits, grouped in threes from the right when a separator is given.
void AppendGroupedDigits(std::u16string& out, std::string_view digits, char16_t separator)
{
    for (size_t i = 0; i < digits.size(); ++i)
    {
        if (separator != 0 && i > 0 && (digits.size() - i) % 3 == 0)
        {
            out.push_back(separator);
        }
        out.push_back(static_cast<char16_t>(digits[i]));
    }
}

void AppendNumber(std::u16string& out, int value, int minDigits)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%0*d", minDigits, value);
    for (const char* p = digits; *p != 0; ++p)
    {
        out.push_back(static_cast<char16_t>(*p));
    }
}

bool IsValid(const DateTime& t)
{
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= 31 && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
           t.second >= 0 && t.second <= 60;
}

bool ApplyPattern(const char16_t* pattern, const DateTime& t, std::u16string& out)
{
    if (!IsValid(t))
    {
        return false;
    }
    for (const char16_t* p = pattern; *p != 0; ++p)
    {
        switch (*p)
        {
            case u'Y':
                AppendNumber(out, t.year, 4);
                break;
            case u'M':
                AppendNumber(out, t.month, 2);
                break;
            case u'm':
                AppendNumber(out, t.month, 1);
                break;
            case u'D':
                AppendNumber(out, t.day, 2);
                break;
            case u'd':
                AppendNumber(out, t.day, 1);
                break;
            case u'H':
                AppendNumber(out, t.hour, 2);
                break;
            case u'h':
                AppendNumber(out, t.hour, 1);
                break;
            case u'I':
                AppendNumber(out, t.hour % 12 == 0 ? 12 : t.hour % 12, 1);
                break;
            case u'N':
                AppendNumber(out, t.minute, 2);
                break;
            case u'S':
                AppendNumber(out, t.second, 2);
                break;
            case u'p':
                out.append(t.hour < 12 ? u"AM" : u"PM");
                break;
            default:
                out.push_back(*p);
                break;
        }
    }
    return true;
}
}  // namespace

const LocaleFormat* LocaleFormat::Find(std::string_view localeName)
{
    for (const LocaleFormat& format : kLocales)
    {
        if (base::EqualsNoCase(localeName, format.name))
        {
            return &format;
        }
    }
    return nullptr;
}

const LocaleFormat& LocaleFormat::English()
{
    return kLocales[0];
}

std::u16string LocaleFormat::FormatInteger(int64_t value) const
{
    if (value >= 0)
    {
        return FormatUnsigned(static_cast<uint64_t>(value));
    }
    // Negate in unsigned arithmetic so INT64_MIN works.
    std::u16string out = u"-";
    out += FormatUnsigned(~static_cast<uint64_t>(value) + 1);
    return out;
}

std::u16string LocaleFormat::FormatUnsigned(uint64_t value) const
{
    char digits[24];
    std::snprintf(digits, sizeof(digits), "%llu", static_cast<unsigned long long>(value));
    std::u16string out;
    AppendGroupedDigits(out, digits, groupSeparator);
    return out;
}

bool LocaleFormat::FormatFloat(float value, int decimals, std::u16string& out) const
{
    if (!std::isfinite(value) || decimals < 0 || decimals > 6)
    {
        return false;
    }
    // Scale in double (exact for every float times a power of ten up to 10^6), round half
    // away from zero, then place the decimal separator in the digit string.
    const double scaled =
        std::round(std::fabs(static_cast<double>(value)) * std::pow(10.0, decimals));
    char buffer[64];
    const int written = std::snprintf(buffer, sizeof(buffer), "%.0f", scaled);
    if (written <= 0 || static_cast<size_t>(written) >= sizeof(buffer))
    {
        return false;
    }
    std::string digits(buffer, static_cast<size_t>(written));
    if (digits.size() <= static_cast<size_t>(decimals))
    {
        digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    }
    const size_t integerDigits = digits.size() - static_cast<size_t>(decimals);

    out.clear();
    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    if (value < 0.0f && !isZero)
    {
        out.push_back(u'-');
    }
    AppendGroupedDigits(out, std::string_view(digits).substr(0, integerDigits), groupSeparator);
    if (decimals > 0)
    {
        out.push_back(decimalSeparator);
        AppendGroupedDigits(out, std::string_view(digits).substr(integerDigits), 0);
    }
    return true;
}

bool LocaleFormat::FormatDate(const DateTime& when, std::u16string& out) const
{
    out.clear();
    return ApplyPattern(datePattern, when, out);
}

bool LocaleFormat::FormatTime(const DateTime& when, std::u16string& out) const
{
    out.clear();
    return ApplyPattern(timePattern, when, out);
}

bool LocaleFormat::FormatDateTime(const DateTime& when, std::u16string& out) const
{
    out.clear();
    if (!ApplyPattern(datePattern, when, out))
    {
        return false;
    }
    out.push_back(u' ');
    return ApplyPattern(timePattern, when, out);
}

DateTime GetCurrentDateTime()
{
    return LocalDateTime(static_cast<int64_t>(std::time(nullptr)));
}

DateTime LocalDateTime(int64_t secondsSince1970)
{
    const auto now = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    localtime_r(&now, &local);
    DateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    return t;
}
}  // namespace loc
