/*
 * Moves the precache section between a chunk container and one process-wide list. Reading walks
 * the folder in the order the writer lays it down, collects the groups locally and publishes them
 * in its last statement. Writing takes its names from the entities of the world and not from that
 * list, so the two directions share the layout but no state. The getter hands out a reference to
 * the shared list, whose content changes with the next read or clear.
 */
#include "game/gameengine/precachelist.h"

#include <set>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/pathutil.h"
#include "game/gameengine/engineworld.h"
#include "game/viz/vizmanager.h"

namespace
{
constexpr fs::ChunkId kWorldDataChunk("GEWD");
constexpr fs::ChunkId kBlueprintListChunk("EBPL");
// The visualisation manager's precache list.
constexpr fs::ChunkId kVisualPrecacheChunk("VIZ");
// The smallest stored name: its length.
constexpr uint32_t kMinNameBytes = 4;

// Holds pointers obtained from the PropertyBagGroupManager; clearing the list frees none of the
// groups.
std::vector<const PropertyBagGroup*> g_precacheBlueprints;
}  // namespace

void PrecacheList::ReadPrecacheData(fs::Chunky& chunky)
{
    ClearPrecacheBlueprints();
    const uint32_t version =
        chunky.ReadFolderChunk(kWorldDataChunk, kWorldDataVersion).GetVersion();
    // Only newer folders are refused: 2002 throws, while 2000 goes on and simply has no blueprint
    // names read.
    if (version > kWorldDataVersion)
    {
        throw fs::Chunky::Exception("precache world data of unknown version " +
                                    std::to_string(version));
    }
    fs::Chunky::ChunkHeader next;
    // The visual chunk stands before the blueprint list, so one of the two branches has to move
    // past it. Otherwise the peek below would find the visual chunk and the names would be passed
    // over.
    if (Viz::Manager* visuals = Viz::Manager::Instance())
    {
        visuals->LoadPrecacheList(chunky);
    }
    else if (chunky.PeekNextChunk(next) && !next.IsFolder() && next.GetId() == kVisualPrecacheChunk)
    {
        // Without visuals there is nothing to precache.
        chunky.SkipNextChunk();
    }
    std::vector<const PropertyBagGroup*> groups;
    // The list is optional even in version 2001; a folder without it leaves no groups and is no
    // error.
    if (version > 2000 && chunky.PeekNextChunk(next) && !next.IsFolder() &&
        next.GetId() == kBlueprintListChunk)
    {
        chunky.ReadDataChunk(kBlueprintListChunk, kBlueprintListVersion);
        fs::ByteStreamAdapter& in = chunky.GetAdapter();
        const uint32_t count = chunky.ReadCount(kMinNameBytes, "precache blueprint");
        const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
        for (uint32_t i = 0; i < count; ++i)
        {
            std::string name;
            in.ReadString(name, PrecacheList::kMaxNameLength);
            // Looked up in lower case with '\' separators: names that differ only in case
            // give their group once each.
            name = base::ToLowerAscii(name);
            fs::BracketConvert(name);
            // Without a manager the names are still read, which keeps the stream in step, but none
            // yields a group.
            const PropertyBagGroup* group = manager != nullptr ? manager->GetGroup(name) : nullptr;
            if (group != nullptr)
            {
                groups.push_back(group);
            }
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();
    // Reached only once both chunks are closed, so an exception further up cannot publish half a
    // list.
    g_precacheBlueprints = std::move(groups);
}

void PrecacheList::WritePrecacheData(fs::Chunky& chunky, const EngineWorld& engineWorld)
{
    chunky.WriteFolderChunk(kWorldDataChunk, kWorldDataVersion);
    if (Viz::Manager* visuals = Viz::Manager::Instance())
    {
        visuals->SavePrecacheList(chunky);
    }
    // The set both removes duplicates and sorts: entities with the blueprints b, a, b give the
    // count 2 and then a, b.
    std::set<std::string> names;
    if (const World* world = engineWorld.GetWorld())
    {
        for (const Entity* entity : world->GetEntitiesInIdOrder())
        {
            if (entity->GetBlueprint() != nullptr)
            {
                names.insert(entity->GetBlueprint()->GetFilename());
            }
        }
    }
    // Written even when there is no world or no entity has a blueprint; the count is then 0.
    chunky.WriteDataChunk(kBlueprintListChunk, kBlueprintListVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(names.size()));
    for (const std::string& name : names)
    {
        out.WriteString(std::string_view(name));
    }
    chunky.PopChunk();
    chunky.PopChunk();
}

const std::vector<const PropertyBagGroup*>& PrecacheList::GetPrecacheBlueprints()
{
    return g_precacheBlueprints;
}

void PrecacheList::ClearPrecacheBlueprints()
{
    g_precacheBlueprints.clear();
}
