/*
 * Checks how numbered placeholders such as "%1%" or "%2NAME%" are filled with texts and numbers. A
 * small string table is compiled from text and loaded before each test, so a format can be given
 * directly or by its table id. Results go into a LocString or into a fixed buffer, and the return
 * value tells whether everything could be filled in completely. Locale, mode and loaded table are
 * static state that the fixture sets and restores, because number formats depend on the locale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"

namespace
{
class FormatTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // Each line holds an id, a tab and the text. The compiled bytes are loaded from memory, so
        // no file is needed.
        ASSERT_TRUE(
            loc::StringTableSource::Compile("100\t%2% before %1%, then %2% again\n"
                                            "101\tLevel %1LEVEL%\n"
                                            "102\tno placeholders\n"
                                            "103\t%1% and %3%\n",
                                            bytes, &error))
            << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "formats", &error)) << error;
        Localizer::SetLocale("english");
        Localizer::SetOperatingMode(Localizer::kModeNormal);
    }
    void TearDown() override
    {
        Localizer::ResUnload();
        // One test switches to German, which would change the number separators in those that
        // follow.
        Localizer::SetLocale("english");
        Localizer::SetOperatingMode(Localizer::kModeNormal);
    }
};

TEST_F(FormatTextTest, PlaceholdersTakeTheirNumberedArgument)
{
    struct Case
    {
        std::u16string format;
        std::u16string expected;
    };
    // Arguments: 1 "one", 2 "two", 3 "three".
    const Case cases[] = {
        {u"%1% %2% %3%", u"one two three"},
        {u"%3%-%1%-%2%", u"three-one-two"},                    // out of order
        {u"%1%%1%%1%", u"oneoneone"},                          // repeated, adjacent
        {u"%1BASIC% \n%2DAMAGE% %3DPS%", u"one \ntwo three"},  // labels
        {u"%1A_2b%", u"one"},                                  // label of letters, digits, '_'
        {u"LOC: %1TEXT%", u"LOC: one"},
        {u"%01%", u"one"},  // leading zero in the number
        {u"", u""},
        {u"100% sure", u"100% sure"},  // lone '%' is text
        {u"50%% %1%", u"50%% one"},
        {u"%0% %1 %", u"%0% %1 %"},  // no argument 0; no closing '%'
        {u"%1-x% %%1%", u"%1-x% %one"},
        {u"trailing %1", u"trailing %1"},
        {u"%", u"%"},
    };
    for (const Case& c : cases)
    {
        LocString out;
        EXPECT_TRUE(Localizer::FormatText(out, c.format, u"one", u"two", u"three"))
            << std::string(c.format.begin(), c.format.end());
        EXPECT_EQ(out.GetText(), c.expected) << std::string(c.format.begin(), c.format.end());
        // Text built from a format does not come from a table entry, so its id is 0.
        EXPECT_EQ(out.GetID(), 0u);
    }
}

TEST_F(FormatTextTest, FormatsTableTextsById)
{
    LocString out;
    EXPECT_TRUE(Localizer::FormatText(out, 100, u"A", u"B"));
    EXPECT_EQ(out.GetText(), u"B before A, then B again");
    EXPECT_TRUE(Localizer::FormatText(out, 101, 12));
    EXPECT_EQ(out.GetText(), u"Level 12");
    EXPECT_TRUE(Localizer::FormatText(out, 102));
    EXPECT_EQ(out.GetText(), u"no placeholders");
    // Extra arguments are fine.
    EXPECT_TRUE(Localizer::FormatText(out, 102, 1, 2, 3));
    EXPECT_EQ(out.GetText(), u"no placeholders");
}

TEST_F(FormatTextTest, ArgumentKinds)
{
    const LocString named(7, u"Kasrik");
    const std::u16string owned = u"owned";
    const char16_t* null = nullptr;
    LocString out;
    // A LocString gives its text and not its id, and a null string counts as empty. 4000000000
    // would turn negative if squeezed into a signed 32-bit value. The smallest int64_t is written
    // as a subtraction because its magnitude does not fit the type.
    EXPECT_TRUE(Localizer::FormatText(out, u"%1%|%2%|%3%|%4%|%5%|%6%|%7%|%8%", named, owned, null,
                                      -1234567, 4000000000u, int64_t{-9223372036854775807 - 1},
                                      uint64_t{18446744073709551615u},
                                      std::u16string_view(u"view")));
    EXPECT_EQ(out.GetText(),
              u"Kasrik|owned||-1,234,567|4,000,000,000|-9,223,372,036,854,775,808|"
              u"18,446,744,073,709,551,615|view");

    struct FloatCase
    {
        float value;
        std::u16string expected;
    };
    // At most two decimals are shown and closing zeros are dropped. 0.125 is exact in binary and
    // lies halfway, so it must round up to 0.13 and not to the even 0.12. -0.004 rounds to zero
    // and must lose its minus sign.
    const FloatCase floats[] = {
        {2.5f, u"2.5"},        {3.0f, u"3"},      {0.333f, u"0.33"},  {-0.004f, u"0"},
        {1234.5f, u"1,234.5"}, {0.125f, u"0.13"}, {-2.25f, u"-2.25"},
    };
    for (const FloatCase& f : floats)
    {
        EXPECT_TRUE(Localizer::FormatText(out, u"%1%", f.value)) << f.value;
        EXPECT_EQ(out.GetText(), f.expected) << f.value;
    }
    Localizer::SetLocale("german");
    EXPECT_TRUE(Localizer::FormatText(out, u"%1% / %2%", 1234.5f, 1234567));
    // German swaps the two separators: a point groups the thousands and a comma starts the
    // decimals.
    EXPECT_EQ(out.GetText(), u"1.234,5 / 1.234.567");
}

TEST_F(FormatTextTest, MissingArgumentsStayVisibleAndFail)
{
    LocString out;
    // The result is still written in full: known arguments are filled in, and the missing one
    // keeps its placeholder with its label.
    EXPECT_FALSE(Localizer::FormatText(out, u"%1% %2NAME% %1%", u"x"));
    EXPECT_EQ(out.GetText(), u"x %2NAME% x");
    EXPECT_FALSE(Localizer::FormatText(out, 103, u"a", u"b"));
    EXPECT_EQ(out.GetText(), u"a and %3%");
    EXPECT_FALSE(Localizer::FormatText(out, 101));
    EXPECT_EQ(out.GetText(), u"Level %1LEVEL%");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Values that are not finite get a readable text, but the call still reports failure.
    EXPECT_FALSE(Localizer::FormatText(out, u"%1% %2% %3%", nan, inf, -inf));
    EXPECT_EQ(out.GetText(), u"NaN Inf -Inf");
}

TEST_F(FormatTextTest, UnknownFormatIdAnswersItsNoKeyText)
{
    // Starts with an id and a text so that a call that left the output alone would be noticed.
    LocString out(5, u"old");
    EXPECT_FALSE(Localizer::FormatText(out, 999, u"x"));
    EXPECT_EQ(out.GetText(), u"$999 no key");
    char16_t buffer[32];
    EXPECT_FALSE(Localizer::FormatText(buffer, 32, 999u, 1));
    EXPECT_EQ(std::u16string(buffer), u"$999 no key");
}

TEST_F(FormatTextTest, Utf16TextPassesThroughUnchanged)
{
    const std::u16string emoji = u"\U0001F600\U0001F47E";  // two surrogate pairs
    LocString out;
    EXPECT_TRUE(
        Localizer::FormatText(out, u"\u00C9l\u00E8ve %1% \u4E2D\u6587 %2%", emoji, u"\u0416"));
    EXPECT_EQ(out.GetText(), u"\u00C9l\u00E8ve \U0001F600\U0001F47E \u4E2D\u6587 \u0416");
    // In UTF-8 each surrogate pair must become one sequence of four bytes, not two of three.
    EXPECT_EQ(Localizer::LocString2String(out),
              "\xC3\x89l\xC3\xA8ve \xF0\x9F\x98\x80\xF0\x9F\x91\xBE \xE4\xB8\xAD\xE6\x96\x87 "
              "\xD0\x96");
}

TEST_F(FormatTextTest, BufferFormsCutCleanlyAndReportIt)
{
    char16_t buffer[8];
    EXPECT_TRUE(Localizer::FormatText(buffer, 8, u"+%1%", 1200));
    EXPECT_EQ(std::u16string(buffer), u"+1,200");
    // The size counts the closing null: 7 characters and the null make 8. One more character is
    // cut off, and the buffer still ends in a null.
    EXPECT_TRUE(Localizer::FormatText(buffer, 8, u"%1%", u"1234567"));  // exactly fits
    EXPECT_EQ(std::u16string(buffer), u"1234567");
    EXPECT_FALSE(Localizer::FormatText(buffer, 8, u"%1%", u"12345678"));
    EXPECT_EQ(std::u16string(buffer), u"1234567");
    // A cut never leaves half a surrogate pair: "abcdef" + U+1F600 needs 8 units.
    EXPECT_FALSE(Localizer::FormatText(buffer, 8, u"abcdef%1%", u"\U0001F600"));
    EXPECT_EQ(std::u16string(buffer), u"abcdef");
    EXPECT_FALSE(Localizer::FormatText(buffer, 0, u"x"));
    EXPECT_FALSE(Localizer::FormatText(static_cast<char16_t*>(nullptr), 8, u"x"));

    // The argument may be the output buffer itself.
    char16_t same[32] = u"me";
    // The format starts with the second argument, so writing straight into the buffer would
    // overwrite "me" before it is used.
    EXPECT_TRUE(Localizer::FormatText(same, 32, 100, same, u"you"));
    EXPECT_EQ(std::u16string(same), u"you before me, then you again");
}

TEST_F(FormatTextTest, ArgsUsedIsTheHighestNumber)
{
    EXPECT_EQ(Localizer::GetArgsUsed(100), 2);
    EXPECT_EQ(Localizer::GetArgsUsed(101), 1);
    EXPECT_EQ(Localizer::GetArgsUsed(102), 0);
    // The text has only two placeholders, but the highest is 3, so three arguments are needed.
    EXPECT_EQ(Localizer::GetArgsUsed(103), 3);
    EXPECT_EQ(Localizer::GetArgsUsed(999), 0);
    // Labelled numbers count as well, and "%100%" is not taken as a placeholder, which leaves 99
    // as the highest.
    EXPECT_EQ(Localizer::GetArgsUsed(u"%9X% %99% %100%"), 99);
}
}  // namespace
