/*
 * Tests cutting a path at the point where a moving entity comes to rest, and the path container
 * this relies on. Fill loads a path and Describe turns the result into text, so one comparison
 * covers positions, directions and flags. On success the shortened path starts at the entity's
 * position, while the old points and the old waypoint end up in the processor's scratch path. On
 * refusal the path stays as it was. The scratch keeps its storage between calls, so one processor
 * can serve many halts.
 */
#include "game/gamemod/simulation/simbase/pathfinding/modhaltprocessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/memory/mempool.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
// Points all get the direction (1, 0), so in the expected texts a point that was kept shows this
// direction, while an added halt point shows one taken from its segment.
SimPathPoint Point(float x, float y, uint32_t flags = 0)
{
    SimPathPoint point;
    point.position = {x, y};
    point.direction = {1.0f, 0.0f};
    point.flags = flags;
    return point;
}

void Fill(SimPath& path, const std::vector<SimPathPoint>& points, uint32_t current = 0)
{
    for (const SimPathPoint& point : points)
    {
        path.Append(point);
    }
    // Set after the points are in. It may equal the number of points, which the refusal test uses
    // to stand past the end.
    path.SetCurrentWaypoint(current);
}

std::string Describe(const SimPath& path)
{
    std::string text;
    for (const SimPathPoint& point : path)
    {
        char line[96];
        // %g drops trailing zeros but prints the sign of a negative zero, which is why an expected
        // text below can contain -0.
        std::snprintf(line, sizeof line, "(%g %g d %g %g f%u) ",
                      static_cast<double>(point.position.x), static_cast<double>(point.position.y),
                      static_cast<double>(point.direction.x),
                      static_cast<double>(point.direction.y), point.flags);
        text += line;
    }
    return text;
}

TEST(SimPath, ReserveSwapAndClear)
{
    MemPool* pool = MemPoolCreate("SimPathTest", kMemPoolGeneral, 0, true, 0);
    {
        // The inner scope destroys both paths before the pool is measured and destroyed. After the
        // swap, path holds storage from that pool, so it must not outlive it.
        SimPath path;
        path.Append(Point(1, 2));
        path.Reserve(11);  // exactly
        EXPECT_EQ(path.GetCapacity(), 11u);
        path.Reserve(3);  // never shrinks
        EXPECT_EQ(path.GetCapacity(), 11u);
        EXPECT_EQ(path[0].position, (Math::Vector2f{1, 2}));
        for (int i = 0; i < 11; ++i)
        {
            // The argument refers into the array that is growing: with 11 points and capacity 11,
            // the point has to be read before the old storage goes. One point and eleven appends
            // make 12, and the capacity doubles from 11 to 22.
            path.Append(path[path.GetSize() - 1]);  // a point of the path itself, as it grows
        }
        EXPECT_EQ(path.GetSize(), 12u);
        EXPECT_EQ(path.GetCapacity(), 22u);
        EXPECT_EQ(path[11].position, (Math::Vector2f{1, 2}));

        SimPath other(pool);
        other.Append(Point(7, 8));
        other.SetCurrentWaypoint(1);
        path.SetCurrentWaypoint(4);
        path.Swap(other);
        EXPECT_EQ(path.GetSize(), 1u);
        EXPECT_EQ(other.GetSize(), 12u);
        EXPECT_EQ(path.GetCurrentWaypoint(), 4u);  // the waypoints stay
        EXPECT_EQ(other.GetCurrentWaypoint(), 1u);
        const size_t capacity = other.GetCapacity();
        other.Clear();
        EXPECT_TRUE(other.IsEmpty());
        EXPECT_EQ(other.GetCurrentWaypoint(), 0u);
        // Clear drops the points and resets the waypoint but keeps the storage for the next use.
        EXPECT_EQ(other.GetCapacity(), capacity);
        // The pool went with the storage: path grows and frees in the test's pool.
        for (int i = 0; i < 20; ++i)
        {
            path.Append(Point(0, 0));
        }
        size_t inUse = 0;
        MemPoolSize(pool, &inUse, nullptr);
        // One point came over in the swap and twenty were appended, hence 21. The pool may hold
        // more, as capacity grows ahead of size.
        EXPECT_GE(inUse, 21 * sizeof(SimPathPoint));
    }
    size_t inUse = 0;
    MemPoolSize(pool, &inUse, nullptr);
    EXPECT_EQ(inUse, 0u);
    MemPoolDestroy(pool);
}

TEST(ModHaltProcessor, StopsAfterTheBrakingDistance)
{
    struct Case
    {
        const char* name;
        std::vector<SimPathPoint> points;
        uint32_t current;
        Math::Vector2f heading;
        std::string expected;
    };
    // Speed 6 and deceleration 9 brake over 6^2 / 18 = 2, from (0, 0).
    const Case cases[] = {
        {"next point 5 away",
         {Point(5, 0), Point(5, 5)},
         0,
         {1, 0},
         "(0 0 d 1 0 f0) (2 0 d 1 0 f4) "},
        {"path shorter than the braking",
         {Point(1, 0), Point(1, 0.5f)},
         0,
         {1, 0},
         "(0 0 d 1 0 f0) (1 0 d 1 0 f0) (1 0.5 d 1 0 f0) "},
        {"hold point first",
         {Point(1, 0, 4), Point(9, 0)},
         0,
         {1, 0},
         "(0 0 d 1 0 f0) (1 0 d 1 0 f4) "},
        {"stop point first",
         {Point(0.5f, 0, 1), Point(9, 0)},
         0,
         {1, 0},
         "(0 0 d 1 0 f0) (0.5 0 d 1 0 f1) "},
        {"over two segments",
         {Point(1.5f, 0), Point(1.5f, 4)},
         0,
         {1, 0},
         "(0 0 d 1 0 f0) (1.5 0 d 1 0 f0) (1.5 0.5 d 0 1 f4) "},
        // The segment runs against the heading: the stop faces the heading's way.
        {"backwards segment", {Point(-5, 0)}, 0, {1, 0}, "(0 0 d 1 0 f0) (-2 0 d 1 -0 f4) "},
        {"from the current waypoint",
         {Point(-9, -9), Point(0, 3)},
         1,
         {0, 1},
         "(0 0 d 0 1 f0) (0 2 d 0 1 f4) "},
    };
    for (const Case& c : cases)
    {
        ModHaltProcessor halt;
        SimPath path;
        Fill(path, c.points, c.current);
        ASSERT_TRUE(halt.TruncateToHalt(path, {0, 0}, c.heading, 6.0f, 9.0f)) << c.name;
        EXPECT_EQ(Describe(path), c.expected) << c.name;
        // The points before the current waypoint are gone and the path begins at the entity, so it
        // restarts at 0. SimPath::Swap leaves waypoints in place, so the scratch's waypoint needs
        // a check of its own.
        EXPECT_EQ(path.GetCurrentWaypoint(), 0u) << c.name;
        EXPECT_EQ(halt.GetScratch().GetCurrentWaypoint(), c.current) << c.name;
        EXPECT_EQ(halt.GetScratch().GetSize(), c.points.size()) << c.name;  // the old points
    }
}

TEST(ModHaltProcessor, RefusesWhatCannotBrake)
{
    // Comparisons with NaN are false, so a test such as deceleration <= 0 would let it through;
    // the two NaN cases guard against that. In the last case waypoint 2 of two points leaves no
    // segment to brake on.
    const struct
    {
        const char* name;
        float speed;
        float deceleration;
        uint32_t current;
    } cases[] = {
        {"standing still", 0.0f, 9.0f, 0},         {"no deceleration", 6.0f, 0.0f, 0},
        {"negative deceleration", 6.0f, -1.0f, 0}, {"deceleration not a number", 6.0f, NAN, 0},
        {"speed not a number", NAN, 9.0f, 0},      {"past the end", 6.0f, 9.0f, 2},
    };
    for (const auto& c : cases)
    {
        ModHaltProcessor halt;
        SimPath path;
        Fill(path, {Point(5, 0), Point(6, 0)}, c.current);
        EXPECT_FALSE(halt.TruncateToHalt(path, {0, 0}, {1, 0}, c.speed, c.deceleration)) << c.name;
        // A refusal must leave points and waypoint untouched, since the caller still has the path
        // to follow.
        EXPECT_EQ(Describe(path), "(5 0 d 1 0 f0) (6 0 d 1 0 f0) ") << c.name;
        EXPECT_EQ(path.GetCurrentWaypoint(), c.current) << c.name;
    }
}

TEST(ModHaltProcessor, TheScratchPathIsReused)
{
    ModHaltProcessor halt;
    SimPath path;
    Fill(path, {Point(5, 0), Point(5, 5), Point(9, 9)});
    ASSERT_TRUE(halt.TruncateToHalt(path, {0, 0}, {1, 0}, 6.0f, 9.0f));
    // Both pointers are taken after the first halt, when the scratch holds the three original
    // points. The second result has at most three points, so it fits there without new storage and
    // the two buffers simply change places.
    const SimPathPoint* first = path.begin();
    const SimPathPoint* old = halt.GetScratch().begin();
    // The next halt writes into the storage the scratch took over and hands it back.
    ASSERT_TRUE(halt.TruncateToHalt(path, {0, 0}, {1, 0}, 6.0f, 9.0f));
    EXPECT_EQ(path.begin(), old);
    EXPECT_EQ(halt.GetScratch().begin(), first);
}

TEST(ModHaltProcessor, EntitiesWithPostureOrWithoutMovementAreNotHalted)
{
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
    const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"moving_ext"});
    // The same speed limit and deceleration as in the braking cases, so the walker is refused for
    // standing still and not for lacking values.
    sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 6.0f);
    sim.blueprints.SetValue(walker, "moving_ext", "deceleration", 9.0f);
    const PropertyBagGroup* posture =
        sim.blueprints.Make("infantry", {"moving_ext", "posture_ext"});
    sim.blueprints.SetValue(posture, "moving_ext", "deceleration", 9.0f);
    const PropertyBagGroup* prop = sim.blueprints.Make("prop", {});
    ModHaltProcessor halt;
    for (const PropertyBagGroup* blueprint : {walker, posture, prop})
    {
        Entity* entity = sim.Spawn(blueprint, simtest::kPlayerA, 0.0f, 0.0f);
        SimPath path;
        Fill(path, {Point(5, 0)});
        // Nobody here moves: the walker stands still, the others are refused by blueprint.
        EXPECT_FALSE(halt.TruncateToHalt(path, entity)) << blueprint->GetFilename();
        EXPECT_EQ(path.GetSize(), 1u);
    }
    SimPath path;
    Fill(path, {Point(5, 0)});
    // A null entity is refused like one that cannot brake.
    EXPECT_FALSE(halt.TruncateToHalt(path, nullptr));
}
}  // namespace
