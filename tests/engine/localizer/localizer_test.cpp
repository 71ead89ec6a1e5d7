/*
 * Exercises the static Localizer interface: tables are compiled in memory from lines of id, tab
 * and text, then loaded from bytes, from a single file or from a folder, and read back through id
 * lookups. Tables stack by name, with later ones shadowing earlier ones, while the operating mode
 * changes how a found text is shown. Tables, locale and mode live in Localizer itself rather than
 * in an object, so every test starts and ends by resetting all three. The last test also covers
 * texts that spell out an id and the conversion between UTF-8 and UTF-16.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"

namespace
{
// Uses EXPECT rather than ASSERT because gtest's fatal checks only work in functions returning
// void. After a failed compile the test goes on with whatever is in bytes, so the load that
// follows usually fails too.
std::vector<uint8_t> Compile(std::string_view source)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(loc::StringTableSource::Compile(source, bytes, &error)) << error;
    return bytes;
}

// Binary mode matters: in text mode Windows would expand each 0x0A byte to two bytes and corrupt
// the table. The parent folder must exist already, since a failed open is not reported here.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class LocalizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset first as well as in TearDown, because other tests in the same process may have
        // left tables loaded or changed the locale or mode without using this fixture.
        Localizer::ResUnload();
        Localizer::SetLocale("english");
        Localizer::SetOperatingMode(Localizer::kModeNormal);
        // One folder per test, such as loc_OperatingModes, keeps files written by one test out of
        // another's folder load.
        m_folder =
            std::filesystem::path(::testing::TempDir()) /
            ("loc_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted run may have left behind; a stray table would be picked up by a
        // folder load. A path that does not exist is no error.
        std::filesystem::remove_all(m_folder);
    }
    void TearDown() override
    {
        Localizer::ResUnload();
        Localizer::SetLocale("english");
        Localizer::SetOperatingMode(Localizer::kModeNormal);
        std::filesystem::remove_all(m_folder);
    }

    // The name matters to the caller: ResLoad takes the locale from the last folder name when it
    // knows that name.
    std::filesystem::path MakeFolder(const std::string& name)
    {
        std::filesystem::path folder = m_folder / name;
        std::filesystem::create_directories(folder);
        return folder;
    }

    std::filesystem::path m_folder;
};

TEST_F(LocalizerTest, MissingIdsAnswerANoKeyTextAndKeepTheirId)
{
    ASSERT_TRUE(Localizer::ResLoadFromMemory(Compile("1\tone\n"), "base"));
    LocString text;
    EXPECT_TRUE(Localizer::GetString(text, 1));
    EXPECT_EQ(text, LocString(1, u"one"));
    // The text still holds id 1 and "one" from the lookup above, so the next checks also show that
    // a miss overwrites both.
    EXPECT_FALSE(Localizer::GetString(text, 77));
    EXPECT_EQ(text.GetText(), u"$77 no key");
    EXPECT_EQ(Localizer::GetStringKey(text), 77u);  // saving and reloading keeps the id
    EXPECT_EQ(Localizer::GetString(4294967295u).GetText(), u"$4294967295 no key");

    // Id 0 is the empty text, not a missing one.
    EXPECT_TRUE(Localizer::GetString(text, 0));
    EXPECT_EQ(text, LocString::EmptyString());

    Localizer::ResUnload();
    EXPECT_EQ(Localizer::GetString(1).GetText(), u"$1 no key");
}

TEST_F(LocalizerTest, LaterTablesWinAndUnloadByName)
{
    ASSERT_TRUE(Localizer::ResLoadFromMemory(Compile("1\tbase one\n2\tbase two\n"), "base"));
    // Id 2 is in both tables and is answered by the later one; ids 1 and 3 are each in one table,
    // so the search has to go through the whole stack.
    ASSERT_TRUE(Localizer::ResLoadFromMemory(Compile("2\tmod two\n3\tmod three\n"), "mod"));
    EXPECT_EQ(Localizer::GetString(1).GetText(), u"base one");
    EXPECT_EQ(Localizer::GetString(2).GetText(), u"mod two");
    EXPECT_EQ(Localizer::GetString(3).GetText(), u"mod three");

    // Loading a name again replaces its table in place of adding a second one.
    ASSERT_TRUE(Localizer::ResLoadFromMemory(Compile("2\tmod two again\n"), "mod"));
    EXPECT_EQ(Localizer::GetString(2).GetText(), u"mod two again");
    // Replacement drops the whole old table instead of merging into it: id 3 was only in the first
    // "mod" and is now missing.
    EXPECT_EQ(Localizer::GetString(3).GetText(), u"$3 no key");

    // The second call returns false because the name is gone by then. Unloading also uncovers the
    // base text for id 2, which was shadowed and never overwritten.
    EXPECT_TRUE(Localizer::ResUnload("mod"));
    EXPECT_FALSE(Localizer::ResUnload("mod"));
    EXPECT_EQ(Localizer::GetString(2).GetText(), u"base two");
}

TEST_F(LocalizerTest, FailedLoadLeavesLoadedTablesAlone)
{
    ASSERT_TRUE(Localizer::ResLoadFromMemory(Compile("1\tkept\n"), "base"));
    std::vector<uint8_t> bad = Compile("1\treplaced\n");
    // One byte short, the data no longer matches the sizes in its header. The load uses the name
    // "base" again, so a loader that removed the old table before checking the new one would lose
    // "kept".
    bad.pop_back();
    std::string error;
    EXPECT_FALSE(Localizer::ResLoadFromMemory(bad, "base", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Localizer::GetString(1).GetText(), u"kept");
}

TEST_F(LocalizerTest, LoadsAFolderOfTablesAndTakesItsLocale)
{
    const std::filesystem::path folder = MakeFolder("German");
    WriteFile(folder / "a.stb", Compile("1\teins\n2\tzwei\n"));
    // Id 2 is in both files to make the load order visible, and the upper-case extension must be
    // accepted.
    WriteFile(folder / "b.STB", Compile("2\tzwei (b)\n"));
    // A single byte is no valid table, so the load would fail if files with other extensions were
    // not skipped.
    WriteFile(folder / "readme.txt", {'x'});
    std::string error;
    ASSERT_TRUE(Localizer::ResLoad(folder.string(), &error)) << error;
    // The folder was created as "German"; the locale is reported in lower case.
    EXPECT_EQ(Localizer::GetLocale(), "german");
    EXPECT_EQ(Localizer::GetString(1).GetText(), u"eins");
    EXPECT_EQ(Localizer::GetString(2).GetText(), u"zwei (b)");  // files load in name order

    // The string given to ResLoad is also the name to unload by, and it removes the tables of both
    // files at once.
    EXPECT_TRUE(Localizer::ResUnload(folder.string()));
    EXPECT_EQ(Localizer::GetString(1).GetText(), u"$1 no key");

    // A single file; its folder name is no locale, so the locale stays.
    const std::filesystem::path other = MakeFolder("patch");
    WriteFile(other / "p.stb", Compile("5\tfive\n"));
    ASSERT_TRUE(Localizer::ResLoad((other / "p.stb").string(), &error)) << error;
    EXPECT_EQ(Localizer::GetString(5).GetText(), u"five");
    EXPECT_EQ(Localizer::GetLocale(), "german");
}

TEST_F(LocalizerTest, FolderLoadsAllOrNothing)
{
    const std::filesystem::path folder = MakeFolder("french");
    WriteFile(folder / "a.stb", Compile("1\tun\n"));
    // Six bytes end inside the 16-byte header. The broken file comes after a valid one in name
    // order, so keeping a.stb would show up as id 1 being found.
    WriteFile(folder / "b.stb", {'L', 'S', 'T', 'B', 1, 0});
    std::string error;
    EXPECT_FALSE(Localizer::ResLoad(folder.string(), &error));
    EXPECT_NE(error.find("b.stb"), std::string::npos) << error;
    EXPECT_EQ(Localizer::GetString(1).GetText(), u"$1 no key");
    // The folder name "french" is a locale, but it must not be adopted when the load fails.
    EXPECT_EQ(Localizer::GetLocale(), "english");

    EXPECT_FALSE(Localizer::ResLoad(MakeFolder("empty").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Localizer::ResLoad((m_folder / "nowhere").string(), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(LocalizerTest, OperatingModes)
{
    ASSERT_TRUE(Localizer::ResLoadFromMemory(Compile("300\tError\n10\tLevel %1%\n"), "base"));
    struct Case
    {
        int mode;
        std::u16string text;
        std::u16string formatted;
    };
    // Id 300 is read as it is and id 10 is formatted with 3 for %1%. Showing ids replaces the text
    // altogether, so the argument disappears as well.
    const Case cases[] = {
        {Localizer::kModeNormal, u"Error", u"Level 3"},
        {Localizer::kModeShowIDs, u"$300", u"$10"},
        {Localizer::kModeStamp, u"[300] Error", u"[10] Level 3"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Localizer::SetOperatingMode(c.mode));
        // Only the text depends on the mode; the LocString keeps id 300 in each case.
        EXPECT_EQ(Localizer::GetString(300), LocString(300, c.text)) << c.mode;
        LocString out;
        Localizer::FormatText(out, 10, 3);
        EXPECT_EQ(out.GetText(), c.formatted) << c.mode;
        EXPECT_EQ(Localizer::GetString(9).GetText(), u"$9 no key") << c.mode;
        // The count comes from the stored text, not from the shown one: with ids shown "$10" has
        // no placeholder, yet the answer is still 1.
        EXPECT_EQ(Localizer::GetArgsUsed(10), 1) << c.mode;
    }
    // The console toggle flips between the texts and the ids.
    Localizer::SetOperatingMode(!Localizer::GetOperatingMode());
    // The loop ended in kModeStamp, which is nonzero, so negating it gives 0, the normal mode. The
    // next negation gives 1, showing ids. The toggle relies on those two values.
    EXPECT_EQ(Localizer::GetOperatingMode(), Localizer::kModeNormal);
    Localizer::SetOperatingMode(!Localizer::GetOperatingMode());
    EXPECT_EQ(Localizer::GetOperatingMode(), Localizer::kModeShowIDs);
    // A rejected mode must leave the current one in place, which the last check confirms.
    EXPECT_FALSE(Localizer::SetOperatingMode(3));
    EXPECT_FALSE(Localizer::SetOperatingMode(-1));
    EXPECT_EQ(Localizer::GetOperatingMode(), Localizer::kModeShowIDs);
}

TEST_F(LocalizerTest, LocIdTextsAndNarrowConversions)
{
    ASSERT_TRUE(Localizer::ResLoadFromMemory(Compile("42\tanswer\n"), "base"));
    struct Case
    {
        std::u16string text;
        LocString expected;
    };
    // Only "$" followed by nothing but digits, with a value that fits 32 bits, counts as an id.
    // Other texts come back unchanged without one, even with just a trailing space.
    const Case cases[] = {
        {u"$42", LocString(42, u"answer")},
        {u"$0", LocString()},
        {u"$43", LocString(43, u"$43 no key")},
        {u"$4294967295", LocString(4294967295u, u"$4294967295 no key")},
        {u"$4294967296", LocString(u"$4294967296")},  // too large: plain text
        {u"$42 ", LocString(u"$42 ")},
        {u"$", LocString(u"$")},
        {u"$4x2", LocString(u"$4x2")},
        {u"42", LocString(u"42")},
        {u"", LocString()},
    };
    for (const Case& c : cases)
    {
        // Narrowing unit by unit loses nothing in the failure message, as the case texts are plain
        // ASCII.
        EXPECT_EQ(Localizer::ConvertLocIDToString(c.text), c.expected)
            << std::string(c.text.begin(), c.text.end());
    }

    EXPECT_EQ(Localizer::String2LocString("caf\xC3\xA9 \xF0\x9F\x98\x80"),
              LocString(u"caf\u00E9 \U0001F600"));
    EXPECT_EQ(Localizer::LocString2String(LocString(u"caf\u00E9 \U0001F600")),
              "caf\xC3\xA9 \xF0\x9F\x98\x80");
    char16_t buffer[4];
    EXPECT_TRUE(Localizer::String2LocString(buffer, 4, "abc"));
    EXPECT_EQ(std::u16string(buffer), u"abc");
    // "ab" plus a surrogate pair needs four units and a terminator, five in all. One more unit
    // would fit after "ab", but it would hold half a character.
    EXPECT_FALSE(Localizer::String2LocString(buffer, 4, "ab\xF0\x9F\x98\x80"));
    EXPECT_EQ(std::u16string(buffer), u"ab");  // cut before the pair, not inside it
}
}  // namespace
