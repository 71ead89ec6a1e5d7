/*
 * Checks how two message box panels size and place themselves, and which slots they hold, on a
 * recording view instead of a real movie. A test makes the definition and view first and hands the
 * view to its panels, so the panels are destroyed before it. AdjustViewport takes the native size
 * in its width and height arguments and overwrites them, so they are set anew for every case. The
 * manager keeps its screen factor between a half and one, while the one-button box takes the UI
 * scale as it comes.
 */
#include "game/gamemodui/panels/ingamemessageboxmanager.h"

#include <gtest/gtest.h>

#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
struct RecordedView
{
    // The definition must stay above the view: members are initialised in the order they are
    // declared, and the view is made from the definition.
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("box.uid", 1000.0f, 500.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
};

TEST(InGameMessageBoxManagerTest, ScalesWithTheScreenBetweenHalfAndFull)
{
    struct Case
    {
        int32_t width, height;
        float uiScale;
        int32_t movieWidth, movieHeight, left, top;
    };
    // The smaller of width / 1600 and height / 1200 counts, and the result is centred. In the
    // first row 0.9 gives 900 x 450, with left (1920 - 900) / 2 = 510 and top (1080 - 450) / 2 =
    // 315.
    const Case cases[] = {
        {1920, 1080, 1.0f, 900, 450, 510, 315},   // wider than 4:3: 1080 / 1200
        {1024, 768, 1.0f, 640, 320, 192, 224},    // 4:3: 1024 / 1600
        {640, 480, 1.0f, 500, 250, 70, 115},      // 0.4 clamped to 0.5
        {2560, 1600, 1.0f, 1000, 500, 780, 550},  // 1.33 clamped to 1
        {1600, 1200, 0.5f, 500, 250, 550, 475},   // the UI scale multiplies
    };
    RecordedView recorded;
    InGameMessageBoxManager movie(recorded.view.Get());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        int32_t left = 0;
        int32_t top = 0;
        int32_t movieWidth = 1000;
        int32_t movieHeight = 500;
        movie.AdjustViewport(c.width, c.height, c.uiScale, left, top, movieWidth, movieHeight);
        EXPECT_EQ(movieWidth, c.movieWidth);
        EXPECT_EQ(movieHeight, c.movieHeight);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
    }
    EXPECT_TRUE(movie.HitTest(-5.0f, 1.0e6f));  // every point is a hit
}

TEST(InGameMessageBoxManagerTest, PanelsHoldTheirSlotWhileTheyLive)
{
    RecordedView recorded;
    {
        // The inner scope destroys both panels before the slots are read again. They share one
        // view, yet each registers an id in its own slot.
        InGameMessageBoxManager boxes(recorded.view.Get());
        MessageBoxOneButtonPanel small(recorded.view.Get());
        EXPECT_EQ(GetPanelMovieID(68), boxes.GetMovieId());
        EXPECT_EQ(GetPanelMovieID(6), small.GetMovieId());
    }
    EXPECT_EQ(GetPanelMovieID(68), -1);
    EXPECT_EQ(GetPanelMovieID(6), -1);
}

TEST(MessageBoxOneButtonPanelTest, WidgetsAndPlacementByTheUIScaleAlone)
{
    RecordedView recorded;
    MessageBoxOneButtonPanel panel(recorded.view.Get());
    ASSERT_NE(panel.GetReturnButton(), nullptr);
    EXPECT_EQ(panel.GetWidgetCount(), 3u);
    EXPECT_EQ(panel.GetReturnButton()->GetClipPath(), "/button_return");
    EXPECT_EQ(panel.GetTitle()->GetClipPath(), "/title");
    EXPECT_EQ(panel.GetText()->GetClipPath(), "/text");

    int32_t left = 0;
    int32_t top = 0;
    int32_t movieWidth = 1000;
    int32_t movieHeight = 500;
    // The screen's size serves for centring alone: 1000 x 500 at 0.3 is 300 x 150, so left is (640
    // - 300) / 2 = 170 and top (480 - 150) / 2 = 165.
    panel.AdjustViewport(640, 480, 0.3f, left, top, movieWidth, movieHeight);  // no clamping
    EXPECT_EQ(movieWidth, 300);
    EXPECT_EQ(movieHeight, 150);
    EXPECT_EQ(left, 170);
    EXPECT_EQ(top, 165);
}
}  // namespace
