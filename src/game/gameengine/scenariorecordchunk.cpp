#include "game/gameengine/scenariorecordchunk.h"

#include <string>

#include "engine/filesystem/chunky.h"

namespace
{
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("scenario record: " + what);
}

// The 32-bit count of a string, refused above `limit` (the adapter checks what remains).
uint32_t ReadCount(fs::ByteStreamAdapter& in, size_t limit, const char* what)
{
    const uint32_t count = in.ReadUInt32();
    if (count > limit)
    {
        Refuse(std::string(what) + " of " + std::to_string(count) + " characters is too long");
    }
    return count;
}
}  // namespace

void ScenarioRecordChunk::Write(fs::Chunky& chunky, const ScenarioInfo& scenario)
{
    chunky.WriteDataChunk("SDSC", kVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(scenario.GetFileType());
    out.WriteInt32(scenario.GetMaxPlayers());
    out.WriteString(std::string_view(scenario.GetPath()));
    const std::u16string& name = scenario.GetName();
    out.WriteString(std::u16string_view(name).substr(0, kMaxDisplayNameLength));
    chunky.PopChunk();
}

void ScenarioRecordChunk::Read(fs::Chunky& chunky, ScenarioInfo& scenario)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("SDSC", kVersion);
    if (header.GetVersion() != kVersion)
    {
        Refuse("unknown version " + std::to_string(header.GetVersion()));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    ScenarioInfo read;
    read.SetFileType(in.ReadInt32());
    read.SetMaxPlayers(in.ReadInt32());
    std::string path(ReadCount(in, ScenarioInfo::kMaxPathLength, "path"), '\0');
    in.ReadBytes(path.data(), path.size());
    read.SetPath(path);
    std::u16string name(ReadCount(in, kMaxDisplayNameLength, "display name"), u'\0');
    for (char16_t& unit : name)
    {
        unit = static_cast<char16_t>(in.ReadUInt16());
    }
    read.SetName(name);
    chunky.PopChunk();
    scenario = read;
}
