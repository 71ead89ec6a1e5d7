#include "game/gameengine/savedgames.h"

#include <exception>
#include <memory>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/filestream.h"
#include "game/gameengine/scenariorecordchunk.h"

namespace
{
std::string g_currentSaveName;

// Reads the folder and the header; the reader then stands at the scenario record.
void ReadHeaderChunks(fs::Chunky& chunky, uint32_t& saveVersion, int32_t& missionLevel)
{
    chunky.ReadFolderChunk("SCEN", SavedGames::kScenarioFolderVersion);
    chunky.ReadDataChunk("SHDR", SavedGames::kHeaderVersion);
    saveVersion = chunky.GetAdapter().ReadUInt32();
    missionLevel = chunky.GetAdapter().ReadInt32();
    chunky.PopChunk();
}
}  // namespace

void SavedGames::SetCurrentSaveName(std::string_view name)
{
    g_currentSaveName = name;
}

const std::string& SavedGames::GetCurrentSaveName()
{
    return g_currentSaveName;
}

std::string SavedGames::GetSavePath(std::string_view name)
{
    return "SAVE:" + std::string(name) + "." + kExtension;
}

bool SavedGames::Exists(std::string_view name)
{
    return !name.empty() && fs::FilePath::GetFileType(GetSavePath(name)) == fs::FileTypeFile;
}

bool SavedGames::RemoveMidMissionSave()
{
    if (!Exists(g_currentSaveName))
    {
        return false;
    }
    return fs::FilePath::RemoveFile(GetSavePath(g_currentSaveName));
}

void SavedGames::MarkAsSavedGame(ScenarioInfo& scenario)
{
    scenario.SetFileType(kFileTypeSavedGame);
}

bool SavedGames::WriteSave(const std::string& path, const ScenarioInfo& scenario,
                           int32_t missionLevel, const ChunkWriter& saveAppData,
                           const ChunkWriter& saveAppState)
{
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeWrite);
    if (!stream)
    {
        dbTracef("GAME -- Unable to create the saved game '%s'", path.c_str());
        return false;
    }
    auto* file = dynamic_cast<fs::FileStream*>(stream.Get());
    try
    {
        fs::Chunky chunky(stream);
        chunky.WriteFolderChunk("SCEN", kScenarioFolderVersion);
        chunky.WriteDataChunk("SHDR", kHeaderVersion);
        chunky.GetAdapter().WriteUInt32(kSaveVersion);
        chunky.GetAdapter().WriteInt32(missionLevel);
        chunky.PopChunk();
        ScenarioRecordChunk::Write(chunky, scenario);
        if (saveAppData)
        {
            saveAppData(chunky);
        }
        if (saveAppState)
        {
            saveAppState(chunky);
        }
        chunky.PopChunk();
        if (stream.HasError() || !stream.Flush())
        {
            throw fs::ByteStream::Exception("the save could not be written");
        }
    }
    catch (const std::exception& error)
    {
        dbTracef("GAME -- Unable to write the saved game '%s': %s", path.c_str(), error.what());
        if (file != nullptr)
        {
            file->Abandon();
        }
        return false;
    }
    if (file != nullptr && !file->Close())
    {
        dbTracef("GAME -- Unable to finish the saved game '%s'", path.c_str());
        return false;
    }
    return true;
}

bool SavedGames::ReadSavedGame(const std::string& path, const ChunkReader& loadAppData,
                               const ScenarioSetter& setScenario)
{
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream)
    {
        dbTracef("GAME -- (worldmanager) Unable to load scenario '%s': '%s'", path.c_str(),
                 "the file does not open");
        return false;
    }
    ScenarioInfo scenario;
    try
    {
        fs::Chunky chunky(stream);
        uint32_t saveVersion = 0;
        int32_t missionLevel = 0;
        ReadHeaderChunks(chunky, saveVersion, missionLevel);
        ScenarioRecordChunk::Read(chunky, scenario);
        if (loadAppData)
        {
            loadAppData(chunky, false);
        }
        chunky.PopChunk();
    }
    catch (const std::exception& error)
    {
        dbTracef("GAME -- (worldmanager) Unable to load scenario '%s': '%s'", path.c_str(),
                 error.what());
        return false;
    }
    if (setScenario)
    {
        setScenario(scenario);
    }
    return true;
}

bool SavedGames::ReadHeader(const std::string& path, uint32_t& saveVersion, int32_t& missionLevel)
{
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream)
    {
        return false;
    }
    try
    {
        fs::Chunky chunky(stream);
        ReadHeaderChunks(chunky, saveVersion, missionLevel);
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}
