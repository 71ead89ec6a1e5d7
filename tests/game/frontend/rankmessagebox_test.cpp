// The rank message box after a match: shown only for a rank that rose in a played match, filled
// with the unlock of the new rank for the player's race.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "formtestsupport.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formfactory.h"
#include "game/game/src/frontend/scaleformfrontend/forms/rankmessagebox.h"
#include "support/tracecapture.h"

namespace
{
// Feeds the rank message box match records made by the test and checks whether its clip shows,
// what it sends to the movie and which sounds it plays. SetUp loads a small rank table into the
// RankManager and installs a sound callback that logs names in `sounds`. Each case of the main
// test then installs a record source before it initializes a box on a recorded movie. The last
// test needs neither the rank table nor the hooks, so it stands outside the fixture.
class RankMessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RankManager* ranks = RankManager::Create();
        Velloc config("rankboxtest");
        // Ranks rise at 100, 300 and 600 experience: 50 to 200 passes 100 and reaches rank 2,
        // while 120 to 250 stays between 100 and 300. Only race 3 has an unlock, and only for rank
        // 2.
        ASSERT_TRUE(VellocSave::LoadLuaText(
            config,
            "Rank = { NewRankExp = { 100, 300, 600 }, RankUpDialogInfo = {"
            "  { raceID = 3, unlocks = { { rank = 2, locID = 9170001, icon = 'badge_02' } } } } }",
            "rankboxtest", VellocSave::Mode::Data));
        ranks->LoadRankConfig(config);
        RankMessageBox::SetSoundPlayer([this](const char* name) { sounds.push_back(name); });
    }
    void TearDown() override
    {
        // Both hooks are static and outlive the test. The record source refers to a case of the
        // test and the sound callback to this fixture, so they must be removed before either is
        // gone.
        RankMessageBox::SetRecordSource(nullptr);
        RankMessageBox::SetSoundPlayer(nullptr);
        RankManager::Destroy();
    }

    std::vector<std::string> sounds;
};

TEST_F(RankMessageBoxTest, OnlyARisenRankOfAPlayedMatchIsTold)
{
    struct Case
    {
        const char* what;
        uint32_t gameType;
        bool local;
        uint8_t race;
        uint32_t before, after;
        bool shown;
        // The number of Receive_Populate calls expected on the clip; a box that stays hidden sends
        // none.
        size_t populates;
    };
    const Case cases[] = {
        {"a replay", GT_PLAYBACK, true, 3, 50, 200, false, 0},
        {"no local player", GT_MULTIPLAYER_SKIRMISH, false, 3, 50, 200, false, 0},
        {"the same rank", GT_MULTIPLAYER_SKIRMISH, true, 3, 120, 250, false, 0},
        {"rank 2 with its unlock", GT_MULTIPLAYER_SKIRMISH, true, 3, 50, 200, true, 1},
        {"rank 2 of a race without one", GT_MULTIPLAYER_SKIRMISH, true, 4, 50, 200, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        sounds.clear();
        // The source goes in before the box is initialized, since the check of visibility follows
        // directly on Initialize. It refers to `c`, so it is good only within this pass of the
        // loop.
        RankMessageBox::SetRecordSource(
            [&c](RankMessageBox::MatchRecord& out)
            {
                out.gameType = c.gameType;
                out.hasLocalPlayer = c.local;
                out.raceId = c.race;
                out.raceName = u"Ordovar";
                out.experienceBefore = c.before;
                out.experienceAfter = c.after;
                return true;
            });
        formtest::RecordedMovie host;
        RankMessageBox box(&host.movie);
        box.SetNames("_root.rank", "rank_message_box.swf", RankMessageBox::kFormId);
        box.Initialize({});
        EXPECT_EQ(box.IsClipVisible(), c.shown);
        EXPECT_EQ(
            host.Recording().Journal().Count(GFxJournalKind::Invoke, "_root.rank.Receive_Populate"),
            c.populates);
        // The sound follows the rise, not the box: race 4 going from 50 to 200 has no unlock to
        // show, yet the level-up sound is still expected.
        const bool rose = c.gameType != GT_PLAYBACK && c.local && c.before != c.after &&
                          RankManager::GetRank(c.before, {100, 300, 600}) !=
                              RankManager::GetRank(c.after, {100, 300, 600});
        EXPECT_EQ(sounds, rose ? std::vector<std::string>{RankMessageBox::kLevelUpSound}
                               : std::vector<std::string>{});
        if (c.shown)
        {
            const GFxJournalEntry* populate = host.Recording().Journal().Last(
                GFxJournalKind::Invoke, "_root.rank.Receive_Populate");
            ASSERT_NE(populate, nullptr);
            ASSERT_EQ(populate->args.size(), 5u);
            EXPECT_EQ(populate->args[0].GetString(), "badge_02");
            box.OnClickOk("");
            EXPECT_FALSE(box.IsClipVisible());
            // The level-up sound is already in the list, so the click is looked for at its end.
            EXPECT_EQ(sounds.back(), RankMessageBox::kClickSound);
        }
    }
}
// The factory makes the box on the movie with its trace; the box is its form part alone (no
// call into the movie, the clip visible) and goes through a form pointer.
TEST(RankMessageBoxForm, TheFactoryMakesTheBoxOnTheMovie)
{
    testsupport::TraceCapture traces("FactoryT - CreateForm");
    formtest::RecordedMovie host;
    FactoryT<RankMessageBox> factory;
    EXPECT_STREQ(factory.GetFormId(), "rank_message_box");
    std::unique_ptr<BaseForm> form(factory.CreateForm(&host.movie));
    ASSERT_NE(dynamic_cast<RankMessageBox*>(form.get()), nullptr);
    EXPECT_EQ(form->GetMovie(), &host.movie);
    EXPECT_TRUE(form->IsClipVisible());
    EXPECT_TRUE(form->GetChildren().empty());
    EXPECT_EQ(host.Recording().Journal().Count(GFxJournalKind::Invoke), 0u);
    // The form is destroyed through its base pointer before the lines are compared, so a matching
    // line written by the destruction would also fail the check.
    form.reset();
    EXPECT_EQ(traces.Lines(), std::vector<std::string>{"FactoryT - CreateForm rank_message_box"});
}
}  // namespace
