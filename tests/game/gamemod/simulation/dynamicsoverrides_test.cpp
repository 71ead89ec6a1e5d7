// The dynamics override kinds: the fall under gravity, the levitation and knock-back arcs with
// their time fraction and loft held at 0 or above, the eased slide and the push of a thrown
// entity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/dynamicsoverridelistener.h"
#include "game/gamemod/simulation/states/falldynamicsoverride.h"
#include "game/gamemod/simulation/states/garrisondynamicsoverride.h"
#include "game/gamemod/simulation/states/jumpdynamicsoverride.h"
#include "game/gamemod/simulation/states/knockbackdynamicsoverride.h"
#include "game/gamemod/simulation/states/levitatedynamicsoverride.h"
#include "game/gamemod/simulation/states/slidedynamicsoverride.h"

namespace
{
using simtest::kPlayerA;

class RecordingListener : public DynamicsOverrideListener
{
public:
    void OnOverrideDisplaced(DynamicsOverride& override, const Math::Vector3f& position,
                             const Math::Vector3f& offset) override
    {
        heard = &override;
        at = position;
        by = offset;
    }
    DynamicsOverride* heard = nullptr;
    Math::Vector3f at{0.0f, 0.0f, 0.0f};
    Math::Vector3f by{0.0f, 0.0f, 0.0f};
};

class DynamicsOverridesTest : public ::testing::Test
{
protected:
    DynamicsOverridesTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"moving_ext"});
        entity = sim.Spawn(walker, kPlayerA, 0.0f, 0.0f);
    }
    StraightLineDynamics& Dynamics() const
    {
        return *StraightLineDynamics::OfMover(*entity->GetController());
    }
    int32_t Now() const { return static_cast<int32_t>(sim.world.GetTick()); }

    simtest::SimWorld sim;
    Entity* entity = nullptr;
};

TEST_F(DynamicsOverridesTest, AFallDropsByHalfGravityTimesTheTimeSquaredUntilTheGround)
{
    FallDynamicsOverride fall(*entity);
    const float ground = sim.world.GetCollisionSystem().QueryTerrainHeight(0.0f, 0.0f, 3);
    fall.Start({0.0f, ground + 10.0f, 0.0f});
    // sqrt(2 x 10 / 9.8) = 1.43 s: 15 ticks.
    EXPECT_EQ(fall.GetDuration(), 15);
    Dynamics().SetDynamicsOverride(&fall);
    struct Case
    {
        int ticks;
        float dropped;
    };
    const Case cases[] = {{1, 0.049f}, {5, 1.225f}, {10, 4.9f}};
    int done = 0;
    for (const Case& c : cases)
    {
        for (; done < c.ticks; ++done)
        {
            sim.world.Simulate();
        }
        EXPECT_NEAR(ground + 10.0f - entity->GetPosition().y, c.dropped, 1e-4f) << c.ticks;
        EXPECT_FALSE(fall.IsFinished());
    }
    for (; done < 15; ++done)
    {
        sim.world.Simulate();
    }
    EXPECT_FLOAT_EQ(entity->GetPosition().y, ground);
    EXPECT_TRUE(fall.IsFinished());
    // Another start that someone else's override replaces is finished at once.
    fall.Start({0.0f, ground + 10.0f, 0.0f});
    EXPECT_FALSE(fall.IsFinished());
    Dynamics().SetDynamicsOverride(nullptr);
    EXPECT_TRUE(fall.IsFinished());
}

TEST_F(DynamicsOverridesTest, AnArcWhoseEndIsItsStartStaysAtTheStartAndIsFinishedAtOnce)
{
    const int32_t now = Now();
    const Math::Vector3f start = entity->GetPosition();
    LevitateDynamicsOverride levitate(*entity);
    levitate.Setup(now, now, 2.0f);
    levitate.Advance();
    EXPECT_TRUE(levitate.IsFinished());
    EXPECT_FLOAT_EQ(levitate.GetCurrent().y, start.y);
    KnockbackDynamicsOverride knockback(*entity, nullptr);
    knockback.Setup(start, {start.x + 5.0f, start.y, start.z}, now, now, 2.0f);
    knockback.Advance();
    EXPECT_TRUE(knockback.IsFinished());
    EXPECT_FLOAT_EQ(knockback.GetCurrent().x, start.x);
    EXPECT_FLOAT_EQ(knockback.GetCurrent().y, start.y);
}

TEST_F(DynamicsOverridesTest, TheKnockbackParabolaPeaksHalfWayAndLandsOnItsEnd)
{
    KnockbackDynamicsOverride knockback(*entity, nullptr);
    knockback.Setup({0.0f, 1.0f, 0.0f}, {10.0f, 1.0f, 4.0f}, 0, 10, 1.0f);
    EXPECT_FLOAT_EQ(knockback.GetPeak(), 1.0f + 2.45f);
    EXPECT_FLOAT_EQ(knockback.PositionAt(0.0f).y, 1.0f);
    EXPECT_FLOAT_EQ(knockback.PositionAt(0.5f).y, 3.45f);
    EXPECT_FLOAT_EQ(knockback.PositionAt(0.5f).x, 5.0f);
    EXPECT_NEAR(knockback.PositionAt(1.0f).y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(knockback.PositionAt(1.0f).z, 4.0f);
}

// A negative (or not finite) loft from data would take the root of a negative number and give
// NaN positions; it is held at 0.
TEST_F(DynamicsOverridesTest, ANegativeLoftIsHeldAtZero)
{
    const float lofts[] = {-3.0f, -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    for (float loft : lofts)
    {
        KnockbackDynamicsOverride knockback(*entity, nullptr);
        knockback.Setup({0.0f, 2.0f, 0.0f}, {6.0f, 0.5f, 0.0f}, 0, 10, loft);
        EXPECT_FLOAT_EQ(knockback.GetPeak(), 2.0f) << loft;
        for (float t : {0.0f, 0.3f, 0.7f, 1.0f})
        {
            const Math::Vector3f at = knockback.PositionAt(t);
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y)) << loft << " " << t;
        }
        LevitateDynamicsOverride levitate(*entity);
        levitate.Setup(0, 10, loft);
        levitate.Advance();
        EXPECT_TRUE(std::isfinite(levitate.GetCurrent().y)) << loft;
    }
}

TEST_F(DynamicsOverridesTest, TheSlideEasesAndStaysInstalledForItsExtraTicks)
{
    EXPECT_FLOAT_EQ(SlideDynamicsOverride::Ease(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(SlideDynamicsOverride::Ease(0.5f), 0.75f);
    EXPECT_FLOAT_EQ(SlideDynamicsOverride::Ease(1.0f), 1.0f);
    const int32_t now = Now();
    SlideDynamicsOverride slide(*entity, nullptr);
    // Over 4 ticks: the step of the start tick is at t = 1/4, the next at 1/2.
    slide.Setup({0.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f}, now, 4, 3);
    Dynamics().SetDynamicsOverride(&slide);
    sim.world.Simulate();
    sim.world.Simulate();
    EXPECT_FLOAT_EQ(entity->GetPosition().x, 8.0f * SlideDynamicsOverride::Ease(0.5f));
    while (Now() < now + 4)
    {
        sim.world.Simulate();
    }
    EXPECT_FLOAT_EQ(entity->GetPosition().x, 8.0f);
    EXPECT_FALSE(slide.IsFinished());
    while (Now() < now + 7)
    {
        sim.world.Simulate();
    }
    EXPECT_TRUE(slide.IsFinished());
    Dynamics().SetDynamicsOverride(nullptr);
}

TEST_F(DynamicsOverridesTest, APushedThrowShiftsItsPositionsAndTellsItsListener)
{
    RecordingListener listener;
    KnockbackDynamicsOverride knockback(*entity, &listener);
    knockback.Setup({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, 0, 10, 1.0f);
    EXPECT_TRUE(knockback.MoveBy({1.0f, 0.0f, 2.0f}));
    EXPECT_EQ(listener.heard, &knockback);
    EXPECT_FLOAT_EQ(listener.by.x, 1.0f);
    EXPECT_FLOAT_EQ(listener.by.z, 2.0f);
    EXPECT_FLOAT_EQ(knockback.PositionAt(1.0f).x, 11.0f);
    EXPECT_FLOAT_EQ(knockback.PositionAt(1.0f).z, 2.0f);
    // The base kind handles no push.
    LevitateDynamicsOverride levitate(*entity);
    EXPECT_FALSE(levitate.MoveBy({1.0f, 0.0f, 0.0f}));
}

TEST_F(DynamicsOverridesTest, DurationsFromNowWithNegativeOnesAtZeroAndTheLookAhead)
{
    const int32_t now = Now();
    // A knock-back of duration 0 (or below, from data) stays at the start and is finished on
    // the tick it starts.
    for (const int32_t duration : {0, -5})
    {
        KnockbackDynamicsOverride knockback(*entity, nullptr);
        knockback.Start({1.0f, 2.0f, 3.0f}, {9.0f, 0.0f, 3.0f}, duration, 1.0f);
        knockback.Advance();
        EXPECT_EQ(knockback.GetProgress(), 0.0f);
        EXPECT_EQ(knockback.GetCurrent().x, 1.0f);
        EXPECT_EQ(knockback.GetCurrent().y, 2.0f);
        EXPECT_TRUE(knockback.IsFinished());
    }
    // A slide of no moving time is at its end at once and stays there for its settle ticks.
    for (const int32_t moving : {0, -3})
    {
        SlideDynamicsOverride slide(*entity, nullptr);
        slide.Start({0.0f, 0.0f, 0.0f}, {6.0f, 0.0f, 2.0f}, moving, 2);
        slide.Advance();
        EXPECT_EQ(slide.GetProgress(), 1.0f);
        EXPECT_EQ(slide.GetCurrent().x, 6.0f);
        EXPECT_EQ(slide.GetNext().x, 6.0f);
        EXPECT_FALSE(slide.IsFinished());
    }
    LevitateDynamicsOverride levitate(*entity);
    levitate.Start(-1, 1.0f);
    EXPECT_TRUE(levitate.IsFinished());
    // The flight looks two ticks ahead, but on its last moving tick its next position is the
    // current one.
    KnockbackDynamicsOverride flight(*entity, nullptr);
    flight.Start({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, 10, 1.0f);
    flight.Advance();
    EXPECT_FLOAT_EQ(flight.GetNext().x, flight.PositionAt(3.0f / 10.0f).x);
    while (Now() < now + 9)
    {
        sim.world.Simulate();
    }
    flight.Advance();
    EXPECT_EQ(flight.GetNext().x, flight.GetCurrent().x);
    EXPECT_EQ(flight.GetNext().y, flight.GetCurrent().y);
    // A push moves the landing point by the ground shift and keeps the height curve.
    const float height = flight.PositionAt(0.5f).y;
    flight.MoveBy({flight.GetCurrent().x + 1.0f, 50.0f, flight.GetCurrent().z - 2.0f});
    EXPECT_FLOAT_EQ(flight.PositionAt(1.0f).x, 11.0f);
    EXPECT_FLOAT_EQ(flight.PositionAt(1.0f).z, -2.0f);
    EXPECT_FLOAT_EQ(flight.PositionAt(0.5f).y, height);
    EXPECT_FLOAT_EQ(entity->GetPosition().x, flight.GetCurrent().x);
}

TEST_F(DynamicsOverridesTest, AGarrisonWalksToTheEntryAndInAndBackOut)
{
    entity->SetPosition({0.5f, 0.0f, 0.0f});
    GarrisonDynamicsOverride garrison(*entity);
    EXPECT_GE(GarrisonDynamicsOverride::SpeedFor(*entity), 0.1f);
    // Within sqrt(0.5) of the entry: on to the end on the first tick already.
    garrison.Start({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, 40, 1.0f, false);
    garrison.ApplyToEntity();
    EXPECT_TRUE(garrison.HasReachedStart());
    EXPECT_FLOAT_EQ(entity->GetPosition().z, 1.0f);
    EXPECT_FALSE(garrison.MoveBy({1.0f, 0.0f, 1.0f}));
    // Only while installed and alive.
    EXPECT_TRUE(garrison.IsFinished());
    Dynamics().SetDynamicsOverride(&garrison);
    EXPECT_FALSE(garrison.IsFinished());
    // Far from the entry it first walks there only.
    garrison.Start({5.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 10.0f}, 40, 1.0f, false);
    garrison.ApplyToEntity();
    EXPECT_FALSE(garrison.HasReachedStart());
    EXPECT_FLOAT_EQ(entity->GetPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(entity->GetPosition().z, 1.0f);
    // A negative duration from data counts as 0: nothing moves.
    garrison.Start({5.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 10.0f}, -3, 1.0f, false);
    garrison.ApplyToEntity();
    EXPECT_FLOAT_EQ(entity->GetPosition().x, 1.0f);
    garrison.Start({5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 10.0f}, 40, 1.0f, true);
    EXPECT_EQ(entity->GetPosition().x, 5.0f);
    garrison.ApplyToEntity();
    garrison.ApplyToEntity();
    EXPECT_FLOAT_EQ(entity->GetPosition().z, 2.0f);
    garrison.Reverse();
    garrison.ApplyToEntity();
    EXPECT_FLOAT_EQ(entity->GetPosition().z, 1.0f);
    Dynamics().SetDynamicsOverride(nullptr);
    entity->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_TRUE(garrison.IsFinished());
}
TEST_F(DynamicsOverridesTest, AJumpsDurationApexAndSkewComeFromItsInformation)
{
    JumpInfo info;
    info.jumpDistanceMax = 20.0f;
    info.jumpHeight = 10.0f;
    info.jumpMinHeight = 2.0f;
    info.maxForwardSpeed = 2.0f;
    info.minForwardSpeed = 1.0f;
    struct Case
    {
        const char* what;
        Math::Vector3f end;
        float aggression;
        int32_t duration;
        float peak;
    };
    const Case cases[] = {
        // No length: one step, the minimum height plus half the climb.
        {"in place", {0.0f, 4.0f, 0.0f}, 0.0f, 1, 2.0f + 2.0f},
        // Full length 20: speed 2, 20 / 2 + 1 = 11 steps, the full height.
        {"full", {20.0f, 0.0f, 0.0f}, 0.0f, 11, 10.0f},
        // Past the full length the values extrapolate: f = 1.5, speed 2.5, 30 / 2.5 + 1 = 13.
        {"longer", {30.0f, 0.0f, 0.0f}, 1.0f, 13, 14.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        info.aggression = c.aggression;
        JumpDynamicsOverride jump(*entity);
        jump.Start({0.0f, 0.0f, 0.0f}, c.end, info, 0);
        EXPECT_EQ(jump.GetDuration(), c.duration);
        EXPECT_FLOAT_EQ(jump.GetPeak(), c.peak);
        float highest = -1.0f;
        int32_t apexStep = 0;
        for (int32_t step = 1; step <= c.duration; ++step)
        {
            jump.Advance();
            if (jump.GetCurrent().y > highest)
            {
                highest = jump.GetCurrent().y;
                apexStep = step;
            }
        }
        EXPECT_NEAR(jump.GetCurrent().x, c.end.x, 1e-4f) << "the last step lands";
        EXPECT_NEAR(jump.GetCurrent().y, c.end.y, 1e-4f);
        if (c.duration > 1)
        {
            const float apexTime = c.aggression == 1.0f ? std::sqrt(0.5f) : 0.5f;
            EXPECT_NEAR(static_cast<float>(apexStep) / static_cast<float>(c.duration), apexTime,
                        1.0f / static_cast<float>(c.duration));
        }
    }
    // Without speed the jump lands at once.
    info.maxForwardSpeed = 0.0f;
    info.minForwardSpeed = 0.0f;
    JumpDynamicsOverride still(*entity);
    still.Start({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, info, 0);
    EXPECT_EQ(still.GetDuration(), 1);
}
}  // namespace
