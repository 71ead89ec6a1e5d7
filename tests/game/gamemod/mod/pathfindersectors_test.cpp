// The pathfinder's sector map step (generation, the saved folder, the building batch, running
// out of ids) and the can-build and can-shoot counting maps with the world's building hooks.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/fatalhandler.h"
#include "engine/debug/format.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/logfile.h"
#include "engine/util/statgraph.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/canbuildmap.h"
#include "game/gamemod/mod/canshootmap.h"
#include "game/gamemod/mod/impassmap.h"
#include "game/gamemod/mod/pathfinder.h"
#include "game/gamemod/mod/simworld.h"
#include "game/gamemod/simulation/dynamics/buildingdynamics.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/propertybags/impassextinfo.h"
#include "game/gamemod/simulation/simbase/pathfinding/cellmarkgrid.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathfindingpool.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathfindingregistry.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

namespace
{
template <class Save>
std::vector<uint8_t> Bytes(Save save)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        save(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

bool LoadPathfinder(Pathfinder& pathfinder, const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    return pathfinder.Load(chunky);
}

// A box covering the impass cells x0..x1, y0..y1 of a w x h map.
Math::OBB2f CellBox(int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    Math::OBB2f box;
    box.centre = {static_cast<float>(x0 + x1 + 1) * 0.5f - static_cast<float>(w) * 0.5f,
                  static_cast<float>(y0 + y1 + 1) * 0.5f - static_cast<float>(h) * 0.5f};
    box.extents[0] = static_cast<float>(x1 - x0 + 1) * 0.5f;
    box.extents[1] = static_cast<float>(y1 - y0 + 1) * 0.5f;
    return box;
}

// Hooks that stamp the impass map and count their calls.
class StampHooks final : public Pathfinder::IBuildingHooks
{
public:
    explicit StampHooks(ImpassMap& map) : m_map(map) {}
    void OnConstructBuilding(const SectorBuilding& b) override
    {
        constructed.push_back(b.id);
        m_map.StampBox(b.box, ImpassMap::kBlocked, true);
    }
    void OnRemoveBuilding(const SectorBuilding& b) override
    {
        removed.push_back(b.id);
        m_map.RestoreBox(b.box, true);
    }
    int32_t GetMapPriority(uint32_t) const override { return 0; }
    void OnSectorsExhausted() override { ++exhausted; }

    std::vector<uint32_t> constructed;
    std::vector<uint32_t> removed;
    int32_t exhausted = 0;

private:
    ImpassMap& m_map;
};

TEST(PathfinderSectors, GeneratedSavedAndLoadedWithThePreciseMap)
{
    ImpassMap map;
    map.Regenerate(48.0f, 40.0f);
    map.SetCell({10, 10}, ImpassMap::kBlocked);
    Pathfinder saved(map, {ImpassMap::kLand, ImpassMap::kLand | ImpassMap::kHeavyCrush});
    EXPECT_FALSE(saved.HasSectorMap());
    saved.Generate();
    ASSERT_TRUE(saved.HasSectorMap());
    EXPECT_EQ(saved.GetSectorCount(), static_cast<int32_t>(saved.GetSectorMap().GetRecordCount()));
    EXPECT_GT(saved.GetSectorCount(), 2);
    const std::vector<uint8_t> bytes = Bytes([&](fs::Chunky& c) { saved.Save(c); });

    Pathfinder loaded(map, {ImpassMap::kLand, ImpassMap::kLand | ImpassMap::kHeavyCrush});
    ASSERT_TRUE(LoadPathfinder(loaded, bytes));
    EXPECT_TRUE(loaded.GetSectorMap().IsLoaded());
    EXPECT_EQ(loaded.GetSectorMap().GetGrid().data, saved.GetSectorMap().GetGrid().data);
    EXPECT_EQ(Bytes([&](fs::Chunky& c) { loaded.Save(c); }), bytes);

    // A building constructed right after the load is not batched twice: the first step only
    // compacts, the building goes in at once afterwards.
    StampHooks hooks(map);
    loaded.SetBuildingHooks(&hooks);
    loaded.OnBuildingConstructed({5, CellBox(48, 40, 20, 20, 22, 22)});
    EXPECT_EQ(loaded.GetBatchedCount(), 0u);
    loaded.SimulatePre();
    EXPECT_TRUE(hooks.constructed.empty());
    loaded.OnBuildingConstructed({5, CellBox(48, 40, 20, 20, 22, 22)});
    EXPECT_EQ(hooks.constructed, std::vector<uint32_t>{5});
    EXPECT_TRUE(loaded.GetSectorMap().GetSectorAt(21, 21)->HasBuilding(5));
}

TEST(PathfinderSectors, AHostileSectorChunkIsRefusedAndTheSectorsRegenerated)
{
    ImpassMap map;
    map.Regenerate(30.0f, 20.0f);
    Pathfinder saved(map);
    saved.Generate();
    std::vector<uint8_t> bytes = Bytes([&](fs::Chunky& c) { saved.Save(c); });
    // The last cell of the sector grid names a sector far beyond the records: it sits just
    // before the record count, which follows the 30 x 20 cells.
    const std::vector<uint8_t> marker = {'D', 'A', 'T', 'A', 'P', 'A', 'S', 'M'};
    const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    ASSERT_NE(at, bytes.end());
    const size_t payload = static_cast<size_t>(at - bytes.begin()) + 24 + 15;  // "Path Sector Map"
    const size_t lastCell = payload + 12 + size_t{2} * (30 * 20 - 1);
    bytes[lastCell] = 0xF0;
    bytes[lastCell + 1] = 0xFF;

    Pathfinder loaded(map);
    ASSERT_TRUE(LoadPathfinder(loaded, bytes));  // the precise map still loads
    EXPECT_TRUE(loaded.HasSectorMap());
    EXPECT_EQ(loaded.GetSectorMap().GetGrid().data, saved.GetSectorMap().GetGrid().data);
    EXPECT_EQ(Bytes([&](fs::Chunky& c) { loaded.Save(c); }),
              Bytes([&](fs::Chunky& c) { saved.Save(c); }));
}

TEST(PathfinderSectors, BuildingsWaitInTheBatchUntilTheFirstStep)
{
    ImpassMap map;
    map.Regenerate(40.0f, 40.0f);
    Pathfinder pathfinder(map);
    StampHooks hooks(map);
    pathfinder.SetBuildingHooks(&hooks);
    pathfinder.Generate();
    ASSERT_TRUE(pathfinder.IsBatchingBuildings());
    pathfinder.OnBuildingConstructed({7, CellBox(40, 40, 5, 5, 7, 7)});
    pathfinder.OnBuildingConstructed({9, CellBox(40, 40, 20, 20, 23, 21)});
    pathfinder.OnBuildingConstructed({7, CellBox(40, 40, 5, 5, 7, 7)});  // once
    EXPECT_EQ(pathfinder.GetBatchedCount(), 2u);
    EXPECT_TRUE(hooks.constructed.empty());
    // Removed while batched: only taken out of the batch.
    EXPECT_EQ(pathfinder.OnBuildingRemoved({7, CellBox(40, 40, 5, 5, 7, 7)}),
              Pathfinder::RB_Unbatched);
    EXPECT_TRUE(hooks.removed.empty());

    pathfinder.SimulatePre();
    EXPECT_FALSE(pathfinder.IsBatchingBuildings());
    EXPECT_EQ(hooks.constructed, std::vector<uint32_t>{9});
    const PathSectorMap& sectors = pathfinder.GetSectorMap();
    EXPECT_TRUE(sectors.GetSectorAt(21, 20)->HasBuilding(9));
    EXPECT_FALSE(sectors.GetSectorAt(6, 6)->HasBuilding(7));
    EXPECT_EQ(sectors.GetRecordCount(), sectors.GetActiveCount() + 2);  // compacted

    // From now on at once; a removal restores the cells.
    pathfinder.OnBuildingConstructed({11, CellBox(40, 40, 30, 5, 31, 6)});
    EXPECT_TRUE(sectors.GetSectorAt(30, 5)->HasBuilding(11));
    EXPECT_EQ(pathfinder.OnBuildingRemoved({9, CellBox(40, 40, 20, 20, 23, 21)}),
              Pathfinder::RB_Removed);
    EXPECT_EQ(hooks.removed, std::vector<uint32_t>{9});
    EXPECT_FALSE(sectors.GetSectorAt(21, 20)->HasBuilding(9));
    EXPECT_EQ(map.GetCell(21, 20), ImpassMap::kBuildable);
}

// A map of `w` x `h` whose first `rows` rows are a checkerboard of two passable impass bytes
// (every cell a sector of its own).
void Checkerboard(ImpassMap& map, int32_t w, int32_t h, int32_t rows)
{
    map.Regenerate(static_cast<float>(w), static_cast<float>(h));
    for (int32_t y = 0; y < rows; ++y)
    {
        for (int32_t x = 0; x < w; ++x)
        {
            map.SetCell({x, y}, (x + y) % 2 == 0 ? ImpassMap::kBuildable
                                                 : ImpassMap::kPassableNotBuildable);
        }
    }
}

// Each half generates a map of some 65,000 sectors (about 20 seconds under the sanitizers): two
// cases that run side by side.
TEST(PathfinderSectors, RunningOutOfIdsFailsTheLoad)
{
    // More cells than ids. Generation throws with the message, so the scenario fails to load.
    ImpassMap map;
    Checkerboard(map, 260, 260, 260);
    Pathfinder pathfinder(map);
    try
    {
        pathfinder.Generate();
        ADD_FAILURE() << "generation did not fail";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ(std::string(error.what()), Pathfinder::kOutOfSectors);
    }
    EXPECT_FALSE(pathfinder.HasSectorMap());
}

TEST(PathfinderSectors, RunningOutOfIdsStopsTheMatch)
{
    // A building carving a checkerboard needs more ids than are left.
    ImpassMap map;
    Checkerboard(map, 256, 256, 240);
    Pathfinder pathfinder(map);
    StampHooks hooks(map);
    pathfinder.SetBuildingHooks(&hooks);
    pathfinder.Generate();
    pathfinder.SimulatePre();
    ASSERT_GT(pathfinder.GetSectorMap().GetRecordCount(), 60000u);
    dbFatal::ScopedThrowingHandler fatal;
    try
    {
        pathfinder.OnBuildingConstructed({3, CellBox(256, 256, 10, 10, 100, 100)});
        ADD_FAILURE() << "no stop";
    }
    catch (const dbFatal::FatalException& stop)
    {
        EXPECT_NE(std::string(stop.what()).find(Pathfinder::kOutOfSectors), std::string::npos);
    }
    EXPECT_EQ(hooks.exhausted, 1);
}

TEST(CanBuildMap, CountsFromTheTerrainAndOverlappingBuildings)
{
    ImpassMap impass;
    impass.Regenerate(16.0f, 12.0f);
    CanBuildMap map;
    map.BuildFromImpassMap(impass);
    ASSERT_TRUE(map.IsBuilt());
    // The border ring (0xBE) forbids building; inner land (0x1E) allows it.
    EXPECT_FALSE(map.IsBuildable(0, 0));
    EXPECT_TRUE(map.IsBuildable(5, 5));
    EXPECT_FALSE(map.IsBuildable(-1, 5));

    const Math::OBB2f a = CellBox(16, 12, 3, 3, 6, 6);
    const Math::OBB2f b = CellBox(16, 12, 5, 5, 8, 8);
    map.AddBox(a);
    map.AddBox(b);
    struct Case
    {
        int32_t x, y, count;
    };
    for (const Case& c :
         {Case{3, 3, 1}, Case{5, 5, 2}, Case{6, 6, 2}, Case{8, 8, 1}, Case{9, 9, 0}})
    {
        EXPECT_EQ(map.GetGrid().Get(static_cast<uint32_t>(c.x), static_cast<uint32_t>(c.y)),
                  c.count)
            << c.x << "," << c.y;
    }
    map.RemoveBox(a);
    EXPECT_FALSE(map.IsBuildable(5, 5));  // still under b
    EXPECT_TRUE(map.IsBuildable(3, 3));
    map.RemoveBox(CellBox(16, 12, 2, 8, 3, 9));  // no matching add: stays 0, never wraps
    EXPECT_EQ(map.GetGrid().Get(2, 8), 0);
    EXPECT_EQ(map.GetGrid().Get(3, 9), 0);
}

TEST(CanShootMap, BlockersExclusionsAndTheSavedGrid)
{
    ImpassMap impass;
    impass.Regenerate(16.0f, 12.0f);
    CanShootMap map;
    map.BuildFromImpassMap(impass);
    EXPECT_TRUE(map.CanShoot(0, 0));  // all open until blockers are added
    const ShotBlocker wall{4, CellBox(16, 12, 2, 2, 4, 3)};
    const ShotBlocker tower{6, CellBox(16, 12, 4, 3, 5, 5)};
    map.AddBlocker(wall);
    map.AddBlocker(tower);
    EXPECT_FALSE(map.CanShoot(4, 3));
    EXPECT_FALSE(map.CanShoot(2, 2));
    EXPECT_TRUE(map.CanShoot(6, 6));

    // The line-of-fire test takes the shooter's blocker out, then another one.
    map.SetExclusions({wall});
    EXPECT_TRUE(map.CanShoot(2, 2));
    EXPECT_FALSE(map.CanShoot(4, 3));  // the tower still covers it
    map.SetExclusions({tower});
    EXPECT_FALSE(map.CanShoot(2, 2));  // the wall is back
    EXPECT_TRUE(map.CanShoot(5, 5));
    ASSERT_EQ(map.GetExclusions().size(), 1u);

    // The save holds every blocker; the load brings no exclusions.
    const std::vector<uint8_t> bytes = Bytes([&](fs::Chunky& c) { map.Save(c); });
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    CanShootMap loaded;
    loaded.Load(chunky, impass);
    ASSERT_TRUE(loaded.IsLoaded());
    EXPECT_FALSE(loaded.CanShoot(5, 5));
    EXPECT_TRUE(loaded.GetExclusions().empty());
    map.SetExclusions({});
    EXPECT_EQ(loaded.GetGrid(), map.GetGrid());

    // A chunk of another version is skipped and not read.
    const std::vector<uint8_t> older = Bytes(
        [&](fs::Chunky& c)
        {
            WriteByteGridChunk(c, fs::ChunkId("CANS").Value(), 2030, "CanShootMap", map.GetGrid());
            c.WriteDataChunk("NEXT", 1);
            c.PopChunk();
        });
    fs::RamStream oldStream;
    oldStream.Attach(older.data(), older.size());
    fs::Chunky oldChunky(oldStream);
    CanShootMap refused;
    refused.Load(oldChunky, impass);
    EXPECT_FALSE(refused.IsBuilt());
    fs::Chunky::ChunkHeader next;
    EXPECT_TRUE(oldChunky.PeekNextChunk(next) && next.GetId() == fs::ChunkId("NEXT"));
}

// A building entity: building dynamics and an impass bag that bars land and building.
struct BuildingEntity
{
    BuildingEntity(uint32_t id, float x, float z,
                   uint8_t flags = ImpassMap::kLand | ImpassMap::kCantBuild, float halfSize = 0.0f)
        : blueprint("ebps\\hut", "ebps\\hut", 0, 1), entity(id, &blueprint)
    {
        entity.SetSize({halfSize, 1.0f, halfSize});
        auto impass = std::make_unique<ImpassExtInfo>();
        impass->flags = flags;
        blueprint.AddBag(ImpassExtInfo::kKey, std::move(impass));
        blueprint.SetLoadComplete();
        entity.SetEntityFlag(Entity::EF_PathfindingObstacle);
        entity.SetPosition({x, 0.0f, z});
        entity.UpdatePathfindingFootprint();
        entity.SetController(std::make_unique<EntityController>(
            entity, std::make_unique<BuildingDynamics>(entity, false, false)));
    }
    PropertyBagGroup blueprint;
    Entity entity;
};

TEST(SimWorldBuildings, TheNotificationsKeepTheMapsInStep)
{
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(32, 32);
    SimWorld world;
    world.World::SetTerrain(terrain.get());
    world.Initialise();
    BuildingEntity hut(21, 2.5f, 2.5f);
    const ImpassMap::Cell cell = world.GetImpassMap().WorldToCell(2.5f, 2.5f);

    // Added while the scenario loads: counted for building at once, stamped and carved at the
    // first step.
    world.AddToPathfinding(hut.entity);
    EXPECT_FALSE(world.GetCanBuildMap().IsBuildable(cell.x, cell.y));
    EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kBuildable);
    world.Simulate();
    EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kLand | ImpassMap::kCantBuild);
    const PathSectorMap& sectors = world.GetPathfinder()->GetSectorMap();
    EXPECT_TRUE(sectors.GetSectorAt(cell.x, cell.y)->HasBuilding(21));

    world.RemoveFromPathfinding(hut.entity);
    EXPECT_TRUE(world.GetCanBuildMap().IsBuildable(cell.x, cell.y));
    EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kBuildable);
    EXPECT_FALSE(sectors.GetSectorAt(cell.x, cell.y)->HasBuilding(21));

    // The ghost of a building stamps the impass map only.
    world.PreviewBuilding(hut.entity);
    EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kLand | ImpassMap::kCantBuild);
    EXPECT_TRUE(world.GetCanBuildMap().IsBuildable(cell.x, cell.y));
    ShotBlocker blocker;
    EXPECT_FALSE(world.GetShotBlocker(hut.entity, blocker));  // no line-of-sight flag
}

TEST(SimWorldBuildings, ABuildingRemovedFromTheBatchGivesBackItsCounts)
{
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(32, 32);
    SimWorld world;
    world.World::SetTerrain(terrain.get());
    world.Initialise();
    BuildingEntity hut(22, -4.5f, 3.5f);
    const ImpassMap::Cell cell = world.GetImpassMap().WorldToCell(-4.5f, 3.5f);
    world.AddToPathfinding(hut.entity);
    ASSERT_FALSE(world.GetCanBuildMap().IsBuildable(cell.x, cell.y));
    world.RemoveFromPathfinding(hut.entity);
    EXPECT_TRUE(world.GetCanBuildMap().IsBuildable(cell.x, cell.y));
    world.Simulate();
    EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kBuildable);
    EXPECT_FALSE(
        world.GetPathfinder()->GetSectorMap().GetSectorAt(cell.x, cell.y)->HasBuilding(22));
}
// Overlapping buildings: the cells take the flags of the top building of their sector (higher
// priority, then the smaller id), stamped as each is constructed, alone or in one batch, and
// given back to the next building or the terrain as they go; the override layer stays.
TEST(SimWorldBuildings, OverlappingFootprintsFollowTheMapPriority)
{
    constexpr uint8_t kLow = ImpassMap::kLand | ImpassMap::kCantBuild;  // priority 0x20
    constexpr uint8_t kHigh = 0xBE;                                     // priority 0x3E
    struct Case
    {
        const char* name;
        uint8_t lowFlags;
        bool batched;
        bool lowFirst;
        uint8_t overlap;    // the shared cells with both
        uint8_t afterLow;   // ... once the low one is gone
        uint8_t afterHigh;  // ... once the high one is gone
    };
    const Case cases[] = {
        {"higher priority, one by one", kLow, false, true, kHigh, kHigh, kLow},
        {"higher priority, one by one, reversed", kLow, false, false, kHigh, kHigh, kLow},
        {"higher priority, in one batch", kLow, true, true, kHigh, kHigh, kLow},
        {"equal priority: the smaller id", 0x3E, false, false, kHigh, kHigh, 0x3E},
    };
    for (const Case& c : cases)
    {
        const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(32, 32);
        SimWorld world;
        world.World::SetTerrain(terrain.get());
        world.Initialise();
        if (!c.batched)
        {
            world.Simulate();
        }
        // Footprints four cells wide, sharing the two columns at world x 2 to 4.
        BuildingEntity high(30, 4.0f, 2.0f, kHigh, 2.0f);
        BuildingEntity low(31, 2.0f, 2.0f, c.lowFlags, 2.0f);
        const ImpassMap::Cell shared = world.GetImpassMap().WorldToCell(3.0f, 2.0f);
        const ImpassMap::Cell lowOnly = world.GetImpassMap().WorldToCell(1.0f, 2.0f);
        const ImpassMap::Cell highOnly = world.GetImpassMap().WorldToCell(5.0f, 2.0f);
        world.AddToPathfinding(c.lowFirst ? low.entity : high.entity);
        world.AddToPathfinding(c.lowFirst ? high.entity : low.entity);
        if (c.batched)
        {
            world.Simulate();
        }
        const auto at = [&](const ImpassMap::Cell& cell)
        { return static_cast<int>(world.GetImpassCell(cell.x, cell.y)); };
        EXPECT_EQ(at(shared), c.overlap) << c.name;
        EXPECT_EQ(at(lowOnly), c.lowFlags) << c.name;
        EXPECT_EQ(at(highOnly), kHigh) << c.name;

        world.RemoveFromPathfinding(high.entity);
        EXPECT_EQ(at(shared), c.afterHigh) << c.name;
        EXPECT_EQ(at(highOnly), ImpassMap::kBuildable) << c.name;
        world.AddToPathfinding(high.entity);
        world.RemoveFromPathfinding(low.entity);
        EXPECT_EQ(at(shared), c.afterLow) << c.name;
        EXPECT_EQ(at(lowOnly), ImpassMap::kBuildable) << c.name;
        world.RemoveFromPathfinding(high.entity);
        EXPECT_EQ(at(shared), ImpassMap::kBuildable) << c.name;
    }

    // A cell of the override layer keeps its byte through stamps and restores.
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(32, 32);
    SimWorld world;
    world.World::SetTerrain(terrain.get());
    world.Initialise();
    world.Simulate();
    BuildingEntity hut(32, 2.5f, 2.5f, kHigh);
    const ImpassMap::Cell painted = world.GetImpassMap().WorldToCell(2.0f, 2.0f);
    world.GetImpassMap().SetCell(painted, ImpassMap::kOverride | ImpassMap::kLand);
    world.AddToPathfinding(hut.entity);
    EXPECT_EQ(world.GetImpassCell(painted.x, painted.y), ImpassMap::kOverride | ImpassMap::kLand);
    world.RemoveFromPathfinding(hut.entity);
    EXPECT_EQ(world.GetImpassCell(painted.x, painted.y), ImpassMap::kOverride | ImpassMap::kLand);
}

// The world's entities leave the maps at a teardown (their footprints given back, the grids
// gone, ground movement on open land), and the next step generates the maps again and enters
// them once more.
TEST(SimWorldPathfinding, TornDownAndGeneratedAgainByTheNextStep)
{
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(32, 32);
    SimWorld world;
    world.World::SetTerrain(terrain.get());
    world.Initialise();
    PropertyBagGroup rockBlueprint("ebps\\rock", "ebps\\rock", 0, 2);
    auto impass = std::make_unique<ImpassExtInfo>();
    impass->flags = ImpassMap::kLand;
    rockBlueprint.AddBag(ImpassExtInfo::kKey, std::move(impass));
    rockBlueprint.SetLoadComplete();
    BuildingEntity hutTemplate(1, 0.0f, 0.0f);
    Entity* rock = world.CreateEntityWithID(40, &rockBlueprint, 0, {2.5f, 0.0f, 2.5f});
    Entity* hut = world.CreateEntityWithID(41, &hutTemplate.blueprint, 0, {-4.5f, 0.0f, 3.5f});
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(hut, nullptr);
    hut->SetController(std::make_unique<EntityController>(
        *hut, std::make_unique<BuildingDynamics>(*hut, false, false)));
    for (Entity* entity : {rock, hut})
    {
        entity->SetEntityFlag(Entity::EF_PathfindingObstacle);
        world.AddToPathfinding(*entity);
    }
    world.Simulate();
    const ImpassMap::Cell rockCell = world.GetImpassMap().WorldToCell(2.5f, 2.5f);
    const ImpassMap::Cell hutCell = world.GetImpassMap().WorldToCell(-4.5f, 3.5f);
    const auto stamped = [&]
    {
        return world.GetImpassCell(rockCell.x, rockCell.y) == ImpassMap::kLand &&
               world.GetImpassCell(hutCell.x, hutCell.y) ==
                   (ImpassMap::kLand | ImpassMap::kCantBuild) &&
               !world.GetCanBuildMap().IsBuildable(hutCell.x, hutCell.y);
    };
    ASSERT_TRUE(stamped());
    ASSERT_NE(GroundMovementMaps::Instance(), nullptr);

    world.TearDownPathfinding();
    Pathfinder& pathfinder = *world.GetPathfinder();
    EXPECT_FALSE(pathfinder.IsGenerated());
    EXPECT_FALSE(pathfinder.HasSectorMap());
    EXPECT_EQ(pathfinder.GetSparseGrid(), nullptr);
    EXPECT_EQ(pathfinder.GetPathPrecise(), nullptr);
    EXPECT_EQ(GroundMovementMaps::Instance(), nullptr);
    EXPECT_FALSE(world.IsInPathfinding(*rock));
    EXPECT_FALSE(world.IsInPathfinding(*hut));
    EXPECT_EQ(world.GetImpassCell(rockCell.x, rockCell.y), ImpassMap::kBuildable);
    EXPECT_EQ(world.GetImpassCell(hutCell.x, hutCell.y), ImpassMap::kBuildable);
    EXPECT_TRUE(world.GetCanBuildMap().IsBuildable(hutCell.x, hutCell.y));
    world.TearDownPathfinding();  // a second teardown changes nothing

    world.Simulate();
    EXPECT_TRUE(pathfinder.IsGenerated());
    EXPECT_NE(GroundMovementMaps::Instance(), nullptr);
    EXPECT_TRUE(world.IsInPathfinding(*rock));
    EXPECT_TRUE(world.IsInPathfinding(*hut));
    EXPECT_TRUE(stamped());
    EXPECT_TRUE(pathfinder.GetSectorMap().GetSectorAt(hutCell.x, hutCell.y)->HasBuilding(41));
    // Counted once: removing it frees the cell for building again.
    world.RemoveFromPathfinding(*hut);
    EXPECT_TRUE(world.GetCanBuildMap().IsBuildable(hutCell.x, hutCell.y));
    world.DestroyWorld();
}

// Static objects are stamped before the maps are generated again: the cells of a rock form
// sectors of their own.
TEST(SimWorldPathfinding, AStaticObstacleIsStampedBeforeTheMapsAreGenerated)
{
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(32, 32);
    SimWorld world;
    world.World::SetTerrain(terrain.get());
    world.Initialise();
    PropertyBagGroup rockBlueprint("ebps\\rock", "ebps\\rock", 0, 2);
    auto impass = std::make_unique<ImpassExtInfo>();
    impass->flags = ImpassMap::kLand;
    rockBlueprint.AddBag(ImpassExtInfo::kKey, std::move(impass));
    rockBlueprint.SetLoadComplete();
    Entity* rock = world.CreateEntityWithID(40, &rockBlueprint, 0, {2.5f, 0.0f, 2.5f});
    ASSERT_NE(rock, nullptr);
    rock->SetEntityFlag(Entity::EF_PathfindingObstacle);
    world.AddToPathfinding(*rock);
    world.Simulate();
    world.TearDownPathfinding();
    world.Simulate();
    const ImpassMap::Cell cell = world.GetImpassMap().WorldToCell(2.5f, 2.5f);
    ASSERT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kLand);
    const PathSectorMap& sectors = world.GetPathfinder()->GetSectorMap();
    const uint16_t rockSector = sectors.GetCell(cell.x, cell.y);
    for (int32_t y = 0; y < sectors.GetHeight(); ++y)
    {
        for (int32_t x = 0; x < sectors.GetWidth(); ++x)
        {
            if (sectors.GetCell(x, y) == rockSector)
            {
                EXPECT_EQ(world.GetImpassCell(x, y), ImpassMap::kLand) << x << ", " << y;
            }
        }
    }
    world.DestroyWorld();
}

// A building still in the batch when the maps are torn down only leaves the batch: its
// footprint, never stamped, keeps what a ghost stamped there.
TEST(SimWorldPathfinding, ATeardownTakesABatchedBuildingOutOfTheBatchOnly)
{
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(32, 32);
    SimWorld world;
    world.World::SetTerrain(terrain.get());
    world.Initialise();
    BuildingEntity ghost(50, -4.5f, 3.5f, ImpassMap::kJumper);
    BuildingEntity hut(51, -4.5f, 3.5f);
    const ImpassMap::Cell cell = world.GetImpassMap().WorldToCell(-4.5f, 3.5f);
    world.PreviewBuilding(ghost.entity);
    world.AddToPathfinding(hut.entity);
    ASSERT_EQ(world.GetPathfinder()->GetRegistry().batchedBuildings.size(), 1u);
    ASSERT_FALSE(world.GetCanBuildMap().IsBuildable(cell.x, cell.y));
    world.GetPathfinder()->BeginRemoveAll();
    world.RemoveFromPathfinding(hut.entity);
    EXPECT_TRUE(world.GetPathfinder()->GetRegistry().batchedBuildings.empty());
    world.GetPathfinder()->EndRemoveAll();
    EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kJumper);
    EXPECT_TRUE(world.GetCanBuildMap().IsBuildable(cell.x, cell.y));
    world.DestroyWorld();
}

// The registry's statistics channels, its bad entities and the entries it owns.
TEST(PathfindingRegistry, ChannelsBadEntitiesAndOwnedEntries)
{
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(32, 32);
    SimWorld world;
    world.World::SetTerrain(terrain.get());
    world.Initialise();
    PathfindingRegistry& registry = world.GetPathfinder()->GetRegistry();
    for (size_t i = 0; i < PathfindingRegistry::SC_Count; ++i)
    {
        StatGraph::Channel channel;
        ASSERT_TRUE(StatGraph::GetChannel(
            registry.GetChannel(static_cast<PathfindingRegistry::StatChannel>(i)), channel));
        EXPECT_EQ(channel.name, PathfindingRegistry::kChannelNames[i]);
    }
    const auto newest = [&](PathfindingRegistry::StatChannel which)
    {
        StatGraph::Channel channel;
        StatGraph::GetChannel(registry.GetChannel(which), channel);
        return channel
            .samples[(channel.writeIndex + StatGraph::kSampleCount - 1) % StatGraph::kSampleCount];
    };
    world.Simulate();
    EXPECT_EQ(newest(PathfindingRegistry::SC_PathMemUsage), 0.0f);  // channel off
    StatGraph::ChannelEnable(registry.GetChannel(PathfindingRegistry::SC_PathMemUsage), true);
    world.Simulate();
    EXPECT_EQ(newest(PathfindingRegistry::SC_PathMemUsage),
              static_cast<float>(world.GetPathfinder()->GetMemoryUse()));
    EXPECT_EQ(newest(PathfindingRegistry::SC_AStarGrid), 0.0f);

    // The memory report goes to its log too, part by part and the total.
    const Pathfinder::MemoryFigures figures = world.GetPathfinder()->GetMemoryFigures();
    EXPECT_GT(figures.reservationMap, 4u * 32u * 32u);
    EXPECT_GT(figures.total, figures.preciseMap + figures.sectorMap + figures.sparseGrid);
    const std::string folder = LogFile::GetLogFolder();
    const std::filesystem::path logs =
        std::filesystem::temp_directory_path() / ("pfmem-" + std::to_string(::getpid()));
    std::filesystem::create_directories(logs);
    LogFile::SetLogFolder(logs.string());
    world.GetPathfinder()->ReportMemory();
    LogFile::SetLogFolder(folder);
    std::ifstream report(logs / "PathfinderMemory.txt");
    std::vector<std::string> lines;
    for (std::string text; std::getline(report, text);)
    {
        lines.push_back(text);
    }
    std::filesystem::remove_all(logs);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[6].substr(0, 18), "Reservation Map:  ");
    EXPECT_EQ(lines[9], db::Format("Total:            %16d", static_cast<int>(figures.total)));

    // A building no sector takes (its footprint lies off the map) is traced as bad while the
    // entities are entered again.
    Pathfinder& pathfinder = *world.GetPathfinder();
    pathfinder.BeginReMarking();
    pathfinder.OnBuildingConstructed({5, CellBox(33, 33, 60, 60, 62, 62)});
    pathfinder.OnBuildingConstructed({6, CellBox(33, 33, 4, 4, 6, 6)});
    std::vector<uint32_t> named;
    pathfinder.EndReMarking(
        [&](uint32_t id)
        {
            named.push_back(id);
            return std::string("ebps\\lost");
        });
    EXPECT_EQ(named, std::vector<uint32_t>{5});
    EXPECT_FALSE(pathfinder.IsBatchingBuildings());

    // Entries the registry owns leave their grid with it, without the stop for an entry
    // destroyed in a grid; the grid's rows stay whole.
    SparseGrid grid(20, 40);
    {
        PathfindingRegistry owner;
        SparseGridEntry& entry = owner.GetEntry(12);
        entry.SetSize(3);
        grid.Insert({10, 10}, entry);
        ASSERT_TRUE(entry.inGrid);
        EXPECT_EQ(owner.FindEntry(12), &entry);
        EXPECT_EQ(owner.FindEntry(13), nullptr);
        EXPECT_EQ(grid.GetCellClearance(10, 10, 2), 0);
    }
    EXPECT_EQ(grid.GetCellClearance(10, 10, 2), SparseGridEntry::kFree);
    SparseGridEntry other(1);
    grid.Insert({10, 10}, other);
    EXPECT_EQ(grid.GetCellClearance(10, 10, 2), 0);
    grid.Remove(other);
}

// The registry makes the maps its pathfinder fills and owns them: the empty precise map, the
// sector pair, the reservation map and the 51 x 51 cell marking grid at once, the grids and the
// searches once the maps are generated. Its lists come from the pathfinding pool.
TEST(PathfindingRegistry, MakesAndOwnsThePathfindersMaps)
{
    const PathfindingRegistry::Owner registry = PathfindingRegistry::Create();
    EXPECT_EQ(registry->preciseMap.GetLayerCount(), 0u);
    EXPECT_NE(registry->sectors.map, nullptr);
    EXPECT_NE(registry->sectors.gen, nullptr);
    EXPECT_EQ(registry->reservationMap.GetWidth(), 0);
    EXPECT_EQ(registry->cellMarks.GetWidth(), CellMarkGrid::kSize);
    EXPECT_EQ(registry->cellMarks.GetHeight(), CellMarkGrid::kSize);
    EXPECT_EQ(registry->sparseGrid, nullptr);
    EXPECT_EQ(registry->pathPrecise, nullptr);
    EXPECT_EQ(registry->badEntities.GetPool(), GetPathfindingMemoryPool());
    registry->collectBadEntities = true;
    for (uint32_t id = 1; id <= 20; ++id)
    {
        registry->RecordBadEntity(id * 3);
    }
    ASSERT_EQ(registry->badEntities.size(), 20u);
    EXPECT_EQ(registry->badEntities[0], 3u);
    EXPECT_EQ(registry->badEntities[19], 60u);

    ImpassMap map;
    map.Regenerate(32.0f, 24.0f);
    Pathfinder pathfinder(map);
    const PathfindingRegistry& owner = pathfinder.GetRegistry();
    EXPECT_EQ(&pathfinder.GetPreciseMap(), &owner.preciseMap);
    EXPECT_EQ(pathfinder.GetSparseGrid(), nullptr);
    pathfinder.Generate();
    EXPECT_EQ(pathfinder.GetSparseGrid(), owner.sparseGrid.get());
    EXPECT_EQ(pathfinder.GetPredictionGrid(), owner.predictionGrid.get());
    EXPECT_EQ(pathfinder.GetPathPrecise(), owner.pathPrecise.get());
    EXPECT_EQ(pathfinder.GetPathHigh(), owner.pathHigh.get());
    EXPECT_EQ(&pathfinder.GetReservationMap(), &owner.reservationMap);
    EXPECT_EQ(owner.reservationMap.GetWidth(), 32);
    EXPECT_EQ(&pathfinder.GetSectorMap(), owner.sectors.map.get());
    pathfinder.TearDown();
    EXPECT_EQ(owner.sparseGrid, nullptr);
    EXPECT_EQ(owner.pathPrecise, nullptr);
}

// The set-up record: the pathfinder fills it with its pass-type tests and answers that do
// nothing, the world puts in its six hooks and its can-build test, and generating with a hook
// missing is the fatal stop.
TEST(PathfinderSetupRecord, FilledByThePathfinderAndTheWorldAndCheckedBeforeTheMapsAreMade)
{
    ImpassMap map;
    map.Regenerate(32.0f, 24.0f);
    Pathfinder pathfinder(map, {ImpassMap::kLand, ImpassMap::kLand | ImpassMap::kHeavyCrush});
    PathfinderSetup& setup = pathfinder.GetSetup();
    EXPECT_TRUE(setup.IsComplete());
    EXPECT_EQ(setup.passable.size(), 2u);
    EXPECT_EQ(setup.passableIgnoringBuildings.size(), 2u);
    EXPECT_EQ(setup.width, 32);
    EXPECT_EQ(setup.height, 24);
    EXPECT_FALSE(setup.canBuild->IsCellPassable({5, 5}));
    // A building stamped over the terrain: the first test sees it, the second ignores it.
    map.StampBox(CellBox(32, 24, 4, 4, 6, 6), ImpassMap::kBlocked, true);
    EXPECT_FALSE(setup.passable[0]->IsCellPassable({5, 5}));
    EXPECT_TRUE(setup.passableIgnoringBuildings[0]->IsCellPassable({5, 5}));
    EXPECT_FALSE(setup.passableIgnoringBuildings[0]->IsCellPassable({0, 0}));  // the border
    EXPECT_FALSE(setup.passableIgnoringBuildings[0]->IsCellPassable({-1, 3}));

    // The building hooks answer the construct and remove hooks and the priority.
    StampHooks hooks(map);
    pathfinder.SetBuildingHooks(&hooks);
    pathfinder.NotifyImpassChange(PathfinderSetup::H_ConstructBuilding,
                                  {7, CellBox(32, 24, 10, 10, 11, 11)}, nullptr);
    pathfinder.NotifyImpassChange(PathfinderSetup::H_AddStaticEntity,
                                  {8, CellBox(32, 24, 14, 14, 15, 15)}, nullptr);
    EXPECT_EQ(hooks.constructed, std::vector<uint32_t>{7});
    EXPECT_EQ(setup.mapPriority->GetPriority(7), 0);

    // Missing pieces make the set-up incomplete, and the maps are not made over it.
    const auto incomplete = [&](const std::function<void(PathfinderSetup&)>& change)
    {
        PathfinderSetup copy = setup;
        change(copy);
        return !copy.IsComplete();
    };
    EXPECT_TRUE(incomplete([](PathfinderSetup& s) { s.passable.clear(); }));
    EXPECT_TRUE(incomplete([](PathfinderSetup& s) { s.passableIgnoringBuildings.pop_back(); }));
    EXPECT_TRUE(incomplete([](PathfinderSetup& s) { s.canBuild = nullptr; }));
    EXPECT_TRUE(incomplete([](PathfinderSetup& s) { s.isEquivalent = nullptr; }));
    EXPECT_TRUE(incomplete([](PathfinderSetup& s) { s.mapPriority = nullptr; }));
    EXPECT_TRUE(incomplete([](PathfinderSetup& s) { s.width = 0; }));
    EXPECT_TRUE(incomplete([](PathfinderSetup& s) { s.height = -1; }));
    for (size_t hook = 0; hook < PathfinderSetup::H_Count; ++hook)
    {
        EXPECT_TRUE(incomplete([&](PathfinderSetup& s) { s.notify[hook] = nullptr; })) << hook;
    }
    setup.notify[PathfinderSetup::H_PreviewBuilding] = nullptr;
    const dbFatal::ScopedThrowingHandler throwing;
    try
    {
        pathfinder.Generate();
        ADD_FAILURE() << "generated over an incomplete set-up";
    }
    catch (const dbFatal::FatalException& stop)
    {
        EXPECT_NE(std::string(stop.what()).find("SIM -- Error Pathfinding PostGenerate Failed."),
                  std::string::npos);
    }
    EXPECT_FALSE(pathfinder.IsGenerated());
}

// The world fills the set-up with its own hooks: a static obstacle entering and leaving goes
// through them, and the can-build test reads the world's map with the occupancy grid.
TEST(PathfinderSetupRecord, TheWorldsHooksStampAndRestoreAStaticObstacle)
{
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(32, 32);
    SimWorld world;
    world.World::SetTerrain(terrain.get());
    world.Initialise();
    const PathfinderSetup& setup = world.GetPathfinder()->GetSetup();
    EXPECT_TRUE(setup.IsComplete());
    for (const pathmap::NotifyImpassChange* hook : setup.notify)
    {
        EXPECT_NE(hook, nullptr);
    }
    EXPECT_FALSE(setup.canBuild->IsCellPassable({16, 16}));  // no occupancy grid before a step
    world.Simulate();
    EXPECT_TRUE(setup.canBuild->IsCellPassable({16, 16}));

    // A rock without dynamics: the add-static hook stamps it, the remove-static hook restores
    // the terrain, and while it stands a line across it (not from or to inside it) crosses a
    // static obstacle.
    PropertyBagGroup rockBlueprint("ebps\\rock", "ebps\\rock", 0, 2);
    auto impass = std::make_unique<ImpassExtInfo>();
    impass->flags = ImpassMap::kLand;
    rockBlueprint.AddBag(ImpassExtInfo::kKey, std::move(impass));
    rockBlueprint.SetLoadComplete();
    Entity* rock = world.CreateEntityWithID(40, &rockBlueprint, 0, {2.5f, 0.0f, 2.5f});
    ASSERT_NE(rock, nullptr);
    rock->SetEntityFlag(Entity::EF_PathfindingObstacle);
    world.AddToPathfinding(*rock);
    const ImpassMap::Cell cell = world.GetImpassMap().WorldToCell(2.5f, 2.5f);
    EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kLand);
    EXPECT_EQ(world.GetStaticObstacleCount(), 1u);
    ASSERT_NE(GroundMovementMaps::Instance(), nullptr);
    const GroundMovementMaps::IStaticObstacles* statics = GroundMovementMaps::Instance()->statics;
    ASSERT_NE(statics, nullptr);
    EXPECT_TRUE(statics->LineCrossesStaticObstacle({-6.0f, 2.5f}, {10.0f, 2.5f}));
    EXPECT_FALSE(statics->LineCrossesStaticObstacle({-6.0f, -8.0f}, {10.0f, -8.0f}));
    EXPECT_FALSE(statics->LineCrossesStaticObstacle({2.5f, 2.5f}, {10.0f, 2.5f}));
    world.RemoveFromPathfinding(*rock);
    EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kBuildable);
    EXPECT_EQ(world.GetStaticObstacleCount(), 0u);
    EXPECT_FALSE(statics->LineCrossesStaticObstacle({-6.0f, 2.5f}, {10.0f, 2.5f}));
    world.DestroyWorld();
}

// A static object and the ghost of a building write their flags over a cell of the override
// layer too (only building stamps leave it alone), even a ghost whose bag bars nothing; taking
// the object away gives the cell its terrain byte, the override included.
TEST(PathfinderSetupRecord, PlainStampsWriteOverTheOverrideLayer)
{
    struct Case
    {
        const char* what;
        bool preview;
        uint8_t flags;
    };
    const Case cases[] = {
        {"static object", false, ImpassMap::kLand},
        {"ghost", true, ImpassMap::kLand | ImpassMap::kCantBuild},
        {"ghost barring nothing", true, 0},
    };
    for (const Case& c : cases)
    {
        const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(32, 32);
        SimWorld world;
        world.World::SetTerrain(terrain.get());
        world.Initialise();
        ImpassMap& map = world.GetImpassMap();
        const ImpassMap::Cell cell = map.WorldToCell(2.5f, 2.5f);
        ByteGrid paint;
        paint.Assign(static_cast<uint32_t>(map.GetWidth()), static_cast<uint32_t>(map.GetHeight()),
                     0);
        paint.Set(static_cast<uint32_t>(cell.x), static_cast<uint32_t>(cell.y), ImpassMap::kJumper);
        map.SetOverride(paint);
        world.RegenerateImpassMap(true);
        const uint8_t painted = ImpassMap::kBuildable | ImpassMap::kOverride;
        ASSERT_EQ(world.GetImpassCell(cell.x, cell.y), painted) << c.what;
        world.Simulate();

        PropertyBagGroup blueprint("ebps\\rock", "ebps\\rock", 0, 2);
        auto impass = std::make_unique<ImpassExtInfo>();
        impass->flags = c.flags;
        blueprint.AddBag(ImpassExtInfo::kKey, std::move(impass));
        blueprint.SetLoadComplete();
        Entity* rock = world.CreateEntityWithID(40, &blueprint, 0, {2.5f, 0.0f, 2.5f});
        ASSERT_NE(rock, nullptr);
        rock->SetEntityFlag(Entity::EF_PathfindingObstacle);
        if (c.preview)
        {
            world.PreviewBuilding(*rock);
            EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), c.flags) << c.what;
        }
        else
        {
            world.AddToPathfinding(*rock);
            EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), c.flags) << c.what;
            world.RemoveFromPathfinding(*rock);
            EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), painted) << c.what;
        }
        world.DestroyWorld();
    }
}
}  // namespace
