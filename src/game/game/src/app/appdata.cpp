#include "game/game/src/app/appdata.h"

#include "engine/filesystem/chunky.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gameengine/savedgames.h"

AppData::AppData(GameInfo& current) : m_current(current) {}

AppData::~AppData() = default;

void AppData::SaveAppData(fs::Chunky& chunky)
{
    chunky.WriteFolderChunk("APPD", kAppDataVersion);
    chunky.WriteFolderChunk("CAMP", kAppDataVersion);
    // The campaign state: the campaign manager keeps none that it saves yet.
    chunky.WriteDataChunk("CAMS", kAppDataVersion);
    chunky.PopChunk();
    chunky.PopChunk();
    chunky.WriteFolderChunk("GINF", kAppDataVersion);
    m_current.Write(chunky);
    chunky.PopChunk();
    chunky.PopChunk();
}

void AppData::PeekAppData(fs::Chunky& chunky)
{
    chunky.ReadFolderChunk("APPD", kAppDataVersion);
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && next.GetId() == fs::ChunkId("CAMP"))
    {
        chunky.SkipNextChunk();
    }
    chunky.ReadFolderChunk("GINF", kAppDataVersion);
    GameInfo saved;
    saved.Read(chunky);
    chunky.PopChunk();
    chunky.PopChunk();
    m_current.SetGameType(saved.GetGameType());
    const size_t count = std::min(m_current.GetPlayerCount(), saved.GetPlayerCount());
    for (size_t i = 0; i < count; ++i)
    {
        GameInfo::PlayerInfo& player = m_current.GetPlayer(i);
        if (player.kind != GameInfo::Open)
        {
            player.playerId = saved.GetPlayer(i).playerId;
        }
    }
}

void AppData::LoadAppData(fs::Chunky& chunky, bool skip)
{
    chunky.ReadFolderChunk("APPD", kAppDataVersion);
    chunky.ReadFolderChunk("CAMP", kAppDataVersion);
    chunky.ReadDataChunk("CAMS", kAppDataVersion);
    chunky.PopChunk();
    chunky.PopChunk();
    chunky.ReadFolderChunk("GINF", kAppDataVersion);
    if (!skip && m_target != nullptr)
    {
        m_target->Read(chunky);
        for (size_t i = 0; i < m_target->GetPlayerCount(); ++i)
        {
            GameInfo::PlayerInfo& player = m_target->GetPlayer(i);
            if (player.kind != GameInfo::Open)
            {
                player.ready = true;
                player.stationAddress = 0;
            }
        }
    }
    chunky.PopChunk();
    chunky.PopChunk();
}

void AppData::SetScenario(const ScenarioInfo& scenario)
{
    if (m_target != nullptr)
    {
        m_target->SetScenario(scenario);
    }
}

void AppData::SaveAppState(fs::Chunky& chunky, bool skip)
{
    if (skip)
    {
        return;
    }
    chunky.WriteFolderChunk("APST", kAppStateVersion);
    // The scripting system's state: none is kept outside a running scenario script.
    chunky.WriteFolderChunk("VESK", kScriptStateVersion);
    chunky.PopChunk();
    chunky.PopChunk();
}

void AppData::LoadAppState(fs::Chunky& chunky, bool skip)
{
    if (skip)
    {
        return;
    }
    chunky.ReadFolderChunk("APST", kAppStateVersion);
    chunky.ReadFolderChunk("VESK", kScriptStateVersion);
    chunky.PopChunk();
    chunky.PopChunk();
}

AppData::HeaderResult AppData::ReadSavedGameHeader(const std::string& path, GameInfo& target)
{
    m_target = &target;
    target.SetLoadResult(GameInfo::kLoadOk);
    const bool read = SavedGames::ReadSavedGame(
        path, [this](fs::Chunky& chunky, bool skip) { LoadAppData(chunky, skip); },
        [this](const ScenarioInfo& scenario) { SetScenario(scenario); });
    m_target = nullptr;
    if (read)
    {
        return kHeaderRead;
    }
    return target.GetLoadResult() != GameInfo::kLoadOk ? kHeaderBadMatchDescription : kHeaderFailed;
}
