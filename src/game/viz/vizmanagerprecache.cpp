// The visualisation manager's precache list: the blueprint names of the saved objects, so that a
// load can have their factories precache them ahead of use.
#include <set>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/pathutil.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizmanagerdata.h"
#include "game/viz/vizobject.h"

namespace Viz
{
namespace
{
constexpr fs::ChunkId kPrecacheChunk("VIZ");
constexpr uint32_t kPrecacheVersion = 1;
// A stored name takes its length at least.
constexpr uint32_t kMinNameBytes = 4;
// Names are read into a buffer of this many characters (the last keeps the terminator).
constexpr size_t kNameBufferSize = 260;
}  // namespace

void Manager::SavePrecacheList(fs::Chunky& chunky)
{
    std::set<std::string> names;
    for (const ObjectRecord& record : m_data->records)
    {
        if (record.object == nullptr || record.factory == nullptr || !record.factory->CanSave() ||
            !record.object->IsPersistent())
        {
            continue;
        }
        std::string name;
        if (record.factory->GetBlueprintName(record.object, name))
        {
            names.insert(name);
        }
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

void Manager::LoadPrecacheList(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != kPrecacheChunk)
    {
        return;
    }
    const uint32_t version = chunky.ReadDataChunk(kPrecacheChunk, kPrecacheVersion).GetVersion();
    if (version != kPrecacheVersion)
    {
        throw fs::Chunky::Exception("visual precache list of unknown version " +
                                    std::to_string(version));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t count = chunky.ReadCount(kMinNameBytes, "visual precache name");
    for (uint32_t i = 0; i < count; ++i)
    {
        char buffer[kNameBufferSize];
        in.ReadString(buffer, kNameBufferSize);
        std::string converted = base::ToLowerAscii(buffer);
        fs::BracketConvert(converted);
        for (const FactoryEntry& entry : m_data->factories)
        {
            if (converted.compare(0, entry.prefix.size(), entry.prefix) == 0)
            {
                entry.factory->PrecacheObject(buffer);
                break;
            }
        }
    }
    chunky.PopChunk();
}
}  // namespace Viz
