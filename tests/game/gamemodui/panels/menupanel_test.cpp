// The in-game menu and the HUD's menu button: their slots, widgets and movie descriptions,
// their places on the screen, the menu's cursor as it opens and closes, and the buttons the
// session enables.
#include "game/gamemodui/panels/menupanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "game/gamemodui/bindings/menusessionservices.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/menubuttonpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// The widget test and the description test share this list, so a button added here is looked for
// both in the panel and in the movie file.
const std::vector<std::string> kMenuButtons = {"/button_close",      "/btn_resume",
                                               "/btn_game_options",  "/btn_concede_match",
                                               "/btn_exittomenu",    "/btn_saveandexittomenu",
                                               "/btn_exittowindows", "/btn_restart",
                                               "/btn_quicksave",     "/btn_quickload"};

// Answers the two questions that decide whether the cursor is hidden again when the menu closes.
// The flags are public so that a case can set them directly.
class CursorSession : public MenuSessionServices
{
public:
    bool IsBusy() const override { return busy; }
    bool IsLetterboxed() const override { return letterboxed; }
    bool busy = false;
    bool letterboxed = false;
};

class MenuPanelTest : public ::testing::Test
{
protected:
    // The instance is a plain pointer to a member of this fixture. It must be in place before a
    // test opens the menu.
    void SetUp() override { MenuSessionServices::SetInstance(&session); }
    void TearDown() override
    {
        // The pointer is withdrawn before the session is destroyed with the fixture, so that
        // nothing can reach a dead object through it.
        MenuSessionServices::SetInstance(nullptr);
        Plat::Input::Shutdown();
    }

    CursorSession session;
    // The definition must be declared before the view, which is made from it.
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("menu.uid", 600.0f, 720.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
};

TEST_F(MenuPanelTest, PanelsHoldTheirSlotsAndTheirWidgets)
{
    {
        // Both panels share one view but register in different slots. The scope ends them before
        // the slots are read again below.
        MenuPanel menu(view.Get());
        MenuButtonPanel button(view.Get());
        EXPECT_EQ(GetPanelMovieID(MenuPanel::kPanelSlot), menu.GetMovieId());
        EXPECT_EQ(GetPanelMovieID(MenuButtonPanel::kPanelSlot), button.GetMovieId());
        for (const std::string& path : kMenuButtons)
        {
            EXPECT_NE(dynamic_cast<SFButton*>(menu.FindWidget(path.c_str())), nullptr) << path;
        }
        EXPECT_NE(dynamic_cast<SFText*>(menu.FindWidget("/btn_exittomenu/text_exittomenu")),
                  nullptr);
        EXPECT_NE(menu.FindWidget("/text_mc"), nullptr);
        EXPECT_NE(menu.FindWidget("/background"), nullptr);
        // Thirteen is the ten buttons of the list, the label inside the exit button, the text clip
        // and the background.
        EXPECT_EQ(menu.GetWidgetCount(), 13u);
        // Only the three buttons of the session's pause handling belong to the panel at first.
        EXPECT_EQ(menu.GetResumeButton()->GetOwner(), &menu);
        EXPECT_EQ(menu.GetCloseButton()->GetOwner(), &menu);
        EXPECT_EQ(menu.GetExitToMenuButton()->GetOwner(), &menu);
        EXPECT_EQ(menu.FindWidget("/btn_restart")->GetOwner(), nullptr);
        // This is an ASSERT because the next line follows the pointer.
        ASSERT_NE(button.GetButton(), nullptr);
        EXPECT_EQ(button.GetButton()->GetOwner(), &button);
    }
    EXPECT_EQ(GetPanelMovieID(MenuPanel::kPanelSlot), PanelMovieIDs::kNoMovie);
    EXPECT_EQ(GetPanelMovieID(MenuButtonPanel::kPanelSlot), PanelMovieIDs::kNoMovie);
}

TEST_F(MenuPanelTest, TheSessionEnablesResumeCloseAndExit)
{
    MenuPanel menu(view.Get());
    MenuButtonPanel button(view.Get());
    // One call switches resume and close together, since both take the player back to the game.
    // The exit button has a switch of its own and must stay enabled here.
    menu.SetResumeEnabled(false);
    EXPECT_FALSE(menu.GetResumeButton()->IsEnabled());
    EXPECT_FALSE(menu.GetCloseButton()->IsEnabled());
    EXPECT_TRUE(menu.GetExitToMenuButton()->IsEnabled());
    menu.SetExitToMenuEnabled(false);
    EXPECT_FALSE(menu.GetExitToMenuButton()->IsEnabled());
    menu.SetResumeEnabled(true);
    EXPECT_TRUE(menu.GetCloseButton()->IsEnabled());
    button.SetButtonEnabled(false);
    EXPECT_FALSE(button.GetButton()->IsEnabled());
}

TEST_F(MenuPanelTest, TheMenuCentresAndTheButtonKeepsToTheTopRightAtTheHUDScale)
{
    // The scale is shared state that another test may have changed. The table below expects its
    // reset value.
    ResetHUDScaleForTest();
    MenuPanel menu(view.Get());
    MenuButtonPanel button(view.Get());
    // A 1000 x 600 cell gives a half, from 600 / 1200. The menu becomes 300 x 360 with left (1000
    // - 300) / 2 = 350 and top (600 - 360) / 2 = 120, while the button becomes 52 x 24 with left
    // 1000 - 52 = 948 and top 0.
    const struct
    {
        const char* what;
        SFMovie* panel;
        int32_t cellWidth, cellHeight;
        int32_t width, height;  // natural size
        int32_t left, top, scaledWidth, scaledHeight;
    } cases[] = {
        {"menu, full", &menu, 1600, 1200, 600, 720, 500, 240, 600, 720},
        {"menu, half", &menu, 1000, 600, 600, 720, 350, 120, 300, 360},
        {"button, full", &button, 1600, 1200, 104, 48, 1496, 0, 104, 48},
        {"button, half", &button, 1000, 600, 104, 48, 948, 0, 52, 24},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        int32_t left = 0;
        int32_t top = 0;
        // The natural size is copied for each case, because AdjustViewport overwrites it with the
        // scaled one.
        int32_t width = c.width;
        int32_t height = c.height;
        c.panel->AdjustViewport(c.cellWidth, c.cellHeight, 1.0f, left, top, width, height);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(width, c.scaledWidth);
        EXPECT_EQ(height, c.scaledHeight);
    }
}

TEST_F(MenuPanelTest, OpeningShowsAHiddenCursorAndClosingHidesItToTheSavedDepth)
{
    // Closing hides the cursor only if opening had to show it and the session is letterboxed or
    // busy. The last row sets both flags with a cursor that was already shown, and it must stay
    // shown.
    const struct
    {
        const char* what;
        bool hiddenAtOpen;
        bool letterboxed;
        bool busy;
        bool visibleAfterClose;
    } cases[] = {
        {"in play the cursor comes back", true, false, false, true},
        {"a letterboxed sequence hides it again", true, true, false, false},
        {"a busy session hides it again", true, false, true, false},
        {"a shown cursor stays shown", false, true, true, true},
    };
    // One menu goes through all rows, so state left over from one opening would show in the next.
    MenuPanel menu(view.Get());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case begins with the menu hidden, so that the SetVisible(true) below is a real
        // opening.
        menu.SetVisibleQuiet(false);
        Plat::Input::ShowCursor(!c.hiddenAtOpen);
        session.letterboxed = c.letterboxed;
        session.busy = c.busy;
        // Pointer input is turned off first, so that finding it on afterwards proves that opening
        // the menu enabled it.
        menu.SetPointerInputEnabled(false);
        menu.SetVisible(true);
        EXPECT_TRUE(Plat::Input::IsCursorVisible());
        EXPECT_TRUE(menu.IsPointerInputEnabled());
        // The menu remembers the cursor's state from before it opened. Closing needs that, because
        // by then the cursor is visible in every case.
        EXPECT_EQ(menu.WasCursorHidden(), c.hiddenAtOpen);
        menu.SetVisible(false);
        EXPECT_EQ(Plat::Input::IsCursorVisible(), c.visibleAfterClose);
        // Closing also forgets the remembered state. Otherwise a later opening with a shown cursor
        // could end by hiding it.
        EXPECT_FALSE(menu.WasCursorHidden());
    }
}

TEST_F(MenuPanelTest, TheMovieDescriptionsHoldEveryWidgetsClip)
{
    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    // The shared list is constant, so it is copied before the three paths that are not buttons are
    // added.
    std::vector<std::string> menuPaths = kMenuButtons;
    menuPaths.insert(menuPaths.end(),
                     {"/btn_exittomenu/text_exittomenu", "/text_mc", "/background"});
    // The loop runs over the shared list and not over menuPaths, since push_back may move the
    // elements of the vector it grows. With one "/up" clip for each button the menu has 23 paths.
    for (const std::string& button : kMenuButtons)
    {
        menuPaths.push_back(button + "/up");  // each button shows at rest
    }
    const struct
    {
        const char* file;
        std::vector<std::string> paths;
    } cases[] = {
        {"menu_panel.uid", menuPaths},
        {"menu_btn.uid", {"/menu_btn", "/menu_btn/up"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        GFxMovieData movie;
        std::string error;
        ASSERT_TRUE(LoadUIDescriptionFile(
            std::string(root) + "/data/GameAssets/Data/UI/movies/hud/" + c.file, movie, error))
            << error;
        // Only clip paths are filled in, so this check asks for no calls or events. A new contract
        // for each file keeps the menu's paths out of the check of the button's movie.
        UIContract contract;
        contract.widgetPaths = c.paths;
        EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
    }
}
}  // namespace
