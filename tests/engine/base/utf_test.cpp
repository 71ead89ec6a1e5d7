/*
 * Checks the conversions between UTF-8 and UTF-16 with one table of cases per direction, then with
 * a round trip over code points. Each table drives one parameterized test, and the case's name
 * becomes part of the test's name. Malformed input does not make a conversion fail: the bad parts
 * come out as U+FFFD, which is EF BF BD in UTF-8, and the text around them is kept.
 */
#include "engine/base/utf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace
{
struct Utf8Case
{
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// GoogleTest finds this by the argument's type and prints the case's name when a test fails.
void PrintTo(const Utf8Case& c, std::ostream* os)
{
    *os << c.name;
}

class Utf8ToUtf16Test : public testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8ToUtf16Test, Converts)
{
    EXPECT_EQ(base::Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// The number of replacements matters. A sequence that is valid so far but cut short gives one: E2
// 82 at the end becomes a single U+FFFD. Where the second byte is not allowed after its lead, each
// byte gives its own, so E0 80 AF becomes three. The embedded NUL case passes its length, since a
// plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8ToUtf16Test,
    testing::Values(Utf8Case{"Empty", "", u""}, Utf8Case{"Ascii", "Ab 1", u"Ab 1"},
                    Utf8Case{"TwoByte", "\xC3\xA9", u"\u00E9"},
                    Utf8Case{"ThreeByte", "\xE2\x82\xAC", u"\u20AC"},
                    Utf8Case{"LastBmp", "\xEF\xBF\xBF", u"\uFFFF"},
                    Utf8Case{"FourByteToPair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                    Utf8Case{"MaxCodePoint", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
                    Utf8Case{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                    Utf8Case{"OverlongTwoByte", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"OverlongFourByte", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"AboveMax", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"InvalidLead", "\xF5\xFF", u"\uFFFD\uFFFD"},
                    Utf8Case{"TruncatedAtEnd", "x\xE2\x82", u"x\uFFFD"},
                    Utf8Case{"TruncatedBeforeAscii",
                             "\xF0\x9F"
                             "A",
                             u"\uFFFDA"},
                    Utf8Case{"EmbeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

struct Utf16Case
{
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

void PrintTo(const Utf16Case& c, std::ostream* os)
{
    *os << c.name;
}

class Utf16ToUtf8Test : public testing::TestWithParam<Utf16Case>
{
};

TEST_P(Utf16ToUtf8Test, Converts)
{
    EXPECT_EQ(base::Utf16ToUtf8(GetParam().utf16), GetParam().utf8);
}

// A high surrogate pairs only with a low one directly behind it: in D800 D83D DE00 the first unit
// is replaced and the other two form one four-byte character.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf16ToUtf8Test,
    testing::Values(Utf16Case{"Ascii", u"Hi", "Hi"}, Utf16Case{"TwoByte", u"\u00E9", "\xC3\xA9"},
                    Utf16Case{"ThreeByte", u"\u20AC", "\xE2\x82\xAC"},
                    Utf16Case{"PairToFourByte", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
                    Utf16Case{"LoneHigh", u"a\xD83Dz", "a\xEF\xBF\xBDz"},
                    Utf16Case{"LoneLow", u"\xDE00", "\xEF\xBF\xBD"},
                    Utf16Case{"HighAtEnd", u"a\xD83D", "a\xEF\xBF\xBD"},
                    Utf16Case{"ReversedPair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    Utf16Case{"TwoHighsThenLow", u"\xD800\xD83D\xDE00",
                              "\xEF\xBF\xBD\xF0\x9F\x98\x80"}),
    [](const testing::TestParamInfo<Utf16Case>& info) { return info.param.name; });

TEST(Utf, EveryValidCodePointRoundTrips)
{
    // Takes each value below 0x3000, which covers the changes from one to two to three bytes at
    // 0x80 and 0x800, and from there one in 97.
    for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x3000 ? 1 : 97))
    {
        // Surrogates are not characters of their own; AppendUtf8 would write U+FFFD for them.
        if (c >= 0xD800 && c <= 0xDFFF)
        {
            continue;
        }
        std::string utf8;
        base::AppendUtf8(utf8, c);
        const std::u16string utf16 = base::Utf8ToUtf16(utf8);
        ASSERT_EQ(utf16.size(), c < 0x10000 ? 1u : 2u) << std::hex << static_cast<uint32_t>(c);
        ASSERT_EQ(base::Utf16ToUtf8(utf16), utf8) << std::hex << static_cast<uint32_t>(c);
    }
}

TEST(Utf, AppendUtf8ReplacesInvalidCodePoints)
{
    std::string out;
    // A surrogate, then the first value above the Unicode maximum of 0x10FFFF.
    base::AppendUtf8(out, 0xD800);
    base::AppendUtf8(out, 0x110000);
    EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}
}  // namespace
