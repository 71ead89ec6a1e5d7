// The visual manager's precache chunk.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobject.h"

namespace Viz
{
namespace
{
constexpr fs::ChunkId kPrecacheChunk("VIZ");
// The smallest stored name: its length.
constexpr uint32_t kMinNameBytes = 4;
}  // namespace

void Manager::ReadPrecache(Manager* visuals, fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != kPrecacheChunk)
    {
        return;
    }
    if (visuals == nullptr)
    {
        chunky.SkipNextChunk();
        return;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kPrecacheChunk, kPrecacheVersion);
    if (header.GetVersion() > kPrecacheVersion)
    {
        throw fs::Chunky::Exception("visual precache chunk of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t count = chunky.ReadCount(kMinNameBytes, "visual precache");
    std::vector<std::string> names;
    names.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        in.ReadString(name, kMaxBlueprintNameLength);
        names.push_back(std::move(name));
    }
    chunky.PopChunk();
    // Without a render device a visual blueprint has nothing to load ahead of use.
    visuals->m_precached.insert(names.begin(), names.end());
}

void Manager::WritePrecache(const Manager* visuals, fs::Chunky& chunky)
{
    if (visuals == nullptr)
    {
        return;
    }
    std::set<std::string> names;
    for (const std::unique_ptr<Object>& object : visuals->m_objects)
    {
        names.insert(object->GetName());
    }
    if (names.empty())
    {
        return;
    }
    chunky.WriteDataChunk(kPrecacheChunk, kPrecacheVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(names.size()));
    for (const std::string& name : names)
    {
        out.WriteString(std::string_view(name));
    }
    chunky.PopChunk();
}
}  // namespace Viz
