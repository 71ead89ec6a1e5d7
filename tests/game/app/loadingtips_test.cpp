// The loading screen's tip pick: race tips first, the general tips once, then the scenario's
// category or a random one, with the progress remembered in the current profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apptestfolder.h"
#include "game/game/src/app/profile/loadingtips.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"

namespace
{
using LoadingTips::TipCategory;
using LoadingTips::TipSet;

// Checks how loading tips are picked, stored and read. The fixture sets up a profile named Lyra
// under the test folder, so the pick tests can follow each category's next and highest indices
// from a TipSet into the profile and back from disk. The LoadingTipsFile tests need no profile:
// they hand Lua text to ReadTipsText and inspect the groups it fills. A current profile exists
// only after the manager is created and Lyra is added and selected.
class LoadingTipsTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        ASSERT_TRUE(PlayerProfileMan::Create((m_root / "settings").string() + "/"));
        PlayerProfileMan::Instance()->AddProfile(u"Lyra");
        ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
    }
    void TearDown() override
    {
        PlayerProfileMan::Destroy();
        AppTestFolder::TearDown();
    }

    static TipSet MakeSet()
    {
        TipSet set;
        set.races.push_back({"Ash-Wardens", {u"w0", u"w1"}});
        set.races.push_back({"Vendrake", {u"v0"}});
        set.general.tips = {u"g0", u"g1"};
        set.further.push_back({"ridge", {u"r0"}});
        set.further.push_back({"marsh", {u"m0", u"m1"}});
        return set;
    }
};

TEST_F(LoadingTipsTest, RaceTipsComeFirstThenTheGeneralOnceThenTheScenariosCategory)
{
    TipSet set = MakeSet();
    PlayerProfile* profile = PlayerProfileMan::Current();
    ASSERT_NE(profile, nullptr);
    int draws = 0;
    const auto random = [&draws]
    {
        ++draws;
        return 3;  // 3 % 2: the second further category
    };
    // Capitals here against "Ash-Wardens" in the set: the first two picks succeed only if the
    // match ignores case.
    const std::vector<std::string> race = {"ASH-WARDENS"};
    std::vector<std::u16string> shown;
    for (int i = 0; i < 7; ++i)
    {
        shown.push_back(LoadingTips::PickLoadingTip(set, race, "ridge", profile, random));
    }
    // The race's two tips, one general tip, the scenario's one tip, then random picks whose
    // category wraps round.
    EXPECT_EQ(shown,
              (std::vector<std::u16string>{u"w0", u"w1", u"g0", u"r0", u"m0", u"m1", u"m0"}));
    // Only picks five to seven draw: by then ridge has shown its single tip and no longer takes
    // precedence.
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(set.currentName, "generic_tips");  // further categories keep the name
    // marsh showed m0, m1 and m0 again. The last pick wrapped next from 2 to 0 and left it at 1,
    // while highest keeps the largest index shown so far.
    EXPECT_EQ(set.further[1].next, 1);
    EXPECT_EQ(set.further[1].highest, 1);

    // Each category's progress under its key name, and the last category's name.
    EXPECT_FLOAT_EQ(profile->GetFloat("tips", "ash_wardens_next", -5.0f), 2.0f);
    // Two tips shown leave next stored as 2, one past the end, since wrapping waits for the
    // following pick; highest is 1, the index of w1. The default -5 matches no expected value, so
    // a missing key fails.
    EXPECT_FLOAT_EQ(profile->GetFloat("tips", "ash_wardens_highest", -5.0f), 1.0f);
    EXPECT_FLOAT_EQ(profile->GetFloat("tips", "generic_tips_next", -5.0f), 1.0f);
    EXPECT_FLOAT_EQ(profile->GetFloat("tips", "ridge_highest", -5.0f), 0.0f);
    EXPECT_FLOAT_EQ(profile->GetFloat("tips", "marsh_next", -5.0f), 1.0f);
    std::string last;
    ASSERT_TRUE(profile->GetString("tips", "last_seen_tip_type", last));
    EXPECT_EQ(last, "generic_tips");

    // A race whose tips are not all shown takes over again and becomes the current name.
    set.races[1].highest = -1;
    EXPECT_EQ(LoadingTips::PickLoadingTip(set, {"Vendrake"}, "ridge", profile, random), u"v0");
    EXPECT_EQ(set.currentName, "Vendrake");
    ASSERT_TRUE(profile->GetString("tips", "last_seen_tip_type", last));
    EXPECT_EQ(last, "vendrake");

    // The progress was saved with the profile.
    PlayerProfileMan::Instance()->ReleaseCurrentProfile();
    // Current() is called again below because the earlier pointer dates from before the release.
    ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
    EXPECT_FLOAT_EQ(PlayerProfileMan::Current()->GetFloat("tips", "vendrake_highest", -5.0f), 0.0f);
}

TEST_F(LoadingTipsTest, WithoutCategoriesOrProfileNothingIsShownOrStored)
{
    TipSet empty;
    PlayerProfile* profile = PlayerProfileMan::Current();
    EXPECT_EQ(LoadingTips::PickLoadingTip(empty, {"vendrake"}, "ridge", profile), u"");
    EXPECT_EQ(profile->CountKeys("tips"), 0u);

    // Without a profile the pick still runs and a stored next index beyond the list wraps.
    TipSet set = MakeSet();
    set.races[0].next = 9;
    // Index 9 is outside the two-tip list and restarts at 0; 9 % 2 = 1 would have shown w1
    // instead. Showing w0 then moves next to 1.
    EXPECT_EQ(LoadingTips::PickLoadingTip(set, {"ash-wardens"}, "", nullptr), u"w0");
    EXPECT_EQ(set.races[0].next, 1);
    EXPECT_EQ(profile->CountKeys("tips"), 0u);

    // Alias and folders are cut, letters are lowered and the hyphen becomes an underscore. Only
    // the last extension goes, so the inner ".tips" stays.
    EXPECT_EQ(LoadingTips::ProfileKeyOf("DATA:ui\\tips\\Big-Marsh.Tips.lua"), "big_marsh.tips");
}
}  // namespace

namespace
{
struct TipsFileCase
{
    const char* name;
    const char* text;
    bool read;
    size_t generic;
    std::vector<std::string> races;  // the groups kept, in key order
    size_t winConditions;
};

// A tip may be a whole number such as 2 or text such as "$1", and a group is kept only with a name
// and at least one valid tip. In the third case 4 alone survives of five generic entries, and all
// three race groups fall away. KeyedGroupsKeepTheirKeyOrder uses the entry at index 3, so a case
// inserted before it changes what that test reads.
const TipsFileCase kTipsFileCases[] = {
    {"groups by number and by text",
     R"(multiplayer_tips = {
       generic_tips = { "$1", 2, "$3" },
       win_condition_tips = { { name = "annihilate", tips = { 5 } } },
       race_tips = { { name = "legion", tips = { 6, 7 } }, { name = "ashborn", tips = { 8 } } } })",
     true,
     3,
     {"legion", "ashborn"},
     1},
    {"an empty race group is dropped",
     R"(multiplayer_tips = {
       race_tips = { { name = "legion", tips = {} }, { name = "ashborn", tips = { 8 } } } })",
     true,
     0,
     {"ashborn"},
     0},
    {"tips that are no string ids are skipped",
     R"(multiplayer_tips = {
       generic_tips = { 1.5, -3, true, {}, 4 },
       race_tips = { { name = "legion", tips = { false } }, { tips = { 1 } }, { name = 3 } } })",
     true,
     1,
     {},
     0},
    {"named entries read in key order",
     R"(multiplayer_tips = {
       race_tips = { b = { name = "second", tips = { 1 } }, a = { name = "first", tips = { 2 } } } })",
     true,
     0,
     {"first", "second"},
     0},
    {"no tips table", "other = {}", false, 0, {}, 0},
    {"not a table", "multiplayer_tips = 4", false, 0, {}, 0},
    {"broken text", "multiplayer_tips = {", false, 0, {}, 0},
    {"libraries are not there in data mode",
     "multiplayer_tips = { generic_tips = { os.time() } }",
     false,
     0,
     {},
     0},
};

TEST(LoadingTipsFile, ReadsGroupsAndRefusesBadText)
{
    for (const TipsFileCase& c : kTipsFileCases)
    {
        TipSet tips;
        // A marker for both outcomes: a refused text must leave it in place, while a successful
        // read must replace it, even with an empty list when the text has no generic_tips.
        tips.general.tips = {u"before"};
        const bool read = LoadingTips::ReadTipsText(c.text, "tips", tips);
        EXPECT_EQ(read, c.read) << c.name;
        if (!read)
        {
            EXPECT_EQ(tips.general.tips, std::vector<std::u16string>{u"before"}) << c.name;
            continue;
        }
        EXPECT_EQ(tips.general.tips.size(), c.generic) << c.name;
        std::vector<std::string> races;
        for (const TipCategory& group : tips.races)
        {
            races.push_back(group.name);
        }
        // With both lists sorted, this loop checks which groups are kept but not their order; the
        // next test covers that.
        std::sort(races.begin(), races.end());
        std::vector<std::string> expected = c.races;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(races, expected) << c.name;
        EXPECT_EQ(tips.further.size(), c.winConditions) << c.name;
    }
}

// Lua leaves the traversal order of string keys undefined, so the reader has to order them itself:
// the text lists b before a, yet a's group must come first.
TEST(LoadingTipsFile, KeyedGroupsKeepTheirKeyOrder)
{
    TipSet tips;
    ASSERT_TRUE(LoadingTips::ReadTipsText(kTipsFileCases[3].text, "tips", tips));
    ASSERT_EQ(tips.races.size(), 2u);
    EXPECT_EQ(tips.races[0].name, "first");
    EXPECT_EQ(tips.races[1].name, "second");
}

// The text overshoots both limits, by 10 tips and 5 groups. The surplus is dropped and the read
// still succeeds.
TEST(LoadingTipsFile, GroupsAndTipsStayWithinTheirLimits)
{
    std::string text = "multiplayer_tips = { generic_tips = {";
    for (size_t i = 0; i < LoadingTips::kMaxTipsPerGroup + 10; ++i)
    {
        text += "1,";
    }
    text += "}, race_tips = {";
    for (size_t i = 0; i < LoadingTips::kMaxGroups + 5; ++i)
    {
        text += "{ name = \"r" + std::to_string(i) + "\", tips = { 1 } },";
    }
    text += "} }";
    TipSet tips;
    ASSERT_TRUE(LoadingTips::ReadTipsText(text, "tips", tips));
    EXPECT_EQ(tips.general.tips.size(), LoadingTips::kMaxTipsPerGroup);
    EXPECT_EQ(tips.races.size(), LoadingTips::kMaxGroups);
}

TEST(LoadingTipsFile, TheSampleFileHasEveryKindOfGroup)
{
    std::ifstream file(std::string(AFL2_SAMPLE_DATA) + "/config/multiplayer_tips.lua");
    ASSERT_TRUE(file.good());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    TipSet tips;
    ASSERT_TRUE(LoadingTips::ReadTipsText(text, "multiplayer_tips.lua", tips));
    EXPECT_FALSE(tips.general.tips.empty());
    EXPECT_FALSE(tips.races.empty());
    EXPECT_FALSE(tips.further.empty());
}

// A stored float counts only if it is a whole number in range; otherwise next becomes 0 and
// highest -1. Here -5 and -7 are too low, 2.5 is not whole and 4e9 exceeds int32_t. legion keeps
// next 3 despite its single tip, because the list's length is no bound at this stage.
TEST_F(LoadingTipsTest, StoredProgressOutsideItsRangeIsResetAndSaved)
{
    PlayerProfile* profile = PlayerProfileMan::Current();
    ASSERT_NE(profile, nullptr);
    struct Case
    {
        const char* key;
        float stored;
        int32_t expected;
    } cases[] = {
        {"generic_tips_next", -5.0f, 0}, {"generic_tips_highest", -7.0f, -1},
        {"legion_next", 3.0f, 3},        {"legion_highest", 1.0f, 1},
        {"annihilate_next", 2.5f, 0},    {"annihilate_highest", 4e9f, -1},
    };
    for (const Case& c : cases)
    {
        profile->SetFloat(LoadingTips::kProfileTable, c.key, c.stored);
    }
    TipSet tips;
    tips.races.push_back({"legion", {u"a"}});
    tips.further.push_back({"annihilate", {u"b"}});
    LoadingTips::ApplyProfileProgress(tips, *profile);
    EXPECT_EQ(tips.general.next, 0);
    EXPECT_EQ(tips.general.highest, -1);
    EXPECT_EQ(tips.races[0].next, 3);
    EXPECT_EQ(tips.races[0].highest, 1);
    EXPECT_EQ(tips.further[0].next, 0);
    EXPECT_EQ(tips.further[0].highest, -1);

    // What was mended is on disk: a fresh profile over the same file reads it back.
    PlayerProfile reread(profile->GetName(), profile->GetSettingsPath());
    ASSERT_TRUE(reread.Load());
    for (const Case& c : cases)
    {
        EXPECT_EQ(reread.GetFloat(LoadingTips::kProfileTable, c.key, 99.0f),
                  static_cast<float>(c.expected))
            << c.key;
    }
    std::string lastSeen;
    // The test never stores this name itself, yet it must be on disk after the progress is
    // applied.
    EXPECT_TRUE(reread.GetString(LoadingTips::kProfileTable, LoadingTips::kLastSeenKey, lastSeen));
    EXPECT_EQ(lastSeen, LoadingTips::kGenericCategory);
}
}  // namespace
