// The virtual leader: walking along its path, blending from path to entity, the mode changes
// of its follow calls, arrival, and the order of its sync token.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/squadmove/virtualleader.h"
#include "synclabels.h"

namespace
{
using Path = std::vector<Math::Vector2f>;

// AdvanceAlongPath takes index and along as the starting point and writes the new place back
// through both. "past a point" walks 12 from the start: the first segment uses up 10, the other 2
// lie on the second, giving (10, 2) with index 1 and along 2. Walking past the end stops on the
// last point, with its index and along 0, so 9 on a path of length 3 gives (3, 0).
TEST(VirtualLeaderPath, AdvanceAlongPathCases)
{
    struct Case
    {
        const char* name;
        Path path;
        float distance;
        uint32_t index;
        float along;
        Math::Vector2f point;
        uint32_t indexAfter;
        float alongAfter;
    };
    const Case cases[] = {
        {"one point", {{3.0f, 4.0f}}, 5.0f, 0, 0.0f, {3.0f, 4.0f}, 0, 0.0f},
        {"inside a segment", {{0, 0}, {10, 0}}, 4.0f, 0, 0.0f, {4.0f, 0.0f}, 0, 4.0f},
        // Exactly on the segment's end: still on that segment, along = L.
        {"along equals L", {{0, 0}, {10, 0}, {10, 10}}, 10.0f, 0, 0.0f, {10.0f, 0.0f}, 0, 10.0f},
        {"past a point", {{0, 0}, {10, 0}, {10, 10}}, 12.0f, 0, 0.0f, {10.0f, 2.0f}, 1, 2.0f},
        {"a zero-length segment is skipped",
         {{0, 0}, {0, 0}, {0, 6}},
         1.0f,
         0,
         0.0f,
         {0.0f, 1.0f},
         1,
         1.0f},
        {"past the end", {{0, 0}, {3, 0}}, 9.0f, 0, 0.0f, {3.0f, 0.0f}, 1, 0.0f},
        {"from a later segment", {{0, 0}, {4, 0}, {4, 4}}, 1.0f, 1, 2.0f, {4.0f, 3.0f}, 1, 3.0f},
    };
    for (const Case& c : cases)
    {
        // Working copies, since the call changes both and the case still holds the start values.
        uint32_t index = c.index;
        float along = c.along;
        const Math::Vector2f point = AdvanceAlongPath(c.path, c.distance, index, along);
        EXPECT_FLOAT_EQ(point.x, c.point.x) << c.name;
        EXPECT_FLOAT_EQ(point.y, c.point.y) << c.name;
        EXPECT_EQ(index, c.indexAfter) << c.name;
        EXPECT_FLOAT_EQ(along, c.alongAfter) << c.name;
    }
}

TEST(VirtualLeaderPath, RemainderWithinCases)
{
    const Path path{{0, 0}, {10, 0}, {10, 5}};
    struct Case
    {
        uint32_t index;
        float along;
        float limit;
        bool within;
    };
    const Case cases[] = {
        {0, 0.0f, 15.0f, true}, {0, 0.0f, 14.9f, false}, {0, 6.0f, 9.0f, true},
        {0, 6.0f, 8.9f, false}, {1, 0.0f, 5.0f, true},   {2, 0.0f, 0.0f, true},
        {7, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsPathRemainderWithin(c.index, path, c.limit, c.along), c.within)
            << c.index << " " << c.along << " " << c.limit;
    }
}

// Speed 5 moves the leader 0.5 in one update. The look-ahead of 2 at that speed covers 10, which
// brings the future position to the path's end at y = 10. Heading along +y is formation angle 0.
TEST(VirtualLeaderPath, PathModeWalksAtATenthOfItsSpeedPerTick)
{
    VirtualLeader leader;
    leader.SetLookAheadTime(2.0f);
    leader.SetPath({{0, 0}, {0, 10}}, 5.0f);
    leader.Update();
    EXPECT_FLOAT_EQ(leader.GetPosition().y, 0.5f);
    EXPECT_FLOAT_EQ(leader.GetFuturePosition().y, 10.0f);
    EXPECT_FLOAT_EQ(leader.GetHeading().y, 1.0f);
    EXPECT_FLOAT_EQ(leader.GetFormationAngle(), 0.0f);

    // A one-point path: the leader stays on it and keeps its heading.
    VirtualLeader still;
    still.SetLookAheadTime(2.0f);
    still.SetPath({{2, 3}}, 5.0f);
    still.Update();
    EXPECT_FLOAT_EQ(still.GetPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(still.GetFuturePosition().y, 3.0f);
    EXPECT_FLOAT_EQ(still.GetHeading().y, 1.0f);
}

// Two walkers stand on the x axis, a at 10 and b at 20, both facing +x. Neither is given a move
// order here, so the expected leader positions can be worked out from x alone.
class VirtualLeaderEntityTest : public ::testing::Test
{
protected:
    VirtualLeaderEntityTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        walker = sim.blueprints.Make("walker", {"moving_ext"});
        a = sim.Spawn(walker, simtest::kPlayerA, 10.0f, 0.0f);
        b = sim.Spawn(walker, simtest::kPlayerA, 20.0f, 0.0f);
        a->SetHeading({1.0f, 0.0f, 0.0f});
        b->SetHeading({1.0f, 0.0f, 0.0f});
    }
    simtest::SimWorld sim;
    const PropertyBagGroup* walker = nullptr;
    Entity* a = nullptr;
    Entity* b = nullptr;
};

// A blend of n ticks is cut into n + 1 parts, so it stops one part short of the entity and the
// first update in entity mode covers the last part. With n = 3 the leader goes from 0 to 2.5, 5
// and 7.5, then to 10.
TEST_F(VirtualLeaderEntityTest, InterpolationReachesNOverNPlusOneThenFollowsTheEntity)
{
    VirtualLeader leader;
    leader.SetPosition({0.0f, 0.0f});
    leader.FollowPath(3.0f);  // no entity: holds still where it is
    leader.Update();
    // The call still changes to path mode, but the speed of 3 is not kept: with nothing to follow
    // it is 0.
    EXPECT_EQ(leader.GetMode(), VirtualLeader::M_Path);
    EXPECT_FLOAT_EQ(leader.GetSpeed(), 0.0f);
    EXPECT_FLOAT_EQ(leader.GetPosition().x, 0.0f);

    const uint32_t n = 3;
    leader.FollowEntity(a, n, 1.0f);
    EXPECT_EQ(leader.GetMode(), VirtualLeader::M_Interp);
    for (uint32_t tick = 1; tick <= n; ++tick)
    {
        leader.Update();
        const float t = static_cast<float>(tick) / static_cast<float>(n + 1);
        EXPECT_NEAR(leader.GetPosition().x, t * 10.0f, 1e-5f) << tick;
        // Following the same entity while blending changes nothing.
        leader.FollowEntity(a, 9, 4.0f);
        // Taking up the 9 would stretch a blend that is already running, so a caller may repeat
        // the call every tick without delaying the arrival.
        EXPECT_EQ(leader.GetInterpTicks(), n);
    }
    // The mode has already changed while the leader still stands at 7.5; the update below brings
    // it onto the entity.
    EXPECT_EQ(leader.GetMode(), VirtualLeader::M_Entity);
    leader.Update();
    EXPECT_FLOAT_EQ(leader.GetPosition().x, 10.0f);
    EXPECT_EQ(leader.GetEntityID(), a->GetID());

    // Another entity while blending: straight to entity mode on it.
    leader.FollowPath(2.0f);
    leader.FollowEntity(a, 4, 2.0f);
    // The 4 ticks are ignored here because a blend to a is under way. From settled entity mode the
    // same change of entity would start a blend.
    leader.FollowEntity(b, 4, 2.0f);
    EXPECT_EQ(leader.GetMode(), VirtualLeader::M_Entity);
    EXPECT_EQ(leader.GetEntityID(), b->GetID());
}

// With no ticks the result is entity mode at once. With ticks, a leader on a path blends even
// towards the entity it followed before, while one in entity mode blends only if it already
// follows a different entity. A leader that follows none goes straight to entity mode.
TEST_F(VirtualLeaderEntityTest, ModeChangesOfTheFollowCalls)
{
    struct Case
    {
        const char* name;
        bool startOnPath;
        bool followAFirst;
        uint32_t ticks;
        bool second;  // follow b instead of a
        uint32_t mode;
    };
    const Case cases[] = {
        {"entity, no ticks", false, true, 0, true, VirtualLeader::M_Entity},
        {"entity, another entity with ticks", false, true, 5, true, VirtualLeader::M_Interp},
        {"entity, the same entity with ticks", false, true, 5, false, VirtualLeader::M_Entity},
        {"entity, none followed, ticks", false, false, 5, false, VirtualLeader::M_Entity},
        {"path with ticks", true, true, 5, false, VirtualLeader::M_Interp},
        {"path without ticks", true, true, 0, false, VirtualLeader::M_Entity},
    };
    for (const Case& c : cases)
    {
        VirtualLeader leader;
        if (c.followAFirst)
        {
            leader.FollowEntity(a, 0, 1.0f);
            leader.Update();
        }
        if (c.startOnPath)
        {
            leader.FollowPath(1.0f);
        }
        leader.FollowEntity(c.second ? b : a, c.ticks, 1.0f);
        EXPECT_EQ(leader.GetMode(), c.mode) << c.name;
    }
}

// In entity mode the distance to the goal is held against half the limit: a is 20 away from x =
// 30, so 40 is enough and 39 is not. In path mode the whole limit is held against the path left to
// walk, here 4, however far away the goal lies.
TEST_F(VirtualLeaderEntityTest, ArrivalAndReset)
{
    VirtualLeader leader;
    Target goal;
    goal.SetPosition({30.0f, 0.0f, 0.0f});
    // No entity and no squad: not arrived.
    EXPECT_FALSE(leader.HasArrived(nullptr, goal, 100.0f));
    leader.FollowEntity(a, 0, 1.0f);
    // Not the entity's move target: within half the distance of the target.
    EXPECT_TRUE(leader.HasArrived(nullptr, goal, 40.0f));
    EXPECT_FALSE(leader.HasArrived(nullptr, goal, 39.0f));
    leader.SetPath({{0, 0}, {0, 4}}, 1.0f);
    EXPECT_TRUE(leader.HasArrived(nullptr, goal, 4.0f));
    EXPECT_FALSE(leader.HasArrived(nullptr, goal, 3.0f));

    // A position other than zero shows that Reset keeps it and moves the future position onto it,
    // while the entity and the path are dropped.
    leader.SetPosition({5.0f, 6.0f});
    leader.Reset();
    EXPECT_EQ(leader.GetMode(), VirtualLeader::M_Entity);
    EXPECT_EQ(leader.GetEntityID(), 0u);
    EXPECT_TRUE(leader.GetPath().empty());
    EXPECT_FLOAT_EQ(leader.GetFuturePosition().x, 5.0f);
    EXPECT_FLOAT_EQ(leader.GetPosition().y, 6.0f);
}

// The first "/" closes LastEntTarget, so that section must end before Mode is written; the last
// one closes VirtualLeader itself. Other labels may stand in between, but a renamed or moved one
// fails.
TEST(VirtualLeaderSync, TokenLabelsInOrder)
{
    const std::string labels = squadmovetest::JoinedLabels(VirtualLeader());
    EXPECT_TRUE(squadmovetest::HasInOrder(
        labels, {"VirtualLeader", "LastEntTarget", "/", "Mode", "LookAheadTime", "EntityID",
                 "PathLen", "HighPathTempLen", "PathIndex", "LastEntPathLen", "DistAlngSeg",
                 "Speed", "InterpTicks", "CurInterpTick", "Pos", "FutPos", "FormHeading", "/"}))
        << labels;
}
}  // namespace
