#pragma once

// How a locale writes numbers, dates and times. The known locales are the program's supported
// locale names; any other name falls back to the English conventions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace loc
{
// A calendar date and wall-clock time (month 1..12, day 1..31, hour 0..23).
struct DateTime
{
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct LocaleFormat
{
    // Case-insensitive; null for a name without its own conventions.
    static const LocaleFormat* Find(std::string_view localeName);
    static const LocaleFormat& English();

    // Integers with thousands grouping ("-1,234,567" in English).
    std::u16string FormatInteger(int64_t value) const;
    std::u16string FormatUnsigned(uint64_t value) const;
    // Rounded half away from zero to 0..6 decimals; false for NaN, infinity or bad decimals.
    bool FormatFloat(float value, int decimals, std::u16string& out) const;
    // False when a field is out of range.
    bool FormatDate(const DateTime& when, std::u16string& out) const;
    bool FormatTime(const DateTime& when, std::u16string& out) const;
    bool FormatDateTime(const DateTime& when, std::u16string& out) const;

    const char* name;
    char16_t groupSeparator;
    char16_t decimalSeparator;
    // Pattern letters: Y year (4 digits), M/m month (2 digits / as is), D/d day, H/h hour
    // 0..23, I hour 1..12, N minute (2 digits), S second (2 digits), p AM/PM; the rest literal.
    const char16_t* datePattern;
    const char16_t* timePattern;
};

// The local date and time now.
// The local calendar time of seconds since 1970.
DateTime LocalDateTime(int64_t secondsSince1970);
DateTime GetCurrentDateTime();
}  // namespace loc
