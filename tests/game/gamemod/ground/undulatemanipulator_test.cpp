// Serpentine paths: waves beside long segments, straight direct and blocked segments, and one
// "UNDU" draw per point after the first.
#include <gtest/gtest.h>

#include <cmath>

#include "game/gamemod/simulation/dynamics/undulatemanipulator.h"
#include "game/gamemod/simulation/simbase/pathfinding/spmdata.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

void Line(SimPath& path, uint32_t firstFlags, uint32_t lastFlags, float length = 20.0f)
{
    SimPathPoint first;
    first.position = {0.5f, 0.5f};
    first.direction = {0.0f, 1.0f};
    first.flags = firstFlags;
    SimPathPoint last = first;
    last.position = {0.5f, 0.5f + length};
    last.flags = lastFlags;
    path.Append(first);
    path.Append(last);
}

class UndulateTest : public ::testing::Test
{
protected:
    UndulateTest() : ground(64, 64) {}
    SPMData Context()
    {
        SPMData context;
        Entity* unit = ground.Unit(ground.Mover(1, 4.0f), 0.5f, 0.5f);
        GroundDynamicsUtils::GetEntityPathingParams(unit, context.params);
        context.cells = ground.maps.cells;
        context.entity = unit;
        context.maxSpeed = 4.0f;
        // The manipulators run inside a step, where the stream is open.
        ground.sim.world.UnLockRandom();
        return context;
    }
    uint32_t Draws() const { return ground.sim.world.GetRandomDrawCount(); }

    GroundWorld ground;
    // Fade 1, wave length 4, amplitude 1, paths up to 2 long left alone.
    UndulateManipulator undulate{1.0f, 4.0f, 1.0f, 2.0f};
};

TEST_F(UndulateTest, ALongSegmentWavesWithinTheAmplitudeTheSameWayForTheSameDraws)
{
    ground.Generate();
    const SPMData context = Context();
    const uint32_t before = Draws();
    SimPath path;
    Line(path, 0x1, 0x5);
    undulate.Manipulate(path, context);
    EXPECT_EQ(Draws(), before + 1);
    // Points 0.34 apart (the least spacing) between the ends, marked direct.
    ASSERT_EQ(path.GetSize(), 2u + 58u);
    EXPECT_EQ(path[0].flags, 0x1u);
    EXPECT_EQ(path[path.GetSize() - 1].flags, 0x5u);
    float widest = 0.0f;
    for (size_t i = 1; i + 1 < path.GetSize(); ++i)
    {
        EXPECT_EQ(path[i].flags, UndulateManipulator::kDirectPoint);
        EXPECT_NEAR(path[i].position.y, 0.5f + 0.34f * static_cast<float>(i), 1e-4f);
        const float side = std::fabs(path[i].position.x - 0.5f);
        EXPECT_LE(side, 1.0f + 1e-5f);
        widest = std::max(widest, side);
        EXPECT_NEAR(
            path[i].direction.x * path[i].direction.x + path[i].direction.y * path[i].direction.y,
            1.0f, 1e-5f);
    }
    EXPECT_GT(widest, 0.9f);
    // Faded in: the first wave point lies close to the line.
    EXPECT_LT(std::fabs(path[1].position.x - 0.5f), 0.34f);

    // The same draw gives the same wave.
    ground.sim.world.SetRandomDrawCount(before);
    SimPath again;
    Line(again, 0x1, 0x5);
    undulate.Manipulate(again, context);
    ASSERT_EQ(again.GetSize(), path.GetSize());
    for (size_t i = 0; i < path.GetSize(); ++i)
    {
        EXPECT_EQ(again[i].position, path[i].position) << i;
    }
}

TEST_F(UndulateTest, DirectBlockedAndShortPathsStayStraight)
{
    // A wall one cell east of the line.
    ground.Block(33, 30, 33, 60);
    ground.Generate();
    const SPMData context = Context();
    uint32_t draws = Draws();
    struct Case
    {
        const char* name;
        uint32_t firstFlags, lastFlags;
        float length;
        uint32_t draws;
    };
    const Case cases[] = {
        {"direct", 0x3, 0x7, 20.0f, 1},
        {"short", 0x1, 0x5, 2.0f, 0},
        {"segment within the fade", 0x1, 0x5, 2.5f, 1},
    };
    for (const Case& c : cases)
    {
        SimPath path;
        Line(path, c.firstFlags, c.lastFlags, c.length);
        undulate.Manipulate(path, context);
        EXPECT_EQ(path.GetSize(), 2u) << c.name;
        EXPECT_EQ(Draws(), draws + c.draws) << c.name;
        draws = Draws();
    }
    // A wave swings to both sides, so one beside the wall always crosses it: straight.
    SimPath walled;
    Line(walled, 0x1, 0x5);
    undulate.Manipulate(walled, context);
    EXPECT_EQ(walled.GetSize(), 2u);
    EXPECT_EQ(Draws(), draws + 1);
    // Away from the wall the same segment waves.
    SimPath free;
    Line(free, 0x1, 0x5);
    for (size_t i = 0; i < free.GetSize(); ++i)
    {
        free[i].position.x -= 10.0f;
    }
    undulate.Manipulate(free, context);
    EXPECT_GT(free.GetSize(), 2u);
}
}  // namespace
