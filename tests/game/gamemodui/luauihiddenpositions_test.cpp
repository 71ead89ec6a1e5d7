// The hidden position on a path: the walk's samples (each path point first of its leg, the last
// point never tested, the step at least 1), a path on screen gives nothing, the checks' errors
// in their order, and the camera left out where machines must agree.
#include "game/gamemodui/luauihiddenpositions.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/frustumtests.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/impassmap.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/pathfinder.h"
#include "game/gamemodui/luaui.h"

namespace
{
using HiddenPosition::FindFirstHidden;
using HiddenPosition::Walk;

// The x of every tested sample.
struct Tested
{
    // Kept in the order of testing, so comparing the vectors also shows where the walk stopped.
    std::vector<float> xs;
};

// Builds a walk whose hidden samples are picked by x alone. The tested record is captured by
// reference and must outlive the returned walk, while hiddenXs is copied into its lambda because
// the parameter is gone after the return.
Walk Along(std::vector<Math::Vector2f> points, float step, std::vector<float> hiddenXs,
           Tested& tested)
{
    Walk walk;
    walk.points = std::move(points);
    walk.step = step;
    // The height depends on x, so the y of a result shows that it was taken at the found sample: x
    // = 2.5 gives y = 1.25.
    walk.height = [](float x, float) { return x * 0.5f; };
    walk.hidden = [hiddenXs](const Math::Vector3f& sample)
    {
        for (float x : hiddenXs)
        {
            // Exact comparison works because the x values used here, whole numbers and 2.5, are
            // represented exactly in a float.
            if (sample.x == x)
            {
                return true;
            }
        }
        return false;
    };
    walk.tested = [&tested](const Math::Vector3f& sample, bool) { tested.xs.push_back(sample.x); };
    return walk;
}

TEST(HiddenPositionWalk, SamplesEachLegFromItsFirstPointAndNeverTheLast)
{
    // With points at 0, 2.5 and 5 and a step of 1, the first leg tests 0, 1 and 2. The next leg
    // starts at 2.5, not at 3, and that sample is hidden, so the result is (2.5, 1.25, 0). With a
    // step of 2 from 0 to 5, the sample at 2 ends the walk and 4 is never tested.
    struct Case
    {
        const char* what;
        std::vector<Math::Vector2f> points;
        float step;
        std::vector<float> hidden;
        std::vector<float> tested;
        // All zeros stands for nothing found. A hidden sample at the origin would look the same,
        // so the tested list is compared as well.
        Math::Vector3f result;
    } cases[] = {
        {"only the end hidden", {{0, 0}, {3, 0}}, 1.0f, {3.0f}, {0, 1, 2}, {0, 0, 0}},
        {"nothing hidden", {{0, 0}, {3, 0}}, 1.0f, {}, {0, 1, 2}, {0, 0, 0}},
        {"a step of 0.25 as 1", {{0, 0}, {3, 0}}, 0.25f, {}, {0, 1, 2}, {0, 0, 0}},
        {"a step of no number as 1",
         {{0, 0}, {3, 0}},
         std::numeric_limits<float>::quiet_NaN(),
         {},
         {0, 1, 2},
         {0, 0, 0}},
        {"an inner point starts its leg",
         {{0, 0}, {2.5f, 0}, {5, 0}},
         1.0f,
         {2.5f},
         {0, 1, 2, 2.5f},
         {2.5f, 1.25f, 0}},
        {"the first hidden ends the walk", {{0, 0}, {5, 0}}, 2.0f, {2.0f, 4.0f}, {0, 2}, {2, 1, 0}},
        {"one point", {{0, 0}}, 1.0f, {0.0f}, {}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Tested tested;
        const Math::Vector3f result = FindFirstHidden(Along(c.points, c.step, c.hidden, tested));
        EXPECT_EQ(tested.xs, c.tested) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }
}

TEST(HiddenPositionWalk, APathOnScreenGivesNothing)
{
    // The camera at (0, 10, -30) looking along +z; the path runs across its view.
    Math::Matrix4f transform = Math::Matrix4f::Identity();
    // Row 3 of the matrix holds the translation, so this places the camera and leaves its rotation
    // at identity.
    transform.SetRow3(3, {0.0f, 10.0f, -30.0f});
    Math::Camera camera;
    camera.SetTransform(transform);
    Walk walk;
    walk.points = {{-5, 0}, {5, 0}, {5, 10}};
    walk.step = 1.0f;
    // The samples lie at the camera's own height, so only x and z decide whether they are in view.
    walk.height = [](float, float) { return 10.0f; };
    walk.hidden = [&camera](const Math::Vector3f& sample)
    { return !Math::FrustumContainsPoint(camera.GetFrustum(), sample); };
    EXPECT_EQ(FindFirstHidden(walk), Math::Vector3f(0.0f, 0.0f, 0.0f));
    // A leg that leaves the view ends at the first sample outside it.
    walk.points = {{0, 0}, {200, 0}};
    // The same height and hidden functions are used again. The first path already showed x = 5 at
    // z = 0 to be in view, so the sample found here must lie beyond it.
    const Math::Vector3f found = FindFirstHidden(walk);
    EXPECT_GT(found.x, 5.0f);
    EXPECT_FALSE(Math::FrustumContainsPoint(camera.GetFrustum(), found));
}

// Over the match's pathfinder: the cells' centres, and the end of the path never tested.
TEST(HiddenPositionWalk, ThePlannedPathsLastCellIsNeverTested)
{
    ImpassMap map;
    map.Regenerate(32.0f, 32.0f);
    const Pathfinder pathfinder(map);
    std::vector<Math::Vector2f> points;
    // Both ends move to the centres of their one-unit cells: x = -10.2 becomes -10.5 and 9.6
    // becomes 9.5, while z = 0.7 and 0.4 both become 0.5.
    ASSERT_TRUE(HiddenPosition::PlanPath(pathfinder, map, 1, {-10.2f, 0.0f, 0.7f},
                                         {9.6f, 0.0f, 0.4f}, points));
    // From -10.5 to 9.5 is 20 steps of one cell, which makes 21 points with both ends counted.
    ASSERT_EQ(points.size(), 21u);
    EXPECT_EQ(points.front(), Math::Vector2f(-10.5f, 0.5f));
    EXPECT_EQ(points.back(), Math::Vector2f(9.5f, 0.5f));
    // The step is left at its default. The points are 1 apart and a step is at least 1, so each
    // leg tests just its first point.
    Walk walk;
    walk.points = points;
    walk.height = [](float, float) { return 2.0f; };
    // Only the last point, x = 9.5, is beyond 9, and it is never tested, so nothing is found. With
    // the limit at 8 below, 8.5 also counts, and it is the last point that is tested.
    walk.hidden = [](const Math::Vector3f& sample) { return sample.x > 9.0f; };
    EXPECT_EQ(FindFirstHidden(walk), Math::Vector3f(0.0f, 0.0f, 0.0f));
    walk.hidden = [](const Math::Vector3f& sample) { return sample.x > 8.0f; };
    EXPECT_EQ(FindFirstHidden(walk), Math::Vector3f(8.5f, 2.0f, 0.5f));
    // No path: nothing to walk.
    EXPECT_FALSE(HiddenPosition::PlanPath(pathfinder, map, 1, {0.5f, 0.0f, 0.5f},
                                          {40.0f, 0.0f, 0.5f}, points));
    // The vector still held the 21 points of the first plan, so this shows that a failed plan
    // empties it.
    EXPECT_TRUE(points.empty());
}

// Each condition is switched on alone and switched off before the next one, so every refusal has a
// single cause.
TEST(HiddenPositionCamera, OnlyAMatchOfThisMachineAloneUsesTheCamera)
{
    ModSetup setup;
    setup.Reset();
    ModSetup::SetInstance(&setup);
    EXPECT_TRUE(HiddenPosition::IsCameraCheckAllowed());
    HiddenPosition::SetMatchRecorded(true);
    EXPECT_FALSE(HiddenPosition::IsCameraCheckAllowed());
    // The recorded flag is not part of the local setup, so it has to be put back by hand or it
    // would stay set for later tests.
    HiddenPosition::SetMatchRecorded(false);
    setup.SetMultiplayer(true);
    EXPECT_FALSE(HiddenPosition::IsCameraCheckAllowed());
    setup.SetMultiplayer(false);
    setup.SetPlayback(true);
    EXPECT_FALSE(HiddenPosition::IsCameraCheckAllowed());
    // The instance points at a local object and must be cleared before that object goes out of
    // scope.
    ModSetup::SetInstance(nullptr);
}

// The player is nil throughout. A bad type is reported before the missing player, and a missing
// player before any complaint about the blueprint. Type 0 needs no player, so its case gets as far
// as the blueprint lookup.
TEST(HiddenPositionLua, TheChecksRaiseInTheirOrder)
{
    Velloc state("hidden test", true);
    ASSERT_TRUE(LuaUI::Instance().Register(state));
    auto error = [&](const std::string& arguments)
    {
        const std::string call = "Misc_GetHiddenPositionOnPath(" + arguments + ")";
        return state.RunString(call.c_str(), false) ? std::string() : state.GetLastError();
    };
    const std::string point = "{x = 0, y = 0, z = 0}";
    struct Case
    {
        std::string arguments;
        const char* message;
    } cases[] = {
        {"3, " + point + ", " + point + ", 1, 1, 0, nil, false",
         "Invalid check type. The valid types are CheckHiddenFromCamera, CheckHiddenInFOW and "
         "CheckHiddenBothCameraFOW"},
        {"-1, " + point + ", " + point + ", 1, 1, 0, nil, false", "Invalid check type."},
        {"CHECK_IN_FOW, " + point + ", " + point + ", 1, 1, 0, nil, false",
         "Cannot check FOW for hidden position when no player ID is specified"},
        {"CHECK_BOTH, " + point + ", " + point + ", 1, 1, 0, nil, false",
         "Cannot check FOW for hidden position when no player ID is specified"},
        // Type 0 takes a nil player; the blueprint is looked up next.
        {"CHECK_OFFCAMERA, " + point + ", " + point + ", 123456, 1, 0, nil, false",
         "Invalid entity blueprint ID"},
    };
    for (const Case& c : cases)
    {
        const std::string text = error(c.arguments);
        // The message is searched for inside the error text, so anything the script state adds
        // around it does not matter.
        EXPECT_NE(text.find(c.message), std::string::npos) << c.arguments << ": " << text;
    }
    LuaUI::Instance().Unregister(state);
}
}  // namespace
