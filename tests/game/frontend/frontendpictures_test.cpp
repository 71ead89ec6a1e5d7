// The front end's screens on the GL device (llvmpipe), 1024 x 768: the real movies of the
// sample data loaded by the movie loader, laid out by their managers, drawn through the movie
// manager's layers and read back. Skipped with the reason when there is no EGL device.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ios>
#include <memory>
#include <string>
#include <string_view>

#include "engine/filesystem/filepath.h"
#include "engine/platform/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/pngfile.h"
#include "game/game/src/frontend/scaleformfrontend/apploadingform.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uirenderresources.h"
#include "shared/network/internal/interfaces/newsrecords.h"
#include "shared/userinterfaceproxies/renderproxy.h"
#include "support/uipicture.h"

namespace
{
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr uint32_t kClearColour = 0xFF808080u;

using testsupport::Extent;
using testsupport::Near;

class FrontEndPictureTest : public testsupport::UIPictureTest
{
protected:
    // The rasteriser draws on the calling thread: the same bytes every time, and no threads
    // left for the leak checker.
    FrontEndPictureTest() : UIPictureTest({"frontendpictures-data", "0", kClearColour}) {}
};

// The popup menu's colours, as its description gives them.
constexpr uint32_t kMenuFill = 0xF0202A36u;
constexpr uint32_t kMenuLine = 0xFF8FA3B8u;
constexpr uint32_t kMenuTitle = 0xFFF2F2F2u;

PopupMenuInfo TwoItemMenu()
{
    PopupMenuInfo menu;
    menu.title = LocString(std::u16string_view(u"Squad"));
    menu.items.push_back({LocString(std::u16string_view(u"Hold")), {}, nullptr});
    menu.items.push_back({LocString(std::u16string_view(u"Retreat")), {}, nullptr});
    return menu;
}

// The menu opens at the cursor, a little up and left of it, and stays whole inside the
// window: at a corner it is moved in. Its 200 x 280 movie units (eight item rows) are scaled with
// the screen (0.64 at 1024 x 768, 0.9 at 1920 x 1080) times 1.5.
TEST_F(FrontEndPictureTest, APopupMenuIsDrawnWholeInsideTheWindow)
{
    struct Case
    {
        const char* where;
        int32_t windowWidth;
        int32_t windowHeight;
        float cursorX;
        float cursorY;
        int32_t left;  // the menu's expected top-left pixel and size
        int32_t top;
        int32_t menuWidth;
        int32_t menuHeight;
    } cases[] = {
        // (0.5 - 0.005) x 1024, (0.5 - 0.03) x 768
        {"centre", 1024, 768, 0.5f, 0.5f, 506, 360, 192, 268},
        {"bottom right", 1024, 768, 0.99f, 0.99f, 1024 - 192, 768 - 268, 192, 268},
        {"top left", 1024, 768, 0.0f, 0.0f, 0, 0, 192, 268},
        {"wide centre", 1920, 1080, 0.5f, 0.5f, 950, 507, 270, 378},
        {"wide bottom right", 1920, 1080, 1.0f, 1.0f, 1920 - 270, 1080 - 378, 270, 378},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        if (c.windowWidth != width || c.windowHeight != height)
        {
            Restart(c.windowWidth, c.windowHeight);
            ASSERT_TRUE(started);
        }
        auto* popup = new PopupMenuManager();
        ASSERT_TRUE(popup->HasMovieView());
        SFMovieManager::Instance()->AddMovie(popup, PopupMenuManager::kLayer);
        Plat::Input::SetCursorPos(c.cursorX, c.cursorY);
        popup->Show(TwoItemMenu());
        ASSERT_TRUE(popup->IsShown());
        DrawFrame();

        // The border and the fill inside it: the drawn menu is the whole box, in the window.
        const Extent line = ExtentOf(kMenuLine, 12);
        ASSERT_GT(line.count, 0);
        EXPECT_NEAR(line.left, c.left, 2);
        EXPECT_NEAR(line.top, c.top, 2);
        EXPECT_NEAR(line.right - line.left + 1, c.menuWidth, 3);
        EXPECT_NEAR(line.bottom - line.top + 1, c.menuHeight, 3);
        EXPECT_GE(line.left, 0);
        EXPECT_GE(line.top, 0);
        EXPECT_LT(line.right, width);
        EXPECT_LT(line.bottom, height);
        const Extent fill = ExtentOf(OverClear(kMenuFill), 10);
        EXPECT_GT(fill.count, int64_t{c.menuWidth} * c.menuHeight / 2);
        EXPECT_GE(fill.left, line.left);
        EXPECT_LE(fill.right, line.right);
        EXPECT_GE(fill.top, line.top);
        EXPECT_LE(fill.bottom, line.bottom);
        // The title's text is drawn in the menu's top strip (its colour is lighter than the
        // items').
        const Extent title = ExtentOf(kMenuTitle, 10);
        ASSERT_GT(title.count, 0);
        EXPECT_GE(title.left, line.left);
        EXPECT_LE(title.right, line.right);
        EXPECT_GE(title.top, line.top);
        EXPECT_LE(title.bottom, line.top + c.menuHeight / 5);

        // Closed, nothing of it is drawn.
        popup->Close();
        DrawFrame();
        EXPECT_EQ(ExtentOf(kMenuLine, 12).count, 0);
    }
}

// The loading screen's colours and its bar, as its description gives them.
constexpr uint32_t kLoadingBackdrop = 0xFF14202Eu;
constexpr uint32_t kLoadingBarFill = 0xFFD08A2Eu;
constexpr uint32_t kLoadingBarBack = 0xFF2A3644u;
constexpr int32_t kBarLeft = 212;
constexpr int32_t kBarWidth = 600;
constexpr int32_t kBarTop = 520;

// The application loading screen fills the 4:3 window with its backdrop; its bar's filled
// share is the progress shown, the rest of the bar its background.
TEST_F(FrontEndPictureTest, TheLoadingScreenShowsItsProgressOnTheBar)
{
    // Without a load list the form only shows what it is told.
    auto* loading = new AppLoadingForm(nullptr, {}, 0);
    ASSERT_TRUE(loading->HasMovieView());
    SFMovieManager::Instance()->AddMovie(loading, AppLoadingForm::kLayer);
    loading->SetVisible(true);
    for (const float progress : {0.25f, 0.5f, 0.8f, 1.0f})
    {
        SCOPED_TRACE(progress);
        loading->SetProgress(progress);
        DrawFrame();
        const Extent backdrop = ExtentOf(kLoadingBackdrop, 6);
        EXPECT_EQ(backdrop.left, 0);
        EXPECT_EQ(backdrop.top, 0);
        EXPECT_EQ(backdrop.right, kWidth - 1);
        EXPECT_EQ(backdrop.bottom, kHeight - 1);
        EXPECT_GT(backdrop.count, int64_t{kWidth} * kHeight / 2);

        const Extent fill = ExtentOf(kLoadingBarFill, 10);
        ASSERT_GT(fill.count, 0);
        EXPECT_NEAR(fill.left, kBarLeft, 1);
        EXPECT_NEAR(fill.top, kBarTop, 1);
        const float share = static_cast<float>(fill.right - fill.left + 1) / kBarWidth;
        EXPECT_NEAR(share, progress, 0.02f);
        if (progress < 1.0f)
        {
            // The rest of the bar shows its background, right of the fill.
            const Extent back = ExtentOf(kLoadingBarBack, 6);
            ASSERT_GT(back.count, 0);
            EXPECT_GT(back.right, fill.right);
            EXPECT_NEAR(back.right, kBarLeft + kBarWidth - 1, 1);
        }
    }
}
// The screens' colours, as their descriptions give them. A movie's stage background is not
// drawn: the screens show over the form manager's backdrop, opaque once a transition is over.
constexpr uint32_t kScreenBackdrop = 0xFF1C2430u;
constexpr uint32_t kButtonUp = 0xFF2F6FB0u;
constexpr uint32_t kQuitBoxFill = 0xFF5C3A1Eu;
// Where the buttons lie on the 1024 x 768 screens.
struct ButtonBox
{
    const char* name;
    int32_t left;
    int32_t top;
};
constexpr ButtonBox kMainMenuButtons[] = {
    {"options", 392, 300}, {"credits", 392, 380}, {"quit", 392, 460}};
constexpr ButtonBox kOptionsBack = {"back", 392, 620};
constexpr int32_t kButtonWidth = 240;
constexpr int32_t kButtonHeight = 56;

// The front end's screens as the program shows them: the form manager's movie in its layer,
// the first screen shown without animation, the next one after its transition.
class FrontEndScreensPictureTest : public FrontEndPictureTest
{
protected:
    void SetUp() override
    {
        FrontEndPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        forms = new FormManager();
        ASSERT_TRUE(forms->HasMovieView());
        SFMovieManager::Instance()->AddMovie(forms, FormScreenMovie::kLayer);
        boxes = new FEMessageBoxManager(&modal);
        ASSERT_TRUE(boxes->HasMovieView());
        SFMovieManager::Instance()->AddMovie(boxes, FEMessageBoxManager::kLayer);
        forms->SetStartScreen(MainMenuForm::kFormId);
        TransitionToScreen(MainMenuForm::kFormId);
        ASSERT_NE(forms->FindForm(MainMenuForm::kFormId), nullptr);
    }
    // Frames until the screen transition has completed; false when it never does.
    bool RunTransition()
    {
        for (int frame = 0; frame < 60; ++frame)
        {
            DrawFrame();
            if (!IsInScreenTransition())
            {
                return true;
            }
        }
        return false;
    }
    // The button's face shows its "up" colour over its whole box but its label.
    void ExpectButtonAt(const ButtonBox& button)
    {
        SCOPED_TRACE(button.name);
        int64_t up = 0;
        for (int32_t y = button.top + 2; y < button.top + kButtonHeight - 2; ++y)
        {
            for (int32_t x = button.left + 2; x < button.left + kButtonWidth - 2; ++x)
            {
                up += Near(At(x, y), kButtonUp, 8) ? 1 : 0;
            }
        }
        EXPECT_GT(up, int64_t{kButtonWidth - 4} * (kButtonHeight - 4) * 3 / 4);
        EXPECT_TRUE(Near(At(button.left + 4, button.top + 4), kButtonUp, 8));
        EXPECT_FALSE(Near(At(button.left - 4, button.top + 4), kButtonUp, 8));
    }

    ModalTracker modal;
    FormManager* forms = nullptr;  // the movie manager owns them
    FEMessageBoxManager* boxes = nullptr;
};

TEST_F(FrontEndScreensPictureTest, TheMainMenuShowsItsButtonsOnTheBackdrop)
{
    DrawFrame();
    const Extent background = ExtentOf(kScreenBackdrop, 6);
    EXPECT_GT(background.count, int64_t{kWidth} * kHeight * 3 / 4);
    EXPECT_EQ(background.left, 0);
    EXPECT_EQ(background.top, 0);
    EXPECT_EQ(background.right, kWidth - 1);
    EXPECT_EQ(background.bottom, kHeight - 1);
    for (const ButtonBox& button : kMainMenuButtons)
    {
        ExpectButtonAt(button);
    }
    // Three buttons' faces and nothing else of their colour.
    const Extent faces = ExtentOf(kButtonUp, 8);
    EXPECT_EQ(faces.left, 392);
    EXPECT_EQ(faces.top, 300);
    EXPECT_EQ(faces.right, 392 + kButtonWidth - 1);
    EXPECT_EQ(faces.bottom, 460 + kButtonHeight - 1);
}

// "Options" moves to the options screen; once its transition has completed the options screen
// is all that shows: the opaque backdrop and its back button, no button of the main menu.
// The menu's other buttons in their own colour, and the ticker band at the bottom, which holds
// text once an announcement has come. The picture is written as a PNG and read back.
TEST_F(FrontEndScreensPictureTest, TheMainMenuShowsItsOtherButtonsAndTheTickerText)
{
    constexpr uint32_t kSideButton = 0xFF2A5586u;
    constexpr uint32_t kTickerBand = 0xFF0E1C2Eu;
    constexpr int32_t kTickerTop = 736;
    constexpr int32_t kTickerBottom = 764;
    // Text pixels of the band: brighter than the band and the buttons.
    const auto textPixels = [this]
    {
        int64_t count = 0;
        for (int32_t y = kTickerTop; y < kTickerBottom; ++y)
        {
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const uint32_t pixel = At(x, y);
                count += ((pixel >> 16) & 0xFFu) > 0x90u && ((pixel >> 8) & 0xFFu) > 0x90u ? 1 : 0;
            }
        }
        return count;
    };
    DrawFrame();
    for (const ButtonBox& button :
         {ButtonBox{"campaign", 120, 300}, ButtonBox{"lan", 120, 588},
          ButtonBox{"army painter", 724, 300}, ButtonBox{"guide", 724, 444}})
    {
        SCOPED_TRACE(button.name);
        EXPECT_TRUE(Near(At(button.left + 4, button.top + 4), kSideButton, 8));
        EXPECT_TRUE(Near(At(button.left + 176, button.top + 32), kSideButton, 8));
        EXPECT_FALSE(Near(At(button.left - 4, button.top + 4), kSideButton, 8));
    }
    const Extent band = ExtentOf(kTickerBand, 6);
    EXPECT_EQ(band.left, 0);
    EXPECT_EQ(band.right, kWidth - 1);
    EXPECT_EQ(band.top, kTickerTop);
    EXPECT_EQ(band.bottom, kTickerBottom - 1);
    EXPECT_EQ(textPixels(), 0);

    auto* menu = dynamic_cast<MainMenuForm*>(forms->FindForm(MainMenuForm::kFormId));
    ASSERT_NE(menu, nullptr);
    menu->SetAnnouncementSource(
        [](std::vector<Net::NewsItem>& items)
        {
            items.resize(1);
            items[0].kind = Net::NewsItem::kScrolling;
            items[0].description = u"Season two begins on the ash fields";
            return true;
        });
    menu->OnUpdate(1.0f / 30.0f);
    DrawFrame();
    EXPECT_GT(textPixels(), 200);
    EXPECT_TRUE(Near(At(4, kTickerTop + 2), kTickerBand, 6));

    std::vector<uint32_t> rows(frame->pixels.size());
    for (int32_t y = 0; y < kHeight; ++y)
    {
        std::copy_n(frame->pixels.begin() + static_cast<ptrdiff_t>(kHeight - 1 - y) * kWidth,
                    kWidth, rows.begin() + static_cast<ptrdiff_t>(y) * kWidth);
    }
    const std::vector<uint8_t> png = pm::EncodePNG(rows.data(), kWidth, kHeight);
    const std::optional<pm::PNGImage> back = pm::ReadPNG(png.data(), png.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, kWidth);
    EXPECT_EQ(back->height, kHeight);
    EXPECT_TRUE(pm::WritePNG((std::filesystem::temp_directory_path() / "main_menu.png").string(),
                             rows.data(), kWidth, kHeight));
}

TEST_F(FrontEndScreensPictureTest, TheOptionsScreenShowsAfterItsTransition)
{
    DrawFrame();
    auto* menu = dynamic_cast<MainMenuForm*>(forms->FindForm(MainMenuForm::kFormId));
    ASSERT_NE(menu, nullptr);
    menu->OnClickOptions(nullptr);
    ASSERT_TRUE(IsInScreenTransition());
    // While it fades in, the backdrop is not yet opaque.
    DrawFrame();
    ASSERT_TRUE(IsInScreenTransition());
    EXPECT_FALSE(Near(At(20, 20), kScreenBackdrop, 2)) << std::hex << At(20, 20);
    ASSERT_TRUE(RunTransition());
    ASSERT_NE(forms->FindForm(MainMenuForm::kOptionsScreen), nullptr);
    DrawFrame();
    const Extent background = ExtentOf(kScreenBackdrop, 2);
    EXPECT_GT(background.count, int64_t{kWidth} * kHeight * 3 / 4);
    EXPECT_EQ(background.left, 0);
    EXPECT_EQ(background.top, 0);
    EXPECT_EQ(background.right, kWidth - 1);
    EXPECT_EQ(background.bottom, kHeight - 1);
    ExpectButtonAt(kOptionsBack);
    // The main menu's buttons are gone: inside its options and credits buttons, on rows the
    // options screen leaves empty, only the backdrop shows.
    for (const int32_t y : {kMainMenuButtons[0].top + 25, kMainMenuButtons[1].top + 53})
    {
        EXPECT_TRUE(Near(At(kMainMenuButtons[0].left + 8, y), kScreenBackdrop, 2))
            << "row " << y << ": " << std::hex << At(kMainMenuButtons[0].left + 8, y);
    }
}

// "Quit" asks: the question's box is drawn centred over the main menu, in its own colour at
// the screen's centre, scaled with the screen (640 x 360 at 0.64).
TEST_F(FrontEndScreensPictureTest, TheQuitQuestionsBoxShowsItsColourAtTheCentre)
{
    DrawFrame();
    EXPECT_FALSE(Near(At(kWidth / 2, kHeight / 2), kQuitBoxFill, 8));
    auto* menu = dynamic_cast<MainMenuForm*>(forms->FindForm(MainMenuForm::kFormId));
    ASSERT_NE(menu, nullptr);
    menu->OnClickQuit(nullptr);
    ASSERT_GE(menu->GetQuitBoxId(), 0);
    DrawFrame();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), kQuitBoxFill, 8))
        << std::hex << At(kWidth / 2, kHeight / 2);
    const Extent box = ExtentOf(kQuitBoxFill, 8);
    ASSERT_GT(box.count, 0);
    EXPECT_NEAR(box.right - box.left + 1, 409, 4);
    EXPECT_NEAR(box.bottom - box.top + 1, 230, 4);
    EXPECT_NEAR((box.left + box.right) / 2, kWidth / 2, 2);
    EXPECT_NEAR((box.top + box.bottom) / 2, kHeight / 2, 2);
    // The menu shows around it.
    EXPECT_TRUE(Near(At(20, 20), kScreenBackdrop, 6)) << std::hex << At(20, 20);

    // Answered, the box is gone.
    boxes->DeactivateMessageBox(menu->GetQuitBoxId());
    DrawFrame();
    EXPECT_EQ(ExtentOf(kQuitBoxFill, 8).count, 0);
}

// Resting on the credits button in the window's lower left quarter: once the pointer has
// rested 200 ms the button's tooltip shows beside the cursor, to its right and above it (away
// from the nearer edges), over the options button; the quit button below stays as it was.
TEST_F(FrontEndScreensPictureTest, AButtonsTooltipShowsBesideTheCursorAfterTheRest)
{
    Plat::VirtualClock clock(10000 * 1000LL);
    Plat::Time::SetClock(&clock);
    TooltipPanel::AddToLayer(*SFMovieManager::Instance(), TooltipPanel::kFrontEndLayer);
    DrawFrame();
    constexpr int32_t kCursorX = 500;  // on the credits button
    constexpr int32_t kCursorY = 408;
    Plat::Input::SetCursorPos(kCursorX / static_cast<float>(kWidth),
                              kCursorY / static_cast<float>(kHeight));
    Plat::InputEvent move;
    move.x = kCursorX / static_cast<float>(kWidth);
    move.y = kCursorY / static_cast<float>(kHeight);
    SFMovieManager::Instance()->HandleInput(move, false);
    const auto* menu = dynamic_cast<MainMenuForm*>(forms->FindForm(MainMenuForm::kFormId));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetHoveredButton(), "/button_credits");

    // The tooltip's box (0xF0283442) over a button's face.
    const uint32_t tooltipOverButton = 0xFF283746u;
    constexpr int32_t kBesideX = kCursorX + 60;  // right of and above the cursor
    constexpr int32_t kBesideY = kCursorY - 68;
    constexpr int32_t kMirrorX = kCursorX - 60;  // left of and below it
    constexpr int32_t kMirrorY = kCursorY + 68;
    clock.Advance(150 * 1000LL);
    DrawFrame();
    EXPECT_TRUE(Near(At(kBesideX, kBesideY), kButtonUp, 8)) << "nothing before the rest";
    clock.Advance(60 * 1000LL);
    DrawFrame();
    DrawFrame();  // the box is placed once the movie has told its size
    EXPECT_TRUE(Near(At(kBesideX, kBesideY), tooltipOverButton, 12))
        << std::hex << At(kBesideX, kBesideY);
    EXPECT_TRUE(Near(At(kMirrorX, kMirrorY), kButtonUp, 8)) << std::hex << At(kMirrorX, kMirrorY);
    Plat::Time::SetClock(nullptr);
}
}  // namespace
