/*
 * Checks the ground movement helpers against hand-computed numbers: world bounds and clamps,
 * world-to-cell conversion, path sizes and movement classes, the search for a free cell, and line
 * walks over the grid. Most helpers take no world argument, so the fixture has to set the play
 * area before they are called, and a test that sets another one changes what they answer.
 * Blueprints and spawned entities then supply sizes, flags and occupied cells. World positions are
 * centred on the origin while cells count from the map's lower corner, so many expected values are
 * a position plus half the map's width or depth.
 */
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/worldbounds.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
using namespace GroundDynamicsUtils;

// The play area is 64 x 32: cells 0..63 by 0..31.
class GroundTest : public ::testing::Test
{
protected:
    // Positions run from -32 to 32 in x and from -16 to 16 in z, so a cell is the floor of (x +
    // 32, z + 16).
    GroundTest() { sim.world.GetCollisionSystem().SetPlayArea(64.0f, 32.0f); }
    const PropertyBagGroup* Walker()
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make("walker", {"moving_ext"});
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 2.0f);
        return blueprint;
    }
    // A group carrying an entity bag with the sim box's half extent.
    const PropertyBagGroup* Sized(float extent)
    {
        // The last argument grows with the list, so two groups made in one test do not share it.
        auto group = std::make_unique<PropertyBagGroup>("sized", "sized", 0, 900 + m_sized.size());
        auto bag = std::make_unique<EntityExtInfo>();
        bag->simBoxX = extent;
        // The z extent is half of x so that the two can be told apart: for 1.4 the expected size 3
        // fits twice the x extent (2.8), not twice the z extent (1.4).
        bag->simBoxZ = extent * 0.5f;
        group->AddBag(EntityExtInfo::kKey, std::move(bag));
        group->SetLoadComplete();
        // The fixture owns the groups. A growing vector moves the unique_ptrs but not what they
        // point to, so pointers handed out earlier stay valid until the fixture ends.
        m_sized.push_back(std::move(group));
        return m_sized.back().get();
    }
    simtest::SimWorld sim;
    std::vector<std::unique_ptr<PropertyBagGroup>> m_sized;
};

TEST_F(GroundTest, BoundsClampAndCells)
{
    // The bounds are half open: the lower edge is inside and the upper edge is outside, which
    // matches cells 0 to 63 and 0 to 31.
    EXPECT_TRUE(IsPointInsideWorld2D({-32.0f, 0.0f}));
    EXPECT_FALSE(IsPointInsideWorld2D({32.0f, 0.0f}));
    EXPECT_TRUE(IsPointInsideWorld2D({0.0f, -16.0f}));
    EXPECT_FALSE(IsPointInsideWorld2D({0.0f, 16.0f}));
    // The shorter z side decides: a radius of 16 reaches the excluded edge at z = 16, although x
    // would have room for it.
    EXPECT_TRUE(IsCircleInsideWorld2D({0.0f, 0.0f}, 15.9f));
    EXPECT_FALSE(IsCircleInsideWorld2D({0.0f, 0.0f}, 16.0f));

    // Both axes overshoot and land half a cell inside the edge, 32 - 0.5 = 31.5 and -16 + 0.5 =
    // -15.5, while the height stays untouched.
    Math::Vector3f position{64.0f, 5.0f, -32.0f};
    ClampPositionInsideWorld(position);
    EXPECT_EQ(position.x, 31.5f);
    EXPECT_EQ(position.y, 5.0f);
    EXPECT_EQ(position.z, -15.5f);
    Math::Vector2f point{-100.0f, 100.0f};
    // A count of 4 keeps the point 2 units from the edge, half a unit for each: -32 + 2 = -30 and
    // 16 - 2 = 14.
    ClampPointInsideWorld2DCells(point, 4);
    EXPECT_EQ(point.x, -30.0f);
    EXPECT_EQ(point.y, 14.0f);

    struct Case
    {
        float x, z;
        PathCell cell;
        bool inside;
    };
    // Conversion rounds down, so -16.25 + 16 = -0.25 gives cell -1 and not 0. Huge coordinates
    // saturate at 2^30 either way instead of overflowing the integer.
    const Case cases[] = {
        {-32.0f, -16.0f, {0, 0}, true},     {31.99f, 15.99f, {63, 31}, true},
        {0.0f, 0.0f, {32, 16}, true},       {32.0f, 0.0f, {64, 16}, false},
        {-32.5f, -16.25f, {-1, -1}, false}, {1.0e20f, -1.0e20f, {1 << 30, -(1 << 30)}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        EXPECT_EQ(WorldToCell(c.x, c.z), c.cell);
        EXPECT_EQ(IsCellInsideGrid(c.cell), c.inside);
    }
    PathCell a;
    PathCell b;
    // The half extents (2, 1) are scaled by 1.5 and laid around the centre (0.5, 0.5): 0.5 + 3 =
    // 3.5 and 0.5 + 1.5 = 2 for the upper corner, -2.5 and -1 for the lower. Adding (32, 16) and
    // rounding down gives the cells.
    GetFootprintCornerCells({2.0f, 1.0f}, {0.5f, 0.5f}, 1.5f, a, b);
    EXPECT_EQ(a, (PathCell{35, 18}));  // (3.5, 2.0)
    EXPECT_EQ(b, (PathCell{29, 15}));  // (-2.5, -1.0)
}

// The world's own bounds: the clamp keeps half a cell inside the terrain (lower bounds first, so
// a world narrower than one cell lands on its upper bound), the 3D inside test reads x and z, and
// the precise cell truncates toward zero (half a cell before the map is still cell 0).
TEST_F(GroundTest, WorldBoundsOfTheGameWorld)
{
    // Replaces the fixture's area; the edges are now at 256 in x and 128 in z, either side of the
    // origin.
    sim.world.GetCollisionSystem().SetPlayArea(512.0f, 256.0f);
    Math::Vector3f far{300.0f, 5.0f, -200.0f};
    ClampPositionToWorld(far);
    EXPECT_EQ(far, (Math::Vector3f{255.5f, 5.0f, -127.5f}));
    Math::Vector3f centre{0.0f, 0.0f, 0.0f};
    ClampPositionToWorld(centre);
    EXPECT_EQ(centre, (Math::Vector3f{0.0f, 0.0f, 0.0f}));
    Math::Vector2f point{-600.0f, 128.0f};
    ClampPositionToWorld2D(point);
    EXPECT_EQ(point, (Math::Vector2f{-255.5f, 127.5f}));

    EXPECT_TRUE(IsPointInsideWorld3D({-256.0f, 1000.0f, 127.9f}));
    EXPECT_FALSE(IsPointInsideWorld3D({0.0f, 0.0f, 128.0f}));
    EXPECT_FALSE(IsPointInsideWorld3D({256.0f, 0.0f, 0.0f}));

    struct Case
    {
        Math::Vector2f point;
        int32_t x, y;
    };
    // Unlike WorldToCell, -256.5 + 256 = -0.5 becomes 0 here, and only a whole cell before the
    // edge gives -1. Nothing is clamped to the map: z = 200 gives 328, beyond the last cell 255.
    const Case cases[] = {
        {{0.0f, 0.0f}, 256, 128},      {{-256.0f, -128.0f}, 0, 0},
        {{-256.5f, -128.9f}, 0, 0},    {{-257.5f, 200.0f}, -1, 328},
        {{255.99f, 127.5f}, 511, 255}, {{1.0e20f, -1.0e20f}, 1 << 30, -(1 << 30)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        // No case expects 7, so an output that was left unwritten would fail the check.
        int32_t x = 7;
        int32_t y = 7;
        WorldPositionToPreciseCell(c.point, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }

    // The edges are at 0.25 either side. The lower bound lifts 0 to -0.25 + 0.5 = 0.25, then the
    // upper bound pulls it down to 0.25 - 0.5 = -0.25.
    sim.world.GetCollisionSystem().SetPlayArea(0.5f, 0.5f);
    Math::Vector3f tiny{0.0f, 0.0f, 0.0f};
    ClampPositionToWorld(tiny);
    EXPECT_EQ(tiny.x, -0.25f);
    EXPECT_EQ(tiny.z, -0.25f);
}

// The one world-to-cell rule on even and odd map widths, at the map's edges and for NaN: a
// position half a cell before the first cell or at the far edge lies outside, NaN far outside.
TEST(WorldToCellTest, EdgesOfEvenAndOddMaps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const int32_t width : {100, 255})
    {
        // For width 255 the half is 127.5; an integer division would give 127 and shift the cells
        // by half a unit.
        const float half = static_cast<float>(width) * 0.5f;
        const auto w = static_cast<float>(width);
        struct Case
        {
            float mapX;  // distance from the map's first edge
            int32_t cell;
        };
        const Case cases[] = {
            {-0.5f, -1}, {0.0f, 0}, {w - 0.5f, width - 1}, {w, width}, {nan, -(1 << 30)}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "width " << width << " at " << c.mapX);
            // The half sizes are passed in, so this overload needs no play area. The same value
            // goes to both axes, so one case covers x and z.
            const PathCell cell = WorldToCell(c.mapX - half, c.mapX - half, half, half);
            EXPECT_EQ(cell, (PathCell{c.cell, c.cell}));
        }
    }
}

TEST_F(GroundTest, MovementClassesBySizeAndBuildingParameters)
{
    struct Case
    {
        float extent;
        int32_t size;
        int32_t movementClass;
    };
    // Sizes 1 and 3 belong to class 1, sizes 5 and 7 to class 3. The extent 9.0 shows that the
    // size stops at 7.
    for (const Case& c :
         {Case{0.4f, 1, 1}, Case{1.4f, 3, 1}, Case{2.4f, 5, 3}, Case{3.4f, 7, 3}, Case{9.0f, 7, 3}})
    {
        const PropertyBagGroup* blueprint = Sized(c.extent);
        EXPECT_EQ(GetBlueprintPathSize(blueprint), c.size) << c.extent;
        EXPECT_EQ(GetBlueprintMovementClass(blueprint), c.movementClass) << c.extent;
    }
    EXPECT_EQ(GetBlueprintPathSize(nullptr), 1);
    EXPECT_EQ(ComputePathfindingSize(-1.0f), 1);
    const PropertyBagGroup* melee = sim.blueprints.Make("duellist", {"melee_ext"});
    EXPECT_EQ(GetBlueprintMovementClass(melee), 1);
    // Only this value changes between the two checks, so it alone moves the blueprint from class 1
    // to class 3.
    sim.blueprints.SetValue(melee, "melee_ext", "has_melee_right_of_way", 1.0f);
    EXPECT_EQ(GetBlueprintMovementClass(melee), 3);

    const PropertyBagGroup* tower =
        sim.blueprints.Make("tower", {"structure_ext", "health_ext", "impass_ext"});
    Entity* building = sim.Spawn(tower, simtest::kPlayerA, 0, 0);
    // The fields start with values that are not defaults, to show which ones a refused call still
    // resets: size and layer go back to 1 and -1, but the block mask is kept.
    PathingParams params;
    params.size = 9;
    params.layer = 4;
    params.blockMask = 77;
    EXPECT_FALSE(GetEntityPathingParams(building, params));
    EXPECT_EQ(params.size, 1);
    EXPECT_EQ(params.clearedSize, 1);
    EXPECT_EQ(params.layer, -1);
    EXPECT_EQ(params.secondLayer, -1);
    EXPECT_EQ(params.movementClass, 1);
    EXPECT_EQ(params.blockMask, 77);  // left as it was
    EXPECT_EQ(GetEntityBlockMask(*building), kOccupantOther);

    // Suspending keeps a byte per member: 1 for a pathfinding obstacle, 0 for the others; a
    // null member keeps its byte.
    building->SetEntityFlag(Entity::EF_PathfindingObstacle);
    Entity* walker = sim.Spawn(Walker(), simtest::kPlayerA, 4, 4);
    walker->ClearEntityFlag(Entity::EF_PathfindingObstacle);
    // One byte more than there are members: the call cuts the list to three, and the 9 that
    // survives in the middle belongs to the null member.
    std::vector<uint8_t> stored{9, 9, 9, 9};
    SuspendGroupPathfinding(stored, {building, nullptr, walker});
    EXPECT_EQ(stored, (std::vector<uint8_t>{1, 9, 0}));
    ResumeGroupPathfinding({building, nullptr, walker}, stored);
}

TEST_F(GroundTest, TheSpiralTestsItsCellsInOrderAndAvoidsOccupants)
{
    // The expected counts follow n * (n + 1): 0, 2, 6 and 30 cells for n = 0, 1, 2 and 5.
    EXPECT_EQ(SpiralOffsets(0).size(), 0u);
    EXPECT_EQ(SpiralOffsets(1), (std::vector<PathCell>{{0, 0}, {0, 1}}));
    EXPECT_EQ(SpiralOffsets(2),
              (std::vector<PathCell>{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}}));
    EXPECT_EQ(SpiralOffsets(5).size(), 30u);

    Entity* mover = sim.Spawn(Walker(), simtest::kPlayerA, 10.5f, 5.5f);
    Math::Vector3f position;
    PathCell cell;
    // Its own footprint does not block it.
    ASSERT_TRUE(FindFreeCellNear({10.5f, 5.5f}, 1, mover, position, cell));
    EXPECT_EQ(cell, (PathCell{42, 21}));
    EXPECT_EQ(position.x, 10.5f);
    EXPECT_EQ(position.z, 5.5f);
    // Another entity on the start cell: the cell above (y + 1) is next.
    sim.Spawn(Walker(), simtest::kEnemy, 0.5f, 0.5f);
    ASSERT_TRUE(FindFreeCellNear({0.5f, 0.5f}, 1, mover, position, cell));
    EXPECT_EQ(cell, (PathCell{32, 17}));
    EXPECT_EQ(position.z, 1.5f);
    sim.Spawn(Walker(), simtest::kEnemy, 0.5f, 1.5f);
    // With n = 1 only the start cell and the one above it are tried, and both are now taken. With
    // n = 2 the third offset (1, 1) is reached, which gives (33, 17).
    EXPECT_FALSE(FindFreeCellNear({0.5f, 0.5f}, 1, mover, position, cell));
    ASSERT_TRUE(FindFreeCellNear({0.5f, 0.5f}, 2, mover, position, cell));
    EXPECT_EQ(cell, (PathCell{33, 17}));
    // A count of 0 yields no offsets, so the search fails without testing a cell.
    EXPECT_FALSE(FindFreeCellNear({0.5f, 0.5f}, 0, mover, position, cell));
    EXPECT_EQ(GetCellClearance(0, 32, kOccupantGround, 16), 0);
    EXPECT_EQ(GetCellClearance(0, 40, kOccupantGround, 16), kMaxClearance);
}

// Records the walk.
class Recorder : public ILineDrawUse
{
public:
    void Visit(const PathCell& cell, float length) override
    {
        cells.push_back(cell);
        lengths.push_back(length);
        // Set after the cell is stored, so the cell that ends the walk is part of the record;
        // stopAfter = 1 still records one cell.
        done = cells.size() >= stopAfter;
    }
    bool IsDone() const override { return done; }
    void SetReachedDistance(float value) override { distance = value; }
    void OnOutOfMap() override { failed = true; }
    std::vector<PathCell> cells;
    std::vector<float> lengths;
    size_t stopAfter = 1000;
    bool done = false;
    bool failed = false;
    // Stays at -1 when no distance is reported, as the two cases outside the map expect.
    float distance = -1.0f;
};

TEST_F(GroundTest, LineDraw)
{
    struct Case
    {
        const char* name;
        Math::Vector2f start, end;
        size_t stopAfter;
        std::vector<PathCell> cells;
        float distance;
        bool failed;
    };
    // Coordinates here are in cells from the map's corner, not world positions. Stopping at the
    // third cell reports 1.0, the way from the start at 0.5 to the middle of the cell before it,
    // 1.5. An end outside the map fails before any cell is visited, even when the start is inside.
    const Case cases[] = {
        {"same cell", {2.2f, 3.1f}, {2.8f, 3.9f}, 1000, {{2, 3}}, 1.0f, false},
        {"axis parallel",
         {0.5f, 0.5f},
         {3.5f, 0.5f},
         1000,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
         3.0f,
         false},
        {"ties step in y",
         {0.0f, 0.0f},
         {2.0f, 2.0f},
         1000,
         {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}},
         2.828427f,
         false},
        {"stop at the first cell", {0.5f, 0.5f}, {3.5f, 0.5f}, 1, {{0, 0}}, 0.0f, false},
        {"stop at the third cell",
         {0.5f, 0.5f},
         {5.5f, 0.5f},
         3,
         {{0, 0}, {1, 0}, {2, 0}},
         1.0f,
         false},
        {"negative start", {-0.5f, 0.5f}, {3.5f, 0.5f}, 1000, {}, -1.0f, true},
        {"end outside the map", {0.5f, 0.5f}, {64.5f, 0.5f}, 1000, {}, -1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        recorder.stopAfter = c.stopAfter;
        DoLineDraw(recorder, c.start, c.end);
        EXPECT_EQ(recorder.cells, c.cells);
        EXPECT_FLOAT_EQ(recorder.distance, c.distance);
        EXPECT_EQ(recorder.failed, c.failed);
    }
    Recorder same;
    DoLineDraw(same, {2.2f, 3.1f}, {2.8f, 3.9f});
    // The step is (0.6, 0.8), whose length is exactly 1.
    EXPECT_FLOAT_EQ(same.lengths.at(0), 1.0f);  // the full length in its one cell

    // A line test through an occupant stops and reports how far it got.
    Entity* walker = sim.Spawn(Walker(), simtest::kPlayerA, -30.5f, -15.5f);
    sim.Spawn(Walker(), simtest::kEnemy, -27.5f, -15.5f);
    PathingParams params;
    ASSERT_TRUE(GetEntityPathingParams(walker, params));
    float distance = -1.0f;
    // The destination comes first and the start second. From x = -30.5 in cell 1, the enemy stands
    // in cell 4, so the last free cell is 3, whose middle at -28.5 is 2.0 away.
    EXPECT_FALSE(
        TestLineAllCells({-25.5f, -15.5f}, {-30.5f, -15.5f}, params, 0, walker, &distance));
    EXPECT_FLOAT_EQ(distance, 2.0f);
    EXPECT_TRUE(TestLineAllCells({-25.5f, -15.5f}, {-30.5f, -15.5f}, params, kIgnoreOccupants,
                                 walker, &distance));
    // With no obstacles near this line, its cells reach the maximum clearance; asking for one more
    // can never succeed.
    EXPECT_TRUE(TestLineAllCellsImpass({0, 0}, {10, 7}, 0, kMaxClearance));
    EXPECT_FALSE(TestLineAllCellsImpass({0, 0}, {10, 7}, 0, kMaxClearance + 1));
}
}  // namespace
