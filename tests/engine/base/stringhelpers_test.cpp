/*
 * Checks helpers for C strings and UTF-16 text: bounded copies and appends, conversions to and
 * from UTF-8, case-blind comparison, two hashes and trimming. The inputs sit mainly at the edges:
 * text longer than the buffer, null pointers, a size of 0, overlapping buffers and malformed
 * encodings. Buffers are often filled with a known value first, so that a test can tell a
 * destination left alone from one that was emptied.
 */
#include "engine/base/stringhelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
TEST(StringHelpersTest, FixedCopiesKeepTheirLimitAndTerminate)
{
    const std::string longText(600, 'x');
    char b128[128];
    char b256[256];
    char b512[512];
    ast::CopyString127(b128, longText.c_str());
    EXPECT_EQ(std::strlen(b128), 127u);
    ast::FixedString128Assign(b128, "short");
    EXPECT_STREQ(b128, "short");
    ast::CopyString255(b256, longText.c_str());
    EXPECT_EQ(std::strlen(b256), 255u);
    ast::CopyStringBounded512(b512, longText.c_str());
    EXPECT_EQ(std::strlen(b512), 511u);

    ast::CopyString255(b256, "same");
    ast::CopyString255(b256, b256);
    EXPECT_STREQ(b256, "same");
    ast::CopyString255(b256, nullptr);
    EXPECT_STREQ(b256, "");

    char small[4] = {'q', 'q', 'q', 'q'};
    ast::CopyStringTruncated(small, "abcdef", sizeof(small));
    EXPECT_STREQ(small, "abc");
    // A limit of 0 leaves no room even for a terminator, so the buffer is not touched.
    ast::CopyStringTruncated(small, "zz", 0);
    EXPECT_STREQ(small, "abc");
    char overlap[8] = "abcdef";
    // The source begins two characters into the destination, so the copy must cope with
    // overlapping ranges.
    ast::CopyStringTruncated(overlap, overlap + 2, sizeof(overlap));
    EXPECT_STREQ(overlap, "cdef");
}

TEST(StringHelpersTest, AppendsStopOneShortOfTheLimit)
{
    struct Case
    {
        size_t start;
        size_t expected;
    };
    const std::string longText(600, 'y');
    // An append fills up to 254 characters, one fewer than a copy allows. Text that already holds
    // 255 is left as it is, not cut back.
    for (const Case& c : {Case{0, 254}, Case{250, 254}, Case{254, 254}, Case{255, 255}})
    {
        char text[256];
        ast::CopyString255(text, std::string(c.start, 'a').c_str());
        ast::AppendString255(text, longText.c_str());
        EXPECT_EQ(std::strlen(text), c.expected) << "start " << c.start;
    }
    char text128[128] = "ab";
    ast::AppendString127(text128, "cd");
    EXPECT_STREQ(text128, "abcd");
    ast::AppendString127(text128, longText.c_str());
    EXPECT_EQ(std::strlen(text128), 126u);
    char text512[512] = "";
    ast::AppendString511(text512, longText.c_str());
    EXPECT_EQ(std::strlen(text512), 510u);
}

TEST(StringHelpersTest, ConversionsReportBadDataAndShortBuffers)
{
    std::u16string wide = u"keep";
    EXPECT_TRUE(ast::Utf8ToWide("\xC3\xA9", wide));
    EXPECT_EQ(wide, u"\u00E9");
    // The sequence lacks its second byte: the call fails and the output keeps the earlier result.
    EXPECT_FALSE(ast::Utf8ToWide("a\xC3", wide));
    EXPECT_EQ(wide, u"\u00E9");
    EXPECT_TRUE(ast::Utf8ToWide("", wide));
    EXPECT_EQ(wide, u"");

    std::string narrow = "keep";
    EXPECT_TRUE(ast::WideToUtf8(u"\xD83D\xDE00", narrow));
    EXPECT_EQ(narrow, "\xF0\x9F\x98\x80");
    EXPECT_FALSE(ast::WideToUtf8(std::u16string(1, u'\xD800'), narrow));
    EXPECT_EQ(narrow, "\xF0\x9F\x98\x80");
    EXPECT_EQ(ast::Utf8ToWideString("\xFF"), u"");
    EXPECT_EQ(ast::WideToUtf8String(u"\u00E9"), "\xC3\xA9");

    char16_t wbuf[3] = {u'q', u'q', u'q'};
    EXPECT_TRUE(ast::Utf8ToWideBuffer(nullptr, wbuf, 3));
    EXPECT_EQ(wbuf[0], u'\0');
    EXPECT_TRUE(ast::Utf8ToWideBuffer("ab", wbuf, 3));
    EXPECT_EQ(std::u16string(wbuf), u"ab");
    // Three characters and the terminator need 4 places. Unlike the string form, the buffer form
    // empties its output on failure.
    EXPECT_FALSE(ast::Utf8ToWideBuffer("abc", wbuf, 3));
    EXPECT_EQ(wbuf[0], u'\0');
    EXPECT_FALSE(ast::Utf8ToWideBuffer("\xC0\xAF", wbuf, 3));

    char buf[3] = {'q', 'q', 'q'};
    EXPECT_TRUE(ast::WideToUtf8Buffer(u"\u00E9", buf, 3));
    EXPECT_STREQ(buf, "\xC3\xA9");
    // The euro sign takes three bytes in UTF-8, which leaves no place for the terminator.
    EXPECT_FALSE(ast::WideToUtf8Buffer(u"\u20AC", buf, 3));
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(ast::WideToUtf8Buffer(nullptr, buf, 3));
    EXPECT_FALSE(ast::WideToUtf8Buffer(u"a", buf, 0));
}

TEST(StringHelpersTest, CaseBlindComparisonFoldsLettersOnly)
{
    EXPECT_TRUE(ast::StringEqualNoCase("Abc", "aBC"));
    // These two differ only in bit 0x20, just as A and a do, so folding by that bit alone would
    // call them equal.
    EXPECT_FALSE(ast::StringEqualNoCase("a[", "A{"));
    EXPECT_FALSE(ast::StringEqualNoCase("abc", "abcd"));
    EXPECT_FALSE(ast::StringEqualNoCase("\xC9", "\xE9"));
}

TEST(StringHelpersTest, Djb2HashTakesBytesAsSigned)
{
    EXPECT_EQ(ast::HashStringDJB2(""), 5381u);
    EXPECT_EQ(ast::HashStringDJB2(nullptr), 5381u);
    // 5381 * 33 + 97 = 177670, where 97 is the code of a.
    EXPECT_EQ(ast::HashStringDJB2("a"), 177670u);
    EXPECT_EQ(ast::HashStringDJB2("\x80"), 5381u * 33u - 128u);
}

// Published FNV-1a test vectors; bytes above 0x7f are taken as unsigned.
TEST(StringHelpersTest, Fnv1aHashMatchesKnownValuesAndContinues)
{
    EXPECT_EQ(ast::HashStringFNV1a(""), ast::kFNV1aOffsetBasis);
    EXPECT_EQ(ast::HashStringFNV1a("a"), 0xe40c292cu);
    EXPECT_EQ(ast::HashStringFNV1a("foobar"), 0xbf9cf968u);
    EXPECT_EQ(ast::HashStringFNV1a("\x80"), (2166136261u ^ 0x80u) * 16777619u);
    // The second argument is the hash so far, so a text can be hashed in pieces.
    EXPECT_EQ(ast::HashStringFNV1a("bar", ast::HashStringFNV1a("foo")),
              ast::HashStringFNV1a("foobar"));
}

TEST(StringHelpersTest, TrimsSpacesOnly)
{
    EXPECT_EQ(ast::TrimW(u"  a b  "), u"a b");
    EXPECT_EQ(ast::TrimW(u"   "), u"");
    EXPECT_EQ(ast::TrimLeftW(u"  a "), u"a ");
    EXPECT_EQ(ast::TrimRightW(u" a  "), u" a");
    EXPECT_EQ(ast::TrimW(u"\ta\t"), u"\ta\t");
    EXPECT_EQ(ast::TrimLeftW(u""), u"");
}
}  // namespace
