// The chapter selector and its list: the UI index of the drop-down and the team-colour index
// of the manager, the sorted display, and the choice remembered per slot and race.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/forms/chapterlist.h"
#include "game/game/src/frontend/scaleformfrontend/forms/chapterselector.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "support/contentcapture.h"

namespace
{
constexpr uint8_t kRace = 7;
constexpr uint8_t kOtherRace = 9;

Chapter Named(const std::u16string& name, bool listed = true)
{
    Chapter chapter;
    chapter.keyName = name;
    chapter.armyPainterVisibility = listed;
    return chapter;
}

// Three user chapters, then built-in ones of which the second is not listed.
RaceChapters ThreeAndThree()
{
    RaceChapters chapters;
    chapters.user = {Named(u"zeta"), Named(u"Alpha"), Named(u"beta")};
    chapters.builtIn = {Named(u"Iron"), Named(u"hidden", false), Named(u"ash")};
    return chapters;
}

// UI index 4 is the second listed built-in chapter: team-colour index 5. An index beyond the
// list gives 0 on the content log.
TEST(ChapterIndices, UIIndicesToTeamColourIndices)
{
    const RaceChapters chapters = ThreeAndThree();
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {2, 2}, {3, 3}, {4, 5}, {5, 0}, {-1, 0}};
    for (const auto& [ui, expected] : cases)
    {
        testsupport::ContentCapture content;
        EXPECT_EQ(ConvertChapterIndexFromUIToTeamColours(chapters, kRace, ui), expected) << ui;
        size_t logged = 0;
        for (const std::string& line : content.Lines())
        {
            logged += line.find("Tried to load up an invalid chapter index") != std::string::npos;
        }
        EXPECT_EQ(logged, ui == 5 || ui == -1 ? 1u : 0u) << ui;
    }
    // And back, for every listed chapter.
    for (int32_t ui = 0; ui < 5; ++ui)
    {
        EXPECT_EQ(ConvertChapterIndexFromTeamColoursToUI(
                      chapters, kRace, ConvertChapterIndexFromUIToTeamColours(chapters, kRace, ui)),
                  ui);
    }
}

// Built-in chapters show before the user's, each group by name without regard to case; the
// entries keep the index they were added at.
TEST(ChapterListOrder, BuiltInFirstThenByName)
{
    ChapterList list(nullptr);
    FillListFromGameDataTables(list, ThreeAndThree());
    std::vector<std::u16string> names;
    std::vector<int32_t> indices;
    for (const ChapterListEntry& entry : list.GetEntries())
    {
        names.push_back(entry.name);
        indices.push_back(entry.listIndex);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"ash", u"Iron", u"Alpha", u"beta", u"zeta"}));
    EXPECT_EQ(indices, (std::vector<int32_t>{4, 3, 1, 2, 0}));
    EXPECT_EQ(list.FindPosition(0), 4);
    EXPECT_EQ(list.ListIndexAt(0), 4);
    EXPECT_EQ(list.FindPosition(9), -1);
    EXPECT_EQ(list.ListIndexAt(5), -1);
}

// A slot remembers its chapter per race; a new pair starts at chapter 0; the report carries
// the chapter chosen.
TEST(ChapterSelectorChoice, RememberedPerSlotAndRace)
{
    std::vector<std::u16string> reported;
    ChapterSelector selector(
        nullptr, "", [](uint8_t race) { return race == kRace ? ThreeAndThree() : RaceChapters{}; },
        [&](const Chapter& chapter) { reported.push_back(chapter.keyName); });
    selector.SetRaceId(kRace);
    selector.Fill();
    selector.SelectSlot(0);
    EXPECT_EQ(selector.GetSelectedIndex(), 0);
    EXPECT_TRUE(selector.IsUserChapterSelected());
    selector.SelectUIIndex(4);
    EXPECT_EQ(selector.GetSelectedIndex(), 5);
    EXPECT_FALSE(selector.IsUserChapterSelected());
    selector.SelectSlot(1);
    EXPECT_EQ(selector.GetRememberedIndex(1, kRace), 0);
    selector.SelectSlot(0);
    EXPECT_EQ(selector.GetSelectedIndex(), 5);
    EXPECT_EQ(selector.GetRememberedIndex(0, kOtherRace), -1);
    selector.SelectFirstEntry();  // "ash", the listed built-in chapter at team-colour index 5
    EXPECT_EQ(selector.GetSelectedIndex(), 5);
    EXPECT_EQ(reported, (std::vector<std::u16string>{u"zeta", u"ash", u"zeta", u"ash", u"ash"}));
}

// The painter's edits of the manager's user chapters: a store keeps the index and the race,
// a delete moves the later chapters up; indices outside the list and chapters of another race
// change nothing.
TEST(UserChapterEdits, StoreAndDeleteKeepTheList)
{
    TeamColourManager manager;
    for (const char16_t* name : {u"one", u"two", u"three"})
    {
        Chapter chapter = Named(name);
        chapter.SetUsableRace(kRace);
        ASSERT_TRUE(manager.AddUserChapter(chapter));
    }
    Chapter edited = Named(u"two");
    edited.SetUsableRace(kRace);
    edited.pattern = 3;
    EXPECT_TRUE(manager.StoreUserChapter(kRace, 1, edited));
    EXPECT_EQ(manager.GetRaceChapterList(kRace)[1].pattern, 3);
    EXPECT_FALSE(manager.StoreUserChapter(kRace, 3, edited));
    EXPECT_FALSE(manager.StoreUserChapter(kOtherRace, 0, edited));
    Chapter elsewhere = edited;
    elsewhere.SetUsableRace(kOtherRace);
    EXPECT_FALSE(manager.StoreUserChapter(kRace, 0, elsewhere));
    EXPECT_EQ(manager.GetRaceChapterList(kRace)[0].keyName, u"one");

    EXPECT_FALSE(manager.DeleteUserChapter(kRace, -1));
    EXPECT_FALSE(manager.DeleteUserChapter(kRace, 3));
    EXPECT_TRUE(manager.DeleteUserChapter(kRace, 0));
    const std::vector<Chapter> left = manager.GetRaceChapterList(kRace);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].keyName, u"two");
    EXPECT_EQ(left[1].keyName, u"three");
}
}  // namespace
