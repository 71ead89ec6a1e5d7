// The achievement tracker as the campaign's achievement system: it is installed while it
// exists, and the campaign's updates, saves, completed missions and offline flags reach it in
// order.

#include "game/gamemod/contentmanagement/modachievement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaignachievementhooks.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "support/tempfolder.h"

namespace
{
using Call = CampaignAchievementCall;

constexpr const char* kProfile = "data:campaign/xp2_ordovar/default_profile/";

size_t CountKind(const std::vector<Call>& calls, Call::Kind kind)
{
    size_t count = 0;
    for (const Call& call : calls)
    {
        count += call.kind == kind ? 1 : 0;
    }
    return count;
}

class ModAchievementCampaignTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        ModAchievement::Create();
    }
    void TearDown() override { ModAchievement::Destroy(); }

    static const std::vector<Call>& Calls()
    {
        return ModAchievement::Instance()->GetCampaignCalls();
    }

    testsupport::SampleCampaignData m_data;
};
}  // namespace

TEST_F(ModAchievementCampaignTest, TheTrackerIsTheCampaignsAchievementSystemWhileItExists)
{
    EXPECT_EQ(CampaignAchievementHooks::Get(), ModAchievement::Instance());
    ModAchievement::Create();  // a new tracker replaces the old one
    EXPECT_EQ(CampaignAchievementHooks::Get(), ModAchievement::Instance());
    ModAchievement::Destroy();
    EXPECT_EQ(CampaignAchievementHooks::Get(), nullptr);

    // Without one the campaign tells nobody.
    CampaignState state{nullptr, nullptr, true};
    ASSERT_TRUE(state.LoadProfileTables(kProfile));
    state.Update();
    state.SnapshotSquadAttributes(true);
    ModAchievement::Create();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ModAchievementCampaignTest, UpdatesSavesAndCompletedMissionsAreExamined)
{
    CampaignState state{nullptr, nullptr, true};
    ASSERT_TRUE(state.LoadProfileTables(kProfile));
    state.Update();  // the first day begins
    ASSERT_EQ(Calls(), (std::vector<Call>{{Call::kCheckCampaign, false, state.GetDay(), {}}}));

    ASSERT_GE(state.GetActiveMissionCount(), 2);
    state.SetDeployedMission(0);
    CampaignMission& played = *state.GetCurrentMission();
    const std::string id = played.GetId();
    CampaignMission& other = *state.GetActiveMission(1);
    played.SetBriefingShown(true);
    other.SetBriefingShown(true);
    played.SetComplete(5);
    state.ProcessMissionResults();
    // The completed mission is told before the planet change updates the campaign again.
    ASSERT_GE(Calls().size(), 3u);
    ASSERT_EQ(state.GetCompletedMissionCount(), 1);
    const int32_t day = state.GetCompletedMission(0)->GetDayCompletedOn();
    EXPECT_EQ(Calls()[1], (Call{Call::kMissionCompleted, false, day, id}));
    EXPECT_EQ(CountKind(Calls(), Call::kMissionCompleted), 1u);
    EXPECT_EQ(Calls().back().kind, Call::kCheckCampaign);
    // Settling the results clears every active mission's briefing flag.
    EXPECT_FALSE(other.IsBriefingShown());

    // A save is examined whether or not the squads are snapshot.
    for (const bool snapshot : {false, true})
    {
        const size_t before = Calls().size();
        state.SnapshotSquadAttributes(snapshot);
        ASSERT_EQ(Calls().size(), before + 1);
        EXPECT_EQ(Calls().back().kind, Call::kCheckCampaign);
    }
}

TEST_F(ModAchievementCampaignTest, NewAndActivatedCampaignsPassTheirOfflineFlag)
{
    testsupport::TempFolder folder;
    Net::LocalAccount account(folder.Path());
    const uint32_t seed = 1234;
    CampaignManager manager(&seed, &account);
    const int32_t slot = manager.AddNewCampaign("xp2_ordovar", LocString(u"Rook"), 2);
    ASSERT_GE(slot, 0);
    const bool offline = manager.GetSaveSlotState(slot)->IsOffline();
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().back(), (Call{Call::kSetOffline, offline, 0, {}}));
    const size_t before = Calls().size();
    manager.ActivateSaveSlot(slot, true, false);
    EXPECT_EQ(CountKind(Calls(), Call::kSetOffline), 2u);
    EXPECT_GT(Calls().size(), before);
    EXPECT_EQ(ModAchievement::Instance()->IsCampaignOffline(), offline);
}
