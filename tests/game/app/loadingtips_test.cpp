// The loading screen's tip pick: race tips first, the general tips once, then the scenario's
// category or a random one, with the progress remembered in the current profile.
#include <gtest/gtest.h>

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
    PlayerProfile* profile = LoadingTips::CurrentProfile();
    ASSERT_NE(profile, nullptr);
    int draws = 0;
    const auto random = [&draws]
    {
        ++draws;
        return 3;  // 3 % 2: the second further category
    };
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
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(set.currentName, "generic_tips");  // further categories keep the name
    EXPECT_EQ(set.further[1].next, 1);
    EXPECT_EQ(set.further[1].highest, 1);

    // Each category's progress under its key name, and the last category's name.
    EXPECT_FLOAT_EQ(profile->GetFloat("tips", "ash_wardens_next", -5.0f), 2.0f);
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
    ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
    EXPECT_FLOAT_EQ(LoadingTips::CurrentProfile()->GetFloat("tips", "vendrake_highest", -5.0f),
                    0.0f);
}

TEST_F(LoadingTipsTest, WithoutCategoriesOrProfileNothingIsShownOrStored)
{
    TipSet empty;
    PlayerProfile* profile = LoadingTips::CurrentProfile();
    EXPECT_EQ(LoadingTips::PickLoadingTip(empty, {"vendrake"}, "ridge", profile), u"");
    EXPECT_EQ(profile->CountKeys("tips"), 0u);

    // Without a profile the pick still runs and a stored next index beyond the list wraps.
    TipSet set = MakeSet();
    set.races[0].next = 9;
    EXPECT_EQ(LoadingTips::PickLoadingTip(set, {"ash-wardens"}, "", nullptr), u"w0");
    EXPECT_EQ(set.races[0].next, 1);
    EXPECT_EQ(profile->CountKeys("tips"), 0u);

    EXPECT_EQ(LoadingTips::ProfileKeyOf("DATA:ui\\tips\\Big-Marsh.Tips.lua"), "big_marsh.tips");
}
}  // namespace
