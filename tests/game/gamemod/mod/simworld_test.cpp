// The movement world's stand-ins: the impass map, straight paths, the camera's height field,
// the fog-of-war grid the game world makes over the terrain, and the passability masks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/gathercollisionattributes.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/terrainfixture.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/worldfow.h"
#include "game/gamemod/simulation/controllers/simentity.h"
#include "game/gamemod/simulation/propertybags/impassextinfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace
{
// Height 10 + x / 2 everywhere: bilinear and triangle interpolation agree on it.
float Slope(float x)
{
    return 10.0f + 0.5f * x;
}

// A world over a width x length terrain whose heights rise along x (sample columns centred on
// the origin, one metre apart); the terrain must outlive the world's use of it.
std::unique_ptr<Dirt::Terrain> UseSlopedTerrain(ModWorld& world, uint32_t width, uint32_t length)
{
    std::unique_ptr<Dirt::Terrain> terrain = corvanetest::MakeTerrain(
        width + 1, length + 1,
        [width](uint32_t column, uint32_t)
        {
            return Slope(
                static_cast<float>(static_cast<int32_t>(column) - static_cast<int32_t>(width / 2)));
        });
    world.SetTerrain(terrain.get());
    return terrain;
}

TEST(ImpassMap, FlatLandWithItsBorderAndFootprintsInsideTheMap)
{
    ImpassMap map;
    EXPECT_FALSE(map.IsBuilt());
    map.Regenerate(16.0f, 8.0f);
    EXPECT_TRUE(map.IsBuilt());
    EXPECT_TRUE(map.IsCurrent());
    EXPECT_FALSE(map.IsLoaded());
    ASSERT_EQ(map.GetWidth(), 16);
    ASSERT_EQ(map.GetHeight(), 8);

    EXPECT_EQ(map.WorldToCell(-8.0f, -4.0f), (ImpassMap::Cell{0, 0}));
    EXPECT_EQ(map.WorldToCell(7.9f, 3.9f), (ImpassMap::Cell{15, 7}));
    EXPECT_FALSE(map.Contains(map.WorldToCell(8.0f, 0.0f)));
    EXPECT_FALSE(map.Contains(map.WorldToCell(-1.0e30f, 0.0f)));
    float x = 0.0f;
    float z = 0.0f;
    map.CellCentre({0, 7}, x, z);
    EXPECT_EQ(x, -7.5f);
    EXPECT_EQ(z, 3.5f);

    struct Case
    {
        ImpassMap::Cell centre;
        int32_t size;
        uint8_t mask;
        bool passable;
    };
    // Flat dry land is buildable, the outermost ring blocked for every mover.
    EXPECT_EQ(map.GetCell(5, 4), ImpassMap::kBuildable);
    EXPECT_EQ(map.GetCell(0, 4), ImpassMap::kBlocked);
    EXPECT_EQ(map.GetCell(15, 7), ImpassMap::kBlocked);
    const Case cases[] = {
        {{5, 4}, 1, ImpassMap::kLand, true},
        {{5, 3}, 5, ImpassMap::kLand | ImpassMap::kHeavyCrush, true},
        {{1, 1}, 1, ImpassMap::kLand, true},
        {{1, 1}, 3, ImpassMap::kLand, false},  // reaches the border ring
        {{0, 4}, 1, ImpassMap::kLand, false},
        {{16, 7}, 1, ImpassMap::kLand, false},   // outside
        {{5, 4}, 1, 0, false},                   // no movement class
        {{5, 4}, 1, ImpassMap::kJumper, false},  // the terrain bars all but land
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(map.IsFootprintPassable(c.centre, c.size, c.mask), c.passable)
            << c.centre.x << "," << c.centre.y << " size " << c.size;
    }
    map.Clear();
    EXPECT_FALSE(map.IsBuilt());
    EXPECT_EQ(map.GetCell(0, 0), ImpassMap::kBlocked);  // nothing outside the map
}

TEST(Pathfinder, StraightPathsOverTheMap)
{
    ImpassMap map;
    map.Regenerate(32.0f, 32.0f);
    const Pathfinder pathfinder(map);
    EXPECT_EQ(pathfinder.GetSectorCount(), 0);  // no sector map until generated

    struct Case
    {
        Math::Vector2f from, to;
        int32_t result;
        size_t cells;
    };
    const Case cases[] = {
        {{-10.5f, -10.5f}, {9.5f, -10.5f}, Pathfinder::kPathFound, 21},  // along a row
        {{-10.5f, -10.5f}, {9.5f, 9.5f}, Pathfinder::kPathFound, 21},    // diagonal
        {{-10.5f, 0.5f}, {9.5f, 5.5f}, Pathfinder::kPathFound, 21},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, Pathfinder::kPathFound, 1},
        {{0.5f, 0.5f}, {40.0f, 0.5f}, Pathfinder::kPathNotFound, 0},   // target outside
        {{-15.5f, 0.5f}, {0.5f, 0.5f}, Pathfinder::kPathNotFound, 0},  // size 3 off the edge
    };
    for (const Case& c : cases)
    {
        std::vector<ImpassMap::Cell> path{{99, 99}};
        EXPECT_EQ(pathfinder.FindPath(c.from, c.to, 3, ImpassMap::kLand, path), c.result);
        ASSERT_EQ(path.size(), c.cells) << c.to.x << "," << c.to.y;
        for (size_t i = 1; i < path.size(); ++i)
        {
            EXPECT_LE(std::abs(path[i].x - path[i - 1].x), 1);
            EXPECT_LE(std::abs(path[i].y - path[i - 1].y), 1);
        }
        if (!path.empty())
        {
            EXPECT_EQ(path.front(), map.WorldToCell(c.from.x, c.from.y));
            EXPECT_EQ(path.back(), map.WorldToCell(c.to.x, c.to.y));
        }
    }

    // Along a row the length is the distance; fewer than two cells give 0.
    std::vector<ImpassMap::Cell> row;
    ASSERT_EQ(pathfinder.FindPath({-10.5f, 0.5f}, {9.5f, 0.5f}, 1, ImpassMap::kLand, row),
              Pathfinder::kPathFound);
    EXPECT_FLOAT_EQ(pathfinder.PathLength(row, {-10.5f, 0.5f}, {9.5f, 0.5f}), 20.0f);
    EXPECT_EQ(pathfinder.PathLength({{3, 3}}, {0.0f, 0.0f}, {5.0f, 5.0f}), 0.0f);
}

TEST(Pathfinder, PreciseSearchesOverItsMaps)
{
    ImpassMap map;
    map.Regenerate(32.0f, 32.0f);
    // A wall across the middle with a gap at its top end.
    for (int32_t y = 0; y < 28; ++y)
    {
        map.SetCell({16, y}, ImpassMap::kBlocked);
    }
    Pathfinder pathfinder(map);
    EXPECT_EQ(pathfinder.GetPathPrecise(), nullptr);
    pathfinder.Generate();
    PathPrecise* search = pathfinder.GetPathPrecise();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(pathfinder.GetReservationMap().GetWidth(), 32);
    EXPECT_EQ(pathfinder.GetReservationMap().Get({5, 5}), 0u);

    PathRequest unit;
    unit.params.layer = 0;
    unit.params.blockMask = 2;
    Target target;
    target.SetPosition({10.5f, 0.0f, -10.5f});  // cell (26, 5)
    SimPath path;
    PathSearchResult result;
    ASSERT_TRUE(search->FindPathToTarget(unit, path, result, {5, 5}, {26, 5}, target, 0.0f, false,
                                         4096, 0, {-10.5f, -10.5f}, {1.0f, 0.0f}));
    EXPECT_EQ(result.pathType, PathSearchResult::kComplete);
    // Round the wall's top: some corner lies above it.
    bool above = false;
    for (const PathCell& cell : search->GetCells())
    {
        above = above || cell.y >= 28;
    }
    EXPECT_TRUE(above);
    EXPECT_EQ(path[path.GetSize() - 1].position, (Math::Vector2f{10.5f, -10.5f}));
}

TEST(CameraHeightField, FollowsTheTerrainHeights)
{
    ModWorld world;
    const std::unique_ptr<Dirt::Terrain> terrain = UseSlopedTerrain(world, 64, 32);
    const CameraHeightField& field = world.GetCameraHeightField();
    ASSERT_FALSE(field.IsEmpty());
    EXPECT_EQ(field.GetColumns(), 17);  // every 4 metres over 64
    EXPECT_EQ(field.GetRows(), 9);

    EXPECT_FLOAT_EQ(field.HeightAt(0.0f, 0.0f), Slope(0.0f));
    EXPECT_FLOAT_EQ(field.HeightAt(-31.0f, 15.0f), Slope(-31.0f));
    EXPECT_FLOAT_EQ(field.HeightAt(6.0f, 1.0f, 2.5f), Slope(6.0f) + 2.5f);
    EXPECT_EQ(field.HeightAt(33.0f, 0.0f), 0.0f);  // outside

    Math::Vector3f crossing;
    ASSERT_TRUE(field.FindCrossing({4.0f, 100.0f, 2.0f}, {4.0f, -100.0f, 2.0f}, crossing));
    EXPECT_NEAR(crossing.y, Slope(4.0f), 0.01f);
    EXPECT_FALSE(field.FindCrossing({4.0f, 100.0f, 2.0f}, {8.0f, 50.0f, 2.0f}, crossing));

    // Looking down and along x from above the field.
    const Math::Vector3f eye{-20.0f, 60.0f, 0.0f};
    const Math::Vector3f hit = field.ProjectAlong({1.0f, -1.0f, 0.0f}, eye);
    EXPECT_NEAR(hit.y, field.HeightAt(hit.x, hit.z), 0.05f);
    EXPECT_GT(hit.x, eye.x);
    // Looking up never meets it.
    const Math::Vector3f up = field.ProjectAlong({0.0f, 1.0f, 0.0f}, eye);
    EXPECT_EQ(up, eye);
}

TEST(WorldFOW, MadeOverTheTerrainAndGoneWithTheWorld)
{
    ModWorld world;
    EXPECT_EQ(world.GetFogGrid(), nullptr);
    const std::unique_ptr<Dirt::Terrain> terrain = UseSlopedTerrain(world, 64, 32);
    const WorldFOW* fog = world.GetFogGrid();
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->GetWidth(), 32u);
    EXPECT_EQ(fog->GetHeight(), 16u);
    EXPECT_EQ(fog->GetHalfWidth(), 32.0f);
    EXPECT_EQ(fog->GetHalfLength(), 16.0f);
    EXPECT_EQ(fog->GetShared().nibbleShift, 0);
    EXPECT_EQ(fog->GetShared().terrain, terrain.get());
    EXPECT_EQ(fog->GetCell(31, 15), 0u);
    // Heights from one edge to the other.
    EXPECT_FLOAT_EQ(fog->GetHeight(0, 0), Slope(-32.0f));
    EXPECT_FLOAT_EQ(fog->GetHeight(31, 7), Slope(32.0f));
    EXPECT_EQ(fog->GetHeight(32, 0), 0.0f);

    world.DestroyWorld();
    EXPECT_EQ(world.GetFogGrid(), nullptr);
    EXPECT_EQ(world.GetTerrain(), nullptr);
    EXPECT_EQ(world.GetPathfinder(), nullptr);
    EXPECT_EQ(world.GetSectorCount(), 0);
}

// The height samples sit at (j / (C - 1) - 0.5) x width and (i / (R - 1) - 0.5) x length: the
// terrain from edge to edge, computed in that order (another order rounds some x differently on a
// terrain whose width is no power of two).
TEST(WorldFOW, HeightSamplesSpanTheTerrainFromEdgeToEdge)
{
    ModWorld world;
    const std::unique_ptr<Dirt::Terrain> terrain = UseSlopedTerrain(world, 96, 32);
    const WorldFOW* fog = world.GetFogGrid();
    ASSERT_NE(fog, nullptr);
    ASSERT_EQ(fog->GetWidth(), 48u);
    ASSERT_EQ(fog->GetHeight(), 16u);
    for (uint32_t i = 0; i < fog->GetHeight(); ++i)
    {
        const float z = (static_cast<float>(i) / 15.0f - 0.5f) * 32.0f;
        for (uint32_t j = 0; j < fog->GetWidth(); ++j)
        {
            const float x = (static_cast<float>(j) / 47.0f - 0.5f) * 96.0f;
            EXPECT_EQ(fog->GetHeight(j, i),
                      world.GetCollisionSystem().QueryTerrainHeight(x, z, CollisionSystem::QT_All))
                << j << ", " << i;
        }
    }
}

TEST(ModWorldPassability, OneMaskPerPassabilityBlueprint)
{
    {
        ModWorld world;  // no database: land alone
        EXPECT_EQ(world.GetPassabilityMasks(), std::vector<uint8_t>{ImpassMap::kLand});
    }
    testsupport::BlueprintFolder blueprints;
    ASSERT_TRUE(blueprints.Load());
    {
        ModWorld world;  // a database without passability blueprints
        EXPECT_EQ(world.GetPassabilityMasks(), std::vector<uint8_t>{ImpassMap::kLand});
    }
    blueprints.Write("passability/a_infantry.attr", "passability_bag = { land = true }\n");
    blueprints.Write("passability/b_tank.attr",
                     "passability_bag = { land = true, light_crushing = true, "
                     "medium_crushing = true, heavy_crushing = true }\n");
    blueprints.Write("passability/c_jumper.attr",
                     "passability_bag = { land = true, jumper = true }\n");
    ASSERT_TRUE(blueprints.Load());
    ModWorld world;
    EXPECT_EQ(world.GetPassabilityMasks(), (std::vector<uint8_t>{0x20, 0x2E, 0x30}));
}
}  // namespace

namespace
{
// A static obstacle: an entity without dynamics whose blueprint carries an impass bag.
struct StaticObstacle
{
    explicit StaticObstacle(uint8_t flags, bool obstacle = true)
        : blueprint("ebps\\rock", "ebps\\rock", 0, 1), entity(7, &blueprint)
    {
        auto impass = std::make_unique<ImpassExtInfo>();
        impass->flags = flags;
        blueprint.AddBag(ImpassExtInfo::kKey, std::move(impass));
        blueprint.SetLoadComplete();
        if (obstacle)
        {
            entity.SetEntityFlag(Entity::EF_PathfindingObstacle);
        }
        entity.SetPosition({2.5f, 0.0f, 2.5f});
        entity.UpdatePathfindingFootprint();
    }
    PropertyBagGroup blueprint;
    Entity entity;
};

TEST(SimWorldPathfinding, AddAndRemoveGuards)
{
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(32, 32);
    SimWorld world;
    world.World::SetTerrain(terrain.get());
    StaticObstacle rock(ImpassMap::kLand | ImpassMap::kCantBuild);

    // Before the maps exist nothing is entered; removing only forgets.
    world.AddToPathfinding(rock.entity);
    EXPECT_FALSE(world.IsInPathfinding(rock.entity));
    world.Initialise();
    ASSERT_TRUE(world.GetPathfinder()->IsGenerated());
    const ImpassMap::Cell cell = world.GetImpassMap().WorldToCell(2.5f, 2.5f);
    EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kBuildable);

    // Entered: its footprint is stamped and the precise map follows.
    world.AddToPathfinding(rock.entity);
    ASSERT_TRUE(world.IsInPathfinding(rock.entity));
    EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kLand | ImpassMap::kCantBuild);
    EXPECT_EQ(world.GetPathfinder()->GetPreciseMap().GetCell(0, cell.x, cell.y), 0);
    world.AddToPathfinding(rock.entity);  // a second add changes nothing
    EXPECT_TRUE(world.IsInPathfinding(rock.entity));

    // While updates are off, removing leaves it in; afterwards the terrain comes back.
    world.SetPathfindingUpdatesEnabled(false);
    world.RemoveFromPathfinding(rock.entity);
    EXPECT_TRUE(world.IsInPathfinding(rock.entity));
    world.SetPathfindingUpdatesEnabled(true);
    world.RemoveFromPathfinding(rock.entity);
    EXPECT_FALSE(world.IsInPathfinding(rock.entity));
    EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kBuildable);
    EXPECT_EQ(world.GetPathfinder()->GetPreciseMap().GetCell(0, cell.x, cell.y), 7);

    // Not an obstacle: never entered.
    StaticObstacle pebble(ImpassMap::kLand, false);
    world.AddToPathfinding(pebble.entity);
    EXPECT_FALSE(world.IsInPathfinding(pebble.entity));

    // With the sector map the token holds its sector count; without one it says so.
    const auto tokenHas = [](const SimWorld& w, const char* name)
    {
        CRCBlock block;
        w.GetSyncToken(block);
        for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
             entry = entry->GetNext())
        {
            const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry);
            if (keyed != nullptr && std::string(keyed->GetName()) == name)
            {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(tokenHas(world, "Num Sectors"));
    EXPECT_FALSE(tokenHas(world, "No Sector Map"));
    EXPECT_GT(world.GetSectorCount(), 2);
    SimWorld bare;
    EXPECT_TRUE(tokenHas(bare, "No Sector Map"));
}

// The game's entity follows the core entity's entries with "InPathfinding" (the world's answer)
// and "IsShotBlocking".
TEST(SimWorldPathfinding, TheGameEntitysSyncEntriesTellItsPathfindingMembership)
{
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(32, 32);
    SimWorld world;
    world.World::SetTerrain(terrain.get());
    world.Initialise();
    StaticObstacle rock(ImpassMap::kLand);
    SimEntity stone(8, &rock.blueprint, nullptr);
    stone.SetEntityFlag(Entity::EF_PathfindingObstacle);
    stone.SetPosition({2.5f, 0.0f, 2.5f});
    stone.UpdatePathfindingFootprint();
    const auto entries = [&stone]
    {
        CRCBlock block;
        stone.GetSyncToken(block);
        std::vector<std::pair<std::string, uint32_t>> found;
        for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
             entry = entry->GetNext())
        {
            if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry))
            {
                found.emplace_back(keyed->GetName(), keyed->GetCRC());
            }
        }
        return found;
    };
    const auto out = entries();
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[out.size() - 3].first, "HeadingZ");
    EXPECT_EQ(out[out.size() - 2].first, "InPathfinding");
    EXPECT_EQ(out.back().first, "IsShotBlocking");
    EXPECT_FALSE(stone.BlocksLineOfSight());

    world.AddToPathfinding(stone);
    ASSERT_TRUE(world.IsInPathfinding(stone));
    EXPECT_TRUE(stone.IsInPathfinding());
    const auto in = entries();
    // The running checksums agree up to the core entity's last entry and part at the flag.
    ASSERT_EQ(in.size(), out.size());
    EXPECT_EQ(in[in.size() - 3], out[out.size() - 3]);
    EXPECT_NE(in[in.size() - 2].second, out[out.size() - 2].second);
    world.RemoveFromPathfinding(stone);
    EXPECT_FALSE(stone.IsInPathfinding());
    EXPECT_EQ(entries(), out);
}

// Taken out of the maps (a held or dead unit) an entity is no obstacle, so a spawn's check does
// not enter it (nor does the re-entry of every entity after a load, which enters obstacles
// only); put back it is an obstacle in the maps again, once.
TEST(SimWorldPathfinding, AnEntityTakenOutComesBackOnlyWhenPutBack)
{
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(32, 32);
    SimWorld world;
    world.World::SetTerrain(terrain.get());
    world.Initialise();
    StaticObstacle rock(ImpassMap::kLand | ImpassMap::kCantBuild);
    const ImpassMap::Cell cell = world.GetImpassMap().WorldToCell(2.5f, 2.5f);
    world.CheckPathfinding(rock.entity);
    ASSERT_TRUE(world.IsInPathfinding(rock.entity)) << "a spawn's check enters an obstacle";

    TakeEntityOutOfPathfinding(rock.entity);
    EXPECT_FALSE(world.IsInPathfinding(rock.entity));
    EXPECT_FALSE(rock.entity.HasEntityFlag(Entity::EF_PathfindingObstacle));
    EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kBuildable);
    world.CheckPathfinding(rock.entity);
    EXPECT_FALSE(world.IsInPathfinding(rock.entity)) << "no obstacle, not entered";

    PutEntityBackIntoPathfinding(rock.entity);
    EXPECT_TRUE(world.IsInPathfinding(rock.entity));
    EXPECT_TRUE(rock.entity.HasEntityFlag(Entity::EF_PathfindingObstacle));
    EXPECT_EQ(world.GetImpassCell(cell.x, cell.y), ImpassMap::kLand | ImpassMap::kCantBuild);
    PutEntityBackIntoPathfinding(rock.entity);  // already back: nothing again
    EXPECT_TRUE(world.IsInPathfinding(rock.entity));
    TakeEntityOutOfPathfinding(rock.entity);  // the world must not keep it past the test
}

// The members' ids answer the membership test by bits below the flat limit and by the ordered
// set above it, list in ascending order, and keep both answers alike through erasure, moves and
// clearing.
TEST(SimWorldPathfinding, MemberIdsAnswerAlikeBelowAndAboveTheFlatLimit)
{
    using Ids = SimWorld::PathfindingIds;
    const uint32_t large = Ids::kFlatLimit + 5;
    Ids ids;
    for (uint32_t id : {large, 9u, 0u, 3u, 9u})
    {
        ids.Insert(id);
    }
    EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()),
              (std::vector<uint32_t>{0, 3, 9, large}));
    ids.Erase(3);
    ids.Erase(large);
    ids.Erase(1000);  // never inserted, beyond the bits: nothing
    for (const auto& [id, in] : std::vector<std::pair<uint32_t, bool>>{
             {0, true}, {3, false}, {9, true}, {10, false}, {1000, false}, {large, false}})
    {
        EXPECT_EQ(ids.Contains(id), in) << id;
    }
    ids.Insert(large);
    Ids moved = std::move(ids);
    ids.Clear();
    EXPECT_TRUE(moved.Contains(9));
    EXPECT_TRUE(moved.Contains(large));
    EXPECT_FALSE(ids.Contains(9));
    moved.Clear();
    EXPECT_FALSE(moved.Contains(0));
    EXPECT_FALSE(moved.Contains(large));
    EXPECT_EQ(moved.begin(), moved.end());
}

TEST(SimWorldPathfinding, SavedMapsLoadAndOthersAreRefused)
{
    ImpassMap map;
    map.Regenerate(24.0f, 20.0f);
    map.SetCell({5, 5}, ImpassMap::kBlocked);
    Pathfinder saved(map, {ImpassMap::kLand, ImpassMap::kLand | ImpassMap::kHeavyCrush});
    saved.Generate();
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        saved.Save(chunky);
        chunky.WriteFolderChunk("PFDR", 2010);
        chunky.PopChunk();
    }
    const std::vector<uint8_t> bytes(stream.GetBuffer(),
                                     stream.GetBuffer() + stream.GetBufferLength());
    fs::RamStream in;
    in.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(in);
    Pathfinder loaded(map, {ImpassMap::kLand, ImpassMap::kLand | ImpassMap::kHeavyCrush});
    ASSERT_TRUE(loaded.Load(chunky));
    EXPECT_TRUE(loaded.IsLoaded());
    ASSERT_NE(loaded.GetSparseGrid(), nullptr);
    EXPECT_EQ(loaded.GetPreciseMap().GetLayer(1).GetCells(),
              saved.GetPreciseMap().GetLayer(1).GetCells());
    EXPECT_EQ(loaded.GetPreciseMap().GetCell(0, 5, 5), 0);
    // The older folder that follows is refused, and the caller generates.
    Pathfinder older(map);
    EXPECT_FALSE(older.Load(chunky));
    EXPECT_FALSE(older.IsGenerated());
    // A pathfinder of other pass types does not take the saved layers.
    fs::RamStream again;
    again.Attach(bytes.data(), bytes.size());
    fs::Chunky second(again);
    Pathfinder fewer(map);
    EXPECT_FALSE(fewer.Load(second));
}
}  // namespace
