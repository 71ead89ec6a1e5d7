// The seeds of the engine world's and the scenario file's fuzz targets are what our writers
// write: each seed file
// must equal the writer's bytes, so the seeds follow the format as it moves. With
// AFL2_WRITE_FUZZ_SEEDS set the files are written instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gameengine/ambientactionmanager.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/gamestamp.h"
#include "game/gameengine/scenariocamera.h"
#include "game/gameengine/wallsplinemanager.h"
#include "game/gameengine/waypointmanager.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/impassmap.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/pathfinder.h"
#include "game/gamemod/mod/terraincovermap.h"
#include "game/gamemod/mod/worldfow.h"
#include "game/viz/vizmanager.h"
#include "support/dcacommands.h"
#include "support/vizboxobject.h"

namespace
{
using worldchunktest::Bytes;

struct Seed
{
    const char* target;
    const char* file;
    std::function<void(fs::Chunky&)> write;
};

void SaveWalls(fs::Chunky& chunky)
{
    // Entities 1 to 3 of the fuzz target's world.
    auto world = CreateModWorld(nullptr);
    Entity* entities[3];
    for (Entity*& entity : entities)
    {
        entity = world->CreateEntity(nullptr, 0, {0.0f, 0.0f, 0.0f});
    }
    WallSplineManager walls;
    WallSpline& wall = *walls.FindSpline(walls.AddSpline());
    for (uint32_t i = 0; i < 3; ++i)
    {
        WallSplineManager::SetSegmentEntity(wall, i, entities[i]);
    }
    wall.segments[1].hasVisual = true;
    wall.segments[1].visualId = 12;
    WallSpline& flat = *walls.FindSpline(walls.AddSpline());
    flat.followsTerrain = false;
    WallSplineManager::SetSegmentEntity(flat, 1, entities[0]);
    walls.Save(chunky);
}

void SaveWaypoints(fs::Chunky& chunky)
{
    WaypointManager waypoints;
    waypoints.AddPath("patrol");
    waypoints.AddPath("escape");
    waypoints.AddPath("empty");
    *waypoints.GetPath(1) = {{1.0f, 2.0f}, {-3.0f, 4.0f}, {5.5f, -6.0f}};
    *waypoints.GetPath(2) = {{10.0f, 10.0f}};
    waypoints.Save(chunky);
}

void SaveCamera(fs::Chunky& chunky)
{
    ScenarioCamera camera;
    camera.apply = true;
    camera.distance = 55.0f;
    camera.declination = 0.8f;
    camera.orbit = 3.9f;
    camera.Save(chunky);
}

// "smoke" and "fire", the latter attaching an effect.
void AddActions(AmbientActionManager& actions)
{
    for (const char* name : {"smoke", "fire"})
    {
        const dca::ActionCommand entry = testsupport::MakeNamedCommand(
            name[0] == 'f' ? "fx_attach" : "sound_attach", {{"name", name}});
        actions.AddAction(testsupport::MakeAction(name, {entry, entry}),
                          {name[0] == 'f' ? 1.0f : -1.0f, 0.0f, 2.0f}, {});
    }
}

void SaveActions(fs::Chunky& chunky)
{
    AmbientActionManager actions(nullptr);
    AddActions(actions);
    actions.Save(chunky);
}

// A stamp of two crates and a wall of two posts (the names need not exist).
void SaveStamp(fs::Chunky& chunky)
{
    const auto entity = [&](const char* name, float x)
    {
        chunky.WriteDataChunk("ENTY", 1000);
        chunky.GetAdapter().WriteString(name);
        const float transform[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, 2};
        for (const float value : transform)
        {
            chunky.GetAdapter().WriteFloat(value);
        }
        chunky.PopChunk();
    };
    const auto head = [&](uint32_t count)
    {
        chunky.WriteDataChunk("HEAD", 1000);
        chunky.GetAdapter().WriteUInt32(count);
        chunky.PopChunk();
    };
    chunky.WriteFolderChunk("GSMP", 1000);
    chunky.WriteFolderChunk("EFLD", 1000);
    head(2);
    entity("ebps\\props\\crate", 1.0f);
    entity("ebps\\props\\crate", 3.0f);
    chunky.PopChunk();
    chunky.WriteFolderChunk("WFLD", 1000);
    head(1);
    chunky.WriteFolderChunk("WALL", 1000);
    head(2);
    entity("ebps\\props\\post", 0.0f);
    entity("ebps\\props\\post", 1.0f);
    chunky.PopChunk();
    chunky.PopChunk();
    chunky.PopChunk();
}

// The game world of the fuzz target (16 x 16), as a map or a saved game with some fog.
void SaveGameWorld(fs::Chunky& chunky, bool isSaveGame)
{
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(16, 16);
    auto world = CreateModWorld(nullptr);
    world->SetTerrain(terrain.get());
    const_cast<WorldFOW*>(world->GetFogGrid())->SetCell(2, 3, 0x11u);
    world->OnSave(chunky, isSaveGame);
}

// The precache section of a world: with four entities of two blueprints (none without
// entities), with a visual object too when `visuals`.
void SavePrecache(fs::Chunky& chunky, bool entities, bool visuals)
{
    PropertyBagGroup rifleman("sbps\\rifleman", "x", 1, 0);
    PropertyBagGroup tank("SBPS\\Tank", "x", 1, 1);
    const std::unique_ptr<EngineWorld> engine = WorldManager::CreateGameWorld();
    for (int i = 0; entities && i < 4; ++i)
    {
        engine->GetWorld()->CreateEntity(i % 2 == 0 ? &rifleman : &tank, 0, {});
    }
    if (visuals)
    {
        Viz::Manager::Initialize();
        Viz::Manager::Instance()->RegisterFactory(new VizTest::BoxFactory, "art");
        Viz::Manager::Instance()->CreateObject("art\\tree", nullptr, 0);
    }
    WorldManager::WritePrecache(chunky, *engine);
    if (visuals)
    {
        Viz::Manager::Shutdown();
    }
}

// A marker file with no markers and no actions, or with a circle, a rectangle and two
// ambient actions.
void SaveMarkers(fs::Chunky& chunky, bool filled)
{
    MarkerManager markers;
    AmbientActionManager actions(nullptr);
    if (filled)
    {
        MarkerObj marker;
        marker.id = 1;
        marker.name = "start_1";
        marker.type = "basic_marker";
        marker.position = {12.0f, 0.0f, -40.5f};
        marker.proximityRadius = 8.0f;
        markers.AddMarker(marker);
        marker.id = 7;
        marker.name = "bridge";
        marker.type = "area";
        marker.proximityType = MarkerObj::kProximityRectangle;
        marker.width = 6.0f;
        marker.length = 2.5f;
        marker.axisX = {0.0f, 0.0f, -1.0f};
        marker.axisZ = {1.0f, 0.0f, 0.0f};
        marker.attributes = {{"label", "old bridge", 0.0f, MarkerObj::Attr::kText},
                             {"wave", "", 2.0f, MarkerObj::Attr::kNumber}};
        markers.AddMarker(marker);
        AddActions(actions);
    }
    WorldManager::WriteScenarioMarkers(chunky, markers, &actions);
}

// The pathfinding maps of a 24 x 20 play area as the world writes them one after the other: the
// impass map with an override layer, the cover map and the pathfinder's folder.
void SavePathMaps(fs::Chunky& chunky)
{
    ImpassMap impass;
    ByteGrid paint;
    paint.Assign(24, 20, 0);
    paint.Set(6, 7, ImpassMap::kLand);
    impass.SetOverride(paint);
    impass.Regenerate(24.0f, 20.0f);
    impass.SetCell({10, 10}, ImpassMap::kBlocked);
    impass.Save(chunky);
    TerrainCoverMap cover;
    cover.SetCoverTypes(0, 5);
    cover.Generate(24, 20);
    cover.PaintDisc({0.0f, 0.0f}, 3.0f, 2);
    cover.Save(chunky);
    Pathfinder pathfinder(impass, {ImpassMap::kLand, ImpassMap::kLand | 0x02});
    pathfinder.Generate();
    pathfinder.Save(chunky);
}

// The path sector map of a 24 x 20 play area with a rock and a wall of another impass byte.
void SavePathSectors(fs::Chunky& chunky)
{
    ImpassMap impass;
    impass.Regenerate(24.0f, 20.0f);
    impass.SetCell({10, 10}, ImpassMap::kBlocked);
    for (int32_t y = 3; y < 15; ++y)
    {
        impass.SetCell({6, y}, ImpassMap::kPassableNotBuildable);
    }
    Pathfinder pathfinder(impass, {ImpassMap::kLand, ImpassMap::kLand | 0x02});
    pathfinder.Generate();
    pathfinder.GetSectorMap().Save(chunky);
}

TEST(FuzzSeeds, TheSeedsAreWhatTheWritersWrite)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const bool write = std::getenv("AFL2_WRITE_FUZZ_SEEDS") != nullptr;
    const Seed seeds[] = {
        {"fuzz_walsreader", "walls.chunk", SaveWalls},
        {"fuzz_pathsectors", "small.chunk", SavePathSectors},
        {"fuzz_waysreader", "waypoints.chunk", SaveWaypoints},
        {"fuzz_cmrsreader", "camera.chunk", SaveCamera},
        {"fuzz_cmrsreader", "default.chunk", [](fs::Chunky& c) { ScenarioCamera{}.Save(c); }},
        {"fuzz_tactreader", "actions.chunk", SaveActions},
        {"fuzz_gamestamp", "stamp.chunk", SaveStamp},
        {"fuzz_modworldload", "map.chunk", [](fs::Chunky& c) { SaveGameWorld(c, false); }},
        {"fuzz_modworldload", "save.chunk", [](fs::Chunky& c) { SaveGameWorld(c, true); }},
        {"fuzz_precache", "empty_world.chunk",
         [](fs::Chunky& c) { SavePrecache(c, false, false); }},
        {"fuzz_precache", "blueprints.chunk", [](fs::Chunky& c) { SavePrecache(c, true, false); }},
        {"fuzz_precache", "visuals_and_blueprints.chunk",
         [](fs::Chunky& c) { SavePrecache(c, true, true); }},
        {"fuzz_scenariomarkers", "empty.scenariomarker",
         [](fs::Chunky& c) { SaveMarkers(c, false); }},
        {"fuzz_scenariomarkers", "two.scenariomarker", [](fs::Chunky& c) { SaveMarkers(c, true); }},
        {"fuzz_pathmaps", "maps.chunk", SavePathMaps},
    };
    for (const Seed& seed : seeds)
    {
        const Bytes bytes = worldchunktest::Write(seed.write);
        const std::filesystem::path path =
            std::filesystem::path(source) / "fuzz/corpus" / seed.target / seed.file;
        if (write)
        {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes) << path;
    }
}
}  // namespace
