// Mid-mission saves: the save and load that the in-game HUD asks for.
#include <memory>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameappdata.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modsetup.h"

bool GameApp::SaveMidMission()
{
    Data& d = *m_data;
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr ||
        (static_cast<uint32_t>(setup->GetRecord().gameType) & GT_SINGLEPLAYER_CAMPAIGN) == 0)
    {
        return false;
    }
    const std::string& name = SavedGames::GetCurrentSaveName();
    if (name.empty())
    {
        dbTracef("APP -- No save name: the mid-mission save is not written");
        return false;
    }
    // The mission index of the campaign: the campaign model keeps none yet.
    constexpr int32_t kMissionIndex = 0;
    // The new save replaces the previous one only once it is complete: a save that fails
    // leaves the previous one in place.
    if (!WriteSavedGame(SavedGames::GetSavePath(name), kMissionIndex))
    {
        return false;
    }
    d.gameInfo.SetMidMissionSaveCount(d.gameInfo.GetMidMissionSaveCount() + 1);
    return true;
}

bool GameApp::WriteSavedGame(const std::string& path, int32_t missionIndex)
{
    Data& d = *m_data;
    EngineWorld* engineWorld = d.gameObj != nullptr ? d.gameObj->GetEngineWorld() : nullptr;
    if (engineWorld == nullptr)
    {
        dbTracef("APP -- No match is running: the saved game '%s' is not written", path.c_str());
        return false;
    }
    // A step on the worker may still run: the world is written between two steps.
    d.gameObj->FinishRunningStep();
    ScenarioInfo scenario;
    scenario.Assign(d.gameInfo.GetScenarioInfo());
    WorldManager::MakeSaveGameInfo(scenario, missionIndex);
    return SavedGames::WriteSave(
        path, scenario, *engineWorld, [&d](fs::Chunky& chunky) { d.appData.SaveAppData(chunky); },
        [&d](fs::Chunky& chunky) { d.appData.SaveAppState(chunky, false); });
}

bool GameApp::LoadMidMission()
{
    Data& d = *m_data;
    const std::string& name = SavedGames::GetCurrentSaveName();
    const std::string path = SavedGames::GetSavePath(name);
    GameInfo saved;
    const AppData::HeaderResult result = d.appData.ReadSavedGameHeader(path, saved);
    const ScenarioInfo empty;
    if (result != AppData::kHeaderRead || !saved.GetScenarioInfo().IsDifferentScenario(empty))
    {
        dbTracef("Error Save Game %S, Not found!!", base::Utf8ToUtf16(name).c_str());
        return false;
    }
    ScenarioInfo scenario;
    scenario.Assign(saved.GetScenarioInfo());
    scenario.SetName(base::Utf8ToUtf16(name));
    d.gameInfo = saved;
    RequestGameLoad(scenario);
    return true;
}

bool GameApp::SavedGameExists(const std::string& name)
{
    return SavedGames::Exists(name);
}
