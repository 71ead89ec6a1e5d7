/*
 * Checks how Localizer writes numbers, dates and times into caller-owned UTF-16 buffers under
 * different locales. Separators and field order come from the current locale, which is shared
 * state, so tests select it before the call and the fixture puts English back afterwards. No
 * string tables are needed. Buffer sizes count char16_t units including the terminator, and a
 * failed call leaves an empty string rather than a partial one or the old content.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/localizer/localizer.h"

namespace
{
// Only TearDown resets the locale, so a test that needs a particular one sets it itself or relies
// on English being in force at the start.
class NumbersDatesTest : public ::testing::Test
{
protected:
    void TearDown() override { Localizer::SetLocale("english"); }

    // Reads up to the terminator, so each comparison also depends on the buffer being properly
    // terminated.
    static std::u16string Text(const char16_t* buffer) { return std::u16string(buffer); }
};

TEST_F(NumbersDatesTest, IntegersAreGroupedPerLocale)
{
    struct Case
    {
        const char* locale;
        int64_t value;
        std::u16string expected;
    };
    // The smallest int64_t has no positive counterpart in the same type, so negating it before
    // printing the digits would overflow. 999 and 1000 sit on both sides of the first separator,
    // and "ENGLISH" shows that locale names ignore case.
    const Case cases[] = {
        {"english", 0, u"0"},
        {"english", 999, u"999"},
        {"english", 1000, u"1,000"},
        {"english", -1234567, u"-1,234,567"},
        {"english", std::numeric_limits<int64_t>::min(), u"-9,223,372,036,854,775,808"},
        {"ENGLISH", 123456, u"123,456"},
        {"german", 1234567, u"1.234.567"},
        {"french", 1234567, u"1\u00A0234\u00A0567"},
        {"russian", -12345, u"-12\u00A0345"},
        {"tchinese", 100000, u"100,000"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Localizer::SetLocale(c.locale)) << c.locale;
        char16_t buffer[32];
        EXPECT_TRUE(Localizer::ConvertNumber2Localized(c.value, buffer, 32)) << c.value;
        EXPECT_EQ(Text(buffer), c.expected) << c.locale << " " << c.value;
    }
    ASSERT_TRUE(Localizer::SetLocale("polish"));
    char16_t buffer[32];
    // This value does not fit int64_t and would turn into -1 if it went through a signed
    // conversion. Its 20 digits and 6 separators take 26 units, so 32 are enough.
    EXPECT_TRUE(
        Localizer::ConvertNumber2Localized(std::numeric_limits<uint64_t>::max(), buffer, 32));
    EXPECT_EQ(Text(buffer), u"18\u00A0446\u00A0744\u00A0073\u00A0709\u00A0551\u00A0615");
}

TEST_F(NumbersDatesTest, UnknownLocaleFallsBackToEnglish)
{
    // Starting from German tells a real fallback apart from a locale that was merely left
    // unchanged.
    ASSERT_TRUE(Localizer::SetLocale("german"));
    EXPECT_FALSE(Localizer::SetLocale("klingon"));
    EXPECT_EQ(Localizer::GetLocale(), "english");
    char16_t buffer[16];
    EXPECT_TRUE(Localizer::ConvertNumber2Localized(1000, buffer, 16));
    EXPECT_EQ(Text(buffer), u"1,000");
}

TEST_F(NumbersDatesTest, FloatsWithFixedDecimals)
{
    struct Case
    {
        float value;
        int decimals;
        std::u16string english;
        std::u16string german;
    };
    // 2.25 is exact in binary, so it is a true tie and shows the rounding rule. -0.04 rounds to
    // zero at one decimal, and the sign has to be decided after rounding to avoid a minus there.
    // Six decimals is the most that is accepted.
    const Case cases[] = {
        {2.25f, 1, u"2.3", u"2,3"},  // exact half: away from zero
        {-2.25f, 1, u"-2.3", u"-2,3"},
        {0.04f, 1, u"0.0", u"0,0"},
        {-0.04f, 1, u"0.0", u"0,0"},  // no "-0.0"
        {1234567.0f, 0, u"1,234,567", u"1.234.567"},
        {1234.5f, 2, u"1,234.50", u"1.234,50"},
        {0.001f, 3, u"0.001", u"0,001"},
        {12.0f, 6, u"12.000000", u"12,000000"},
    };
    for (const Case& c : cases)
    {
        char16_t buffer[32];
        Localizer::SetLocale("english");
        EXPECT_TRUE(Localizer::ConvertNumber2Localized(c.value, c.decimals, buffer, 32));
        EXPECT_EQ(Text(buffer), c.english) << c.value;
        Localizer::SetLocale("german");
        EXPECT_TRUE(Localizer::ConvertNumber2Localized(c.value, c.decimals, buffer, 32));
        EXPECT_EQ(Text(buffer), c.german) << c.value;
    }

    // The old content makes it visible that a failure clears the buffer instead of leaving it
    // alone.
    char16_t buffer[64] = u"old";
    EXPECT_FALSE(
        Localizer::ConvertNumber2Localized(std::numeric_limits<float>::quiet_NaN(), 1, buffer, 64));
    EXPECT_EQ(Text(buffer), u"");
    EXPECT_FALSE(
        Localizer::ConvertNumber2Localized(std::numeric_limits<float>::infinity(), 1, buffer, 64));
    // Decimals must lie in 0 to 6; 7 and -1 fall just outside.
    EXPECT_FALSE(Localizer::ConvertNumber2Localized(1.0f, 7, buffer, 64));
    EXPECT_FALSE(Localizer::ConvertNumber2Localized(1.0f, -1, buffer, 64));
    EXPECT_TRUE(
        Localizer::ConvertNumber2Localized(std::numeric_limits<float>::max(), 0, buffer, 64));
    // The largest float is about 3.4e38, hence 39 digits, and (39 - 1) / 3 gives 12 separators.
    // The 51 units plus terminator fit in 64.
    EXPECT_EQ(Text(buffer).size(), 39u + 12u);  // 39 digits, 12 group separators
}

TEST_F(NumbersDatesTest, NumbersThatDoNotFitAreLeftEmpty)
{
    char16_t buffer[8] = u"old";
    // Seven units and the terminator fill the buffer exactly, so an off-by-one in the size check
    // would fail here.
    EXPECT_TRUE(Localizer::ConvertNumber2Localized(123456, buffer, 8));  // "123,456" = 7 units
    EXPECT_EQ(Text(buffer), u"123,456");
    // "1,234,567" needs nine units plus the terminator. The buffer still holds the previous
    // result, which must not survive.
    EXPECT_FALSE(Localizer::ConvertNumber2Localized(1234567, buffer, 8));
    EXPECT_EQ(Text(buffer), u"");
    // The size passed is 6, less than the real buffer: "12.500" is six units and leaves no room
    // for the terminator.
    EXPECT_FALSE(Localizer::ConvertNumber2Localized(12.5f, 3, buffer, 6));
    EXPECT_EQ(Text(buffer), u"");
    // With size 0 or a null buffer there is nowhere to put even a terminator, so the call can only
    // report failure.
    EXPECT_FALSE(Localizer::ConvertNumber2Localized(5, buffer, 0));
    EXPECT_FALSE(Localizer::ConvertNumber2Localized(5, static_cast<char16_t*>(nullptr), 8));
}

TEST_F(NumbersDatesTest, FormatFormLaysOutWithoutGrouping)
{
    struct Case
    {
        int64_t value;
        const char* format;
        bool ok;
        std::u16string expected;
    };
    // The width is a minimum and includes the sign: -5 with "%03d" gives "-05", while 123 is not
    // cut by "%02d". The I64 and ll size prefixes are accepted, and a format needs exactly one
    // integer conversion, so an empty one, "%s" and two conversions all fail.
    const Case cases[] = {
        {5, "%02d", true, u"05"},      {59, "%02d", true, u"59"},   {123, "%02d", true, u"123"},
        {12345, "%d", true, u"12345"}, {-5, "%03d", true, u"-05"},  {7, "%3d", true, u"  7"},
        {7, "%-3d|", true, u"7  |"},   {7, "%I64d%%", true, u"7%"}, {7, "%lli", true, u"7"},
        {7, "", false, u""},           {7, "%s", false, u""},       {7, "%d %d", false, u""},
        {7, "%99d", false, u""},       {7, "%", false, u""},
    };
    for (const Case& c : cases)
    {
        char16_t buffer[16] = u"old";
        // A string as second argument selects the overload that ignores the locale: 12345 comes
        // out without a comma although English is active.
        EXPECT_EQ(Localizer::ConvertNumber2Localized(c.value, c.format, buffer, 16), c.ok)
            << c.format;
        EXPECT_EQ(Text(buffer), c.expected) << c.format;
    }
    char16_t buffer[8];
    EXPECT_FALSE(
        Localizer::ConvertNumber2Localized(5, static_cast<const char*>(nullptr), buffer, 8));
    // The low 32 bits of this value are all zero, so cutting it to an int would print "0" and fit.
    // Failing shows that "%d" takes the full 64 bits.
    EXPECT_TRUE(Localizer::ConvertNumber2Localized(std::numeric_limits<int64_t>::min(), "%d",
                                                   buffer, 8) == false);  // 20 units do not fit
}

TEST_F(NumbersDatesTest, DatesAndTimesPerLocale)
{
    // The fields are year, month, day, hour, minute and second. The morning has one-digit values
    // to reveal zero padding; the evening hour separates 12-hour from 24-hour clocks.
    const Localizer::DateTime morning{2024, 3, 7, 9, 5, 30};
    const Localizer::DateTime evening{2024, 11, 23, 21, 45, 0};
    struct Case
    {
        const char* locale;
        std::u16string date;
        std::u16string time;
        std::u16string eveningDateTime;
    };
    // Padding of date and hour is independent: Spanish pads the day and month but writes "9:05".
    // The seconds, 30 in the morning value, appear in no result.
    const Case cases[] = {
        {"english", u"3/7/2024", u"9:05 AM", u"11/23/2024 9:45 PM"},
        {"german", u"07.03.2024", u"09:05", u"23.11.2024 21:45"},
        {"french", u"07/03/2024", u"09:05", u"23/11/2024 21:45"},
        {"spanish", u"07/03/2024", u"9:05", u"23/11/2024 21:45"},
        {"czech", u"7. 3. 2024", u"9:05", u"23. 11. 2024 21:45"},
        {"tchinese", u"2024/3/7", u"09:05", u"2024/11/23 21:45"},
        {"hungarian", u"2024. 03. 07.", u"9:05", u"2024. 11. 23. 21:45"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Localizer::SetLocale(c.locale));
        char16_t buffer[64];
        EXPECT_TRUE(Localizer::GetLocalizedDate(morning, buffer, 64));
        EXPECT_EQ(Text(buffer), c.date) << c.locale;
        EXPECT_TRUE(Localizer::GetLocalizedTime(morning, buffer, 64));
        EXPECT_EQ(Text(buffer), c.time) << c.locale;
        EXPECT_TRUE(Localizer::GetLocalizedDateTime(evening, buffer, 64));
        EXPECT_EQ(Text(buffer), c.eveningDateTime) << c.locale;
    }

    Localizer::SetLocale("english");
    char16_t buffer[64];
    // Midnight and noon are the edges of the 12-hour clock: hour 0 and hour 12 both print as 12,
    // and only AM or PM differs, so a plain hour % 12 would give "0:00 AM".
    EXPECT_TRUE(Localizer::GetLocalizedTime(Localizer::DateTime{2024, 1, 1, 0, 0, 0}, buffer, 64));
    EXPECT_EQ(Text(buffer), u"12:00 AM");
    EXPECT_TRUE(
        Localizer::GetLocalizedTime(Localizer::DateTime{2024, 1, 1, 12, 30, 0}, buffer, 64));
    EXPECT_EQ(Text(buffer), u"12:30 PM");
}

TEST_F(NumbersDatesTest, BadMomentsAndSmallBuffersFail)
{
    // Each moment has exactly one field out of range, so every check is tested alone. The year
    // must have one to four digits and not be 0.
    const Localizer::DateTime bad[] = {
        {2024, 0, 1, 0, 0, 0},  {2024, 13, 1, 0, 0, 0}, {2024, 1, 0, 0, 0, 0},
        {2024, 1, 32, 0, 0, 0}, {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0},
        {2024, 1, 1, 0, 0, 61}, {0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0},
    };
    for (const Localizer::DateTime& t : bad)
    {
        char16_t buffer[64] = u"old";
        EXPECT_FALSE(Localizer::GetLocalizedDateTime(t, buffer, 64));
        EXPECT_EQ(Text(buffer), u"");
    }
    char16_t small[8] = u"old";
    // The English date "11/23/2024" takes ten units and cannot fit in eight; no shortened date may
    // be left behind.
    EXPECT_FALSE(Localizer::GetLocalizedDate(Localizer::DateTime{2024, 11, 23, 0, 0, 0}, small, 8));
    EXPECT_EQ(Text(small), u"");

    // Now: some text in a 32-unit buffer, as the date line of a save uses.
    char16_t date[32];
    char16_t time[32];
    // These overloads read the clock, so their text differs from run to run and can only be
    // checked for being present.
    EXPECT_TRUE(Localizer::GetLocalizedDate(date, 32));
    EXPECT_TRUE(Localizer::GetLocalizedTime(time, 32));
    EXPECT_FALSE(Text(date).empty());
    EXPECT_FALSE(Text(time).empty());
    const Localizer::DateTime now = Localizer::GetCurrentDateTime();
    EXPECT_GE(now.year, 2020);
}
}  // namespace
