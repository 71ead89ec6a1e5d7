#include "game/gameengine/worlddata.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainsavechunk.h"
#include "game/gameengine/ambientactionmanager.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/scenariocamera.h"
#include "game/gameengine/wallsplinemanager.h"
#include "game/gameengine/waypointmanager.h"
#include "game/gameengine/worldchunk.h"
#include "game/gameengine/worldsave.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/pathfinder.h"
#include "game/gamemod/mod/vesk.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobject.h"
#include "shared/renderanim/atmospherefile.h"

namespace
{
constexpr fs::ChunkId kWorldDataChunk("GEWD");
constexpr fs::ChunkId kAtmosphereChunk("ATMO");
constexpr fs::ChunkId kVisualObjectsChunk("NODE");
constexpr fs::ChunkId kMarkersChunk("MRKS");
constexpr fs::ChunkId kAmbientActionsChunk("TACT");
constexpr fs::ChunkId kPreciseMapChunk("CMSH");
constexpr fs::ChunkId kOldVisualWorldChunk("VIZW");
constexpr uint32_t kOldestVersion = 2007;
constexpr uint32_t kVisualObjectsVersion = 2000;

// Passes over the next chunk when it has this id.
void SkipWhenNext(fs::Chunky& chunky, fs::ChunkId id)
{
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && next.GetId() == id)
    {
        chunky.SkipNextChunk();
    }
}

// The world's atmosphere, first in the folder when the world has one. One that does not read
// leaves the world with the default atmosphere and a content message: the folder is passed
// over whole and the world loads on.
void ReadWorldAtmosphere(EngineWorld& engineWorld, fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.GetId() != kAtmosphereChunk || !next.IsFolder())
    {
        return;
    }
    const size_t depth = chunky.GetDepth();
    try
    {
        engineWorld.SetWorldAtmosphere(
            ra::ReadAtmosphere(chunky, nullptr, ra::atmosphereblock::kAll, false));
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, "ATMO",
                              "ATMOSPHERE -- The world's atmosphere did not load (%s): the "
                              "default atmosphere is used",
                              error.what());
        engineWorld.SetWorldAtmosphere(nullptr);
        while (chunky.GetDepth() > depth + 1)
        {
            chunky.PopChunk();
        }
        if (chunky.GetDepth() > depth)
        {
            chunky.PopChunk();
        }
        else
        {
            // The folder was never entered: pass over it.
            chunky.SkipNextChunk();
        }
    }
}

// The presentation folder: its objects join the visual manager when one runs (their ids kept
// on the record for the session's visual side). A folder that fails to load is passed over
// whole: the simulation loads without it and the actors make their visuals again.
void ReadVisualObjects(EngineWorld& engineWorld, fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    Viz::Manager* visuals = Viz::Manager::Instance();
    if (!chunky.PeekNextChunk(next) || next.GetId() != kVisualObjectsChunk)
    {
        return;
    }
    if (visuals == nullptr || !next.IsFolder())
    {
        chunky.SkipNextChunk();
        return;
    }
    chunky.ReadFolderChunk(kVisualObjectsChunk, kVisualObjectsVersion);
    const size_t depth = chunky.GetDepth();
    std::vector<Viz::Object*> before;
    visuals->GetAllObjects(before);
    std::vector<int32_t> known;
    known.reserve(before.size());
    for (const Viz::Object* object : before)
    {
        known.push_back(object->GetId());
    }
    std::sort(known.begin(), known.end());
    try
    {
        visuals->LoadObjects(chunky);
        std::vector<Viz::Object*> after;
        visuals->GetAllObjects(after);
        std::vector<int32_t> loaded;
        for (const Viz::Object* object : after)
        {
            if (!std::binary_search(known.begin(), known.end(), object->GetId()))
            {
                loaded.push_back(object->GetId());
            }
        }
        std::sort(loaded.begin(), loaded.end());
        engineWorld.SetLoadedVisuals(std::move(loaded));
    }
    catch (const fs::Chunky::Exception& error)
    {
        dbTracef("WORLD -- The saved visuals did not load (%s): the actors make them again",
                 error.what());
        // Back out of whatever the failed load had entered.
        while (chunky.GetDepth() > depth)
        {
            chunky.PopChunk();
        }
    }
    chunky.PopChunk();
}

// The game world's scripting system; null for a world without one.
Vesk* FindVesk(World& world)
{
    auto* modWorld = dynamic_cast<ModWorld*>(&world);
    return modWorld != nullptr ? modWorld->GetVesk() : nullptr;
}

// The movement world's pathfinder; null for a world without one.
const Pathfinder* FindPathfinder(World& world)
{
    const auto* simWorld = dynamic_cast<const SimWorld*>(&world);
    return simWorld != nullptr ? simWorld->GetPathfinder() : nullptr;
}

// The scripting system's entity and squad groups; a world without scripting writes empty ones.
void WriteScriptGroups(fs::Chunky& chunky, World& world)
{
    Vesk* vesk = FindVesk(world);
    if (vesk != nullptr)
    {
        vesk->GetEGroupManager().Save(chunky, world);
        vesk->GetSGroupManager().Save(chunky, world);
        return;
    }
    EGroupManager().Save(chunky, world);
    SGroupManager().Save(chunky, world);
}

// Files written before the groups were saved have none; a world without scripting reads them
// into managers of its own and drops them.
void ReadScriptGroups(fs::Chunky& chunky, World& world)
{
    Vesk* vesk = FindVesk(world);
    EGroupManager entityGroups;
    SGroupManager squadGroups;
    GroupManagerBase& entities = vesk != nullptr ? vesk->GetEGroupManager() : entityGroups;
    GroupManagerBase& squads = vesk != nullptr ? vesk->GetSGroupManager() : squadGroups;
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && !next.IsFolder() && next.GetId() == EGroupManager::kChunk)
    {
        entities.Load(chunky, world);
    }
    if (chunky.PeekNextChunk(next) && !next.IsFolder() && next.GetId() == SGroupManager::kChunk)
    {
        squads.Load(chunky, world);
    }
}

// Locks the world's random stream again however the read of SMEG ends.
class RandomUnlock
{
public:
    explicit RandomUnlock(World& world) : m_world(world) { m_world.UnLockRandom(); }
    ~RandomUnlock() { m_world.LockRandom(); }
    RandomUnlock(const RandomUnlock&) = delete;
    RandomUnlock& operator=(const RandomUnlock&) = delete;

private:
    World& m_world;
};
}  // namespace

void WorldData::WriteWorldData(fs::Chunky& chunky, EngineWorld& engineWorld, int32_t mode)
{
    chunky.WriteFolderChunk(kWorldDataChunk, kVersion);
    if (const ra::Atmosphere* atmosphere = engineWorld.GetWorldAtmosphere())
    {
        ra::WriteAtmosphere(chunky, *atmosphere, nullptr);
    }
    if (const Dirt::Terrain* terrain = engineWorld.GetTerrain())
    {
        Dirt::SaveTerrain(chunky, *terrain, engineWorld.GetLoadedBaseHeights());
    }
    // The presentation folder: the visual manager's objects when one runs, empty otherwise.
    chunky.WriteFolderChunk(kVisualObjectsChunk, kVisualObjectsVersion);
    if (Viz::Manager* visuals = Viz::Manager::Instance())
    {
        visuals->SaveObjects(chunky);
    }
    chunky.PopChunk();
    WorldSave::WriteWorldSave(chunky, *engineWorld.GetWorld(), mode);
    WriteScriptGroups(chunky, *engineWorld.GetWorld());
    if (const WallSplineManager* walls = engineWorld.GetWallSplines())
    {
        walls->Save(chunky);
    }
    if (const WaypointManager* waypoints = engineWorld.GetWaypoints())
    {
        waypoints->Save(chunky);
    }
    else
    {
        WaypointManager().Save(chunky);
    }
    engineWorld.GetStartCamera()->Save(chunky);
    if (const Pathfinder* pathfinder = FindPathfinder(*engineWorld.GetWorld()))
    {
        pathfinder->SavePreciseMap(chunky);
    }
    chunky.PopChunk();
}

void WorldData::ReadWorldData(EngineWorld& engineWorld, fs::Chunky& chunky, int32_t mode,
                              bool loadWater)
{
    const uint32_t version =
        worldchunk::ReadFolder(chunky, kWorldDataChunk, kOldestVersion, kVersion).GetVersion();
    World& world = *engineWorld.GetWorld();
    // The world's saved maps come with the world save below: the terrain's pathfinding is
    // generated without its sector map, which is read (or, missing, generated) with them.
    ModWorld* modWorld = engineWorld.GetModWorld();
    if (modWorld != nullptr)
    {
        modWorld->BeginSavedMapsRead();
    }
    ReadWorldAtmosphere(engineWorld, chunky);
    // No fog record takes the fog layer height of an old terrain chunk in this build.
    if (std::unique_ptr<Dirt::Terrain> terrain = Dirt::LoadTerrain(chunky, nullptr, loadWater))
    {
        engineWorld.InstallTerrain(std::move(terrain));
    }
    ReadVisualObjects(engineWorld, chunky);
    {
        const RandomUnlock unlock(world);
        WorldSave::ReadWorldSave(chunky, mode == WorldSave::kModeSavedGame, world);
    }
    if (modWorld != nullptr)
    {
        modWorld->EndSavedMapsRead();
    }
    ReadScriptGroups(chunky, world);
    if (version <= 2009)
    {
        SkipWhenNext(chunky, kMarkersChunk);
    }
    engineWorld.SetWallSplines(WallSplineManager::Load(chunky, world));
    engineWorld.SetWaypoints(WaypointManager::Load(chunky));
    engineWorld.GetStartCamera()->Load(chunky);
    if (version >= 2007 && version <= 2009 &&
        worldchunk::NextIsFolder(chunky, kAmbientActionsChunk))
    {
        auto actions = std::make_unique<AmbientActionManager>(engineWorld.GetTerrain());
        actions->Load(chunky);
        engineWorld.SetAmbientActions(std::move(actions));
    }
    if (version >= 2008 && worldchunk::NextIsFolder(chunky, kPreciseMapChunk))
    {
        // The world's own maps came with it (WRLD); this copy only confirms them.
        const Pathfinder* pathfinder = FindPathfinder(world);
        if (pathfinder == nullptr)
        {
            chunky.SkipNextChunk();
        }
        else if (!pathfinder->LoadPreciseMap(chunky))
        {
            dbTracef("GAME -- The world data's precise pathfinding map does not fit the world");
        }
    }
    if (version >= 2009 && version <= 2010)
    {
        SkipWhenNext(chunky, kOldVisualWorldChunk);
    }
    chunky.PopChunk();
}
