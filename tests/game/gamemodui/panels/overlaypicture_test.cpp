// The options dialog and the letterbox on the GL device (llvmpipe), 1024 x 768, from our movie
// descriptions through the movie loader: the dialog with its binding, centred at the HUD scale,
// with its back's and its buttons' colours; the letterbox's black bands at the top and the
// bottom with the picture between them, gone again after the leave. Skipped with the reason
// when there is no EGL device.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingoptionspanel.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/letterboxpanel.h"
#include "game/gamemodui/panels/optionspanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "support/uipicture.h"

namespace
{
constexpr uint32_t kClear = 0xFF808080u;

class OverlayPictureTest : public testsupport::UIPictureTest
{
protected:
    OverlayPictureTest() : UIPictureTest({"overlaypicture-data", "2", kClear}) {}
    void TearDown() override
    {
        UIPictureTest::TearDown();
        ClearPanelMovieID(OptionsPanel::kPanelSlot);
        ClearPanelMovieID(LetterboxPanel::kPanelSlot);
    }
};

TEST_F(OverlayPictureTest, TheOptionsDialogIsCentredAtTheHUDScale)
{
    auto* panel = new OptionsPanel();
    ASSERT_TRUE(panel->HasMovieView());
    SFMovieManager::Instance()->AddMovie(panel, OptionsPanel::kLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    // Its binding shows the buttons and sets the controls.
    BindingHost host{nullptr, nullptr};
    auto* binding = new BindingOptionsPanel(&host);
    host.AddBinding(binding);
    host.Update(BindingUpdateContext{nullptr, nullptr, nullptr, nullptr});
    ASSERT_TRUE(binding->IsBound());
    ASSERT_NO_FATAL_FAILURE(DrawFrame());
    // 768 / 1200 = 0.64: the 800 x 600 dialog is 512 x 384 at (256, 192).
    const auto place = [](float x, float y)
    { return std::pair<int32_t, int32_t>(256 + int32_t(x * 0.64f), 192 + int32_t(y * 0.64f)); };
    const struct
    {
        const char* what;
        float x, y;
        uint32_t colour;
    } points[] = {
        {"back", 450.0f, 62.0f, testsupport::Over(0xF0202830u, kClear)},
        {"save button", 520.0f, 546.0f, 0xFF2F6FB0u},
        {"cancel button", 696.0f, 546.0f, 0xFF5A3030u},
    };
    for (const auto& p : points)
    {
        const auto [x, y] = place(p.x, p.y);
        EXPECT_TRUE(testsupport::Near(At(x, y), p.colour, 12))
            << p.what << std::hex << " got " << At(x, y);
    }
    for (const auto& [x, y] : {std::pair<int32_t, int32_t>{100, 100}, {900, 700}, {250, 400}})
    {
        EXPECT_TRUE(testsupport::Near(At(x, y), kClear, 2)) << x << "," << y;
    }
}

TEST_F(OverlayPictureTest, TheLetterboxBandsAreBlackAndTheMiddleIsNot)
{
    auto* panel = new LetterboxPanel();
    ASSERT_TRUE(panel->HasMovieView());
    SFMovieManager::Instance()->AddMovie(panel, LetterboxPanel::kLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    panel->SetLetterbox(true);
    ASSERT_NO_FATAL_FAILURE(DrawFrame());
    for (const int32_t y : {0, 50, 94, 674, 720, 767})
    {
        for (const int32_t x : {0, 512, 1023})
        {
            EXPECT_TRUE(testsupport::Near(At(x, y), 0xFF000000u, 4)) << x << "," << y;
        }
    }
    for (const int32_t y : {100, 384, 668})
    {
        EXPECT_TRUE(testsupport::Near(At(512, y), kClear, 2)) << y;
    }
    panel->SetLetterbox(false);
    ASSERT_NO_FATAL_FAILURE(DrawFrame());
    EXPECT_TRUE(testsupport::Near(At(512, 20), kClear, 2));
    EXPECT_TRUE(testsupport::Near(At(512, 740), kClear, 2));
}
}  // namespace
