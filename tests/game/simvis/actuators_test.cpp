// The hull's rigid-body kit: the state array and its round trip, the Runge-Kutta step against
// known solutions, the anchors' lever arms, and each force element on its edge cases.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/simvis/actuators.h"

namespace
{
using Math::Vector3f;
using SimVis::RigidBody;

// Compares each component by itself, so the distance between the vectors may exceed the tolerance
// slightly. A tolerance of 0 demands equal values, and the tests use it where the arithmetic is
// exact in floats.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Answers a fixed ground distance.
class FixedCaster final : public SimVis::RayCastBase
{
public:
    explicit FixedCaster(float distance) : m_distance(distance) {}
    // The argument is ignored, so the position of a wheel's anchor has no influence on the
    // distance it sees.
    float Cast(const Vector3f&) override { return m_distance; }

private:
    float m_distance;
};

std::shared_ptr<RigidBody> MakeBody(float mass)
{
    auto body = std::make_shared<RigidBody>();
    body->mass = mass;
    return body;
}

TEST(StateVectorTest, OneBodyStaysInlineAndLongerStatesMoveToTheHeap)
{
    SimVis::StateVector state;
    // Eighteen floats are one body's state: 3 for position, 9 for the orientation matrix and 3 for
    // each momentum. The nineteenth, pushed below, is the first that needs the heap.
    for (int i = 0; i < 18; ++i)
    {
        state.PushBack(static_cast<float>(i));
    }
    EXPECT_FALSE(state.IsOnHeap());
    state.PushBack(18.0f);
    EXPECT_TRUE(state.IsOnHeap());
    ASSERT_EQ(state.Size(), 19u);
    // Reads all values back after the move, since the first eighteen had to be carried over from
    // the inline storage.
    for (int i = 0; i < 19; ++i)
    {
        EXPECT_EQ(state[static_cast<size_t>(i)], static_cast<float>(i));
    }
}

TEST(RigidBodyTest, StateRoundTripsAndDerivesVelocities)
{
    RigidBody body;
    body.mass = 4.0f;
    Math::Matrix33f inertia;
    inertia.m[0][0] = 2.0f;
    inertia.m[1][1] = 4.0f;
    inertia.m[2][2] = 8.0f;
    RigidBody::SetInertia(body, inertia);
    EXPECT_FLOAT_EQ(body.bodyInverseInertia.m[2][2], 0.125f);
    body.position = {1.0f, 2.0f, 3.0f};
    body.linearMomentum = {8.0f, 0.0f, -4.0f};
    body.angularMomentum = {2.0f, 4.0f, 8.0f};
    // Set to something other than zero so that the clearing done by ReadState can be seen.
    body.force = {5.0f, 5.0f, 5.0f};

    SimVis::StateVector state;
    RigidBody::WriteState(state, body);
    ASSERT_EQ(state.Size(), RigidBody::kStateFloats);
    // Starts as a copy because mass and inertia are not part of the state array, yet ReadState
    // needs them to derive the velocities: (8, 0, -4) / 4 gives (2, 0, -1), and (2, 4, 8) over the
    // inertias 2, 4, 8 gives (1, 1, 1).
    RigidBody read = body;
    const float* end = RigidBody::ReadState(read, state.Data());
    // The returned pointer is one past the last float consumed, where a following body's state
    // would begin.
    EXPECT_EQ(end, state.Data() + RigidBody::kStateFloats);
    ExpectNear(read.position, body.position, 0.0f);
    ExpectNear(read.velocity, {2.0f, 0.0f, -1.0f}, 1e-6f);
    ExpectNear(read.angularVelocity, {1.0f, 1.0f, 1.0f}, 1e-6f);
    ExpectNear(read.force, {}, 0.0f);  // accumulators cleared

    float derivative[RigidBody::kStateFloats];
    RigidBody::WriteDerivative(derivative, read);
    EXPECT_FLOAT_EQ(derivative[0], 2.0f);
    // Ω · identity: the first row is (0, -ωz, ωy).
    EXPECT_FLOAT_EQ(derivative[3], 0.0f);
    // With ω = (1, 1, 1) that row is (0, -1, 1). It starts at index 3, behind the three floats of
    // the position's derivative.
    EXPECT_FLOAT_EQ(derivative[4], -1.0f);
    EXPECT_FLOAT_EQ(derivative[5], 1.0f);
}

TEST(RigidBodyTest, AngularVelocityUsesTheBodyInertia)
{
    struct Case
    {
        Vector3f omega;
        float inertia;
        Vector3f momentum;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 50.0f, {0.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, 0.5f, {0.0f, 0.0f, 0.0f}},
        {{1.0f, -2.0f, 0.5f}, 10.0f, {10.0f, -20.0f, 5.0f}},
    };
    for (const Case& c : cases)
    {
        RigidBody body;
        body.mass = 1.0f;
        Math::Matrix33f inertia;
        inertia.m[0][0] = inertia.m[1][1] = inertia.m[2][2] = c.inertia;
        // The inertia has to be in place first, because SetAngularVelocity turns ω into momentum
        // with it: 10 × (1, -2, 0.5) = (10, -20, 5).
        RigidBody::SetInertia(body, inertia);
        RigidBody::SetAngularVelocity(body, c.omega);
        ExpectNear(body.angularMomentum, c.momentum, 1e-5f);
    }
}

// dy/dt = y in every element.
class Growth final : public SimVis::ODEDerivative
{
public:
    void Evaluate(float, const SimVis::StateVector& y, SimVis::StateVector& dy) override
    {
        dy.Resize(y.Size());
        for (size_t i = 0; i < y.Size(); ++i)
        {
            dy[i] = y[i];
        }
    }
};

TEST(IntegrateRK4Test, OneStepMatchesTheExponentialToFourthOrder)
{
    SimVis::StateVector in;
    in.PushBack(1.0f);
    in.PushBack(-2.0f);
    SimVis::StateVector out;
    Growth growth;
    SimVis::IntegrateRK4(out, in, growth);
    const float h = SimVis::kIntegrationStep;
    // For dy/dt = y one fourth-order step gives exactly the Taylor series of the exponential up to
    // h⁴, so the result can be checked against a closed form. What is left out starts at h⁵/120,
    // far below the tolerance used against std::exp.
    const float series = 1.0f + h + h * h / 2.0f + h * h * h / 6.0f + h * h * h * h / 24.0f;
    ASSERT_EQ(out.Size(), 2u);
    EXPECT_NEAR(out[0], series, 1e-6f);
    EXPECT_NEAR(out[1], -2.0f * series, 2e-6f);
    EXPECT_NEAR(out[0], std::exp(h), 1e-6f);
}

// A body under gravity alone: RK4 is exact on the parabola.
class Falling final : public SimVis::ODEDerivative
{
public:
    explicit Falling(RigidBody& body) : m_body(body) {}
    void Evaluate(float, const SimVis::StateVector& y, SimVis::StateVector& dy) override
    {
        // The order matters: ReadState derives the velocities and clears the force accumulators,
        // gravity then adds its force, and WriteDerivative reads both. Without the clearing,
        // gravity would pile up over the evaluations of a step.
        RigidBody::ReadState(m_body, y.Data());
        m_gravity.Apply(m_body);
        dy.Resize(RigidBody::kStateFloats);
        RigidBody::WriteDerivative(dy.Data(), m_body);
    }

private:
    // The caller's own body serves as scratch space, so each evaluation overwrites it with an
    // intermediate state.
    RigidBody& m_body;
    SimVis::Gravity m_gravity{{0.0f, -9.0f, 0.0f}};
};

TEST(IntegrateRK4Test, FreeFallFollowsTheParabola)
{
    RigidBody body;
    body.mass = 2.0f;
    body.linearMomentum = {2.0f, 0.0f, 0.0f};  // 1 m/s along x
    Falling falling(body);
    SimVis::StateVector state;
    SimVis::StateVector next;
    // Thirty steps make one second, so x = 1 · 1 = 1, y = -9 · 1² / 2 = -4.5 and the final fall
    // speed is 9.
    for (int step = 0; step < 30; ++step)
    {
        state.Clear();
        RigidBody::WriteState(state, body);
        SimVis::IntegrateRK4(next, state, falling);
        // Needed after each step, because the evaluations have left the body in an intermediate
        // state. Without it the next step would start from there instead of from the integrated
        // result.
        RigidBody::ReadState(body, next.Data());
    }
    ExpectNear(body.position, {1.0f, -4.5f, 0.0f}, 1e-4f);
    ExpectNear(body.velocity, {1.0f, -9.0f, 0.0f}, 1e-4f);
}

TEST(AnchorTest, BodyAnchorKeepsTheKitsLeverOrder)
{
    auto body = MakeBody(1.0f);
    body->position = {1.0f, 0.0f, 0.0f};
    body->velocity = {0.0f, 1.0f, 0.0f};
    body->angularVelocity = {0.0f, 0.0f, 2.0f};
    SimVis::RigidBodyAnchor anchor(body, {0.0f, 0.0f, 3.0f});
    ExpectNear(anchor.GetWorldPosition(), {1.0f, 0.0f, 3.0f}, 0.0f);
    // r × ω = (0, 0, 3) × (0, 0, 2) = 0; a lever along x shows the order.
    SimVis::RigidBodyAnchor side(body, {1.0f, 0.0f, 0.0f});
    // (1, 0, 0) × (0, 0, 2) = (0, -2, 0), which is added to the body's own velocity of 1. With the
    // operands swapped the result would be 1 + 2, so this line pins the order.
    ExpectNear(side.GetWorldVelocity(), {0.0f, 1.0f - 2.0f, 0.0f}, 0.0f);
    anchor.GetWorldVelocity();
    // F × r: (0, 1, 0) × (0, 0, 3) = (3, 0, 0).
    anchor.ApplyForce({0.0f, 1.0f, 0.0f});
    ExpectNear(body->force, {0.0f, 1.0f, 0.0f}, 0.0f);
    ExpectNear(body->torque, {3.0f, 0.0f, 0.0f}, 0.0f);
    // A pure torque has no lever arm: it is added as it is to the 3 left by the force above.
    anchor.ApplyTorque({0.0f, 0.0f, 1.0f});
    ExpectNear(body->torque, {3.0f, 0.0f, 1.0f}, 0.0f);
}

TEST(AnchorTest, ForcesAtTheWorldAnchorVanish)
{
    // An immovable end for force elements: it takes forces and torques without effect and reports
    // no motion.
    SimVis::WorldAnchor anchor({4.0f, 5.0f, 6.0f});
    anchor.ApplyForce({100.0f, 0.0f, 0.0f});
    anchor.ApplyTorque({0.0f, 100.0f, 0.0f});
    ExpectNear(anchor.GetWorldPosition(), {4.0f, 5.0f, 6.0f}, 0.0f);
    ExpectNear(anchor.GetWorldVelocity(), {}, 0.0f);
    ExpectNear(anchor.GetAngularVelocity(), {}, 0.0f);
    EXPECT_EQ(anchor.GetOrientation(), Math::Matrix33f::Identity());
}

TEST(WheelTest, SpringAndDamperByGroundDistance)
{
    // The force is k · (rest - distance) - c · vertical speed. Compressed and rising: 100 · 0.2 -
    // 10 · 1 = 10. At exactly the rest length the damper still acts, 10 · 2 = 20, but beyond it
    // the wheel gives nothing, although damping alone would be 500 in the second case.
    struct Case
    {
        const char* what;
        float distance;
        float verticalSpeed;
        Vector3f force;
    };
    // rest length 0.5, k 100, c 10
    const Case cases[] = {
        {"at rest length: damping only", 0.5f, -2.0f, {0.0f, 20.0f, 0.0f}},
        {"above rest length, falling fast", 0.6f, -50.0f, {0.0f, 0.0f, 0.0f}},
        {"compressed, still", 0.3f, 0.0f, {0.0f, 20.0f, 0.0f}},
        {"compressed, rising", 0.3f, 1.0f, {0.0f, 10.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        auto body = MakeBody(1.0f);
        body->velocity = {0.0f, c.verticalSpeed, 0.0f};
        // A zero offset puts the anchor at the body's centre, so the wheel's force has no lever
        // arm.
        auto anchor = std::make_shared<SimVis::RigidBodyAnchor>(body, Vector3f{});
        SimVis::Wheel wheel(std::make_shared<FixedCaster>(c.distance), anchor, 0.5f, 100.0f, 10.0f);
        wheel.Apply();
        ExpectNear(body->force, c.force, 1e-4f);
        EXPECT_FLOAT_EQ(wheel.GetLastGroundDistance(), c.distance) << c.what;
        EXPECT_EQ(wheel.GetAnchor(), anchor);
    }
}

TEST(AccelerationSimulatorTest, TiltTorqueWithinItsLimit)
{
    // The torque is gain · (up × acceleration), or 10 · (z, 0, -x), so a vertical acceleration
    // causes no tilt. For (30, 0, 40) that is (400, 0, -300) with length 500; it is scaled by 50 /
    // 500 to (40, 0, -30), which keeps its direction where a limit per component would not.
    struct Case
    {
        const char* what;
        Vector3f acceleration;
        Vector3f torque;
    };
    // gain 10, limit 50
    const Case cases[] = {
        {"vertical only", {0.0f, 30.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"forward, below the limit", {0.0f, 0.0f, 2.0f}, {20.0f, 0.0f, 0.0f}},
        {"sideways, below the limit", {3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -30.0f}},
        {"above the limit", {30.0f, 0.0f, 40.0f}, {40.0f, 0.0f, -30.0f}},
    };
    for (const Case& c : cases)
    {
        auto body = MakeBody(1.0f);
        auto anchor = std::make_shared<SimVis::RigidBodyAnchor>(body, Vector3f{});
        SimVis::AccelerationSimulator simulator(anchor, 10.0f, 50.0f);
        simulator.acceleration = c.acceleration;
        simulator.Apply();
        ExpectNear(body->torque, c.torque, 1e-3f);
        EXPECT_LE(Math::Length(body->torque), 50.0f + 1e-3f) << c.what;
    }
}

TEST(AccelerationSimulatorTest, ExtraTorquesAndLiftsAddAndClear)
{
    auto body = MakeBody(1.0f);
    auto anchor = std::make_shared<SimVis::RigidBodyAnchor>(body, Vector3f{});
    SimVis::AccelerationSimulator simulator(anchor, 10.0f, 50.0f);
    simulator.extraTorque1 = {1.0f, 0.0f, 0.0f};
    simulator.extraTorque2 = {0.0f, 2.0f, 0.0f};
    simulator.lift1 = 3.0f;
    simulator.lift2 = 4.0f;
    // The acceleration stays at its default, so no tilt torque mixes in: the extra torques add up
    // to (1, 2, 0) and the lifts to 3 + 4 = 7 along y.
    simulator.Apply();
    ExpectNear(body->torque, {1.0f, 2.0f, 0.0f}, 0.0f);
    ExpectNear(body->force, {0.0f, 7.0f, 0.0f}, 0.0f);
    simulator.ClearInputs();
    EXPECT_EQ(simulator.lift1 + simulator.lift2, 0.0f);
    ExpectNear(simulator.extraTorque1 + simulator.extraTorque2, {}, 0.0f);
}

TEST(PlaneSpringTest, PullsOnlyAcrossThePlane)
{
    struct Case
    {
        // The body sits at the origin, so the world anchor's position is the separation itself.
        // The part along the normal is dropped before scaling: (1, 5, -2) becomes (1, 0, -2),
        // times 10 is (10, 0, -20).
        Vector3f separation;  // B - A
        Vector3f forceOnA;
    };
    const Case cases[] = {
        {{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1.0f, 5.0f, -2.0f}, {10.0f, 0.0f, -20.0f}},
    };
    for (const Case& c : cases)
    {
        auto body = MakeBody(1.0f);
        auto a = std::make_shared<SimVis::RigidBodyAnchor>(body, Vector3f{});
        auto b = std::make_shared<SimVis::WorldAnchor>(c.separation);
        SimVis::PlaneSpring spring(a, b, {0.0f, 1.0f, 0.0f}, 10.0f);
        spring.Apply();
        ExpectNear(body->force, c.forceOnA, 1e-5f);
    }
}

TEST(FaceForwardSpringTest, TurnsTheNoseBackAndDampsTheYaw)
{
    auto body = MakeBody(1.0f);
    // Row 2 is the nose direction, here a unit vector turned 30 degrees from z towards x.
    body->orientation.SetRow(2, {0.5f, 0.0f, 0.8660254f});
    body->angularVelocity = {0.0f, 2.0f, 0.0f};
    auto anchor = std::make_shared<SimVis::RigidBodyAnchor>(body, Vector3f{});
    SimVis::FaceForwardSpring spring(anchor, 1000.0f, 500.0f);
    spring.Apply();
    // The spring term is 500 and the damping term 1000, so the sum is -500 about y: at this yaw
    // rate damping outweighs the spring and sets the sign.
    ExpectNear(body->torque, {0.0f, 1000.0f * 0.5f - 500.0f * 2.0f, 0.0f}, 1e-3f);
}
}  // namespace
