// The world manager's scenario files: the description chunk and the open scenario file.
#include <limits>
#include <stdexcept>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "game/gameengine/worldmanager.h"

namespace
{
constexpr fs::ChunkId kDescriptionChunk("SDSC");
constexpr fs::ChunkId kPrecacheChunk("PRCH");
constexpr fs::ChunkId kWorldChunk("SCEN");
constexpr size_t kFixedTextLength = 259;  // a 260-character field
constexpr size_t kObsoleteBytes = 16;

[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("scenario description: " + what);
}
}  // namespace

void WorldManager::WriteScenarioHeader(fs::Chunky& chunky, const ScenarioInfo& scenario)
{
    chunky.WriteDataChunk(kDescriptionChunk, kDescriptionVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(scenario.GetFileType()));
    out.WriteString(std::u16string_view(scenario.GetDate()));
    out.WriteString(std::string_view(scenario.GetModName()));
    out.WriteString(std::string_view(scenario.GetPath()));
    out.WriteString(std::u16string_view(scenario.GetNameLocID()));
    out.WriteString(std::u16string_view(scenario.GetShortNameLocID()));
    out.WriteString(std::u16string_view(scenario.GetDescriptionLocID()));
    out.WriteUInt32(static_cast<uint32_t>(scenario.GetMaxPlayers()));
    out.WriteUInt32(scenario.GetMapWidth());
    out.WriteUInt32(scenario.GetMapHeight());
    out.WriteString(std::string_view(scenario.GetMusic()));
    out.WriteUInt32(scenario.GetLiveID());
    out.WriteInt32(scenario.GetMissionIndex());
    out.WriteString(std::string_view(scenario.GetScriptPath()));
    chunky.PopChunk();
}

void WorldManager::ReadScenarioHeader(fs::Chunky& chunky, ScenarioInfo& out)
{
    const uint32_t version =
        chunky.ReadDataChunk(kDescriptionChunk, kDescriptionVersion).GetVersion();
    if (version > kDescriptionVersion)
    {
        Refuse("unknown version " + std::to_string(version));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    ScenarioInfo read;
    std::string text;
    std::u16string wide;
    read.SetFileType(static_cast<int32_t>(in.ReadUInt32()));
    in.ReadString(wide, ScenarioInfo::kMaxWideTextLength);
    read.SetDate(wide);
    if (version <= 2003)
    {
        in.ReadString(wide, ScenarioInfo::kMaxWideTextLength);
        in.ReadUInt32();
        in.ReadUInt32();
    }
    in.ReadString(text, ScenarioInfo::kMaxModNameLength);
    read.SetModName(text);
    in.ReadString(text, kFixedTextLength);
    read.SetPath(text);
    if (version <= 2005)
    {
        char obsolete[kObsoleteBytes];
        in.ReadBytes(obsolete, sizeof(obsolete));
    }
    if (version < 2003)
    {
        in.ReadUInt32();
    }
    in.ReadString(wide, ScenarioInfo::kMaxWideTextLength);
    read.SetName(wide);
    in.ReadString(wide, ScenarioInfo::kMaxWideTextLength);
    read.SetShortName(wide);
    in.ReadString(wide, ScenarioInfo::kMaxWideTextLength);
    read.SetDescription(wide);
    const uint32_t players = in.ReadUInt32();
    if (players > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
    {
        Refuse("player count " + std::to_string(players) + " out of range");
    }
    read.SetMaxPlayers(static_cast<int32_t>(players));
    const uint32_t width = in.ReadUInt32();
    const uint32_t height = in.ReadUInt32();
    read.SetMapSize(width, height);
    in.ReadString(text, kFixedTextLength);
    read.SetMusic(text);
    if (version >= 2005)
    {
        read.SetLiveID(static_cast<uint16_t>(in.ReadUInt32() & 0xFFFFu));
    }
    if (version >= 2007)
    {
        read.SetMissionIndex(in.ReadInt32());
    }
    if (version >= 2008)
    {
        in.ReadString(text, kFixedTextLength);
        read.SetScriptPath(text);
    }
    read.SetHeaderVersion(version);
    chunky.PopChunk();
    out = read;
}

void WorldManager::OpenScenarioFile(const ScenarioInfo& scenario)
{
    if (m_chunky == nullptr)
    {
        fs::ByteStreamProxy stream = fs::FilePath::OpenStream(
            base::Utf16ToUtf8(scenario.GetFilePath()), fs::ByteStream::ModeRead);
        if (stream)
        {
            CloseScenarioFile();
            m_stream = stream;
            m_chunky = std::make_unique<fs::Chunky>(m_stream, fs::Chunky::kPlatformNative);
        }
    }
    if (m_chunky == nullptr)
    {
        throw std::runtime_error("WorldManager::OpenScenarioFile -- Unable to open file!");
    }
}

void WorldManager::CloseScenarioFile()
{
    m_chunky.reset();
    m_stream.Reset();
}

bool WorldManager::PreloadScenario(const ScenarioInfo& scenario)
{
    if (scenario.GetFileType() == ScenarioInfo::kFileTypeSavedGame)
    {
        return true;
    }
    return ReadScenarioFile(scenario,
                            [this]
                            {
                                ScenarioInfo scratch;
                                ReadScenarioHeader(*m_chunky, scratch);
                                fs::Chunky::ChunkHeader next;
                                if (m_chunky->PeekNextChunk(next) && next.GetId() == kPrecacheChunk)
                                {
                                    m_chunky->ReadFolderChunk(kPrecacheChunk, kPrecacheVersion);
                                    m_chunky->PopChunk();
                                }
                            });
}

bool WorldManager::ReadScenarioWorld(const ScenarioInfo& scenario)
{
    const bool read =
        ReadScenarioFile(scenario,
                         [this]
                         {
                             // A saved game holds further chunks in front of the world folder.
                             m_chunky->FindNextChunk(kWorldChunk);
                             const uint32_t version =
                                 m_chunky->ReadFolderChunk(kWorldChunk, kWorldVersion).GetVersion();
                             if (version > kWorldVersion)
                             {
                                 throw fs::Chunky::Exception("world folder of unknown version " +
                                                             std::to_string(version));
                             }
                             m_chunky->PopChunk();
                         });
    if (read)
    {
        CloseScenarioFile();
    }
    return read;
}

bool WorldManager::ReadScenarioFile(const ScenarioInfo& scenario, const std::function<void()>& read)
{
    try
    {
        OpenScenarioFile(scenario);
        read();
        return true;
    }
    catch (const std::exception& error)
    {
        dbTracef("GAME -- Unable to load scenario '%s': '%s'", scenario.GetPath().c_str(),
                 error.what());
        CloseScenarioFile();
        return false;
    }
}
