/*
 * These tests compare the formatter with fixed expected text. It follows printf but has forms and
 * rules of its own, such as the I64 prefix, UTF-16 text turned into UTF-8, and limits on width and
 * precision. Format returns a string, FormatTo fills a buffer of fixed size, and VFormatAppend
 * adds to an existing string. FormatUnchecked takes formats that the checked forms would refuse at
 * compile time.
 */
#include "engine/debug/format.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace
{
// The text is formatted while the table is being built. The format member holds the source text of
// the whole argument list and is only used in failure messages.
struct FormatCase
{
    const char* format;
    std::string actual;
    const char* expected;
};

#define FORMAT_CASE(expected, ...)                      \
    FormatCase                                          \
    {                                                   \
#__VA_ARGS__, db::Format(__VA_ARGS__), expected \
    }

// In the UTF-16 rows, precision counts 16-bit units: a pair of surrogates needs two, so "%.1ls"
// gives nothing and "%.2ls" gives the whole character. Width counts characters, not bytes: one
// two-byte letter in "%4ls" gets three spaces.
TEST(Format, Table)
{
    int untouched = 99;
    // Short types keep only their low bits: 70000 - 65536 = 4464 for %hd, and 257 - 256 = 1 for
    // %hhu. A star width of -4 means left-aligned in 4 columns, and a star precision of -1 counts
    // as none, so "abc" stays whole.
    const FormatCase cases[] = {
        // Integers, flags, width.
        FORMAT_CASE("42", "%d", 42),
        FORMAT_CASE("   42|", "%5d|", 42),
        FORMAT_CASE("42   |", "%-5d|", 42),
        FORMAT_CASE("-0042", "%05d", -42),
        FORMAT_CASE("+7  7", "%+d % d", 7, 7),
        FORMAT_CASE("-1", "%i", -1),
        FORMAT_CASE("4000000000", "%u", 4000000000u),
        FORMAT_CASE("ff 0XFF 10", "%x %#X %o", 255, 255, 8),
        FORMAT_CASE("4464 1", "%hd %hhu", 70000, 257),
        // The data's long is 32 bits.
        FORMAT_CASE("4294967295 -5", "%lu %ld", uint32_t{4294967295u}, int32_t{-5}),
        // 64-bit forms.
        FORMAT_CASE("-9223372036854775808", "%I64d", std::numeric_limits<int64_t>::min()),
        FORMAT_CASE("18446744073709551615", "%I64u", std::numeric_limits<uint64_t>::max()),
        FORMAT_CASE("123456789abcdef 123456789ABCDEF", "%I64x %I64X", 0x123456789abcdefull,
                    0x123456789abcdefull),
        FORMAT_CASE("[0000000000000010]", "[%016I64x]", uint64_t{16}),
        FORMAT_CASE("-3 7", "%I32d %Iu", -3, size_t{7}),
        FORMAT_CASE("-8 9 10 -11", "%lld %llu %zu %jd", -8ll, 9ull, size_t{10}, intmax_t{-11}),
        // Floating point.
        FORMAT_CASE("3.14|   3.142|", "%.2f|%8.3f|", 3.14159, 3.14159),
        FORMAT_CASE("1.234568e+04 0.0001", "%e %g", 12345.678, 0.0001),
        FORMAT_CASE("1.500000 0x1p+0", "%Lf %a", 1.5L, 1.0),
        // Narrow chars and text.
        FORMAT_CASE("A  A", "%c%3c", 'A', 'A'),
        FORMAT_CASE("abc|ab|  abc|abc  |", "%s|%.2s|%5s|%-5s|", "abc", "abc", "abc", "abc"),
        FORMAT_CASE("(null) narrow n", "%s %hs %hc", static_cast<const char*>(nullptr), "narrow",
                    'n'),
        // UTF-16 text and chars.
        FORMAT_CASE("h\xC3\xA9 h\xC3\xA9 h\xC3\xA9", "%ls %ws %S", u"h\u00E9", u"h\u00E9",
                    u"h\u00E9"),
        FORMAT_CASE("<\xF0\x9F\x98\x80>", "<%ls>", u"\xD83D\xDE00"),
        FORMAT_CASE("(null)", "%ls", static_cast<const char16_t*>(nullptr)),
        FORMAT_CASE("[] [\xF0\x9F\x98\x80]", "[%.1ls] [%.2ls]", u"\xD83D\xDE00x", u"\xD83D\xDE00x"),
        FORMAT_CASE("   \xC3\xA9|\xC3\xA9  |", "%4ls|%-3ls|", u"\u00E9", u"\u00E9"),
        FORMAT_CASE("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "%lc%wc%C", 0x20AC, 0x20AC, 0x20AC),
        FORMAT_CASE("player \"S\xC3\xB8ren\" finished [42]", "player \"%ws\" finished [%lu]",
                    u"S\u00F8ren", uint32_t{42}),
        // Star width and precision.
        FORMAT_CASE("   7|7   |", "%*d|%*d|", 4, 7, -4, 7),
        FORMAT_CASE("ab|abc", "%.*s|%.*s", 2, "abcdef", -1, "abc"),
        // Percent and %n.
        FORMAT_CASE("100% %", "100%% %%"),
        FORMAT_CASE("ab", "a%nb", &untouched),
        FORMAT_CASE("0x1234", "%p", reinterpret_cast<void*>(0x1234)),
    };
    for (const FormatCase& c : cases)
    {
        EXPECT_EQ(c.actual, c.expected) << "format: " << c.format;
    }
    // The %n row was given this address; it takes the argument but writes nothing through it.
    EXPECT_EQ(untouched, 99);
}

// The checked forms refuse these at compile time; formats made at run time can still hold them.
TEST(Format, UnknownAndDanglingFormsAreCopiedAsText)
{
    // Unknown forms use up no argument, so the 5 is still there for %d.
    EXPECT_EQ(db::FormatUnchecked("%k %y %d", 5), "%k %y 5");
    EXPECT_EQ(db::FormatUnchecked("abc%"), "abc%");
}

TEST(Format, HugeWidthIsLimited)
{
    EXPECT_EQ(db::Format("%999999999d", 1).size(), 4096u);
    // Width and precision are both cut to 4096. Here that gives 4096 decimals plus the "1." in
    // front, 4098 in all.
    EXPECT_EQ(db::Format("%.999999999f", 1.0).size(), 4098u);
}

TEST(Format, NullFormatGivesEmptyText)
{
    EXPECT_EQ(db::Format(nullptr), "");
}

TEST(Format, FormatToTruncatesAndTerminates)
{
    char buffer[8];
    // Returns the number of characters stored without the terminator, not the full length as
    // snprintf would: 8 bytes hold 7 of the 11.
    EXPECT_EQ(db::FormatTo(buffer, sizeof(buffer), "%s", "hello world"), 7u);
    EXPECT_STREQ(buffer, "hello w");
    EXPECT_EQ(db::FormatTo(buffer, sizeof(buffer), "%d", 1234567), 7u);
    EXPECT_STREQ(buffer, "1234567");
    EXPECT_EQ(db::FormatTo(buffer, sizeof(buffer), "%I64d", int64_t{-12}), 3u);
    EXPECT_STREQ(buffer, "-12");
    // One byte has room for the terminator only.
    EXPECT_EQ(db::FormatTo(buffer, 1, "%s", "x"), 0u);
    EXPECT_STREQ(buffer, "");
    // With size 0 nothing is written, not even a terminator, so the null buffer is allowed.
    EXPECT_EQ(db::FormatTo(nullptr, 0, "%s", "x"), 0u);

    // Bytes past the size stay untouched.
    char guarded[6] = {'#', '#', '#', '#', '#', '#'};
    // Each letter takes two bytes in UTF-8. The limit counts bytes, so of the four, three are
    // stored and the terminator takes index 3.
    EXPECT_EQ(db::FormatTo(guarded, 4, "%ls", u"\u00E9\u00E9"), 3u);
    EXPECT_EQ(guarded[3], '\0');
    EXPECT_EQ(guarded[4], '#');
}
}  // namespace

namespace
{
// Turns variable arguments into the va_list that VFormatAppend needs. The string is taken by
// value, so the caller's text is not changed.
std::string AppendFormatted(std::string out, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    db::VFormatAppend(out, fmt, args);
    va_end(args);
    return out;
}
}  // namespace

// Appending keeps what the string held and gives what Format gives after it.
TEST(Format, AppendKeepsTheTextBeforeIt)
{
    EXPECT_EQ(AppendFormatted("squad ", "%u refuses %s", 7u, "the order"),
              "squad " + db::Format("%u refuses %s", 7u, "the order"));
    // "2.5" is three characters wide, so a width of 5 puts two spaces in front.
    EXPECT_EQ(AppendFormatted("", "%5.1f|", 2.5), "  2.5|");
    EXPECT_EQ(AppendFormatted("kept", ""), "kept");
}
