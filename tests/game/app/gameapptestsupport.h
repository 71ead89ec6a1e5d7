#pragma once

// The application object run through the main routine with a front end of the test's own:
// it records what it is told (start reasons, the frame times, quit requests) and can fail its
// start; each frame a hook of the test runs inside Loop, after the application's frame.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "apptestfolder.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "engine/platform/window.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/frontend/scaleformfrontend/frontend.h"
#include "game/game/src/frontend/scaleformfrontend/gameloadpanel.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/gameengine/worldmanager.h"

// What the test's front ends did, kept beyond the front ends themselves.
struct FrontEndRecord
{
    std::vector<int32_t> startReasons;
    std::vector<int32_t> shutdownReasons;
    std::vector<float> updateTimes;  // the game time of every front-end frame
    std::vector<bool> updateRenders;
    int32_t quitRequests = 0;
    int32_t created = 0;
    int32_t renders = 0;
    bool failStart = false;
    bool refuseQuit = false;
    // Runs at the end of every front-end update (advance a virtual clock, request work...).
    std::function<void()> onUpdate;
};

class RecordingFrontEnd : public FrontEnd
{
public:
    explicit RecordingFrontEnd(FrontEndRecord& record) : m_record(record) { ++record.created; }

    bool Start(int32_t reason, const ScenarioInfo*) override
    {
        m_record.startReasons.push_back(reason);
        return !m_record.failStart;
    }
    void Shutdown(int32_t reason) override { m_record.shutdownReasons.push_back(reason); }
    void Update(bool render, float seconds) override
    {
        m_record.updateTimes.push_back(seconds);
        m_record.updateRenders.push_back(render);
        if (m_record.onUpdate)
        {
            m_record.onUpdate();
        }
    }
    void UpdateSecond(float) override {}
    void Render() override { ++m_record.renders; }
    void Quit() override
    {
        ++m_record.quitRequests;
        if (GameApp* app = GameApp::Instance())
        {
            app->Quit(0);
        }
    }
    bool CanQuit() override { return !m_record.refuseQuit; }

private:
    FrontEndRecord& m_record;
};

class RecordingFrontEndFactory : public FrontEndFactory
{
public:
    explicit RecordingFrontEndFactory(FrontEndRecord& record) : m_record(record) {}
    std::unique_ptr<FrontEnd> Create() override
    {
        return std::make_unique<RecordingFrontEnd>(m_record);
    }

private:
    FrontEndRecord& m_record;
};

// The application with the recording front end (or the program's own with `realFrontEnd`)
// and a hook after every frame (frame counted from 1 over all passes). The hook's answer
// replaces Loop's.
class TestApp : public GameApp
{
public:
    FrontEndRecord frontEnd;
    bool realFrontEnd = false;
    std::function<bool(int frame, bool running)> afterFrame;

    bool Loop() override
    {
        const bool running = GameApp::Loop();
        AnswerLoadingScreen();
        ++m_frame;
        return afterFrame ? afterFrame(m_frame, running) : running;
    }

protected:
    std::unique_ptr<FrontEndFactory> ChooseFrontEndFactory() override
    {
        if (realFrontEnd)
        {
            return GameApp::ChooseFrontEndFactory();
        }
        return std::make_unique<RecordingFrontEndFactory>(frontEnd);
    }

private:
    // The player at the screen: once a single-player match has loaded, its loading screen
    // waits for a key, which the player presses.
    void AnswerLoadingScreen()
    {
        GameLoadPanel* panel = GetGameLoadPanel();
        if (panel != nullptr && panel->GetState() == GameLoadPanel::State_Complete &&
            panel->IsWaitingForUser())
        {
            Plat::InputEvent key;
            key.type = Plat::InputEvent_KeyPress;
            key.key = Plat::Key_Space;
            panel->OnInputEvent(key, true, false);
        }
    }

    int m_frame = 0;
};

// A match description that passes validation: a local human on team 0 and a computer on team 1
// on a two-player scenario, of the given single-player type.
inline void SetStartableMatch(GameInfo& info, uint32_t gameType = GT_SINGLEPLAYER_SKIRMISH)
{
    info.SetGameType(gameType);
    ScenarioInfo scenario;
    scenario.SetPath("Data:Maps/PvP/ashen_ridge");
    scenario.SetMaxPlayers(2);
    scenario.SetFileType(ScenarioInfo::kFileTypeScenario);
    scenario.SetName(u"Ashen Ridge");
    info.SetScenario(scenario);
    info.SetPlayerCount(2);
    GameInfo::PlayerInfo& human = info.GetPlayer(0);
    human.kind = GameInfo::LocalHuman;
    human.name = u"Iri";
    human.raceName = "ordovars";
    human.ready = true;
    human.team = 0;
    GameInfo::PlayerInfo& computer = info.GetPlayer(1);
    computer.kind = GameInfo::LocalComputer;
    computer.raceName = "vesk";
    computer.team = 1;
}

// The scenario file of SetStartableMatch in the installation's data folder: its description
// and an empty world folder (a flat world of the map size).
// The front end loads the mod on its loader thread, which a loaded machine slows: a test that
// starts a match once the mod is there asks from frame `first` on and is answered true once, at
// the first frame that finds the mod loaded.
inline bool ModLoadedFrom(const TestApp& app, int frame, int first, bool& started)
{
    if (started || frame < first || !app.IsModLoaded())
    {
        return false;
    }
    started = true;
    return true;
}

// The program's own front end shows its main menu: its start work on the loader thread and its
// load list (which resets the match set-up) are done, so a set-up applied now stays.
inline bool MainMenuShown(const TestApp& app)
{
    const auto* frontEnd = dynamic_cast<const ScaleformFrontEnd*>(app.GetFrontEnd());
    return frontEnd != nullptr && frontEnd->GetState() == ScaleformFrontEnd::kStateMenus;
}

inline void WriteStartableScenario()
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        ScenarioInfo scenario;
        scenario.SetPath("Data:Maps/PvP/ashen_ridge");
        scenario.SetFileType(ScenarioInfo::kFileTypeScenario);
        scenario.SetMaxPlayers(2);
        WorldManager::WriteScenarioHeader(chunky, scenario);
        chunky.WriteFolderChunk("SCEN", WorldManager::kWorldVersion);
        chunky.PopChunk();
    }
    std::filesystem::create_directories("GameAssets/Data/Maps/PvP");
    std::ofstream("GameAssets/Data/Maps/PvP/ashen_ridge.scenario", std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.GetBuffer()),
               static_cast<std::streamsize>(stream.GetBufferLength()));
}

// The base of the application tests that run frames: an installation in the scratch folder,
// the platform clock a virtual one, the headless window shut afterwards.
class RunningAppTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        WriteInstallation();
        WriteStartableScenario();
        // The recording front end loads no mod lists: the matches' scenario files are read
        // through a world manager of the test's own.
        WorldManager::Create();
        Plat::Time::SetClock(&m_clock);
    }
    void TearDown() override
    {
        Plat::Time::SetClock(nullptr);
        WorldManager::Destroy();
        Plat::Window::Shutdown();
        AppTestFolder::TearDown();
    }

    // A match has loaded and plays.
    static bool Playing(TestApp& app)
    {
        return app.GetMode() == GameApp::MODE_Game && app.GetGameObj() != nullptr &&
               app.GetGameObj()->IsMatchRunning() &&
               app.GetGameObj()->GetLoadState() == GameObj::LOAD_None;
    }

    // A frame loop that waits for a match to load gives up after `frames` frames or, when the
    // load (which runs beside the frames) is slowed by a loaded machine, after two minutes at
    // the latest: the frame count alone would end a slow but sound run.
    bool StillPatient(int frame, int frames)
    {
        if (frame < frames)
        {
            return true;
        }
        if (!m_patienceStart)
        {
            m_patienceStart = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::chrono::steady_clock::now() - *m_patienceStart < std::chrono::minutes(2);
    }

    Plat::VirtualClock m_clock;
    std::optional<std::chrono::steady_clock::time_point> m_patienceStart;
};
