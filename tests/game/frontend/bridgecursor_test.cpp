/*
 * Checks the cursor movie of the War Room: how its viewport and clip scale follow the screen size,
 * that it ignores the mouse, that it holds a panel slot for its lifetime, and which widgets sit on
 * its clips. Most tests build a RecordedCursor and read either the cursor's state or the calls its
 * view recorded. The last test loads the movie description itself and checks that the clips those
 * widgets are bound to exist there with the right kinds.
 */
#include "game/game/src/frontend/scaleformfrontend/bridgecursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// A cursor on a recording view of a 1024x768 stage. The order of the members matters: the
// definition makes the view and the view is handed to the cursor as a raw pointer, so the cursor
// must be built last and destroyed first.
struct RecordedCursor
{
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("cursor.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    BridgeCursor cursor{view.Get()};

    // The static cast holds because the view was created by a RecordingMovieDef.
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
};

// The War Room's fit: by height on screens of 4:3 and wider, shrunk by 3/4 of the aspect on
// narrower ones; the movie then spans the width and the cursor clip is narrowed back.
TEST(BridgeCursor, FitsByHeightAndSpansTheWidth)
{
    // For 1280x1024 the height fit is 1024 / 768 = 1.333; times 1.25 * 0.75 it becomes 1.25, so
    // the stage is 960 high and (1024 - 960) / 2 = 32 remain above. For 1920x1080 the fit is
    // 1.40625, the stage 1440 wide, and 1440 / 1920 = 0.75 narrows the cursor. The 2560x1600 row
    // counts in whole pixels: the unrounded 2133.33 / 2560 would miss the tolerance of 1e-4.
    const struct Case
    {
        int32_t width;
        int32_t height;
        int32_t fittedHeight;
        int32_t top;
        double cursorScaleX;
    } cases[] = {
        {1024, 768, 768, 0, 1.0},     // 4:3 exactly: the height fit alone
        {1920, 1080, 1080, 0, 0.75},  // 1440 fitted of 1920
        {1280, 1024, 960, 32, 1.0},   // 5:4: 1.25 x 0.75 of the height fit, centred
        {800, 600, 600, 0, 1.0},      // smaller than the stage
        {2560, 1600, 1600, 0, 2133.0 / 2560.0},
        {1000, 1000, 750, 125, 1.0},  // square: 0.75 of the height fit
    };
    for (const Case& c : cases)
    {
        RecordedCursor r;
        // Starting at -5 shows that left and top are really written, even where the expected value
        // is 0.
        int32_t left = -5;
        int32_t top = -5;
        int32_t width = 1024;
        int32_t height = 768;
        r.cursor.AdjustViewport(c.width, c.height, 1.0f, left, top, width, height);
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(left, 0) << label;
        EXPECT_EQ(top, c.top) << label;
        EXPECT_EQ(width, c.width) << label;
        EXPECT_EQ(height, c.fittedHeight) << label;
        // The viewport covers the full width, which would stretch the cursor sideways. The scale
        // sent to its clip undoes that horizontally only; the vertical factor stays 1.
        const auto* scale = r.Recording().LastInvokeArgs("Receive_SetMovieClipScale");
        ASSERT_NE(scale, nullptr) << label;
        ASSERT_EQ(scale->size(), 3u) << label;
        EXPECT_EQ((*scale)[0].GetString(), "/wargear_cursor_mc") << label;
        EXPECT_NEAR((*scale)[1].GetNumber(), c.cursorScaleX, 1e-4) << label;
        EXPECT_DOUBLE_EQ((*scale)[2].GetNumber(), 1.0) << label;
    }
}

TEST(BridgeCursor, FitScaleOfNarrowScreensAndBadSizes)
{
    // Here 1024 is the screen height of the first case and 768 the stage height. The width enters
    // only through the aspect, 1280 / 1024 = 1.25.
    const float heightFit = 1024.0f / 768.0f;
    EXPECT_FLOAT_EQ(BridgeFitScale(1280, 1024, 768), heightFit * 1.25f * 0.75f);
    // Wider than 4:3, so the height alone counts: 768 / 768 = 1.
    EXPECT_FLOAT_EQ(BridgeFitScale(1366, 768, 768), 1.0f);
    // A zero in any of the three sizes gives the neutral scale 1 instead of a division by zero or
    // an empty picture.
    EXPECT_FLOAT_EQ(BridgeFitScale(0, 768, 768), 1.0f);
    EXPECT_FLOAT_EQ(BridgeFitScale(1024, 0, 768), 1.0f);
    EXPECT_FLOAT_EQ(BridgeFitScale(1024, 768, 0), 1.0f);
}

TEST(BridgeCursor, NeverTakesTheMouse)
{
    RecordedCursor r;
    // The points lie before the stage, on its corner, inside it and far beyond it.
    for (const float x : {-1.0f, 0.0f, 10.0f, 500.0f, 5000.0f})
    {
        EXPECT_FALSE(r.cursor.HitTest(x, x));
    }
    // The refusal comes without asking the movie, so no clip in it can change the answer.
    EXPECT_EQ(r.Recording().InvokeCount("Receive_HitTest"), 0u);
}

TEST(BridgeCursor, HoldsItsPanelSlotWhileItLives)
{
    // Kept outside the block so that it can still be checked after the cursor is destroyed.
    int32_t id = 0;
    {
        RecordedCursor r;
        id = r.cursor.GetMovieId();
        EXPECT_EQ(GetPanelMovieID(BridgeCursor::kPanelSlot), id);
        EXPECT_EQ(BridgeCursor::kPanelSlot, 59);
        EXPECT_EQ(BridgeCursor::kLayer, 10);
    }
    // Destroying the cursor must free the slot, which then reads -1.
    EXPECT_EQ(GetPanelMovieID(BridgeCursor::kPanelSlot), -1);
    EXPECT_NE(id, 0);
}

TEST(BridgeCursor, WidgetsOnTheCursorClips)
{
    RecordedCursor r;
    ASSERT_NE(r.cursor.GetCursorWidget(), nullptr);
    EXPECT_EQ(r.cursor.GetCursorWidget()->GetClipPath(), "/wargear_cursor_mc");
    // Only the cursor clip is the movie's own; the War Room binds the others.
    EXPECT_EQ(r.cursor.GetCursorWidget()->GetOwner(), &r.cursor);
    EXPECT_EQ(r.cursor.GetScaledButton()->GetOwner(), nullptr);
    const struct
    {
        const SFWidget* widget;
        const char* path;
    } widgets[] = {
        {r.cursor.GetScaledButton(), "/wargear_cursor_mc/scaled_mc"},
        {r.cursor.GetNewMarker(), "/wargear_cursor_mc/scaled_mc/new_mc"},
        {r.cursor.GetCannotEquipMarker(), "/wargear_cursor_mc/scaled_mc/cannot_equip_mc"},
        {r.cursor.GetCountText(), "/wargear_cursor_mc/scaled_mc/count_txt"},
        {r.cursor.GetLockedMarker(), "/wargear_cursor_mc/scaled_mc/locked_mc"},
    };
    for (const auto& w : widgets)
    {
        ASSERT_NE(w.widget, nullptr) << w.path;
        EXPECT_EQ(w.widget->GetClipPath(), w.path);
        // Looking a widget up by path must yield the same object as its getter, also for those the
        // movie does not own.
        EXPECT_EQ(r.cursor.FindWidget(w.path), w.widget) << w.path;
    }
    // The cursor clip plus the five listed above; a widget added to the cursor has to be counted
    // here.
    EXPECT_EQ(r.cursor.GetWidgetCount(), 6u);
}

TEST(BridgeCursor, TheMovieDescriptionHasEveryClip)
{
    GFxMovieData data;
    std::string error;
    // Asserted, not just expected, since the checks below mean nothing on data that failed to
    // load.
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/cursor.uid", data, error))
        << error;
    EXPECT_FLOAT_EQ(data.width, 1024.0f);
    EXPECT_FLOAT_EQ(data.height, 768.0f);
    // These paths repeat the ones the widgets are bound to, so renaming a clip means changing the
    // description, the cursor and both tables.
    const struct
    {
        const char* path;
        GFxClipKind kind;
    } expected[] = {
        {"/wargear_cursor_mc", GFxClipKind::Clip},
        {"/wargear_cursor_mc/scaled_mc", GFxClipKind::Button},
        {"/wargear_cursor_mc/scaled_mc/new_mc", GFxClipKind::Rect},
        {"/wargear_cursor_mc/scaled_mc/cannot_equip_mc", GFxClipKind::Rect},
        {"/wargear_cursor_mc/scaled_mc/count_txt", GFxClipKind::Text},
        {"/wargear_cursor_mc/scaled_mc/locked_mc", GFxClipKind::Rect},
    };
    for (const auto& e : expected)
    {
        const GFxClipNode* found = nullptr;
        for (const GFxClipNode& clip : data.clips)
        {
            // The search runs through to the end without a break, so if a path occurred twice the
            // last clip would be the one checked.
            found = clip.path == e.path ? &clip : found;
        }
        ASSERT_NE(found, nullptr) << e.path;
        EXPECT_EQ(found->kind, e.kind) << e.path;
    }
}
}  // namespace
