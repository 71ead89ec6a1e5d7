/*
 * Checks the printf-style helpers that write to fixed buffers and to std::string, and the one that
 * writes a pair of hex words to std::u16string. The buffer forms cut the text to fit and return
 * the number of characters stored. The string forms replace or append and return the number of
 * characters they wrote.
 */
#include "shared/assist/stringformat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// Text longer than every buffer is cut at the buffer's last character, never an abort.
TEST(StringFormatTest, FixedBuffersTruncateAndTerminate)
{
    const std::string longText(700, 'w');
    const char* text = longText.c_str();
    char b32[32];
    char b128[128];
    char b256[256];
    char path[260];
    char b512[512];
    char sized[10];
    char sizedToo[7];
    struct Case
    {
        size_t written;
        const char* buffer;
        size_t size;
    };
    for (const Case& c : {Case{ast::FormatToBuffer32(b32, "%s", text), b32, sizeof(b32)},
                          Case{ast::FormatToBuffer128(b128, "%s", text), b128, sizeof(b128)},
                          Case{ast::FormatToBuffer256(b256, "%s", text), b256, sizeof(b256)},
                          Case{ast::FormatToPathBuffer(path, "%s", text), path, sizeof(path)},
                          Case{ast::FormatString512(b512, "%s", text), b512, sizeof(b512)},
                          Case{ast::FormatToBuffer(sized, sizeof(sized), "%s", text), sized, 10},
                          Case{ast::FormatToBufferSized(sizedToo, 7, "%s", text), sizedToo, 7}})
    {
        // Both counts are the cut length, for example 31 for b32, not the 700 characters asked
        // for.
        EXPECT_EQ(c.written, c.size - 1);
        EXPECT_EQ(std::strlen(c.buffer), c.size - 1);
    }
    // With size 0 there is no room even for the terminator, so nothing may be written.
    char untouched = 'u';
    EXPECT_EQ(ast::FormatToBuffer(&untouched, 0, "%s", text), 0u);
    EXPECT_EQ(untouched, 'u');
}

TEST(StringFormatTest, ExtendedFormsAndStrings)
{
    char b128[128];
    // %I64d takes a 64-bit integer and %ls takes UTF-16 text, which comes out as UTF-8. The
    // accented letter is two bytes, so the sum is 11 + 1 + 2 + 1 + 1 = 16.
    EXPECT_EQ(ast::FormatToBuffer128(b128, "%I64d %ls %d", int64_t{-5000000000}, u"\u00E9", 7),
              16u);
    EXPECT_STREQ(b128, "-5000000000 \xC3\xA9 7");

    std::string text = "old";
    EXPECT_EQ(ast::StringFormat(text, "%s-%03d", "id", 4), 6u);
    EXPECT_EQ(text, "id-004");
    // Returns the 11 characters added, not the new length of 17.
    EXPECT_EQ(ast::StringAppendFormat(text, "/%I64x", uint64_t{0xABCDEF0123ull}), 11u);
    EXPECT_EQ(text, "id-004/abcdef0123");
    EXPECT_EQ(ast::StringFormat(text, "%s", ""), 0u);
    EXPECT_EQ(text, "");
}

TEST(StringFormatTest, HexPairPutsTheHighWordFirst)
{
    std::u16string text = u"old";
    ast::FormatHexPairW(text, 0x89ABCDEFu, 0x01234567u);
    EXPECT_EQ(text, u"[01234567:89abcdef]");
    ast::FormatHexPairW(text, 0, 0);
    EXPECT_EQ(text, u"[00000000:00000000]");
}
}  // namespace
