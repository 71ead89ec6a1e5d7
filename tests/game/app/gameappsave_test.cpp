// Mid-mission saves through the application's frame loop: a campaign match saved between two
// steps and loaded again goes on from the saved tick with the saved world, its players mapped
// as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/corvane/world.h"
#include "game/game/src/app/appmain.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfomodsetup.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/gameengine/savedgames.h"
#include "game/gamemod/mod/modsetup.h"
#include "gameapptestsupport.h"

namespace
{
using GameAppSaveTest = RunningAppTest;

// Steps on the main thread, or on the worker, where a step may still run when the save is
// asked for: the save waits for it, so the saved tick is the one after the save returns.
class GameAppSaveModes : public GameAppSaveTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(GameAppSaveModes, AMidMissionSaveLoadsBackAtItsTick)
{
    if (GetParam())
    {
        SetSwitches({});
    }
    else
    {
        SetSwitches({"-no_sim_multithreading"});  // one step per frame, on the main thread
    }
    TestApp app;
    app.realFrontEnd = true;  // it loads the mod and with it the match set-up
    SavedGames::SetCurrentSaveName("mission");
    uint32_t savedTick = 0;
    uint32_t savedPlayers = 0;
    std::vector<ModPlayerMapEntry> savedMap;
    std::vector<uint32_t> ticksAtStart;
    int64_t loadingTick = -1;  // the loaded match's tick while it still loads: no step ran yet
    uint32_t loadedPlayers = 0;
    std::vector<ModPlayerMapEntry> loadedMap;
    bool loadRequested = false;
    bool restarted = false;
    bool started = false;
    app.afterFrame = [&](int frame, bool running)
    {
        m_clock.Advance(100'000);                   // a simulation step's worth of time per frame
        if (ModLoadedFrom(app, frame, 8, started))  // the front end has loaded the mod
        {
            EXPECT_TRUE(app.IsModLoaded());
            SetStartableMatch(app.GetGameInfo(), GT_SINGLEPLAYER_CAMPAIGN);
            ApplyGameInfoToModSetup(app.GetGameInfo());  // as the front end does
            app.RequestGameStart();
        }
        GameObj* session = app.GetGameObj();
        if (restarted && loadingTick < 0 && session != nullptr && session->HasWorld() &&
            session->GetLoadState() != GameObj::LOAD_None &&
            session->GetLoadState() != GameObj::LOAD_Done)
        {
            loadingTick = session->GetTick();
        }
        if (Playing(app) && ticksAtStart.size() == (loadRequested ? 1u : 0u) &&
            (!loadRequested || restarted))
        {
            ticksAtStart.push_back(app.GetGameObj()->GetTick());
            loadedPlayers = static_cast<uint32_t>(app.GetGameObj()->GetWorld()->GetPlayerCount());
            loadedMap = ModSetup::Instance()->GetRecord().playerMap;
        }
        if (Playing(app) && !loadRequested && app.GetGameObj()->GetTick() >= 6)
        {
            savedPlayers = static_cast<uint32_t>(app.GetGameObj()->GetWorld()->GetPlayerCount());
            savedMap = ModSetup::Instance()->GetRecord().playerMap;
            EXPECT_TRUE(app.SaveMidMission());
            EXPECT_FALSE(app.GetGameObj()->IsStepJobRunning());
            savedTick = app.GetGameObj()->GetTick();
            EXPECT_TRUE(app.LoadMidMission());
            loadRequested = true;
        }
        else if (loadRequested && !restarted && app.GetMode() == GameApp::MODE_FrontEnd)
        {
            // The front end is up again on the saved game, which it starts itself.
            restarted = true;
        }
        return running && StillPatient(frame, 3000) && ticksAtStart.size() < 2;
    };
    EXPECT_EQ(AppMain(nullptr), 0);
    SavedGames::SetCurrentSaveName("");
    ASSERT_EQ(ticksAtStart.size(), 2u);
    // The loaded match stands at the saved tick until it plays on from there.
    EXPECT_GE(savedTick, 6u);
    EXPECT_EQ(loadingTick, static_cast<int64_t>(savedTick));
    EXPECT_GE(ticksAtStart[1], savedTick);
    EXPECT_EQ(app.GetGameInfo().GetScenarioInfo().GetFileType(), ScenarioInfo::kFileTypeSavedGame);
    EXPECT_EQ(app.GetGameInfo().GetMidMissionSaveCount(), 0);  // the saved description's count
    EXPECT_GT(savedPlayers, 0u);
    EXPECT_EQ(loadedPlayers, savedPlayers);
    ASSERT_EQ(loadedMap.size(), savedMap.size());
    ASSERT_FALSE(savedMap.empty());
    for (size_t i = 0; i < savedMap.size(); ++i)
    {
        EXPECT_EQ(loadedMap[i].setupIndex, savedMap[i].setupIndex);
        EXPECT_EQ(loadedMap[i].simID, savedMap[i].simID);
        EXPECT_EQ(loadedMap[i].simTeam, savedMap[i].simTeam);
    }
    EXPECT_TRUE(Traced("GAME -- Reading world data (mode 2"));
}

INSTANTIATE_TEST_SUITE_P(StepThreads, GameAppSaveModes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "OnTheWorker" : "OnTheMainThread"; });
}  // namespace
