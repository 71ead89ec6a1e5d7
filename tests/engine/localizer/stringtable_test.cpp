/*
 * Tests the string table format from both ends: source text is compiled to bytes, and
 * loc::StringTable loads those bytes and finds texts by id. One part checks that bad source is
 * refused with its line number; another damages a valid table field by field and expects the
 * loader to reject it while keeping what it held before. The loader must treat all sizes, ids and
 * offsets in the data as possibly wrong. The last test ties the compiled English table in the data
 * folder to its source, then loads it through the shared Localizer state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/endian.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtable.h"
#include "engine/localizer/stringtablesource.h"

namespace
{
std::vector<uint8_t> Compile(std::string_view source)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(loc::StringTableSource::Compile(source, bytes, &error)) << error;
    return bytes;
}

// Copies the found view into a string of its own, so the result does not depend on the table's
// lifetime. A missing id is recorded as a failure with the id, but the test goes on.
std::u16string Lookup(const loc::StringTable& table, uint32_t id)
{
    std::u16string_view text;
    EXPECT_TRUE(table.Find(id, text)) << id;
    return std::u16string(text);
}

// The environment variable takes precedence over the path built into the test program, so the same
// binary can be pointed at another source tree.
std::filesystem::path SourceDir()
{
    const char* env = std::getenv("AFL2_SOURCE_DIR");
    return env != nullptr ? env : AFL2_DEFAULT_SOURCE_DIR;
}

// A file that cannot be opened gives an empty string rather than an error, so callers have to
// check for that. Binary mode keeps line ends and byte counts as they are on disk.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(StringTableTest, SourceRoundTripsThroughCompiledTable)
{
    // Out-of-order ids, escapes, CRLF, a BOM, comments, blank lines, an empty text, a surrogate
    // pair both as UTF-8 and as two \u escapes, and a tab inside the text.
    const std::string source =
        "\xEF\xBB\xBF# comment\r\n"
        "900\tlast\r\n"
        "\n"
        "   \n"
        "5\tline one\\nline two\\ttab \\\\ back\\r\n"
        "7\t\n"
        "42\tsmile \xF0\x9F\x98\x80 and \\uD83D\\uDE00 and \\u00e9\n"
        "4294967295\ttab\tinside";
    loc::StringTable table;
    std::string error;
    ASSERT_TRUE(table.Load(Compile(source), &error)) << error;

    // Comments, blank lines and lines of spaces add no entry, while id 7 with its empty text does.
    ASSERT_EQ(table.GetCount(), 5u);
    // Entries are stored by rising id, not in source order: 900 was written first, yet position 0
    // holds 5.
    EXPECT_EQ(table.GetIDAt(0), 5u);
    EXPECT_EQ(table.GetIDAt(4), 4294967295u);
    EXPECT_EQ(Lookup(table, 900), u"last");
    // The escaped \r stays in the text, while the raw CR before a line feed, as after "last", is
    // dropped as part of the line end.
    EXPECT_EQ(Lookup(table, 5), u"line one\nline two\ttab \\ back\r");
    EXPECT_EQ(Lookup(table, 7), u"");
    EXPECT_EQ(Lookup(table, 42), u"smile \U0001F600 and \U0001F600 and \u00E9");
    // Only the first tab separates id and text, later ones belong to the text. The last line needs
    // no line feed.
    EXPECT_EQ(Lookup(table, 4294967295u), u"tab\tinside");
    std::u16string_view missing;
    // 6 lies between the stored ids 5 and 7, so a search that settled for the nearest entry would
    // fail here.
    EXPECT_FALSE(table.Find(6, missing));
    EXPECT_FALSE(table.Find(0, missing));
}

TEST(StringTableTest, EmptySourceGivesEmptyTable)
{
    loc::StringTable table;
    // A source without entries still compiles to a loadable table, and passing null for the error
    // text is allowed.
    ASSERT_TRUE(table.Load(Compile("# nothing\n"), nullptr));
    EXPECT_EQ(table.GetCount(), 0u);
}

TEST(StringTableTest, BadSourceLinesAreRejectedWithTheirLine)
{
    struct Case
    {
        const char* source;
        const char* expected;  // start of the error text
    };
    const Case cases[] = {
        {"1\tok\nabc\ttext\n", "line 2: a line must start with a decimal string id"},
        {"12 text\n", "line 1: a tab must follow the string id"},
        {"12\n", "line 1: a tab must follow the string id"},
        {"0\tzero\n", "line 1: string id 0 is reserved"},
        {"4294967296\tbig\n", "line 1: string id above"},
        {"1\ta\n\n1\tb\n", "line 3: string id 1 already defined on line 1"},
        {"1\tends with \\", "line 1: a backslash ends the line"},
        {"1\t\\q\n", "line 1: unknown escape \\q"},
        {"1\t\\u12\n", "line 1: \\u needs four hex digits"},
        {"1\t\\uD83D alone\n", "line 1: a \\u escape leaves a lone surrogate"},
        {"1\t\\uDE00\n", "line 1: a \\u escape leaves a lone surrogate"},
        {"1\t\\u0000\n", "line 1: the text holds a NUL"},
        {"1\tbad \xC3\x28 utf8\n", "line 1: the text is not valid UTF-8"},
        {"1\tcut \xE2\x82\n", "line 1: the text is not valid UTF-8"},
    };
    for (const Case& c : cases)
    {
        // Recognisable old content, so that the last check can tell whether a failed compile wrote
        // to its output.
        std::vector<uint8_t> bytes{1, 2, 3};
        std::string error;
        EXPECT_FALSE(loc::StringTableSource::Compile(c.source, bytes, &error)) << c.source;
        // rfind with position 0 only matches at the very start, which makes this a prefix test;
        // the rest of a message may vary.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.source << " -> " << error;
        EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3})) << "output touched on failure";
    }
}

TEST(StringTableTest, WriterRefusesWhatTheReaderWouldRefuse)
{
    // Refused are id 0, a repeated id, a NUL inside a text and a lone surrogate. The explicit
    // length 3 is needed because building the string from a plain pointer would stop at the NUL.
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(loc::StringTable::Write({{0, u"zero"}}, bytes, nullptr));
    EXPECT_FALSE(loc::StringTable::Write({{3, u"a"}, {3, u"b"}}, bytes, nullptr));
    EXPECT_FALSE(loc::StringTable::Write({{3, std::u16string(u"a\0b", 3)}}, bytes, nullptr));
    EXPECT_FALSE(
        loc::StringTable::Write({{3, std::u16string(1, char16_t(0xD800))}}, bytes, nullptr));
    EXPECT_TRUE(bytes.empty());
}

// A valid two-string table to damage: ids 10 ("ab") and 20 ("c").
class DamagedTableTest : public ::testing::Test
{
protected:
    // Tests also call this by hand between two kinds of damage, so that each rejection is caused
    // by a single change and not by an earlier one.
    void SetUp() override { m_bytes = Compile("10\tab\n20\tc\n"); }

    // Offsets of the fields of this table.
    static constexpr size_t kCount = 8;
    // The header is four 32-bit fields: tag at 0, version at 4, count at 8 and the number of text
    // units at 12.
    static constexpr size_t kTextUnits = 12;
    static constexpr size_t kIds = 16;
    static constexpr size_t kSpans = kIds + 8;    // two ids
    // A span is a 32-bit offset followed by a 32-bit length, both counted in text units, so two
    // take 16 bytes. The text then starts at byte 40.
    static constexpr size_t kText = kSpans + 16;  // two spans

    // Writes without a bounds check, so the offset must lie at least four bytes before the end of
    // the table.
    void Put32(size_t at, uint32_t value) { base::WriteLE32(m_bytes.data() + at, value); }

    // Loads over a table that already holds one string, which must survive a failed load.
    void ExpectRejected(const char* what)
    {
        loc::StringTable table;
        ASSERT_TRUE(table.Load(Compile("1\tkept\n"), nullptr));
        std::string error;
        // The load goes into a table already in use, so the loader has to check everything before
        // it replaces anything.
        EXPECT_FALSE(table.Load(m_bytes, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
        EXPECT_EQ(table.GetCount(), 1u) << what;
        EXPECT_EQ(Lookup(table, 1), u"kept") << what;
    }

    std::vector<uint8_t> m_bytes;
};

TEST_F(DamagedTableTest, ValidTableLoads)
{
    // Three 2-byte units after byte 40 make 46 bytes, with no terminators stored. This also
    // confirms the offsets above, on which the damage tests depend.
    ASSERT_EQ(m_bytes.size(), kText + 6);  // "ab", "c"
    loc::StringTable table;
    ASSERT_TRUE(table.Load(m_bytes, nullptr));
    EXPECT_EQ(Lookup(table, 10), u"ab");
    EXPECT_EQ(Lookup(table, 20), u"c");
}

TEST_F(DamagedTableTest, EveryTruncationIsRejected)
{
    const std::vector<uint8_t> whole = m_bytes;
    // Covers every length from 0 to 45, including cuts inside the header, in the middle of a field
    // and halfway through a text unit.
    for (size_t size = 0; size < whole.size(); ++size)
    {
        m_bytes.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        ExpectRejected(("truncated to " + std::to_string(size)).c_str());
    }
}

TEST_F(DamagedTableTest, TrailingBytesAreRejected)
{
    // Two bytes make one whole text unit, so a check for odd sizes would miss them; the size has
    // to match the header exactly.
    m_bytes.push_back(0);
    m_bytes.push_back(0);
    ExpectRejected("trailing bytes");
}

TEST_F(DamagedTableTest, BadHeaderFieldsAreRejected)
{
    m_bytes[0] = 'X';
    ExpectRejected("tag");
    SetUp();
    Put32(4, 2);
    ExpectRejected("version");
    SetUp();
    // Each entry needs 12 bytes for its id and span, so with this count a size computed in 32 bits
    // would wrap around.
    Put32(kCount, 0xFFFFFFFF);
    ExpectRejected("huge count");
    SetUp();
    // Three entries need 16 + 36 = 52 bytes before any text, more than the 46 there are.
    Put32(kCount, 3);
    ExpectRejected("count beyond data");
    SetUp();
    // Doubled to bytes this is 0xFFFFFFFE, and adding the 40 bytes before the text would wrap to
    // 38 in 32 bits.
    Put32(kTextUnits, 0x7FFFFFFF);
    ExpectRejected("huge text size");
}

TEST_F(DamagedTableTest, BadEntriesAreRejected)
{
    Put32(kIds, 0);
    ExpectRejected("id 0");
    SetUp();
    // The ids must rise strictly; equal neighbours are as wrong as the falling pair 30, 20 in the
    // next step.
    Put32(kIds + 4, 10);
    ExpectRejected("duplicate id");
    SetUp();
    Put32(kIds, 30);
    ExpectRejected("ids out of order");
    SetUp();
    // The second span starts 8 bytes after the first. The text has only three units, so offset 4
    // lies beyond its end.
    Put32(kSpans + 8, 4);
    ExpectRejected("offset past the text");
    SetUp();
    Put32(kSpans + 8 + 4, 2);
    ExpectRejected("length past the text");
    SetUp();
    // 0xFFFFFFFF + 2 wraps to 1 in 32 bits, which looks like an end inside the three units. The
    // check must use a wider type or compare without adding.
    Put32(kSpans, 0xFFFFFFFF);
    Put32(kSpans + 4, 2);
    ExpectRejected("offset + length wraps");
    SetUp();
    base::WriteLE16(m_bytes.data() + kText, 0);
    ExpectRejected("NUL in a text");
    SetUp();
    // This replaces the "b" that ends the first text. Pairs must be complete within their own
    // span, whatever unit follows in the shared text.
    base::WriteLE16(m_bytes.data() + kText + 2, 0xD800);
    ExpectRejected("lone high surrogate at the end of a text");
    SetUp();
    base::WriteLE16(m_bytes.data() + kText, 0xDC00);
    ExpectRejected("lone low surrogate");
}

TEST(StringTableTest, GarbageNeverLoadsOrCrashes)
{
    // A fixed seed gives the same 2000 inputs on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    int loaded = 0;
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(round % 97));
        for (uint8_t& b : bytes)
        {
            // Unsigned overflow is well defined and wanted here. The top byte is used because the
            // low bits of such a generator repeat after short cycles.
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
        if (round % 2 == 0 && bytes.size() >= 4)
        {
            // Without the right tag nearly all random data would be refused at once. Half the
            // rounds get it so that the later checks are reached as well.
            base::WriteLE32(bytes.data(), loc::StringTable::kTag);  // get past the tag check
        }
        loc::StringTable table;
        loaded += table.Load(bytes, nullptr) ? 1 : 0;
    }
    EXPECT_EQ(loaded, 0);
}

// The shipped English table is the compiled form of its source and holds the start-up texts.
TEST(StringTableTest, ShippedEnglishTableIsUpToDate)
{
    const std::filesystem::path folder = SourceDir() / "data" / "GameAssets" / "Locale" / "english";
    const std::string source = ReadFile(folder / "afl2.txt");
    ASSERT_FALSE(source.empty()) << folder;
    const std::string compiled = ReadFile(folder / "afl2.stb");
    const std::vector<uint8_t> expected = Compile(source);
    // Compares byte for byte, so any edit to the source text that changes the table requires
    // compiling it again.
    EXPECT_EQ(std::vector<uint8_t>(compiled.begin(), compiled.end()), expected)
        << "data/GameAssets/Locale/english/afl2.stb is stale: run loccompile afl2.txt afl2.stb";

    // This test has no fixture, so it clears the shared tables itself before loading and again at
    // the end.
    Localizer::ResUnload();
    std::string error;
    ASSERT_TRUE(Localizer::ResLoad(folder.string(), &error)) << error;
    EXPECT_EQ(Localizer::GetLocale(), "english");
    for (uint32_t id : {280u, 300u, 303u, 304u, 2750u, 2751u, 2856u, 2857u, 1254u, 1272u, 61121u})
    {
        LocString text;
        EXPECT_TRUE(Localizer::GetString(text, id)) << id;
        EXPECT_FALSE(text.IsEmpty()) << id;
    }
    EXPECT_NE(Localizer::GetString(280).GetText(), u"disable");  // the IME stays on in English
    // These counts pin the number of placeholders in each text, so an edit that adds or drops one
    // is noticed here.
    EXPECT_EQ(Localizer::GetArgsUsed(1254), 3);
    EXPECT_EQ(Localizer::GetArgsUsed(1272), 2);
    EXPECT_EQ(Localizer::GetArgsUsed(61121), 2);
    Localizer::ResUnload();
}
}  // namespace
