// A walker's locomotion reaching its posture: the locomotion module starts the transitions of a
// path's locomotion marks on the posture extension and ends them at the last point, and the
// posture's decision delay counts down on every step of a ground unit, moving or not.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/gamemod/simulation/dynamics/driveloop.h"
#include "game/gamemod/simulation/dynamics/drivestate.h"
#include "game/gamemod/simulation/dynamics/locomotionmodule.h"
#include "game/gamemod/simulation/dynamics/throttlemodule.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/propertybags/posturelocomotiontable.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

// Locomotion states (index into the transition pairs): stand stopped 7, stand medium 9.
constexpr uint32_t kStandStopped = 7;
constexpr uint32_t kStandMedium = 9;

class LocomotionPostureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        walkerBlueprint = ground.Walker(4.0f);
        ground.sim.blueprints.SetTuning("pathfinding", "time_to_delay_after_move_start", 2.0f);
        ground.sim.blueprints.SetTuning("pathfinding", "time_to_delay_after_move_stop", 4.0f);
        PostureLocomotionTable table;
        for (float& seconds : table.transitionSeconds)
        {
            seconds = 0.3f;
        }
        ground.sim.blueprints.SetPostureLocomotion(walkerBlueprint, table);
        walker = ground.Unit(walkerBlueprint, 0.5f, 0.5f);
    }
    PostureExt& Posture() const
    {
        return *static_cast<PostureExt*>(walker->GetController()->QI(EXTID_Posture));
    }
    static SimPathPoint Point(float y, uint32_t flags, uint32_t state, float delay)
    {
        SimPathPoint point;
        point.position = {0.5f, y};
        point.direction = {0.0f, 1.0f};
        point.flags = flags;
        point.extra = state;
        point.delay = delay;
        return point;
    }
    // A walk of 3 north: a start into stand medium with a 0.2 s motion delay, a change to stand
    // stopped 1.2 before the end (passed within a step), and the goal.
    static void Walk(SimPath& path)
    {
        path.Append(Point(0.5f, 0x10008, kStandMedium, 0.2f));
        path.Append(Point(2.3f, DriveLoop::kGaitChange, kStandStopped, 0.0f));
        path.Append(Point(3.5f, 0x7, 0, 0.0f));
    }
    DriveState State(SimPath& path) const
    {
        DriveState state;
        state.entity = walker;
        state.path = &path;
        state.skipAll = true;
        state.position = path[0].position;
        state.heading = path[0].direction;
        state.maxSpeed = 4.0f;
        state.rotationRate = 6.0f;
        state.timeLeft = 0.1f;
        return state;
    }
    bool Overridden() const
    {
        return Posture().GetDebugString().find("Override Pace: Invalid_Pace") == std::string::npos;
    }

    GroundWorld ground{64, 64};
    const PropertyBagGroup* walkerBlueprint = nullptr;
    Entity* walker = nullptr;
};

TEST_F(LocomotionPostureTest, TheWalkStartsChangesAndStopsThePostureAtItsMarks)
{
    SimPath path;
    Walk(path);
    DriveState state = State(path);
    DriverModuleChain chain;
    chain.start.push_back(std::make_shared<ThrottleModule>(0.1f, false));
    auto locomotion = std::make_shared<LocomotionModule>();
    chain.repeat.push_back(locomotion);
    PostureExt& posture = Posture();
    ASSERT_EQ(posture.GetPace(), PostureExt::Stopped);
    ASSERT_EQ(posture.GetDecisionDelay(), 0u);

    // The first step starts the transition: stand medium holds at once, the decisions wait for
    // the 3-tick transition and the 2-tick move start, and the unit waits out the motion delay.
    DriveLoop::RunDriverModules(state, chain);
    EXPECT_EQ(posture.GetPosture(), PostureExt::Stand);
    EXPECT_EQ(posture.GetPace(), PostureExt::Medium);
    EXPECT_EQ(posture.GetDecisionDelay(), 5u);
    EXPECT_TRUE(Overridden());
    EXPECT_EQ(state.position.y, 0.5f);

    // After the delay the walker moves at its medium gait (its full 4 per second).
    state.timeLeft = 0.1f;
    DriveLoop::RunDriverModules(state, chain);
    state.timeLeft = 0.1f;
    DriveLoop::RunDriverModules(state, chain);
    EXPECT_FLOAT_EQ(state.speed, 4.0f);
    EXPECT_GT(state.position.y, 0.5f);

    // Reaching the gait change point plays the stop transition (the decisions wait for it and
    // the move stop); the walker keeps its gait's speed to the goal, where its locomotion ends.
    int32_t result = DriverModule::kTimeUsed;
    for (int32_t steps = 0; steps < 20 && state.position.y < 2.3f; ++steps)
    {
        state.timeLeft = 0.1f;
        result = DriveLoop::RunDriverModules(state, chain);
    }
    EXPECT_EQ(posture.GetPace(), PostureExt::Stopped);
    EXPECT_EQ(posture.GetDecisionDelay(), 7u);
    EXPECT_TRUE(Overridden());
    for (int32_t steps = 0; steps < 20 && result != DriverModule::kPathEnd; ++steps)
    {
        state.timeLeft = 0.1f;
        result = DriveLoop::RunDriverModules(state, chain);
    }
    EXPECT_EQ(result, DriverModule::kPathEnd);
    EXPECT_EQ(state.position.y, 3.5f);
    EXPECT_EQ(state.speed, 0.0f);
    EXPECT_FALSE(Overridden());
}

TEST_F(LocomotionPostureTest, APredictionTellsThePostureNothing)
{
    SimPath path;
    Walk(path);
    DriveState state = State(path);
    state.predicting = true;
    LocomotionModule module;
    for (int32_t steps = 0; steps < 40; ++steps)
    {
        state.timeLeft = 0.1f;
        module.Drive(state);
    }
    EXPECT_EQ(Posture().GetPace(), PostureExt::Stopped);
    EXPECT_EQ(Posture().GetDecisionDelay(), 0u);
    EXPECT_FALSE(Overridden());
    // Nor did the module keep the prediction's transition.
    EXPECT_LT(module.GetTransitionTimer(), 0.0f);
}

TEST_F(LocomotionPostureTest, TheDecisionDelayOfAStandingUnitCountsDown)
{
    // The ground dynamics is stepped every tick, moving or not, and each step ends with the
    // posture's update: a unit that set up or packed up while standing gets its decisions back.
    PostureExt& posture = Posture();
    posture.SetDecisionDelay(5);
    ground.Step(3);
    EXPECT_EQ(posture.GetDecisionDelay(), 2u);
    ground.Step(3);
    EXPECT_EQ(posture.GetDecisionDelay(), 0u);
    EXPECT_EQ(walker->GetPosition().x, 0.5f);
    EXPECT_EQ(walker->GetPosition().z, 0.5f);
}
}  // namespace
