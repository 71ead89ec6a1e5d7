/*
 * Drives the cursor manager and the cursor list reader end to end and checks the result in the
 * platform input layer. The fixture tests write pictures and Lua lists to a temporary folder
 * mounted as "DATA"; ReadCursorList turns a list into entries, LoadCursor makes a record with a
 * platform handle for an entry, and SetCursor makes that record current. The last two tests run
 * the same path on the sample data. The manager, the folder aliases, the input layer and the
 * dictionary are shared by the whole process, so a test mounts its folder before Create, and calls
 * Destroy before it removes the alias.
 */
#include "shared/userinterfaceproxies/cursormanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/platform/input.h"
#include "shared/renderanim/image.h"
#include "shared/renderanim/imagefile.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// Cursors are identified by dictionary keys, not by text, so expectations compare the key of a
// name with the key the manager or list reader holds.
Dictionary::Key KeyOf(const std::string& name)
{
    return Dictionary::Instance().GetKey(name);
}

// The pixel a test picture has at (column, row): every pixel differs from the others and from
// the same picture with another seed.
uint32_t PixelAt(int32_t column, int32_t row, uint32_t seed)
{
    // Column, row and seed each fill one byte and must stay below 256, or they would spill into
    // the next field. Column 5, row 31, seed 7 gives 0xFF071F05.
    return 0xFF000000u | (seed << 16) | static_cast<uint32_t>(row) << 8 |
           static_cast<uint32_t>(column);
}

// A folder of this test mounted as "DATA", with a fresh platform input layer.
class CursorManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The first test expects the current platform cursor to be 0 before any manager exists, so
        // state from an earlier test has to go first.
        Plat::Input::Shutdown();
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "cursormanager-test", m_data.Path(), 100));
    }
    void TearDown() override
    {
        // Also runs when the test has already destroyed the manager or never created one. It comes
        // before the input shutdown because the manager's records refer to platform cursors.
        CursorManager::Destroy();
        fs::FilePath::RemoveAlias("DATA", "cursormanager-test");
        Plat::Input::Shutdown();
    }

    // Writes UI/cursor/<name>.tga below the mounted folder (or at `relative` when given).
    void WritePicture(const std::string& name, uint32_t width, uint32_t height, uint32_t seed = 1,
                      std::string relative = {})
    {
        Image_RGBA32 picture;
        picture.Allocate(width, height, true);
        auto* pixels = reinterpret_cast<Math::Colour*>(picture.GetData());
        for (uint32_t row = 0; row < height; ++row)
        {
            for (uint32_t column = 0; column < width; ++column)
            {
                // Wrapping at 256 keeps each coordinate within its byte of the pixel; wider or
                // taller pictures would repeat the pattern.
                const uint32_t value = PixelAt(static_cast<int32_t>(column % 256),
                                               static_cast<int32_t>(row % 256), seed);
                // The value is split from its low byte up: 0xFF071F05 becomes 0x05, 0x1F, 0x07,
                // 0xFF, so column goes in the first channel and the opaque alpha in the last.
                pixels[row * width + column] = Math::Colour{
                    static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
            }
        }
        if (relative.empty())
        {
            relative = "UI/cursor/" + name + ".tga";
        }
        const std::string path = m_data.File(relative);
        // The folders must exist before the save; names such as UI/cursor/sub/name.tga need one
        // that no other picture creates.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // A fatal assertion in a helper returns from the helper only: the failure is recorded, but
        // the calling test goes on.
        ASSERT_TRUE(SaveTGAImage(picture, path.c_str()));
    }

    // Returns the path to hand to ReadCursorList. The file name is fixed, so a loop over cases
    // relies on each text replacing the one before.
    std::string WriteList(const std::string& text)
    {
        return m_data.Write("UI/cursor/cursorlist.lua", text);
    }

    // Outlives TearDown, as members go with the fixture object, so the alias is removed while its
    // folder still exists.
    testsupport::TempFolder m_data;
};

// A failed Create must leave no instance behind, so that the same call succeeds once the default
// picture is there. A second Create returns false and keeps the existing manager.
TEST_F(CursorManagerTest, CreateNeedsTheDefaultCursorAndMakesItCurrent)
{
    EXPECT_FALSE(CursorManager::Create());
    EXPECT_EQ(CursorManager::Instance(), nullptr);
    EXPECT_EQ(Plat::Input::GetCurrentCursor(), 0u);

    WritePicture("ui-noninteractive", 48, 48, 7);
    ASSERT_TRUE(CursorManager::Create());
    EXPECT_FALSE(CursorManager::Create());
    CursorManager* manager = CursorManager::Instance();
    ASSERT_NE(manager, nullptr);
    const Dictionary::Key key = CursorManager::GetDefaultCursorKey();
    EXPECT_EQ(key, KeyOf("ui-noninteractive"));
    EXPECT_EQ(manager->GetCurrentCursor(), key);
    const CursorManager::Cursor* cursor = manager->FindCursor(key);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->width, 48);
    EXPECT_EQ(cursor->height, 48);
    // Creating the manager also selects the default cursor on the platform, not just in the
    // manager's own record.
    EXPECT_EQ(Plat::Input::GetCurrentCursor(), cursor->handle);

    // The platform is given the hot spot and the pixels row by row, the top row first.
    Plat::Input::CursorImage image;
    ASSERT_TRUE(Plat::Input::GetCursorImage(cursor->handle, image));
    // The default cursor is created without a list entry; its expected hot spot is the middle of
    // the picture, 48 / 2 = 24.
    EXPECT_EQ(image.hotspotX, 24);
    EXPECT_EQ(image.hotspotY, 24);
    // Chosen to expose flips and swapped axes. Column 5, row 31 is read at 31 * 48 + 5 = 1493; a
    // transposed picture would hold another value there, and a picture stored bottom row first
    // would fail at every one of these points.
    const std::pair<int, int> corners[] = {{0, 0}, {47, 0}, {0, 47}, {5, 31}, {47, 47}};
    for (const auto& [column, row] : corners)
    {
        EXPECT_EQ(image.pixels[row * 48 + column], PixelAt(column, row, 7)) << column << "," << row;
    }

    CursorManager::Destroy();
    EXPECT_EQ(CursorManager::Instance(), nullptr);
    // Destroying twice is allowed: the second call finds no instance.
    CursorManager::Destroy();
}

TEST_F(CursorManagerTest, SetCursorSwitchesOnlyBetweenLoadedCursors)
{
    WritePicture("ui-noninteractive", 48, 48);
    WritePicture("ui-attack", 48, 48, 2);
    ASSERT_TRUE(CursorManager::Create());
    CursorManager& manager = *CursorManager::Instance();
    // The entry's own hot spot is 0, 0 while LoadCursor gets 3, 4. The platform image checked
    // below has 3, 4, which shows that the arguments decide.
    const CursorEntry attack{KeyOf("ui-attack"), 0, 0};
    ASSERT_TRUE(manager.LoadCursor(attack, 3, 4));
    // Loading leaves the current cursor alone.
    EXPECT_EQ(manager.GetCurrentCursor(), CursorManager::GetDefaultCursorKey());
    // Taken after Create and LoadCursor, so the checks below measure only the calls that SetCursor
    // adds.
    const int32_t calls = Plat::Input::GetSetCursorCount();

    // The current cursor again: true without a platform call.
    EXPECT_TRUE(manager.SetCursor(CursorManager::GetDefaultCursorKey()));
    EXPECT_EQ(Plat::Input::GetSetCursorCount(), calls);
    // Unknown: false, nothing changes.
    EXPECT_FALSE(manager.SetCursor(KeyOf("ui-unknown")));
    EXPECT_EQ(manager.GetCurrentCursor(), CursorManager::GetDefaultCursorKey());
    EXPECT_EQ(Plat::Input::GetSetCursorCount(), calls);
    // Known: current on both sides.
    EXPECT_TRUE(manager.SetCursor(attack.name));
    EXPECT_EQ(manager.GetCurrentCursor(), attack.name);
    EXPECT_EQ(Plat::Input::GetCurrentCursor(), manager.FindCursor(attack.name)->handle);
    EXPECT_EQ(Plat::Input::GetSetCursorCount(), calls + 1);
    Plat::Input::CursorImage image;
    ASSERT_TRUE(Plat::Input::GetCursorImage(Plat::Input::GetCurrentCursor(), image));
    EXPECT_EQ(image.hotspotX, 3);
    EXPECT_EQ(image.hotspotY, 4);
    // Seed 2 tells this picture from the default one, which was written with seed 1.
    EXPECT_EQ(image.pixels[0], PixelAt(0, 0, 2));
}

TEST_F(CursorManagerTest, PicturesOfAnotherSizeOrMissingAreRefused)
{
    WritePicture("ui-noninteractive", 48, 48);
    ASSERT_TRUE(CursorManager::Create());
    CursorManager& manager = *CursorManager::Instance();
    struct Case
    {
        const char* name;
        uint32_t width;
        uint32_t height;
    };
    // One case has both sides wrong, the other two only the height or only the width, so a check
    // of a single dimension would not pass.
    for (const Case& c : {Case{"small", 32, 32}, Case{"tall", 48, 64}, Case{"wide", 64, 48}})
    {
        SCOPED_TRACE(c.name);
        WritePicture(c.name, c.width, c.height);
        // A new capture for each case keeps the expected count at 1 instead of adding up over the
        // loop.
        testsupport::ContentCapture content;
        EXPECT_FALSE(manager.LoadCursor(CursorEntry{KeyOf(c.name), 1, 1}, 1, 1));
        EXPECT_EQ(manager.FindCursor(KeyOf(c.name)), nullptr);
        // Fatal because the next line indexes the first match, which needs at least one.
        ASSERT_EQ(content.Count("Cursor image is not 48x48 pixels!"), 1u);
        EXPECT_NE(content.Matching("Cursor image is not")[0].find(c.name), std::string::npos);
    }
    // A missing picture is reported with a different message from one of the wrong size.
    testsupport::ContentCapture content;
    EXPECT_FALSE(manager.LoadCursor(CursorEntry{KeyOf("absent"), 1, 1}, 1, 1));
    EXPECT_EQ(content.Count("Content Missing!"), 1u);
    // Only the default cursor is left: none of the refused loads added a record.
    EXPECT_EQ(manager.GetCursorCount(), 1u);
}

TEST_F(CursorManagerTest, ReadCursorListKeepsGoodEntriesAndSkipsTheRest)
{
    // The longest name the reader accepts; the test on refused names uses 256 bytes, one more.
    const std::string longName(255, 'n');
    struct Case
    {
        const char* label;
        std::string text;
        bool read;
        std::vector<std::string> names;  // with hot spots (1, 2), (3, 4)... in order
        size_t skipped;                  // entries traced as unreadable
    };
    // Three outcomes are kept apart. A table entry with a missing or fractional hot spot is
    // skipped with a trace, while a string, number or boolean is passed over silently. A table
    // under a string key such as name counts like a positional one. An empty list still reads as
    // true, but a missing or non-table cursorlist and a syntax error return false.
    const std::vector<Case> cases = {
        {"two",
         "cursorlist = { {TGAName='a', XHotspot=1, YHotspot=2}, "
         "{TGAName='b', XHotspot=3, YHotspot=4} }",
         true,
         {"a", "b"},
         0},
        {"no YHotspot",
         "cursorlist = { {TGAName='a', XHotspot=1, YHotspot=2}, "
         "{TGAName='x', XHotspot=9}, {TGAName='b', XHotspot=3, YHotspot=4} }",
         true,
         {"a", "b"},
         1},
        {"fractional hot spot",
         "cursorlist = { {TGAName='x', XHotspot=1.5, YHotspot=2} }",
         true,
         {},
         1},
        {"entries of other types",
         "cursorlist = { 'x', 7, true, {TGAName='a', XHotspot=1, "
         "YHotspot=2}, name = {TGAName='b', XHotspot=3, YHotspot=4} }",
         true,
         {"a", "b"},
         0},
        {"255-byte name",
         "cursorlist = { {TGAName='" + longName + "', XHotspot=1, YHotspot=2} }",
         true,
         {longName},
         0},
        {"empty list", "cursorlist = {}", true, {}, 0},
        {"no table", "cursors = {}", false, {}, 0},
        {"not a table", "cursorlist = 'ui-attack'", false, {}, 0},
        {"syntax error", "cursorlist = {", false, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string path = WriteList(c.text);
        testsupport::TraceCapture trace;
        // The leftover entry shows that the reader clears its output, in the failing cases as
        // well, where no entries are expected.
        std::vector<CursorEntry> entries{CursorEntry{KeyOf("stale"), 0, 0}};
        EXPECT_EQ(ReadCursorList(entries, path.c_str()), c.read);
        ASSERT_EQ(entries.size(), c.names.size());
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(entries[i].name, KeyOf(c.names[i]));
            // Follows the hot spots in the case texts: entry 0 expects (1, 2) and entry 1 expects
            // (3, 4).
            EXPECT_EQ(entries[i].hotspotX, static_cast<int32_t>(2 * i + 1));
            EXPECT_EQ(entries[i].hotspotY, static_cast<int32_t>(2 * i + 2));
        }
        EXPECT_EQ(trace.Count("CURSOR -- Failed to read entry in cursor file '" + path + "'"),
                  c.skipped);
    }
    std::vector<CursorEntry> entries{CursorEntry{KeyOf("stale"), 0, 0}};
    // A file that can't be opened behaves like a bad list: false, with the old contents cleared.
    EXPECT_FALSE(ReadCursorList(entries, m_data.File("missing.lua").c_str()));
    EXPECT_TRUE(entries.empty());
}

// A cursor name becomes a file name in the cursor folder: names that would leave it are
// skipped when read and refused when loaded, even where the file they point at exists.
TEST_F(CursorManagerTest, NamesThatLeaveTheCursorFolderAreRefused)
{
    WritePicture("ui-noninteractive", 48, 48);
    // These pictures sit exactly where the bad names lead: "../outside" from UI/cursor reaches
    // UI/outside.tga, and "../../outside" reaches outside.tga. A refusal therefore can't be
    // explained by a missing file. The name argument is unused when a relative path is given.
    WritePicture("", 48, 48, 1, "UI/outside.tga");
    WritePicture("", 48, 48, 1, "outside.tga");
    WritePicture("", 48, 48, 1, "UI/cursor/sub/name.tga");
    ASSERT_TRUE(CursorManager::Create());
    CursorManager& manager = *CursorManager::Instance();
    // Covers both slash directions, an alias or drive prefix, two dots even inside a name, a
    // control character and a name one byte too long. The last string is given its length, 17 + 1
    // + 2 = 20, because it would otherwise end at the NUL and be just the default cursor's name.
    const std::vector<std::string> names = {"../outside",
                                            "../../outside",
                                            "..\\outside",
                                            "sub/name",
                                            "sub\\name",
                                            "DATA:outside",
                                            "C:outside",
                                            "..",
                                            "a..b",
                                            "tab\tname",
                                            std::string(256, 'n'),
                                            std::string("ui-noninteractive\0/x", 20)};
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        // A long bracket keeps the name's backslashes and NUL as they are.
        const std::string path =
            WriteList("cursorlist = { {TGAName=[[" + name + "]], XHotspot=1, YHotspot=2} }");
        testsupport::TraceCapture trace;
        std::vector<CursorEntry> entries;
        // The list itself is readable, so the result is true; only its single entry is dropped and
        // traced.
        EXPECT_TRUE(ReadCursorList(entries, path.c_str()));
        EXPECT_TRUE(entries.empty());
        EXPECT_EQ(trace.Count("CURSOR -- Failed to read entry"), 1u);
        if (name.find('\0') == std::string::npos)  // a key's text ends at a NUL
        {
            EXPECT_FALSE(manager.LoadCursor(CursorEntry{KeyOf(name), 1, 2}, 1, 2));
            EXPECT_EQ(manager.FindCursor(KeyOf(name)), nullptr);
        }
    }
    // The invalid key has no usable name and is refused in the same way.
    EXPECT_FALSE(manager.LoadCursor(CursorEntry{Dictionary::Key::INVALID, 1, 2}, 1, 2));
    EXPECT_EQ(manager.GetCursorCount(), 1u);
}

TEST_F(CursorManagerTest, RepeatedNamesAndReloadsReplaceTheRecord)
{
    WritePicture("ui-noninteractive", 48, 48);
    WritePicture("ui-move", 48, 48, 3);
    ASSERT_TRUE(CursorManager::Create());
    CursorManager& manager = *CursorManager::Instance();

    // Two entries of one name: one record, with the later hot spot.
    const std::string path = WriteList(
        "cursorlist = { {TGAName='ui-move', XHotspot=1, YHotspot=2}, "
        "{TGAName='ui-move', XHotspot=24, YHotspot=40} }");
    std::vector<CursorEntry> entries;
    ASSERT_TRUE(ReadCursorList(entries, path.c_str()));
    // The reader keeps duplicates; merging them happens in the manager, where the second load
    // replaces the first.
    ASSERT_EQ(entries.size(), 2u);
    for (const CursorEntry& entry : entries)
    {
        EXPECT_TRUE(manager.LoadCursor(entry, entry.hotspotX, entry.hotspotY));
    }
    // The default cursor and one record for ui-move, although three loads have succeeded.
    EXPECT_EQ(manager.GetCursorCount(), 2u);
    const CursorManager::Cursor* move = manager.FindCursor(KeyOf("ui-move"));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->hotspotX, 24);
    EXPECT_EQ(move->hotspotY, 40);

    // A reload picks up a changed picture under a new platform cursor.
    const uint32_t oldHandle = move->handle;
    WritePicture("ui-move", 48, 48, 9);
    // Passes 5, 6 although the entry says 24, 40; as with LoadCursor, the arguments win.
    ASSERT_TRUE(manager.ReloadCursor(entries[1], 5, 6));
    move = manager.FindCursor(KeyOf("ui-move"));
    ASSERT_NE(move, nullptr);
    EXPECT_NE(move->handle, oldHandle);
    Plat::Input::CursorImage image;
    ASSERT_TRUE(Plat::Input::GetCursorImage(move->handle, image));
    EXPECT_EQ(image.hotspotX, 5);
    // Index 47 is the top right pixel. With seed 9 it is 0xFF09002F, where the earlier picture
    // with seed 3 would give 0xFF03002F.
    EXPECT_EQ(image.pixels[47], PixelAt(47, 0, 9));

    // A reload whose picture has gone leaves no record: selecting it fails.
    std::filesystem::remove(m_data.File("UI/cursor/ui-move.tga"));
    EXPECT_FALSE(manager.ReloadCursor(entries[1], 24, 40));
    EXPECT_EQ(manager.FindCursor(KeyOf("ui-move")), nullptr);
    EXPECT_FALSE(manager.SetCursor(KeyOf("ui-move")));
    // ui-move was loaded but never selected, so the failed SetCursor leaves the default cursor
    // current.
    EXPECT_EQ(manager.GetCurrentCursor(), CursorManager::GetDefaultCursorKey());
}

// The sample cursor list names the default cursor and pictures that the build paints.
TEST(CursorManagerSampleTest, SampleListLoadsEveryCursor)
{
    Plat::Input::Shutdown();
    // Both folders are mounted under one alias but with separate names, so each can be removed on
    // its own at the end.
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "cursor-sample", AFL2_SAMPLE_DATA, 100));
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "cursor-generated", AFL2_GENERATED_DATA, 101));
    ASSERT_TRUE(CursorManager::Create());
    std::vector<CursorEntry> entries;
    ASSERT_TRUE(ReadCursorList(entries, "DATA:UI/cursor/cursorlist.lua"));
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, CursorManager::GetDefaultCursorKey());
    for (const CursorEntry& entry : entries)
    {
        SCOPED_TRACE(Dictionary::Instance().GetString(entry.name));
        EXPECT_TRUE(CursorManager::Instance()->LoadCursor(entry, entry.hotspotX, entry.hotspotY));
        EXPECT_TRUE(CursorManager::Instance()->SetCursor(entry.name));
    }
    // Create has already loaded the default cursor, and loading it again from the first entry
    // replaces that record. The counts match only if no name is repeated: four distinct entries
    // give four records, not five.
    EXPECT_EQ(CursorManager::Instance()->GetCursorCount(), entries.size());
    CursorManager::Destroy();
    fs::FilePath::RemoveAlias("DATA", "cursor-generated");
    fs::FilePath::RemoveAlias("DATA", "cursor-sample");
    Plat::Input::Shutdown();
}

// Every cursor the in-game UI chooses over the world by name is in the sample list, and its
// picture is committed with the sample data: a match that has only data/ finds each of them.
TEST(CursorManagerSampleTest, EveryWorldCursorLoadsFromTheCommittedData)
{
    Plat::Input::Shutdown();
    // Only the sample folder is mounted here, so a picture that exists just in the generated data
    // makes the load fail.
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "cursor-sample", AFL2_SAMPLE_DATA, 100));
    ASSERT_TRUE(CursorManager::Create());
    std::vector<CursorEntry> entries;
    ASSERT_TRUE(ReadCursorList(entries, "DATA:UI/cursor/cursorlist.lua"));
    for (const char* name :
         {"crsr", "crsr_atk", "atk_melee", "mv_dsbld", "cptr_pnt", "cptr_pnt_dsbld", "modal_build",
          "crsr_lc", "crsr_hc", "grsn", "grsn_dsbld", "ablty", "pickup", "jumbo"})
    {
        SCOPED_TRACE(name);
        const auto entry =
            std::find_if(entries.begin(), entries.end(),
                         [name](const CursorEntry& e) { return e.name == KeyOf(name); });
        // Fatal because the iterator is dereferenced next; a name absent from the list stops the
        // test here.
        ASSERT_NE(entry, entries.end());
        EXPECT_TRUE(
            CursorManager::Instance()->LoadCursor(*entry, entry->hotspotX, entry->hotspotY));
        EXPECT_TRUE(CursorManager::Instance()->SetCursor(entry->name));
        // The hot spot lies on the picture.
        EXPECT_GE(entry->hotspotX, 0);
        // Hot spots count from zero, so kCursorSize itself is already one past the last column or
        // row.
        EXPECT_LT(entry->hotspotX, CursorManager::kCursorSize);
        EXPECT_GE(entry->hotspotY, 0);
        EXPECT_LT(entry->hotspotY, CursorManager::kCursorSize);
    }
    CursorManager::Destroy();
    fs::FilePath::RemoveAlias("DATA", "cursor-sample");
    Plat::Input::Shutdown();
}
}  // namespace
