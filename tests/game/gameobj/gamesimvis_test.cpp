// The match's visual side for the in-game UI: the screen rectangle drawn once in clip
// coordinates, and movie capture through the shared global Lua state.
#include "game/game/src/gameobj/gamesimvis.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/velloc/globallua.h"
#include "game/gameengine/ui/moviecapture.h"
#include "support/tempfolder.h"

namespace
{
struct Draw
{
    std::vector<pm::ImmediateVertex> points;
};

TEST(GameSimVisTest, PendingRectangleIsOutlinedOnceWithColourBThenA)
{
    GameSimVis simVis;
    std::vector<Draw> draws;
    // The lambda gets a bare pointer and a count, so it copies the points; the checks below then
    // do not depend on how long the drawn array lives.
    simVis.SetOutlineDrawer(
        [&draws](const pm::ImmediateVertex* points, int32_t count) {
            draws.push_back(Draw{{points, points + count}});
        });
    simVis.Update();
    EXPECT_TRUE(draws.empty());  // nothing pending

    simVis.DrawScreenRect({0.25f, 0.5f, 0.75f, 1.0f}, 0xFF00FF00u, 0xFF000000u);
    EXPECT_TRUE(simVis.HasPendingRect());
    simVis.Update();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_FALSE(simVis.HasPendingRect());
    // The last argument's colour is expected first: 0xFF000000 in draws[0], then 0xFF00FF00 in
    // draws[1].
    const uint32_t colours[2] = {0xFF000000u, 0xFF00FF00u};
    for (size_t i = 0; i < 2; ++i)
    {
        const std::vector<pm::ImmediateVertex>& p = draws[i].points;
        ASSERT_EQ(p.size(), 5u);
        for (const pm::ImmediateVertex& v : p)
        {
            EXPECT_EQ(v.colour, colours[i]);
        }
        // A closed line: the first corner repeated.
        EXPECT_FLOAT_EQ(p[4].x, p[0].x);
        EXPECT_FLOAT_EQ(p[4].y, p[0].y);
    }
    simVis.Update();
    EXPECT_EQ(draws.size(), 2u);  // drawn once only
}

TEST(GameSimVisTest, OutlineCornersFollowTheClipRule)
{
    // The rule is 2 * x - 1 across and 1 - 2 * y down, each edge then moved 0.001 inwards. In the
    // second case left is 2 * 0.25 - 1 + 0.001 = -0.499 and top is 1 - 2 * 0.5 - 0.001 = -0.001.
    // The inset is not clamped, so the zero-size third case comes out with its edges crossed.
    const struct
    {
        SimVisInterface::ScreenRect rect;
        float left, top, right, bottom;
    } cases[] = {
        {{0.0f, 0.0f, 1.0f, 1.0f}, -0.999f, 0.999f, 0.999f, -0.999f},
        {{0.25f, 0.5f, 0.75f, 1.0f}, -0.499f, -0.001f, 0.499f, -0.999f},
        {{0.5f, 0.5f, 0.5f, 0.5f}, 0.001f, -0.001f, -0.001f, 0.001f},
    };
    for (const auto& c : cases)
    {
        const GameSimVis::Outline o = GameSimVis::MakeOutline(c.rect, 1u);
        // Corners run left top, right top, right bottom, left bottom.
        EXPECT_NEAR(o[0].x, c.left, 1e-6f);
        EXPECT_NEAR(o[0].y, c.top, 1e-6f);
        EXPECT_NEAR(o[1].x, c.right, 1e-6f);
        EXPECT_NEAR(o[1].y, c.top, 1e-6f);
        EXPECT_NEAR(o[2].x, c.right, 1e-6f);
        EXPECT_NEAR(o[2].y, c.bottom, 1e-6f);
        EXPECT_NEAR(o[3].x, c.left, 1e-6f);
        EXPECT_NEAR(o[3].y, c.bottom, 1e-6f);
    }
}

TEST(GameSimVisTest, CaptureFunctionsLiveInTheGlobalStateWithTheObject)
{
    ASSERT_TRUE(GlobalLua::Initialize());
    testsupport::TempFolder folder;
    fs::FilePath::AddAlias("SCREEN", "test", folder.Path(), 0);
    // Files numbered 00 and 01 already exist, so the capture started below must take number 2.
    folder.Write("moviecap_00_00000.tga", "x");
    folder.Write("moviecap_01_00000.tga", "x");
    {
        GameSimVis simVis;
        ASSERT_TRUE(MTGlobalLua::RunString("capturemoviestart(false)", false));
        EXPECT_TRUE(simVis.GetMovieCapture().IsCapturing());
        EXPECT_EQ(simVis.GetMovieCapture().GetMovie(), 2);
        // A second start leaves the running capture's number.
        folder.Write("moviecap_02_00000.tga", "x");
        ASSERT_TRUE(MTGlobalLua::RunString("capturemoviestart(true)", false));
        // With a 02 file now present, a new search for a free number would move on from 2; the
        // unchanged value shows that the second start did not search again.
        EXPECT_EQ(simVis.GetMovieCapture().GetMovie(), 2);
        ASSERT_TRUE(MTGlobalLua::RunString("capturemoviestop()", false));
        EXPECT_FALSE(simVis.GetMovieCapture().IsCapturing());
    }
    // The functions went with the object.
    EXPECT_FALSE(MTGlobalLua::RunString("capturemoviestart(true)", false));
    // The alias is global and refers to the folder, so it goes before the folder object is
    // destroyed.
    fs::FilePath::RemoveAlias("SCREEN");
    GlobalLua::Shutdown();
}

TEST(GameSimVisTest, AnimatorVisualsListIsEmptiedWithoutAVisualManager)
{
    GameSimVis simVis;
    // The list starts with entries so that a call leaving it untouched would fail.
    std::vector<Visual*> visuals(3, nullptr);
    simVis.CollectAnimatorVisuals(visuals);
    EXPECT_TRUE(visuals.empty());
}
}  // namespace
