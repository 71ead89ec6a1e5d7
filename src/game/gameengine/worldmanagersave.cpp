// The world manager's saved games: the campaign's save file, the description of a saved game
// and the writer of the file (SDSC, PRCH, SVGM, then the world folder in mode 2).
#include <exception>
#include <string>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/worldmanager.h"

std::string WorldManager::GetCampaignSavePath()
{
    const std::string& name = SavedGames::GetCurrentSaveName();
    return name.empty() ? std::string() : SavedGames::GetSavePath(name);
}

fs::ByteStreamProxy WorldManager::OpenCampaignSaveFile(int32_t mode)
{
    const std::string path = GetCampaignSavePath();
    if (path.empty())
    {
        return fs::ByteStreamProxy();
    }
    return fs::FilePath::OpenStream(path, mode);
}

bool WorldManager::DeleteCampaignSaveFile()
{
    const std::string path = GetCampaignSavePath();
    if (path.empty())
    {
        return false;
    }
    // Whether there was a save to remove; the removal is asked for either way.
    const bool wasFile = fs::FilePath::GetFileType(path) == fs::FileTypeFile;
    fs::FilePath::RemoveFile(path);
    return wasFile;
}

void WorldManager::MakeSaveGameInfo(ScenarioInfo& record, int32_t missionIndex)
{
    // A save made from a saved game keeps naming the scenario whose scripts run.
    record.SetScriptPath(record.GetScriptPath());
    record.SetFileType(ScenarioInfo::kFileTypeSavedGame);
    record.SetHeaderVersion(SavedGames::kSaveVersion);
    record.SetDateNow();
    record.SetMissionIndex(missionIndex);
}

bool WorldManager::SaveGame(const ScenarioInfo& record, fs::Chunky& chunky,
                            EngineWorld& engineWorld, const PreReadCallback& pre,
                            const PostReadCallback& post, const std::string& savePath)
{
    try
    {
        ScenarioInfo saved;
        saved.Assign(record);
        saved.SetFileType(ScenarioInfo::kFileTypeSavedGame);
        saved.SetHeaderVersion(SavedGames::kSaveVersion);
        saved.SetDateNow();
        WriteScenarioHeader(chunky, saved);
        WritePrecache(chunky, engineWorld);
        WriteSavedGameData(chunky);
        WriteScenarioWorld(ScenarioInfo::kFileTypeSavedGame, chunky, pre, post, engineWorld);
        return true;
    }
    catch (const std::exception& error)
    {
        dbTracef("GAME -- (worldmanager) Unable to create savegame file '%s': '%s'",
                 savePath.c_str(), error.what());
        return false;
    }
}

namespace
{
// Passes over every chunk left in the enclosing folder, entering the folders, so that each
// header is checked against the folder that holds it.
void WalkChunks(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    while (chunky.PeekNextChunk(next))
    {
        if (!next.IsFolder())
        {
            chunky.SkipNextChunk();
            continue;
        }
        chunky.ReadFolderChunk(next.GetId(), next.GetVersion());
        WalkChunks(chunky);
        chunky.PopChunk();
    }
}
}  // namespace

bool WorldManager::TestLoadSave(fs::Chunky& chunky, const AppDataReader& loadAppData,
                                std::string* failure)
{
    try
    {
        ScenarioInfo description;
        ReadScenarioHeader(chunky, description);
        if (description.GetFileType() != ScenarioInfo::kFileTypeSavedGame)
        {
            throw fs::Chunky::Exception("the file is no saved game (file type " +
                                        std::to_string(description.GetFileType()) + ")");
        }
        ReadWorldFolder(chunky);
        if (loadAppData)
        {
            loadAppData(chunky, true);
        }
        WalkChunks(chunky);
        chunky.PopChunk();
        WalkChunks(chunky);
        return true;
    }
    catch (const std::exception& error)
    {
        dbTracef("GAME -- (worldmanager) Unable to test load scenario '%s': '%s'", "saved game",
                 error.what());
        if (failure != nullptr)
        {
            *failure = error.what();
        }
        return false;
    }
}
