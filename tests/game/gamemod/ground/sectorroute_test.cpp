// Long routes over the path sectors: the precise leg into a sector of the route, when the rest of
// a route is short enough to be searched whole, a unit re-planning when a sector of its route
// dies under a new building, and the route's length and saved form; and the terrain's speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/gamemod/simulation/dynamics/drivestate.h"
#include "game/gamemod/simulation/dynamics/grounddynamicspath.h"
#include "game/gamemod/simulation/dynamics/terrainspeedmodule.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/simbase/pathfinding/bytegrid.h"
#include "game/gamemod/simulation/simbase/pathfinding/cellbytes.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsector.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

// 64 x 64 with a wall across the middle, open at its top end, and a closed box on the far side.
class SectorRouteTest : public ::testing::Test
{
protected:
    SectorRouteTest() : ground(64, 64)
    {
        ground.Block(30, 0, 31, 50);
        ground.Block(44, 20, 54, 20);
        ground.Block(44, 30, 54, 30);
        ground.Block(44, 20, 44, 30);
        ground.Block(54, 20, 54, 30);
        ground.Generate();
        unit = ground.Unit(ground.Mover(1, 5.0f), -20.5f, -20.5f);
    }

    // The unit's sector route to (x, z).
    std::vector<uint16_t> RouteTo(float x, float z)
    {
        std::vector<uint16_t> route;
        PathHigh::Result result;
        PathPlan plan;
        const Target goal = GroundWorld::At(x, z);
        EXPECT_TRUE(PathQueries::FindHighPathForEntity(*ground.maps.high, *ground.maps.sectors,
                                                       ground.maps.search, *unit, goal, 0.0f, 0,
                                                       plan, route, result));
        return route;
    }
    uint16_t SectorOf(const Math::Vector2f& point) const
    {
        const PathCell cell = ground.maps.CellOf(point);
        return ground.maps.sectors->GetCell(cell.x, cell.y);
    }

    GroundWorld ground;
    Entity* unit = nullptr;
};

TEST_F(SectorRouteTest, ALegEndsInASectorOfTheRouteAndAnEndOffTheRouteIsRefused)
{
    const std::vector<uint16_t> route = RouteTo(20.5f, -20.5f);
    ASSERT_GE(route.size(), 4u);
    const PathRequest request = PathRequest::ForEntity(*unit);
    const Math::Vector2f start{-20.5f, -20.5f};
    const PathCell startCell = ground.maps.CellOf(start);
    PathPrecise& search = *ground.maps.search;

    // Aimed by the look-ahead: a complete leg whose end is a sector end in the route ahead.
    SimPath path;
    PathSearchResult result;
    ASSERT_TRUE(search.FindPathToSector(startCell, path, result, {&route, 1}, request,
                                        GroundDynamicsPath::kLookAhead, start, {0.0f, 1.0f}, 0));
    EXPECT_EQ(result.pathType, PathSearchResult::kComplete);
    EXPECT_LE(result.numSearched, PathPrecise::kSectorBudget);
    ASSERT_GE(path.GetSize(), 2u);
    EXPECT_EQ(path[0].flags, SimPath::kStopPoint | SimPath::kLegEnd);
    EXPECT_EQ(path.Back().flags, SimPath::kSectorEnd);
    EXPECT_TRUE(FindSectorInHighPath({&route, 1}, SectorOf(path.Back().position)));

    // The closed box cannot be entered: the search ends beside it, in no sector of a route that
    // holds only the box's sector, and nothing is written.
    const std::vector<uint16_t> box = {SectorOf({17.5f, -6.5f})};
    ASSERT_GE(box[0], PathSectorMap::kFirstId);
    SimPath untouched;
    untouched.Append(path[0]);
    EXPECT_FALSE(search.FindPathToSector(startCell, untouched, result, {&box, 0}, request, 0.0f,
                                         start, {0.0f, 1.0f}, box[0]));
    EXPECT_EQ(result.pathType, PathSearchResult::kPartial);
    EXPECT_EQ(untouched.GetSize(), 1u);

    // Without a sector map there are no legs.
    PathPrecise bare;
    bare.Init(*ground.maps.cells);
    EXPECT_FALSE(bare.FindPathToSector(startCell, path, result, {&route, 1}, request, 25.0f, start,
                                       {0.0f, 1.0f}, 0));
}

// Sectors in a row whose centres stand `gap` cells apart: the rest of the route costs
// (10 + the distances)^2 x 0.5; at most two sectors after the index is always short.
TEST(SectorPathIsShortTest, TheRestOfTheRouteIsShortBelowCost769)
{
    PathSectorMap map;
    auto& records = map.GetRecords();
    for (uint16_t id = 0; id < 8; ++id)
    {
        auto sector = std::make_unique<PathSector>();
        sector->id = id;
        sector->centreX = id * 10;
        records.push_back(std::move(sector));
    }
    const auto centre = [&](uint16_t id, int32_t x) { records[id]->centreX = x; };
    struct Case
    {
        std::vector<int32_t> centres;  // of sectors 2, 3, ...
        size_t index;
        bool isShort;
    };
    const Case cases[] = {
        {{0, 10, 20, 29}, 0, true},    // (10 + 29)^2 / 2 = 760.5
        {{0, 10, 20, 30}, 0, false},   // (10 + 30)^2 / 2 = 800
        {{0, 10, 20, 100}, 1, true},   // two sectors after the index
        {{0, 10, 20, 100}, 0, false},  // three after it, far
        {{0, 40}, 0, true},
    };
    for (const Case& c : cases)
    {
        std::vector<uint16_t> route;
        for (size_t i = 0; i < c.centres.size(); ++i)
        {
            const uint16_t id = static_cast<uint16_t>(i + 2);
            centre(id, c.centres[i]);
            route.push_back(id);
        }
        EXPECT_EQ(GroundDynamicsPath::SectorPathIsShort(route, c.index, map), c.isShort)
            << c.centres.back() << " from " << c.index;
    }
}

TEST_F(SectorRouteTest, ANewBuildingOnTheRouteAheadMakesTheUnitPlanAgain)
{
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    const GroundDynamicsPath& path = dynamics.GetPathState();
    ASSERT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(20.5f, -20.5f), 0.0f, 1, 1.0f, 0,
                                         {0.0f, 0.0f}, -1, false));
    ground.Step();
    ASSERT_EQ(path.GetPathState(), GroundDynamicsPath::kPartial);
    // Buildings now change the sectors at once; one lands on the route's next sector.
    ground.pathfinder->SimulatePre();
    const uint16_t next = path.GetSectorPath()[path.GetSectorIndex()];
    const PathSector& sector = *ground.maps.sectors->GetSector(next);
    const Math::Vector2f centre = ground.maps.CentreOf({sector.centreX, sector.centreY});
    SectorBuilding building;
    building.id = 9999;
    building.box.centre = centre;
    building.box.axes[0] = {1.0f, 0.0f};
    building.box.axes[1] = {0.0f, 1.0f};
    building.box.extents[0] = 1.5f;
    building.box.extents[1] = 1.5f;
    ground.pathfinder->OnBuildingConstructed(building);
    ASSERT_FALSE(ground.maps.sectors->GetSector(next)->active);
    ground.Step();
    // The lost sector sent the unit back to plan: its new route runs round the building.
    EXPECT_EQ(std::count(path.GetSectorPath().begin(), path.GetSectorPath().end(), next), 0);
    for (int32_t i = 0; i < 400 && dynamics.GetMoveResult() == EntityDynamics::MR_Moving; ++i)
    {
        ground.Step();
    }
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Arrived);
}

TEST_F(SectorRouteTest, TheRouteLengthRunsThroughTheSectorCentresAndItsSavedFormIsChecked)
{
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    ASSERT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(20.5f, -20.5f), 0.0f, 1, 1.0f, 0,
                                         {0.0f, 0.0f}, -1, false));
    ground.Step();
    const GroundDynamicsPath& path = dynamics.GetPathState();
    ASSERT_EQ(path.GetPathState(), GroundDynamicsPath::kPartial);
    std::vector<Math::Vector2f> centres;
    path.AppendSectorCenters(centres);
    EXPECT_EQ(centres.size(), path.GetSectorPath().size() - path.GetSectorIndex());
    // The route from the index on is within its centres' length (plus 10), never below 10.
    float length = 10.0f;
    Math::Vector2f from{unit->GetPosition().x, unit->GetPosition().z};
    for (const Math::Vector2f& centre : centres)
    {
        length += Math::Length(centre - from);
        from = centre;
    }
    EXPECT_TRUE(path.IsPathWithinDistance(length + 0.01f));
    EXPECT_FALSE(path.IsPathWithinDistance(length - 0.5f));
    EXPECT_FALSE(path.IsPathWithinDistance(9.0f));

    // Saved and read back the same; an id beyond 16 bits or an index past the end is refused.
    GroundDynamicsPath::SavedSectors saved;
    saved.Capture(path.GetSectorPath(), path.GetSectorIndex());
    std::vector<uint16_t> read;
    uint32_t index = 0;
    ASSERT_TRUE(saved.ApplyTo(read, index));
    EXPECT_EQ(read, path.GetSectorPath());
    EXPECT_EQ(index, path.GetSectorIndex());
    GroundDynamicsPath::SavedSectors wide = saved;
    wide.ids[0].value = 0x10000;
    GroundDynamicsPath::SavedSectors past = saved;
    past.index = static_cast<uint32_t>(saved.ids.size() + 1);
    for (const GroundDynamicsPath::SavedSectors* bad : {&wide, &past})
    {
        std::vector<uint16_t> kept = {7};
        uint32_t keptIndex = 3;
        EXPECT_FALSE(bad->ApplyTo(kept, keptIndex));
        EXPECT_EQ(kept, std::vector<uint16_t>{7});
        EXPECT_EQ(keptIndex, 3u);
    }
}
}  // namespace

namespace
{
// The cover table's speed multiplier of the cover type under the unit scales the step's speed
// and turn rate; no cover data, no cover map or a type the table does not list change nothing.
TEST(TerrainSpeedModuleTest, TheCoverTypeUnderTheUnitScalesSpeedAndTurnRate)
{
    GroundWorld ground(16, 16);
    ground.Generate();
    ByteGrid coverTypes;
    coverTypes.Assign(16, 16, 0);
    coverTypes.Set(8, 8, 1);
    coverTypes.Set(9, 8, 7);
    const ByteGridCells cover(coverTypes, 255);
    const PropertyBagGroup* plain = ground.Mover(1, 5.0f);
    const PropertyBagGroup* covered = ground.Mover(1, 5.0f);
    auto table = std::make_unique<CoverExtInfo>();
    table->entries.resize(2);
    table->entries[1].speedMultiplier = 0.5f;
    ground.AddBag(covered, CoverExtInfo::kKey, std::move(table));
    Entity* slowed = ground.Unit(covered, 0.5f, 0.5f);
    Entity* unslowed = ground.Unit(plain, 0.5f, 0.5f);
    struct Case
    {
        const char* name;
        Entity* entity;
        bool withCoverMap;
        Math::Vector2f position;
        float factor;
    };
    const Case cases[] = {
        {"cover type 1", slowed, true, {0.5f, 0.5f}, 0.5f},
        {"cover type 0", slowed, true, {-0.5f, 0.5f}, 1.0f},
        {"a type beyond the table", slowed, true, {1.5f, 0.5f}, 1.0f},
        {"off the map", slowed, true, {40.5f, 0.5f}, 1.0f},
        {"no cover map", slowed, false, {0.5f, 0.5f}, 1.0f},
        {"no cover data", unslowed, true, {0.5f, 0.5f}, 1.0f},
    };
    TerrainSpeedModule module;
    for (const Case& c : cases)
    {
        ground.maps.cover = c.withCoverMap ? &cover : nullptr;
        DriveState state;
        state.entity = c.entity;
        state.maps = &ground.maps;
        state.position = c.position;
        state.maxSpeed = 6.0f;
        state.rotationRate = 2.0f;
        EXPECT_EQ(module.Drive(state), DriverModule::kContinue) << c.name;
        EXPECT_FLOAT_EQ(state.maxSpeed, 6.0f * c.factor) << c.name;
        EXPECT_FLOAT_EQ(state.rotationRate, 2.0f * c.factor) << c.name;
    }
}
}  // namespace
