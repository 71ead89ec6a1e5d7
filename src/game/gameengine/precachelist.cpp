#include "game/gameengine/precachelist.h"

#include <set>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/pathutil.h"

namespace
{
constexpr fs::ChunkId kWorldDataChunk("GEWD");
constexpr fs::ChunkId kVisualChunk("VIZ");
constexpr fs::ChunkId kBlueprintListChunk("EBPL");
// The smallest stored name: its length.
constexpr uint32_t kMinNameBytes = 4;

std::vector<const PropertyBagGroup*> g_precacheBlueprints;
}  // namespace

void PrecacheList::ReadPrecacheData(fs::Chunky& chunky)
{
    ClearPrecacheBlueprints();
    const uint32_t version =
        chunky.ReadFolderChunk(kWorldDataChunk, kWorldDataVersion).GetVersion();
    if (version > kWorldDataVersion)
    {
        throw fs::Chunky::Exception("precache world data of unknown version " +
                                    std::to_string(version));
    }
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && next.GetId() == kVisualChunk)
    {
        chunky.SkipNextChunk();
    }
    std::vector<const PropertyBagGroup*> groups;
    if (version > 2000 && chunky.PeekNextChunk(next) && !next.IsFolder() &&
        next.GetId() == kBlueprintListChunk)
    {
        const fs::Chunky::ChunkHeader list =
            chunky.ReadDataChunk(kBlueprintListChunk, kBlueprintListVersion);
        fs::ByteStreamAdapter& in = chunky.GetAdapter();
        const uint32_t count = in.ReadUInt32();
        if (count > list.GetSize() / kMinNameBytes)
        {
            throw fs::Chunky::Exception("precache blueprint count " + std::to_string(count) +
                                        " beyond its chunk");
        }
        const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
        std::set<std::string> seen;
        for (uint32_t i = 0; i < count; ++i)
        {
            std::string name;
            in.ReadString(name, PrecacheList::kMaxNameLength);
            // One lookup per group name: lower case with '\' separators.
            name = base::ToLowerAscii(name);
            fs::BracketConvert(name);
            if (!seen.insert(name).second)
            {
                continue;
            }
            const PropertyBagGroup* group = manager != nullptr ? manager->GetGroup(name) : nullptr;
            if (group != nullptr)
            {
                groups.push_back(group);
            }
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();
    g_precacheBlueprints = std::move(groups);
}

const std::vector<const PropertyBagGroup*>& PrecacheList::GetPrecacheBlueprints()
{
    return g_precacheBlueprints;
}

void PrecacheList::ClearPrecacheBlueprints()
{
    g_precacheBlueprints.clear();
}
