#include <gtest/gtest.h>

#include <memory>

#include "engine/debug/fatalhandler.h"
#include "engine/math/rotation.h"
#include "engine/math/scalar.h"
#include "engine/util/dcakey.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/visbehaviour.h"

namespace
{
using dca::GetKey;

Math::Matrix43f Placement(const Math::Vector3f& position, float yawDegrees)
{
    Math::Matrix43f transform = Math::Matrix43RotationY(yawDegrees * Math::kPi / 180.0f);
    transform.SetRow(3, position);
    return transform;
}

void ExpectNear(const Math::Matrix43f& expected, const Math::Matrix43f& actual)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            EXPECT_NEAR(expected.m[row][column], actual.m[row][column], 1e-4f)
                << "row " << row << " column " << column;
        }
    }
}

// The value of "Velocity" until something sets it.
constexpr float kUnsetVelocity = -1.0f;

// A behaviour on an animator visual (no manager), in an update list; the soldier's model has
// the variables and states the behaviour sets.
class VisBehaviourTest : public animtest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        AddModel({"DATA:art\\troops\\soldier",
                  {},
                  {{"stance", {"crouched", "prone", "standing"}},
                   {"weapon", {"drawn", "holstered"}},
                   {"current_terrain_material", {"grass", "water", "<unknown>"}},
                   {"InWater", {"True", "False"}}},
                  {{"Velocity", -1.0e6f, 1.0e6f, false, kUnsetVelocity},
                   {"Direction"},
                   {"Turn_Rate"},
                   {"Aim"}}});
        m_visual = std::make_unique<AnimatorVisual>(7, Blueprint("art\\troops\\soldier"),
                                                    Math::Matrix43f::Identity(), 7u);
        m_behaviour = new VisBehaviour;
        m_behaviour->SetUpdateList(&m_list);
        m_visual->SetBehaviour(m_behaviour);
    }
    void TearDown() override
    {
        m_visual.reset();
        Fixture::TearDown();
    }

    void Step()
    {
        m_list.MarkNewFrame();
        m_list.ProcessNewFrame();
    }

    float Variable(const char* name) const
    {
        float value = -12345.0f;
        EXPECT_TRUE(m_visual->FindVariable(GetKey(name), value)) << name;
        return value;
    }

    // A jump to `from`, then an interpolated move to `to` over one step, stepped.
    void Move(const Math::Matrix43f& from, const Math::Matrix43f& to, float duration = 1.0f)
    {
        m_behaviour->SetTransform(from, false, duration);
        m_behaviour->SetTransform(to, true, duration);
        Step();
    }

    // Two steps of a steady move from the origin facing +z to (position, yaw) and on by as
    // much again: the motion of a step is measured between the two transforms shown before
    // it, so the second step sends the first move.
    void Walk(const Math::Vector3f& position, float yaw)
    {
        Move(Placement({0.0f, 0.0f, 0.0f}, 0.0f), Placement(position, yaw));
        m_behaviour->SetTransform(Placement(position * 2.0f, yaw * 2.0f), true, 1.0f);
        Step();
    }

    VisBehaviourUpdateList m_list;
    std::unique_ptr<AnimatorVisual> m_visual;
    VisBehaviour* m_behaviour = nullptr;  // owned by the visual
};

TEST_F(VisBehaviourTest, FrameShowsTheVisualBetweenThePreviousAndTheCurrentStep)
{
    const struct
    {
        float duration;
        float fraction;
        float blend;  // expected part of the way
    } cases[] = {
        {1.0f, 0.0f, 0.0f},  {1.0f, 0.5f, 0.5f},
        {1.0f, 1.0f, 1.0f},  {2.0f, 1.0f, 0.5f},  // a move over two steps
        {1.0f, 3.0f, 1.0f},                       // limited to the current transform
        {0.0f, 0.25f, 1.0f},                      // no duration: at once
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "duration " << c.duration << " fraction " << c.fraction);
        Move(Placement({0.0f, 0.0f, 0.0f}, 0.0f), Placement({2.0f, 1.0f, 4.0f}, 90.0f), c.duration);
        ASSERT_TRUE(m_behaviour->IsMoving());
        m_list.SetFraction(c.fraction);
        EXPECT_TRUE(m_behaviour->Update(0.016f));
        ExpectNear(Placement({2.0f * c.blend, 1.0f * c.blend, 4.0f * c.blend}, 90.0f * c.blend),
                   m_visual->GetSimulationTransform());
        EXPECT_EQ(m_visual->GetTransform().m[3][0], m_visual->GetSimulationTransform().m[3][0]);
    }
}

TEST_F(VisBehaviourTest, NotMovingShowsTheCurrentTransform)
{
    const Math::Matrix43f at = Placement({5.0f, 0.0f, 5.0f}, 30.0f);
    m_behaviour->SetTransform(at, false, 1.0f);
    ExpectNear(at, m_visual->GetSimulationTransform());
    Step();
    EXPECT_FALSE(m_behaviour->IsMoving());
    m_list.SetFraction(0.5f);
    m_behaviour->Update(0.016f);
    ExpectNear(at, m_visual->GetSimulationTransform());
}

// A jump between two frames of a move: the next frame shows the jump, not the old rotations.
TEST_F(VisBehaviourTest, AJumpBetweenBlendedFramesShowsTheJump)
{
    Move(Placement({0.0f, 0.0f, 0.0f}, 0.0f), Placement({2.0f, 0.0f, 0.0f}, 90.0f));
    m_list.SetFraction(0.5f);
    m_behaviour->Update(0.016f);
    ExpectNear(Placement({1.0f, 0.0f, 0.0f}, 45.0f), m_visual->GetSimulationTransform());
    const Math::Matrix43f jump = Placement({5.0f, 0.0f, 5.0f}, -60.0f);
    m_behaviour->SetTransform(jump, false, 1.0f);
    m_behaviour->Update(0.016f);
    ExpectNear(jump, m_visual->GetSimulationTransform());
}

TEST_F(VisBehaviourTest, MotionVariablesFromTheStep)
{
    const float kRate = 10.0f;
    const struct
    {
        const char* name;
        Math::Vector3f to;
        float yaw;
        float velocity;
        float direction;
        float turnRate;
    } cases[] = {
        {"forward", {0.0f, 0.0f, 1.0f}, 0.0f, 10.0f, 0.0f, 0.0f},
        {"backward", {0.0f, 0.0f, -1.0f}, 0.0f, -10.0f, 180.0f, 0.0f},
        {"sideways", {1.0f, 0.0f, 0.0f}, 0.0f, 10.0f, 90.0f, 0.0f},
        {"back left", {-1.0f, 0.0f, -1.0f}, 0.0f, -14.142136f, -135.0f, 0.0f},
        {"turning on the spot", {0.0f, 0.0f, 0.0f}, 90.0f, 0.0f, 0.0f, 900.0f},
        {"climbing", {0.0f, 2.0f, 0.0f}, 0.0f, 20.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_behaviour->SetStepRate(kRate);
        Walk(c.to, c.yaw);
        m_list.SetFraction(1.0f);
        m_behaviour->Update(0.016f);
        EXPECT_NEAR(c.velocity, Variable("Velocity"), 1e-3f);
        EXPECT_NEAR(c.direction, Variable("Direction"), 1e-3f);
        EXPECT_NEAR(c.turnRate, Variable("Turn_Rate"), 1e-2f);
    }
}

TEST_F(VisBehaviourTest, FirstStepSendsAllThreeMotionVariables)
{
    EXPECT_TRUE(m_behaviour->StepFrame());
    EXPECT_EQ(0.0f, Variable("Velocity"));
    EXPECT_EQ(0.0f, Variable("Direction"));
    EXPECT_EQ(0.0f, Variable("Turn_Rate"));
    // Nothing changed since: the step reports no change.
    EXPECT_FALSE(m_behaviour->StepFrame());
}

TEST_F(VisBehaviourTest, JumpSendsZeroMotionOnce)
{
    m_behaviour->SetStepRate(10.0f);
    Walk({0.0f, 0.0f, 1.0f}, 0.0f);
    m_list.SetFraction(1.0f);
    m_behaviour->Update(0.016f);
    ASSERT_EQ(10.0f, Variable("Velocity"));

    const Math::Matrix43f there = Placement({50.0f, 0.0f, 50.0f}, 0.0f);
    m_behaviour->SetTransform(there, false, 1.0f);
    EXPECT_EQ(0.0f, Variable("Velocity"));
    ExpectNear(there, m_visual->GetSimulationTransform());
    // A second jump sends nothing: the values have not changed since.
    m_visual->SetVariable(GetKey("Velocity"), 3.0f);
    m_behaviour->SetTransform(Placement({60.0f, 0.0f, 50.0f}, 0.0f), false, 1.0f);
    EXPECT_EQ(3.0f, Variable("Velocity"));
}

TEST_F(VisBehaviourTest, DelayedAndImmediateStates)
{
    const dca::Key state = GetKey("stance");
    // Long delay: due at the first step, applied at the second whatever remains of it.
    m_behaviour->SetState(state, GetKey("crouched"), 100.0f);
    EXPECT_TRUE(m_list.IsPending(m_behaviour));
    Step();
    EXPECT_EQ(dca::Key::INVALID, m_visual->FindStateValue(state));
    Step();
    EXPECT_EQ(GetKey("crouched"), m_visual->FindStateValue(state));
    EXPECT_EQ(0u, m_behaviour->GetDelayedStateCount());

    // Short delay: the frame update applies it once the delay is below the frame time.
    m_behaviour->SetState(state, GetKey("prone"), 0.05f);
    m_behaviour->Update(0.03f);
    EXPECT_EQ(GetKey("crouched"), m_visual->FindStateValue(state));
    m_behaviour->Update(0.03f);
    EXPECT_EQ(GetKey("prone"), m_visual->FindStateValue(state));

    // Immediate: at once.
    m_behaviour->SetState(state, GetKey("standing"), 0.0f);
    EXPECT_EQ(GetKey("standing"), m_visual->FindStateValue(state));
}

TEST_F(VisBehaviourTest, ImmediateStateAfterADueDelayedOneOfTheSameNameStays)
{
    const dca::Key state = GetKey("weapon");
    m_behaviour->SetState(state, GetKey("holstered"), 100.0f);
    Step();  // due now
    m_behaviour->SetState(state, GetKey("drawn"), 0.0f);
    EXPECT_EQ(GetKey("drawn"), m_visual->FindStateValue(state));
    EXPECT_EQ(0u, m_behaviour->GetDelayedStateCount());
    Step();
    m_behaviour->Update(1.0f);
    EXPECT_EQ(GetKey("drawn"), m_visual->FindStateValue(state));
}

TEST_F(VisBehaviourTest, InterpolatedVariableFollowsTheFraction)
{
    const dca::Key name = GetKey("Aim");
    EXPECT_TRUE(m_behaviour->SetVariable(name, 2.0f, true));  // new: set at once
    EXPECT_EQ(2.0f, Variable("Aim"));
    EXPECT_TRUE(m_behaviour->SetVariable(name, 6.0f, true));
    EXPECT_FALSE(m_behaviour->SetVariable(name, 6.0f, true));  // unchanged
    m_list.Add(m_behaviour);  // as the dispatch does for a changed interpolated variable
    Step();
    m_list.SetFraction(0.25f);
    m_behaviour->Update(0.016f);
    EXPECT_FLOAT_EQ(3.0f, Variable("Aim"));
    // Not interpolated: every slot at once.
    EXPECT_FALSE(m_behaviour->SetVariable(name, -1.0f, false));
    EXPECT_EQ(-1.0f, Variable("Aim"));
    m_behaviour->Update(0.016f);
    EXPECT_EQ(-1.0f, Variable("Aim"));
}

TEST_F(VisBehaviourTest, UpdateListKeepsAMovingBehaviourAndDropsAStillOne)
{
    Walk({0.0f, 0.0f, 1.0f}, 0.0f);
    EXPECT_TRUE(m_list.IsPending(m_behaviour));  // it moved
    Step();                                      // stopped: zero motion sent
    EXPECT_TRUE(m_list.IsPending(m_behaviour));
    Step();  // nothing changed
    EXPECT_FALSE(m_list.IsPending(m_behaviour));
    EXPECT_EQ(0u, m_list.GetPendingCount());
}

TEST_F(VisBehaviourTest, ProcessingWithoutANewFrameDoesNothing)
{
    m_behaviour->SetState(GetKey("stance"), GetKey("crouched"), 100.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        m_list.ProcessNewFrame();
    }
    EXPECT_TRUE(m_list.IsPending(m_behaviour));
    float velocity = 0.0f;
    ASSERT_TRUE(m_visual->FindVariable(GetKey("Velocity"), velocity));
    EXPECT_EQ(kUnsetVelocity, velocity);  // never stepped
    // One marked step processes once, however often it is asked.
    m_list.MarkNewFrame();
    m_list.ProcessNewFrame();
    m_list.ProcessNewFrame();
    EXPECT_EQ(dca::Key::INVALID, m_visual->FindStateValue(GetKey("stance")));
}

TEST_F(VisBehaviourTest, ABehaviourAddedTwiceStepsOnce)
{
    const dca::Key state = GetKey("stance");
    m_behaviour->SetState(state, GetKey("crouched"), 100.0f);
    m_list.Add(m_behaviour);
    m_list.Add(m_behaviour);
    Step();
    // Stepped twice it would have been applied.
    EXPECT_EQ(dca::Key::INVALID, m_visual->FindStateValue(state));
    EXPECT_EQ(1u, m_behaviour->GetDelayedStateCount());
}

TEST_F(VisBehaviourTest, DestroyedBehaviourLeavesItsList)
{
    m_behaviour->SetState(GetKey("stance"), GetKey("crouched"), 100.0f);
    m_list.Add(m_behaviour);
    m_visual->SetBehaviour(nullptr);
    EXPECT_EQ(0u, m_list.GetPendingCount());
    Step();  // would touch the freed behaviour
}

TEST_F(VisBehaviourTest, NoTerrainTrackingWithoutATerrainMaterialMap)
{
    // The blueprint gives the state the terrain material list, which always holds "water".
    m_visual->SetState(GetKey("current_terrain_material"), GetKey("water"));
    auto* behaviour = new VisBehaviour;
    behaviour->SetUpdateList(&m_list);
    m_visual->SetBehaviour(behaviour);
    EXPECT_FALSE(behaviour->IsTrackingTerrain());
    behaviour->SetTransform(Placement({0.0f, 0.0f, 1.0f}, 0.0f), true, 1.0f);
    Step();
    EXPECT_EQ(dca::Key::INVALID, m_visual->FindStateValue(GetKey("InWater")));
    EXPECT_EQ(GetKey("water"), m_visual->FindStateValue(GetKey("current_terrain_material")));
}

TEST(VisBehaviour, UpdateWithoutAVisualIsFatal)
{
    dbFatal::ScopedThrowingHandler throwing;
    VisBehaviour behaviour;
    try
    {
        behaviour.Update(0.016f);
        FAIL() << "no fatal stop";
    }
    catch (const dbFatal::FatalException& stop)
    {
        EXPECT_NE(std::string(stop.what()).find("Update() called without a Visual."),
                  std::string::npos);
        EXPECT_NE(stop.file.find("visbehaviour"), std::string::npos);
    }
}
}  // namespace
