/*
 * Checks that a recovery code made for a name decodes into hero entries, and that a refused code
 * leaves the output as it was. MakeCode builds the input: it gets the name's check value from
 * RecoveryNameCheck, writes it with Base36, adds the count character and the pairs, and puts
 * separators in between. The tests then give the code and a name to ParseRecoveryCode and look at
 * the entries. A fresh entry has hero 7, which tells an unwritten entry from a decoded one.
 */
#include "shared/assist/recoverycode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Fills the digits from the right, so small values keep leading zeros and digits beyond the width
// are lost: Base36(283, 2) gives "7V", since 283 = 7 * 36 + 31.
std::string Base36(uint64_t value, int width)
{
    std::string text(static_cast<size_t>(width), '0');
    for (int i = width - 1; i >= 0; --i)
    {
        text[static_cast<size_t>(i)] = kDigits[value % 36];
        value /= 36;
    }
    return text;
}

// A code for the name with a count character and the pairs given, the rest padded with "00".
std::string MakeCode(std::u16string_view name, char count, const std::vector<std::string>& pairs)
{
    uint32_t check = 0;
    EXPECT_TRUE(RecoveryNameCheck(name, check));
    // Seven digits hold any 32-bit check value, as 36^7 is above 2^32. With the leading "X" and
    // the count character they take 9 of the 25 places, which leaves 16 for 8 pairs.
    std::string significant = "X" + Base36(check, 7) + count;
    for (const std::string& pair : pairs)
    {
        significant += pair;
    }
    // This also cuts: a ninth pair would be dropped here.
    significant.resize(25, '0');
    std::string code;
    for (size_t i = 0; i < 25; ++i)
    {
        if (i > 0 && i % 5 == 0)
        {
            // i is 5, 10, 15 or 20 here, so the index is 0 to 3 and the code has 25 + 4 = 29
            // characters.
            code += "-+#|"[i / 5 - 1];  // any separator
        }
        code += significant[i];
    }
    return code;
}

TEST(RecoveryCode, DecodesTheEntriesItCounts)
{
    RecoveryHeroEntries out;
    out[1].extra[2] = 42;
    ASSERT_TRUE(ParseRecoveryCode(MakeCode(u"Brother", 'G', {"ZZ", "7V", "00"}), u"Brother", out));
    const int expected[3][3] = {{2, 3, 3}, {2, 6, 3}, {0, 0, 0}};  // hero, level, prestige
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(out[i].hero, expected[i][0]) << i;
        EXPECT_EQ(out[i].level, expected[i][1]) << i;
        EXPECT_EQ(out[i].prestige, expected[i][2]) << i;
        EXPECT_EQ(out[i].experience, 0);
    }
    EXPECT_EQ(out[1].extra[2], 42);
    EXPECT_EQ(out[3].hero, 7);  // not counted: untouched
}

TEST(RecoveryCode, CountCharacters)
{
    const struct
    {
        char count;
        bool accepted;
        int entries;
    } cases[] = {{'0', true, 0}, {'D', true, 0},  {'d', true, 0},  {'E', true, 1}, {'L', true, 8},
                 {'l', true, 8}, {'M', false, 0}, {'Z', false, 0}, {'*', false, 0}};
    for (const auto& c : cases)
    {
        RecoveryHeroEntries out;
        // Eight pairs stand in the code each time, so the count character alone decides how many
        // are decoded.
        const std::vector<std::string> pairs(8, "2A");  // hero 0, level 18, prestige 2
        EXPECT_EQ(ParseRecoveryCode(MakeCode(u"Kayla", c.count, pairs), u"Kayla", out), c.accepted)
            << c.count;
        int decoded = 0;
        for (const RecoveryHeroEntry& e : out)
        {
            decoded += e.hero == 0 ? 1 : 0;
        }
        EXPECT_EQ(decoded, c.entries) << c.count;
    }
}

TEST(RecoveryCode, CaseDoesNotMatter)
{
    RecoveryHeroEntries upper;
    RecoveryHeroEntries lower;
    std::string code = MakeCode(u"Captain Vesk", 'F', {"ZZ", "7V"});
    ASSERT_TRUE(ParseRecoveryCode(code, u"cAPTAIN vESK", upper));
    for (char& ch : code)
    {
        ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    }
    ASSERT_TRUE(ParseRecoveryCode(code, u"captain vesk", lower));
    EXPECT_EQ(upper[1].level, lower[1].level);
    EXPECT_EQ(lower[0].hero, 2);
}

TEST(RecoveryCode, RefusalsWriteNothing)
{
    const std::string good = MakeCode(u"Kayla", 'F', {"ZZ", "7V"});
    std::string badPair = MakeCode(u"Kayla", 'F', {"Z!"});
    // The first two miss the length of 29 by one. The last puts "0X" in place of the leading "X"
    // and the first check digit; that digit is 0 or 1 for a 32-bit value, so it is sure to differ.
    const struct
    {
        const char* what;
        std::string code;
        std::u16string name;
    } cases[] = {
        {"28 characters", good.substr(1), u"Kayla"},
        {"30 characters", good + "0", u"Kayla"},
        {"empty code", "", u"Kayla"},
        {"another name", good, u"Kaylb"},
        {"empty name", good, u""},
        {"16 characters", MakeCode(u"ABCDEFGHIJKLMNO", 'E', {}), u"ABCDEFGHIJKLMNOP"},
        {"non-digit in a counted pair", badPair, u"Kayla"},
        {"a changed check digit", "0" + good.substr(0, 1) + good.substr(2), u"Kayla"},
    };
    for (const auto& c : cases)
    {
        RecoveryHeroEntries out;
        out[0].level = 99;
        EXPECT_FALSE(ParseRecoveryCode(c.code, c.name, out)) << c.what;
        EXPECT_EQ(out[0].level, 99) << c.what;
        EXPECT_EQ(out[0].hero, 7) << c.what;
    }
    uint32_t check = 0;
    EXPECT_TRUE(RecoveryNameCheck(u"ABCDEFGHIJKLMNO", check));    // 15 units
    EXPECT_FALSE(RecoveryNameCheck(u"ABCDEFGHIJKLMNOP", check));  // 16 units
    // The length counts UTF-16 units: 7 characters outside the basic plane are 14 units, 8 are
    // 16.
    EXPECT_TRUE(
        RecoveryNameCheck(u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                          u"\U0001F600",
                          check));
    EXPECT_FALSE(
        RecoveryNameCheck(u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                          u"\U0001F600\U0001F600\U0001F600",
                          check));
}
}  // namespace
