// Welds and interpolations onto markers: which interpolator a type gives, where the welder puts
// the visual (own marker for an unknown target, the origin for a missing self marker, the
// identity without a target marker), a negative duration, and durations of 0 showing the end.
#include "game/simvis/commandfunctions/animatorweld.h"

#include <gtest/gtest.h>

#include "game/simvis/commandfunctions/commandcalls.h"

namespace
{
using cmdtest::At;
using cmdtest::MarkedVisual;
using cmdtest::RunCommand;

// Gives the place at which the visual is drawn, as the translation in row 3, the same row that
// At() fills. Rotation is ignored, which is enough here because the transforms in these tests only
// translate.
Math::Vector3f Shown(AnimatorVisual& visual)
{
    Math::Matrix43f out;
    visual.GetWorldTransform(out);
    return out.Row(3);
}

void ExpectAt(const Math::Vector3f& expected, const Math::Vector3f& actual, const char* what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.z, actual.z) << what;
}

// The type is compared exactly, including case: "Lerp" gives a throw just as an unknown word or an
// absent argument does.
TEST(AnimatorWeld, InterpolateTypeChoosesTheInterpolator)
{
    enum Kind
    {
        kLerp,
        kResync,
        kThrow
    };
    struct Case
    {
        const char* type;  // null: not given
        Kind kind;
    };
    const Case cases[] = {
        {"lerp", kLerp},  {"resync", kResync}, {"throw", kThrow},
        {"Lerp", kThrow}, {"spin", kThrow},    {nullptr, kThrow},
    };
    for (const Case& c : cases)
    {
        const char* what = c.type != nullptr ? c.type : "(none)";
        MarkedVisual visual;
        // A null type reaches the command as an invalid key, which is different from the empty
        // texts passed for the marker and target arguments.
        RunCommand("animator_interpolatefrom", {"1", "", "", "", c.type}, visual.GetDCAContext());
        AnimatorVisual::TransformOverride* made = visual.GetTransformOverride();
        ASSERT_NE(made, nullptr) << what;
        // The three checks compare in both directions, so the override must be of the expected
        // class and must not be of either of the other two.
        EXPECT_EQ(c.kind == kLerp, dynamic_cast<SimVis::AnimatorInterpolatorLerp*>(made) != nullptr)
            << what;
        EXPECT_EQ(c.kind == kResync,
                  dynamic_cast<SimVis::AnimatorInterpolatorResync*>(made) != nullptr)
            << what;
        EXPECT_EQ(c.kind == kThrow,
                  dynamic_cast<SimVis::AnimatorInterpolatorThrow*>(made) != nullptr)
            << what;
    }
}

TEST(AnimatorWeld, WelderPutsTheSelfMarkerOnTheTargetMarker)
{
    struct Case
    {
        const char* what;
        const char* selfMarker;
        const char* target;
        const char* targetMarker;
        Math::Vector3f expected;
    };
    // The weld solves for the visual's position: socket minus self marker, as nothing is rotated.
    // For hull on socket that is 10 - 1, 0 - 2, 0 - 3, hence (9, -2, -3).
    const Case cases[] = {
        // Not among the targets: the visual's own marker "hull" at (1, 2, 3).
        {"unknown target: own marker", "missing", "nobody", "hull", {1.0f, 2.0f, 3.0f}},
        // The self marker at (1, 2, 3) goes onto the socket at (10, 0, 0).
        {"self marker onto the socket", "hull", "gun", "socket", {9.0f, -2.0f, -3.0f}},
        // No self marker: the origin goes onto the socket.
        {"missing self marker: origin", "missing", "gun", "socket", {10.0f, 0.0f, 0.0f}},
        // No target marker: the identity.
        {"no target marker", "hull", "gun", "missing", {0.0f, 0.0f, 0.0f}},
    };
    // Declared before the visuals so that it outlives them, since their contexts are given its
    // address.
    cmdtest::SocketTarget gun(At(10.0f, 0.0f, 0.0f));
    for (const Case& c : cases)
    {
        MarkedVisual visual;
        visual.AddMarker("hull", At(1.0f, 2.0f, 3.0f));
        // Registered in every case under "gun". The first case asks for "nobody" and so misses it
        // on purpose.
        visual.GetDCAContext().SetTarget(dca::GetKey("gun"), &gun);
        RunCommand("animator_attach", {c.selfMarker, c.target, c.targetMarker},
                   visual.GetDCAContext());
        ASSERT_NE(dynamic_cast<SimVis::AnimatorWelder*>(visual.GetTransformOverride()), nullptr)
            << c.what;
        EXPECT_TRUE(visual.GetTransformOverride()->Update(100.0f)) << c.what;  // never ends
        ExpectAt(c.expected, Shown(visual), c.what);
    }
    // Detaching must leave no override at all, not one that holds the visual in place.
    MarkedVisual visual;
    RunCommand("animator_attach", {"", "", ""}, visual.GetDCAContext());
    RunCommand("animator_detach", {}, visual.GetDCAContext());
    EXPECT_EQ(visual.GetTransformOverride(), nullptr);
}

// A duration below zero must not run the blend backwards or divide its way to a place beyond the
// target. The first update shows the target at once and still reports running; the end is reported
// by the next one.
TEST(AnimatorWeld, NegativeDurationLerpIsAtTheEndAndEndsAtItsSecondUpdate)
{
    cmdtest::SocketTarget gun(At(4.0f, 0.0f, 0.0f));
    MarkedVisual visual;
    visual.GetDCAContext().SetTarget(dca::GetKey("gun"), &gun);
    RunCommand("animator_interpolatefrom", {"-2", "", "gun", "socket", "lerp"},
               visual.GetDCAContext());
    AnimatorVisual::TransformOverride* lerp = visual.GetTransformOverride();
    ASSERT_NE(lerp, nullptr);
    EXPECT_TRUE(lerp->Update(0.1f));
    ExpectAt({4.0f, 0.0f, 0.0f}, Shown(visual), "first update");
    EXPECT_FALSE(lerp->Update(0.1f));
}

// The visual starts at the origin and the socket is at x = 4, so with a duration of 1 the expected
// x is four times the elapsed time.
TEST(AnimatorWeld, LerpMovesFromTheSelfMarkerToTheTarget)
{
    cmdtest::SocketTarget gun(At(4.0f, 0.0f, 0.0f));
    MarkedVisual visual;
    visual.GetDCAContext().SetTarget(dca::GetKey("gun"), &gun);
    RunCommand("animator_interpolatefrom", {"1", "", "gun", "socket", "lerp"},
               visual.GetDCAContext());
    AnimatorVisual::TransformOverride* lerp = visual.GetTransformOverride();
    ASSERT_NE(lerp, nullptr);
    // The update that lands exactly on the duration (0.25 + 0.25 + 0.5 = 1) still returns true.
    // The following one overshoots to 1.5, keeps x at 4 and returns false.
    const struct
    {
        float dt;
        bool running;
        float x;
    } steps[] = {{0.25f, true, 1.0f}, {0.25f, true, 2.0f}, {0.5f, true, 4.0f}, {0.5f, false, 4.0f}};
    for (const auto& step : steps)
    {
        // This call advances the blend, so it must run once per step and before the position is
        // read.
        EXPECT_EQ(step.running, lerp->Update(step.dt));
        EXPECT_FLOAT_EQ(step.x, Shown(visual).x);
    }
}

// No target is registered and the visual has no markers of its own, so "socket" cannot be found on
// either. The lerp must then hold its start and not slide to the origin, which is why the visual
// stands at x = 2.
TEST(AnimatorWeld, LerpWithoutATargetMarkerStaysWhereItStarts)
{
    MarkedVisual visual(At(2.0f, 0.0f, 0.0f));
    RunCommand("animator_interpolatefrom", {"1", "", "gun", "socket", "lerp"},
               visual.GetDCAContext());
    AnimatorVisual::TransformOverride* lerp = visual.GetTransformOverride();
    ASSERT_NE(lerp, nullptr);
    // Both steps go to the same lerp, reaching 0.75 of its duration of 1, so the place is checked
    // while the blend is still under way.
    for (const float dt : {0.25f, 0.5f})
    {
        lerp->Update(dt);
        ExpectAt({2.0f, 0.0f, 0.0f}, Shown(visual), "no target");
    }
}

TEST(AnimatorWeld, ThrowAndResyncOfDurationZeroShowTheirEnd)
{
    cmdtest::SocketTarget gun(At(4.0f, 0.0f, 0.0f));
    {
        // A throw starts on the target and slides back to the visual's place.
        MarkedVisual visual(At(1.0f, 0.0f, 0.0f));
        visual.GetDCAContext().SetTarget(dca::GetKey("gun"), &gun);
        RunCommand("animator_interpolatefrom", {"2", "", "gun", "socket", "throw"},
                   visual.GetDCAContext());
        // An update of 0 shows the start of the throw, the socket at x = 4. One second later, half
        // of the 2 s has passed and x is 4 + (1 - 4) * 0.5 = 2.5.
        EXPECT_TRUE(visual.GetTransformOverride()->Update(0.0f));
        EXPECT_FLOAT_EQ(4.0f, Shown(visual).x);
        EXPECT_TRUE(visual.GetTransformOverride()->Update(1.0f));
        EXPECT_FLOAT_EQ(2.5f, Shown(visual).x);
    }
    // With a duration of 0 the elapsed fraction has no usable value, and for a dt of 0 it would be
    // 0 / 0. Both steps must show the visual's own place, x = 1, and not the socket. Each step
    // gets a new visual, so neither sees the other's progress.
    for (const float dt : {0.0f, 0.5f})
    {
        MarkedVisual visual(At(1.0f, 0.0f, 0.0f));
        visual.GetDCAContext().SetTarget(dca::GetKey("gun"), &gun);
        RunCommand("animator_interpolatefrom", {"0", "", "gun", "socket", "throw"},
                   visual.GetDCAContext());
        visual.GetTransformOverride()->Update(dt);
        EXPECT_FLOAT_EQ(1.0f, Shown(visual).x) << "throw, dt " << dt;
    }
    for (const float dt : {0.0f, 0.5f})
    {
        MarkedVisual visual(At(3.0f, 0.0f, 0.0f));
        // The simulation is at 5 and the visual at 3, so ending at 5 proves that a resync heads
        // for the simulation's transform. It needs no target, hence the empty arguments.
        visual.SetSimulationTransform(At(5.0f, 0.0f, 0.0f));
        visual.SetTransform(At(3.0f, 0.0f, 0.0f));
        RunCommand("animator_interpolatefrom", {"0", "", "", "", "resync"}, visual.GetDCAContext());
        visual.GetTransformOverride()->Update(dt);
        EXPECT_FLOAT_EQ(5.0f, Shown(visual).x) << "resync, dt " << dt;
    }
    {
        // Halfway through a resync the blend is halfway (and that becomes its start).
        MarkedVisual visual;
        visual.SetSimulationTransform(At(4.0f, 0.0f, 0.0f));
        visual.SetTransform(At(0.0f, 0.0f, 0.0f));
        RunCommand("animator_interpolatefrom", {"2", "", "", "", "resync"}, visual.GetDCAContext());
        EXPECT_TRUE(visual.GetTransformOverride()->Update(1.0f));
        EXPECT_FLOAT_EQ(2.0f, Shown(visual).x);
        // 1 + 1.5 = 2.5 s is past the duration of 2, so the resync reports its end.
        EXPECT_FALSE(visual.GetTransformOverride()->Update(1.5f));
    }
}
}  // namespace
