// The pause menu's picture on the GL device (llvmpipe), 1024 x 768: our menu description loaded
// through the movie loader, shown centred at the HUD scale, drawn and read back; each button's
// "/up" colour fills its rectangle. Skipped with the reason when there is no EGL device.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/menupanel.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfx.h"
#include "support/uipicture.h"

namespace
{
constexpr uint32_t kClear = 0xFF000000u;

class MenuPictureTest : public testsupport::UIPictureTest
{
protected:
    MenuPictureTest() : UIPictureTest({"menupicture-data", "2", kClear}) {}
};

TEST_F(MenuPictureTest, EveryButtonShowsItsUpColourAtItsRectangle)
{
    ResetHUDScaleForTest();
    auto* menu = new MenuPanel();
    ASSERT_TRUE(menu->HasMovieView());
    SFMovieManager::Instance()->AddMovie(menu, MenuPanel::kLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    menu->SetVisible(true);
    SFMovieManager::Instance()->RelayoutAll();

    // 768 / 1200 of the 600 x 720 stage, centred.
    const float scale = GetHUDScale(height, 1.0f);
    const int32_t menuWidth = static_cast<int32_t>(600.0f * scale);
    const int32_t menuHeight = static_cast<int32_t>(720.0f * scale);
    const int32_t left = (width - menuWidth) / 2;
    const int32_t top = (height - menuHeight) / 2;
    const float sx = static_cast<float>(menuWidth) / 600.0f;
    const float sy = static_cast<float>(menuHeight) / 720.0f;
    const struct
    {
        const char* button;
        float x, y, w, h;
        uint32_t up;
    } cases[] = {
        {"/button_close", 548, 12, 40, 40, 0xFFB03030},
        {"/btn_resume", 150, 80, 300, 52, 0xFF2F6FB0},
        {"/btn_game_options", 150, 144, 300, 52, 0xFF2F8F50},
        {"/btn_concede_match", 150, 208, 300, 52, 0xFF8F5F2F},
        {"/btn_exittomenu", 150, 272, 300, 52, 0xFF6F3F9F},
        {"/btn_saveandexittomenu", 150, 336, 300, 52, 0xFF3F8F8F},
        {"/btn_quicksave", 150, 400, 300, 52, 0xFF9F8F2F},
        {"/btn_quickload", 150, 464, 300, 52, 0xFF2F4F8F},
        {"/btn_restart", 150, 528, 300, 52, 0xFF8F2F6F},
        {"/btn_exittowindows", 150, 592, 300, 52, 0xFF5F5F5F},
    };
    // The menu's bindings take their buttons (a button nobody binds stays hidden).
    int owner = 0;
    for (const auto& c : cases)
    {
        ASSERT_NE(menu->FindWidget(c.button), nullptr) << c.button;
        menu->FindWidget(c.button)->Bind(&owner);
    }
    DrawFrame();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.button);
        const testsupport::Extent extent = ExtentOf(c.up, 6);
        ASSERT_GT(extent.count, 0);
        EXPECT_NEAR(extent.left, left + c.x * sx, 2.0);
        EXPECT_NEAR(extent.top, top + c.y * sy, 2.0);
        EXPECT_NEAR(extent.right + 1, left + (c.x + c.w) * sx, 2.0);
        EXPECT_NEAR(extent.bottom + 1, top + (c.y + c.h) * sy, 2.0);
        // The colour fills the rectangle but for its label.
        EXPECT_GT(extent.count, static_cast<int64_t>(c.w * sx * c.h * sy * 0.6f));
    }
    // Outside the menu the screen stays clear.
    EXPECT_TRUE(testsupport::Near(At(left / 2, height / 2), kClear, 2));
}
}  // namespace
