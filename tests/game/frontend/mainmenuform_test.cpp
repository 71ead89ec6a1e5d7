// The main menu, the options screen and the front end's overlay movies, played from their
// descriptions and clicked the way a player clicks: through the platform's input queue, the
// input handler stack, the movie manager and the UI runtime.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "engine/platform/window.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/creditsscreen.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/game/src/frontend/scaleformfrontend/optionsform.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gamemodui/panels/ingamemessageboxmanager.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uidriver.h"
#include "game/scaleform/uiscript.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "support/tracecapture.h"
#include "support/uiinputroad.h"

namespace
{
using testsupport::Driver;

// Thirty frames make one second of movie time, however fast the test itself runs.
constexpr float kFrameTime = 1.0f / 30.0f;

// The front end's movies over the sample data: the form manager (layer 2), the popup menu
// (7) and the message boxes (8), loaded by the movie loader, with the input road of the
// program.
class FrontEndClickTest : public ::testing::Test
{
protected:
    // Runs again for each table case through Restart, so it resets the transition counters itself
    // instead of relying on the member initialisers. The monitor services are installed before any
    // movie is made. The update with no elapsed time gives the movies their views, which the
    // checks after it require.
    void SetUp() override
    {
        MonitorServices::SetInstance(&m_services);
        m_transitions = 0;
        m_wasMoving = false;
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("mainmenutest"));
        SFMovieManager* movies = SFMovieManager::Instance();
        m_forms = new FormManager();
        movies->AddMovie(m_forms, 2);
        m_popup = new PopupMenuManager();
        movies->AddMovie(m_popup, PopupMenuManager::kLayer);
        m_boxes = new FEMessageBoxManager(&m_modal);
        movies->AddMovie(m_boxes, FEMessageBoxManager::kLayer);
        movies->Update(0.0f);
        ASSERT_TRUE(m_forms->HasMovieView());
        ASSERT_TRUE(m_boxes->HasMovieView());
    }
    // Undoes SetUp in reverse: the road closes while the monitor services are still installed, and
    // only then is the instance cleared.
    void TearDown() override
    {
        testsupport::CloseUIInputRoad("mainmenutest");
        MonitorServices::SetInstance(nullptr);
    }

    // A fresh front end for the next case of a table.
    void Restart()
    {
        // Calls the fixture's own hooks in the middle of a test. The calls stay paired, since the
        // test framework's final TearDown closes what the last SetUp opened. Pointers to movies or
        // forms taken before this call must be fetched again.
        TearDown();
        SetUp();
    }

    // The main menu as the front end shows it: the start screen, then the first screen.
    MainMenuForm* ShowMainMenu()
    {
        // Needs the movies made by SetUp. The cast gives null when the form is absent or of
        // another type, so callers check the result before using it.
        m_forms->SetStartScreen(MainMenuForm::kFormId);
        TransitionToScreen(MainMenuForm::kFormId);
        return dynamic_cast<MainMenuForm*>(m_forms->FindForm(MainMenuForm::kFormId));
    }

    // Frames as the program runs them, the movies laid out on the window first; counts the
    // screen transitions that end.
    void RunFrames(UIDriver& driver, int32_t frames)
    {
        // Done once per call, before any input is handled, so that a click aimed at a button meets
        // the layout it was aimed at.
        SFMovieManager::Instance()->RelayoutAll();
        for (int32_t i = 0; i < frames && !driver.HasFailed(); ++i)
        {
            // The order within a frame is input, then movies, then script. As the driver comes
            // last, input it queues in one pass is polled at the top of the next, so a test has to
            // run some frames beyond its last click. The loop ends early when the script fails,
            // which is why callers check HasFailed first.
            Plat::Input::Poll();
            InputHandlerStack::Instance()->DispatchEvents();
            SFMovieManager::Instance()->Update(kFrameTime);
            const bool moving = IsInScreenTransition();
            // Counts the frame in which a transition stops, not the one in which it starts. The
            // previous state is a member, so a transition that spans two RunFrames calls is still
            // counted once. One that starts and ends between two samples is not seen.
            if (m_wasMoving && !moving)
            {
                ++m_transitions;
            }
            m_wasMoving = moving;
            driver.RunFrame(-1);
        }
    }

    // The colour of the topmost flat quad the movie draws at the window point; 0 for none.
    static uint32_t ColourAt(SFMovie* movie, float x, float y)
    {
        const GFxPtr<GFxMovieView> held(movie->GetMovieView());
        auto* view = dynamic_cast<GFxMovieViewImpl*>(held.Get());
        if (view == nullptr)
        {
            return 0;
        }
        // Drawing refreshes the display list read below; without it the list would be that of an
        // earlier draw.
        view->Display();
        uint32_t colour = 0;
        for (const GFxDisplayQuad& quad : view->GetLastDisplayList().quads)
        {
            // Corners 0 and 2 are opposite each other. Taking the smaller and larger of each
            // coordinate also handles a quad that is mirrored.
            const float left = std::min(quad.corners[0].x, quad.corners[2].x);
            const float right = std::max(quad.corners[0].x, quad.corners[2].x);
            const float top = std::min(quad.corners[0].y, quad.corners[2].y);
            const float bottom = std::max(quad.corners[0].y, quad.corners[2].y);
            // Left and top belong to the quad, right and bottom do not, so a point on the seam of
            // two neighbours matches only one: with quads from 0 to 512 and from 512 to 1024, x =
            // 512 falls in the second. Quads with an image are passed over, as their colour is not
            // what is seen.
            if (quad.image == nullptr && x >= left && x < right && y >= top && y < bottom)
            {
                // No early exit: a later quad is drawn over an earlier one, so the last match is
                // the topmost.
                colour = quad.colour;
            }
        }
        return colour;
    }

    // False both for a movie that is hidden and for one that does not exist; a test that cares
    // which must look further.
    static bool Shown(const char* formId)
    {
        const FormScreenMovie* movie = FormScreenMovie::Find(formId);
        return movie != nullptr && movie->IsVisible();
    }

    // A member, because the global instance points at it from SetUp until TearDown.
    MonitorServicesImpl m_services;
    // The message boxes and the input box are given its address, so it has to last until their
    // movies are gone.
    ModalTracker m_modal;
    FormManager* m_forms = nullptr;  // owned by the movie manager
    // Like the form manager, this and the message boxes are handed to the movie manager, so the
    // fixture never deletes them.
    PopupMenuManager* m_popup = nullptr;
    FEMessageBoxManager* m_boxes = nullptr;
    // Transitions that have ended since SetUp, counted by RunFrames.
    int32_t m_transitions = 0;
    bool m_wasMoving = false;
};

TEST_F(FrontEndClickTest, MainMenuToOptionsAndBackByClicksIsTwoTransitions)
{
    ASSERT_NE(ShowMainMenu(), nullptr);
    // The long gaps between frames 3 and 40 and between 41 and 80 give each transition time to
    // finish before the script goes on. The last step checks that one click on the back button
    // raised its event exactly once.
    UIDriver driver = Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n"
        "step { frame = 2, click = 'main_menu:/button_options' }\n"
        "step { frame = 3, wait = 'ui/movies/front_end/options_form' }\n"
        "step { frame = 40, click = 'options_form:/button_back' }\n"
        "step { frame = 41, wait = 'ui/movies/front_end/main_menu' }\n"
        "step { frame = 80, expect = 'OnClickBack', movie = 'options_form', count = 1 }\n");
    // Twenty frames more than the last step needs.
    RunFrames(driver, 100);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    // One to the options and one back. The first showing of the menu in ShowMainMenu adds none.
    EXPECT_EQ(m_transitions, 2);

    // Back where it began: the menu's form and movie, the options screen gone and hidden.
    EXPECT_NE(dynamic_cast<MainMenuForm*>(m_forms->FindForm(MainMenuForm::kFormId)), nullptr);
    // The form and its screen movie are checked apart, since a form may be gone while its movie is
    // still visible, or the other way round.
    EXPECT_EQ(m_forms->FindForm(OptionsForm::kFormId), nullptr);
    EXPECT_TRUE(Shown(MainMenuForm::kFormId));
    EXPECT_FALSE(Shown(OptionsForm::kFormId));
    EXPECT_TRUE(driver.Finish());
}

TEST_F(FrontEndClickTest, TheQuitQuestionQuitsOnYesAndKeepsTheMenuOnNo)
{
    struct Case
    {
        const char* what;
        const char* answer;  // the box's button clicked
        int32_t quits;
    };
    // The first button is yes and the second is no; only yes may reach the quit handler.
    const Case cases[] = {
        {"no", "message_box:/box/button2", 0},
        {"yes", "message_box:/box/button1", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (&c != cases)
        {
            Restart();
        }
        MainMenuForm* menu = ShowMainMenu();
        ASSERT_NE(menu, nullptr);
        // Declared inside the loop, so each case counts from 0.
        int32_t quits = 0;
        menu->SetQuitHandler([&quits](int32_t) { ++quits; });
        // The message box movie can be waited for before quit is clicked, because SetUp has
        // already loaded it and only the question itself is missing. Quit is then clicked in two
        // successive frames, and the answer follows at frame 5.
        UIDriver driver =
            Driver(std::string("step { frame = 1, wait = "
                               "'ui/movies/front_end/main_menu' }\n"
                               "step { frame = 1, wait = "
                               "'ui/movies/front_end/message_box' }\n"
                               "step { frame = 2, click = 'main_menu:/button_quit' }\n"
                               "step { frame = 3, click = 'main_menu:/button_quit' }\n"
                               "step { frame = 5, click = '") +
                   c.answer + "' }\n");
        // Stops short of the answer: four frames cover both clicks on quit, while the answer is
        // due at frame 5. The state with the question open can so be checked before the second run
        // closes it.
        RunFrames(driver, 4);
        // One question however often quit is clicked, shown in its own colour.
        EXPECT_EQ(m_boxes->GetBoxCount(), 1u);
        EXPECT_GE(menu->GetQuitBoxId(), 0);
        EXPECT_EQ(quits, 0);
        RunFrames(driver, 4);
        ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
        EXPECT_TRUE(driver.IsDone());
        EXPECT_EQ(quits, c.quits);
        EXPECT_FALSE(m_boxes->HasMessageBoxes());
        // The menu holds -1 when it has no question open. Box ids start at 0, which is why the
        // check above accepts 0 as an open one.
        EXPECT_EQ(menu->GetQuitBoxId(), -1);
        EXPECT_EQ(m_forms->FindForm(MainMenuForm::kFormId), menu);  // the menu keeps running
        EXPECT_TRUE(Shown(MainMenuForm::kFormId));
    }
}

// Drawn over the menu, the question shows its own colour at the window's centre.
TEST_F(FrontEndClickTest, TheQuitQuestionHasItsOwnColourAtTheScreenCentre)
{
    MainMenuForm* menu = ShowMainMenu();
    ASSERT_NE(menu, nullptr);
    UIDriver driver = Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n"
        "step { frame = 2, click = 'main_menu:/button_quit' }\n");
    RunFrames(driver, 4);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    ASSERT_EQ(m_boxes->GetBoxCount(), 1u);
    SFMovie* screen = FormScreenMovie::Find(MainMenuForm::kFormId);
    ASSERT_NE(screen, nullptr);
    // The centre of a window 1024 wide and 768 high.
    const uint32_t box = ColourAt(m_boxes, 512.0f, 384.0f);
    EXPECT_EQ(box, 0xFF5C3A1Eu);
    // This call also draws the menu's view, which fills the display list whose background colour
    // is read below, so it has to come first.
    EXPECT_NE(box, ColourAt(screen, 512.0f, 384.0f));
    const GFxPtr<GFxMovieView> held(screen->GetMovieView());
    auto* menuView = dynamic_cast<GFxMovieViewImpl*>(held.Get());
    ASSERT_NE(menuView, nullptr);
    // The background is not one of the quads, so ColourAt does not see it and gives 0 where the
    // menu has no flat quad. Without this check, a box in the background's colour would pass the
    // comparison above.
    EXPECT_NE(box, menuView->GetLastDisplayList().backgroundColour);
}

TEST_F(FrontEndClickTest, LeavingTheMenuClosesItsQuestion)
{
    MainMenuForm* menu = ShowMainMenu();
    ASSERT_NE(menu, nullptr);
    int32_t quits = 0;
    menu->SetQuitHandler([&quits](int32_t) { ++quits; });
    // Called directly, as the subject here is the form's end and not the click; the box is there
    // without a frame being run.
    menu->OnClickQuit("");
    ASSERT_EQ(m_boxes->GetBoxCount(), 1u);
    // Takes effect within the call: no frames are run before the checks that follow.
    TransitionToScreen(OptionsForm::kFormId);  // the menu's form goes
    EXPECT_EQ(m_forms->FindForm(MainMenuForm::kFormId), nullptr);
    EXPECT_FALSE(m_boxes->HasMessageBoxes());
    // Closing the question along with its form must not count as a yes.
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(Shown(MainMenuForm::kFormId));
    EXPECT_TRUE(Shown(OptionsForm::kFormId));
}

TEST_F(FrontEndClickTest, CreditsOnlyTraces)
{
    // Starts capturing before the menu is made, so that no line of the form is missed.
    testsupport::TraceCapture traces("MainMenuForm");
    ASSERT_NE(ShowMainMenu(), nullptr);
    UIDriver driver = Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n"
        "step { frame = 2, click = 'main_menu:/button_credits' }\n");
    RunFrames(driver, 4);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    // The fixture adds no credits screen, so the click finds none and leaves only this trace. The
    // next test adds one and gets the other outcome from the same button.
    EXPECT_EQ(traces.Count("MainMenuForm::OnClickCredits - no credits screen"), 1u)
        << testing::PrintToString(traces.Lines());
    EXPECT_EQ(m_transitions, 0);
    EXPECT_EQ(m_forms->FindForm(MainMenuForm::kFormId) != nullptr, true);
}

// The credits button rolls the credits in the menu's place; Escape or the roll's end hides
// them and the menu shows again, still running.
TEST_F(FrontEndClickTest, CreditsRollOverTheMenuUntilEscapeOrTheirEnd)
{
    struct Case
    {
        const char* what;
        // A null ending adds no step, so the script is done after the click and only the frames go
        // on.
        const char* ending;  // a script step, or null to let the roll run out
        int32_t frames;      // run after the click
    };
    // At 30 frames a second, 30 * 32 = 960 frames are 32 seconds, within which the whole roll has
    // to end; longer credits would need more. Escape needs only 8 frames, as its step at frame 6
    // comes right after the 5 frames run first.
    const Case cases[] = {
        {"Escape", "step { frame = 6, key = 'Escape' }\n", 8},
        {"the roll's end", nullptr, 30 * 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (&c != cases)
        {
            Restart();
        }
        auto* credits = new CreditsScreen();
        // Hidden before it joins the movie manager, so that it is the click that brings it up.
        credits->SetVisibleQuiet(false);
        SFMovieManager::Instance()->AddMovie(credits, CreditsScreen::kLayer);
        MainMenuForm* menu = ShowMainMenu();
        ASSERT_NE(menu, nullptr);
        UIDriver driver = Driver(std::string("step { frame = 1, wait = "
                                             "'ui/movies/front_end/main_menu' }\n"
                                             "step { frame = 2, click = "
                                             "'main_menu:/button_credits' }\n") +
                                 (c.ending != nullptr ? c.ending : ""));
        // Enough for the click at frame 2 to show the credits, and one short of the Escape step at
        // frame 6.
        RunFrames(driver, 5);
        ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
        EXPECT_TRUE(credits->IsVisible());
        EXPECT_FALSE(credits->GetItems().empty());
        EXPECT_FALSE(Shown(MainMenuForm::kFormId));

        RunFrames(driver, c.frames);
        ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
        EXPECT_TRUE(driver.IsDone());
        EXPECT_FALSE(credits->IsVisible());
        EXPECT_TRUE(Shown(MainMenuForm::kFormId));
        // The same pointer as before shows that the menu's form was kept and not made anew.
        EXPECT_EQ(m_forms->FindForm(MainMenuForm::kFormId), menu);
        // The credits hide and show the menu's movie without a change of screen, so no transition
        // is counted.
        EXPECT_EQ(m_transitions, 0);
    }
}

// Resting on a button asks for its tooltip, which the tooltip panel shows once the pointer has
// rested; off the buttons nobody asks.
TEST_F(FrontEndClickTest, EachButtonAsksForItsTooltipWhileThePointerIsOverIt)
{
    struct Case
    {
        const char* target;
        const char* identifier;  // "" when no tooltip is asked for
        // The id of the localized text, or 0 when no tooltip is expected; the checks below branch
        // on it.
        uint32_t text;
    };
    const Case cases[] = {
        {"main_menu:/button_options", "/button_options", MainMenuForm::kOptionsTooltip},
        {"main_menu:/button_credits", "/button_credits", MainMenuForm::kCreditsTooltip},
        {"main_menu:/button_quit", "/button_quit", MainMenuForm::kQuitTooltip},
        {"main_menu:/title", "", 0},
    };
    // Time stands still until the test moves it, so the frames run below cannot bring the tooltip
    // up by themselves, however slow the machine is. The clock is shared by all the cases and only
    // moves forward.
    Plat::VirtualClock clock(10000 * 1000LL);
    Plat::Time::SetClock(&clock);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        if (&c != cases)
        {
            Restart();
        }
        // Added anew for each case, as Restart has put a fresh set of movies in place. It has to
        // be there before the pointer moves.
        TooltipPanel* panel =
            TooltipPanel::AddToLayer(*SFMovieManager::Instance(), TooltipPanel::kFrontEndLayer);
        MainMenuForm* menu = ShowMainMenu();
        ASSERT_NE(menu, nullptr);
        // Over a button first, so that the title case also leaves one.
        UIDriver driver = Driver(std::string("step { frame = 1, wait = "
                                             "'ui/movies/front_end/main_menu' }\n"
                                             "step { frame = 2, move = "
                                             "'main_menu:/button_quit' }\n"
                                             "step { frame = 4, move = '") +
                                 c.target + "' }\n");
        // Covers the move onto the quit button at frame 2 and the move to the case's target at
        // frame 4, with frames left for the last move to be handled.
        RunFrames(driver, 6);
        ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
        EXPECT_EQ(menu->GetHoveredButton(), c.identifier);
        const TooltipRequest& request = SFMovieManager::Instance()->GetTooltipRequest();
        // For the title, the request made by the quit button must have been withdrawn when the
        // pointer left it.
        if (c.text == 0)
        {
            EXPECT_EQ(request.kind, TooltipPanel::Kind_None);
        }
        else
        {
            EXPECT_EQ(request.kind, TooltipPanel::Kind_Generic);
            EXPECT_EQ(request.identifier, c.identifier);
            EXPECT_EQ(request.texts[1].GetText(), Localizer::GetString(c.text).GetText());
        }
        EXPECT_EQ(panel->GetShownIdentifier(), "") << "not before the rest";
        // Lets the rest time pass in one jump; the single frame after it is what gives the panel
        // the chance to react. For the title the expected identifier is empty, so there the check
        // shows that nothing came up.
        clock.Advance(250 * 1000LL);
        RunFrames(driver, 1);
        EXPECT_EQ(panel->GetShownIdentifier(), c.identifier);
    }
    // The real clock comes back before the local one goes out of scope.
    Plat::Time::SetClock(nullptr);
}

// A message box over a button takes the pointer: the button no longer asks for its tooltip.
TEST_F(FrontEndClickTest, AButtonUnderTheQuitQuestionAsksForNoTooltip)
{
    MainMenuForm* menu = ShowMainMenu();
    ASSERT_NE(menu, nullptr);
    UIDriver over = Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n"
        "step { frame = 2, move = 'main_menu:/button_options' }\n");
    RunFrames(over, 4);
    ASSERT_FALSE(over.HasFailed()) << over.GetError();
    // Bound as a reference to the movie manager's live request, so the same name shows the new
    // state at the end of the test.
    const TooltipRequest& request = SFMovieManager::Instance()->GetTooltipRequest();
    EXPECT_EQ(request.kind, TooltipPanel::Kind_Generic);
    menu->OnClickQuit("");
    ASSERT_EQ(m_boxes->GetBoxCount(), 1u);
    // The options button's place, inside the question's box.
    UIDriver boxed = Driver("step { frame = 2, move = { 0.5, 0.43 } }\n");
    RunFrames(boxed, 4);
    ASSERT_FALSE(boxed.HasFailed()) << boxed.GetError();
    // The pointer is still over the button's place, so only the box on top can have ended the
    // request.
    EXPECT_EQ(request.kind, TooltipPanel::Kind_None);
}

// The buttons of the message box and the popup menu raise the events their managers answer;
// the box's back takes a click and answers nothing.
TEST_F(FrontEndClickTest, OverlayButtonsRaiseTheEventsTheirManagersAnswer)
{
    // Receives the delegates of both managers and records the calls in order, so an answer given
    // twice would show up as an extra entry.
    struct Answers
    {
        void Box(int32_t id, int32_t kind) { boxes.push_back({id, kind}); }
        int32_t Pick(int32_t index, PopupMenuInfo::ItemData*)
        {
            picks.push_back(index);
            return index;
        }
        std::vector<std::pair<int32_t, int32_t>> boxes;
        std::vector<int32_t> picks;
    };
    struct Case
    {
        const char* what;
        const char* click;
        std::vector<std::pair<int32_t, int32_t>> boxes;  // (box id, button kind) answered
        std::vector<int32_t> picks;
    };
    // Each case runs on a fresh box manager, so its first box has id 0. The kinds 1 and 2 are
    // those passed to CreateMessageBox below: a click on button2 gives {0, 2}. Popup picks count
    // from 0, so the third item gives 2.
    const Case cases[] = {
        {"the box's first button", "message_box:/box/button1", {{0, 1}}, {}},
        {"the box's second button", "message_box:/box/button2", {{0, 2}}, {}},
        {"the box's back", "message_box:/box/back", {}, {}},
        {"the popup's first item", "popup_menu:/menu/item0", {}, {0}},
        {"the popup's third item", "popup_menu:/menu/item2", {}, {2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (&c != cases)
        {
            Restart();
        }
        // New for each case, so no answer carries over from the one before.
        Answers answers;
        // The movie named in the click decides which overlay is opened and which one the script
        // waits for.
        const bool box = std::string(c.click).starts_with("message_box");
        if (box)
        {
            m_boxes->CreateMessageBox(LocString(std::u16string_view(u"Title")),
                                      LocString(std::u16string_view(u"Text")), 1, 2,
                                      fastdelegate::MakeDelegate(&answers, &Answers::Box), nullptr);
        }
        else
        {
            PopupMenuInfo menu;
            menu.title = LocString(std::u16string_view(u"Menu"));
            for (const char16_t* text : {u"One", u"Two", u"Three"})
            {
                menu.items.push_back({LocString(std::u16string_view(text)),
                                      fastdelegate::MakeDelegate(&answers, &Answers::Pick),
                                      nullptr});
            }
            // Set before the menu is shown, so that both popup cases start with the pointer at the
            // same place.
            Plat::Input::SetCursorPos(0.25f, 0.25f);
            m_popup->Show(menu);
        }
        UIDriver driver = Driver(std::string("step { frame = 1, wait = 'ui/movies/front_end/") +
                                 (box ? "message_box" : "popup_menu") +
                                 "' }\nstep { frame = 2, click = '" + c.click + "' }\n");
        RunFrames(driver, 4);
        ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
        EXPECT_EQ(answers.boxes, c.boxes);
        EXPECT_EQ(answers.picks, c.picks);
        // A button's answer closes the box and a pick the menu; the back keeps the box open.
        EXPECT_EQ(m_boxes->HasMessageBoxes(), box && c.boxes.empty());
        // Holds for the box cases too, as they never show the popup.
        EXPECT_FALSE(m_popup->IsShown());
    }
}

TEST_F(FrontEndClickTest, InputBoxButtonsAnswerTheRequest)
{
    struct Case
    {
        const char* what;
        const char* click;
        std::vector<int32_t> accepted;
    };
    // The delegate gets 1 when the input is accepted and 0 when the box is closed; closing is also
    // an answer, not silence.
    const Case cases[] = {
        {"ok", "input_box:/button_ok", {1}},
        {"close", "input_box:/button_close", {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (&c != cases)
        {
            Restart();
        }
        struct Answers
        {
            void Answer(int32_t accepted, const LocString&) { got.push_back(accepted); }
            std::vector<int32_t> got;
        } answers;
        // The fixture does not set up this manager, so each case adds its own. The update with no
        // elapsed time comes before Show, as in SetUp, to give the new movie its view.
        auto* input = new InputBoxManager(&m_modal);
        SFMovieManager::Instance()->AddMovie(input, InputBoxManager::kLayer);
        SFMovieManager::Instance()->Update(0.0f);
        input->Show(LocString(std::u16string_view(u"Name")), LocString(), 16,
                    fastdelegate::MakeDelegate(&answers, &Answers::Answer));
        UIDriver driver = Driver(std::string("step { frame = 1, wait = "
                                             "'ui/movies/front_end/input_box' }\n"
                                             "step { frame = 2, click = '") +
                                 c.click + "' }\n");
        RunFrames(driver, 4);
        ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
        // Compares the whole list, so a second answer to the same request would fail as well.
        EXPECT_EQ(answers.got, c.accepted);
        EXPECT_FALSE(input->IsShown());
    }
}

// The small one-button box's return button is a widget: a click reaches its delegate.
TEST_F(FrontEndClickTest, TheOneButtonBoxsReturnButtonIsClickable)
{
    auto* panel = new MessageBoxOneButtonPanel();
    SFMovieManager::Instance()->AddMovie(panel, 7);
    SFMovieManager::Instance()->Update(0.0f);
    // The return button is fetched from the panel below, so the movie has to be loaded first.
    ASSERT_TRUE(panel->HasMovieView());
    int32_t released = 0;
    struct Counter
    {
        // Points at the test's local count, which outlives the frames in which the delegate can be
        // called.
        int32_t* count;
        void Released(SFWidget*, const char*) { ++*count; }
    } counter{&released};
    // Bound to the release, so the delegate runs when the button is let go and one full click
    // counts once.
    panel->GetReturnButton()->SetPressDelegate(
        SFWidget::Press_Release, fastdelegate::MakeDelegate(&counter, &Counter::Released));
    UIDriver driver = Driver(
        "step { frame = 1, wait = 'ui/movies/message_boxes/message_box_small_1btn' }\n"
        "step { frame = 2, click = 'message_box_small_1btn:/button_return' }\n");
    RunFrames(driver, 4);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_EQ(released, 1);
}
}  // namespace
