// The briefing's speaking portrait: the queue of portrait actions plays the static, each
// speech entry's events in order, the static again and the standby loop; the standby loop
// resumes where the last one stopped; the briefing queues its mission's entries unless their
// speech was heard; portrait names from mission data are plain names only.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/platform/window.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombriefing.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomportraitactions.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/scaleform/sfdivxmovie.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/recordingmovieview.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanim.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"
#include "warroomtestsupport.h"

namespace
{
constexpr const char* kMoviesSource = "warroomportrait-movies";
constexpr const char* kStatic = WarRoomPortraitAction::kStaticSound;

BriefingEntry Entry(const char* video, std::vector<const char*> events)
{
    BriefingEntry entry;
    SetCampaignText(entry.videoFilePath, video);
    for (const char* event : events)
    {
        CampaignText text{};
        SetCampaignText(text, event);
        entry.audioFilePaths.push_back(text);
    }
    return entry;
}

class WarRoomPortraitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.IsLoaded());
        ASSERT_TRUE(fs::FilePath::AddAlias("movies", kMoviesSource,
                                           std::string(AFL2_SAMPLE_DATA) + "/movies", 0));
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 320, 180, reason)) << reason;
        deviceStarted = true;
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_TRUE(MovieManager::Create());
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
        ASSERT_TRUE(murmel::startup(murmel::Setup{}));
        murmel::clearPlayedNames();
        // Every sound of these tests lasts one second.
        murmel::setPlayLength(1.0f);
        WarRoomPortraitAction::SetStandbyPosition(0.0f);
        briefing = std::make_unique<WarRoomBriefing>(view.Get());
        portrait = briefing->GetPortrait();
        ASSERT_NE(portrait, nullptr);
    }
    void TearDown() override
    {
        briefing.reset();
        murmel::setPlayLength(0.0f);
        murmel::shutdown();
        murmel::AudioDriver::Release();
        MovieManager::Destroy();
        if (deviceStarted)
        {
            ra::Shutdown();
            testsupport::StopTestDevice();
            Plat::Window::Shutdown();
        }
        fs::FilePath::RemoveAlias("movies", kMoviesSource);
    }

    bool deviceStarted = false;

    testsupport::SampleCampaignData data;
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("briefing.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    std::unique_ptr<WarRoomBriefing> briefing;
    SFDivXMovie* portrait = nullptr;
};

// Two entries: static for 0.5 s, entry 1's two events in order, entry 2's event, static for
// 0.5 s, then the standby loop, which stays.
TEST_F(WarRoomPortraitTest, TwoEntriesPlayBetweenStaticsThenStandby)
{
    SFWidget* intercepted = briefing->FindWidget("/intercepted_vox_mc");
    WarRoomPortraitQueue queue;
    queue.Add(std::make_unique<WarRoomPortraitActionTransition>(portrait, 0.5f));
    queue.Add(std::make_unique<WarRoomPortraitActionBriefing>(
        portrait, Entry("vell", {"speech/first_a", "speech/first_b"}), intercepted));
    queue.Add(std::make_unique<WarRoomPortraitActionBriefing>(
        portrait, Entry("speech_missing", {"speech/second_a"}), intercepted));
    queue.Add(std::make_unique<WarRoomPortraitActionTransition>(portrait, 0.5f));
    queue.Add(std::make_unique<WarRoomPortraitActionIdle>(portrait, -1.0f));

    // What the front action plays, each change once, and how long the first static lasted.
    std::vector<std::pair<int32_t, std::string>> played;
    std::vector<bool> interceptedShown;
    float firstStatic = 0.0f;
    const float step = 0.1f;
    for (int32_t frame = 0; frame < 80 && !queue.IsEmpty(); ++frame)
    {
        const WarRoomPortraitAction* front = queue.Front();
        const murmel::PooledHandle& sound = front->GetSound();
        std::pair<int32_t, std::string> now{front->GetKind(),
                                            sound && sound->active() ? sound->name() : ""};
        if (played.empty() || played.back() != now)
        {
            played.push_back(now);
            if (now.first == WarRoomPortraitAction::kBriefing)
            {
                interceptedShown.push_back(intercepted->IsVisible());
            }
        }
        if (played.size() == 1)
        {
            firstStatic += step;
        }
        murmel::update(step);
        queue.Update(step, portrait);
    }
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {WarRoomPortraitAction::kTransition, kStatic},
        {WarRoomPortraitAction::kBriefing, "speech/first_a"},
        {WarRoomPortraitAction::kBriefing, "speech/first_b"},
        {WarRoomPortraitAction::kBriefing, "speech/second_a"},
        {WarRoomPortraitAction::kTransition, kStatic},
        {WarRoomPortraitAction::kIdle, ""},
    };
    EXPECT_EQ(played, expected);
    EXPECT_NEAR(firstStatic, 0.5f, 0.11f);
    // Vell's portrait is no intercepted transmission; the missing-speech portrait is.
    EXPECT_EQ(interceptedShown, (std::vector<bool>{false, false, true}));
    ASSERT_EQ(queue.GetCount(), 1u);
    EXPECT_TRUE(static_cast<const WarRoomPortraitActionIdle*>(queue.Front())->IsStarted());
    EXPECT_TRUE(portrait->IsOpen());
    EXPECT_EQ(murmel::getPlayCount(kStatic), 2);

    // An empty queue gets the standby loop on the next update.
    queue.Clear();
    EXPECT_FALSE(portrait->IsVisible());
    queue.Update(step, portrait);
    ASSERT_EQ(queue.GetCount(), 1u);
    EXPECT_EQ(queue.Front()->GetKind(), WarRoomPortraitAction::kIdle);
}

// A missing first event skips its entry; a missing portrait file still lets the events play.
TEST_F(WarRoomPortraitTest, MissingContentNeverStopsTheQueue)
{
    const struct
    {
        BriefingEntry entry;
        bool begins;
        bool videoShown;
    } cases[] = {
        {Entry("vell", {}), false, false},
        {Entry("vell", {""}), false, false},
        {Entry("no_such_portrait", {"speech/line"}), true, false},
        {Entry("../movies/portraits/vell", {"speech/line"}), true, false},
        {Entry("vell", {"speech/line"}), true, true},
    };
    for (const auto& c : cases)
    {
        WarRoomPortraitActionBriefing action(portrait, c.entry, nullptr);
        EXPECT_EQ(action.Begin(), c.begins) << c.entry.videoFilePath.data();
        EXPECT_EQ(portrait->IsOpen() && portrait->IsVisible(), c.videoShown)
            << c.entry.videoFilePath.data();
    }
}

// The next standby loop starts where the last one was when it ended.
TEST_F(WarRoomPortraitTest, TheStandbyLoopResumesWhereItStopped)
{
    {
        WarRoomPortraitActionIdle first(portrait, -1.0f);
        ASSERT_TRUE(first.Begin());
        EXPECT_FLOAT_EQ(portrait->GetTime(), 0.0f);
        for (int32_t frame = 0; frame < 10; ++frame)
        {
            portrait->Update(0.125f);
        }
        ASSERT_GT(portrait->GetTime(), 0.5f);
    }
    const float stopped = WarRoomPortraitAction::GetStandbyPosition();
    EXPECT_GT(stopped, 0.5f);
    WarRoomPortraitActionIdle second(portrait, -1.0f);
    ASSERT_TRUE(second.Begin());
    EXPECT_NEAR(portrait->GetTime(), stopped, 0.13f);
}

// Portrait names from mission data are plain names under the portrait folder.
TEST(WarRoomPortraitPath, OnlyPlainNamesBecomePaths)
{
    const struct
    {
        const char* name;
        const char* path;
    } cases[] = {
        {"vell", "movies:portraits/vell.lua"},
        {"", ""},
        {nullptr, ""},
        {"../vell", ""},
        {"portraits/vell", ""},
        {"portraits\\vell", ""},
        {"data:vell", ""},
        {"..", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(WarRoomPortraitActionBriefing::MakePortraitPath(c.name), c.path)
            << (c.name != nullptr ? c.name : "null");
    }
}

// The briefing of a new mission queues static, its entries, static and standby; once its speech
// was heard the entries are left out.
TEST_F(WarRoomPortraitTest, TheMissionsEntriesAreQueuedUntilHeard)
{
    testsupport::TempFolder folder;
    CampaignState* state = warroomtest::StartSampleCampaign(folder);
    ASSERT_NE(state, nullptr);
    WarRoomController* controller = CreateWarRoomController();
    controller->SelectMission(0);
    CampaignMission* mission = state->GetActiveMission(0);
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(mission->GetMissionBriefingCount(), 1);

    for (const bool heard : {false, true})
    {
        mission->SetBriefingShown(heard);
        briefing->Fill();
        std::vector<int32_t> kinds;
        for (size_t index = 0; index < briefing->GetPortraitQueue().GetCount(); ++index)
        {
            kinds.push_back(briefing->GetPortraitQueue().At(index)->GetKind());
        }
        const std::vector<int32_t> expected =
            heard ? std::vector<int32_t>{2, 2, 1} : std::vector<int32_t>{2, 3, 2, 1};
        EXPECT_EQ(kinds, expected) << heard;
    }
    briefing->SetVisible(false);
    EXPECT_TRUE(briefing->GetPortraitQueue().IsEmpty());
    DestroyWarRoomController();
    CampaignManager::Destroy();
}
}  // namespace
