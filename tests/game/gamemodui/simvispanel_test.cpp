// The world view's movie over the program's UI input road: binding it to a world-view state
// machine and a render view, a new area ending a box drag, the drag box handed to the render
// view before the movies are drawn, the render view over the session's visual side, and (through
// the in-game interface) input that a HUD movie consumed never reaching the world view.

#include "game/gamemodui/simvispanel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "engine/platform/options.h"
#include "engine/platform/window.h"
#include "engine/util/systemconfig.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/bindings/boxselectsm.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/panels/simvisrenderview.h"
#include "game/gamemodui/panels/worldrenderview.h"
#include "game/gamemodui/simvisinterface.h"
#include "game/gamemodui/worldviewsm.h"
#include "support/quietgameui.h"
#include "support/uiinputroad.h"

namespace
{
// Drives the world view's movie panel and its render view with made-up input and compares the
// calls that come out. Events pass through the platform queue first, so key state and cursor agree
// with them, and then go straight to a WorldViewSM or through the input handler stack of a whole
// ModUI. At the far end, recording classes turn viewport, box and update calls into text lines, so
// one vector comparison checks values and order together. Window size, input road and a few
// instances are process-wide, which is why they are set up and put back in pairs.
constexpr const char* kSource = "simvispanel_test";

// The session's key table: the first mouse button is the select action (19).
class SelectingGameUI : public testsupport::QuietGameUI
{
public:
    // Only the key is compared, not the event type, so press, release and drag events of the left
    // button all match.
    bool KeyEventMatchesBinding(int32_t bindingId, const Plat::InputEvent& event) const override
    {
        return bindingId == 19 && event.key == Plat::Key_MouseLeft;
    }
    // Reads the live key state instead of an event, so it answers true only once the press has
    // passed through Plat::Input. Feed sees to that before it hands an event on.
    bool IsBindingHeld(int32_t bindingId) const override
    {
        return bindingId == 19 && Plat::Input::IsKeyPressed(Plat::Key_MouseLeft);
    }
    SimVisInterface* GetSimVis() override { return simVis; }

    // Not owned. It stays null in SimVisPanelTest, which needs no visual side; the interface
    // fixture sets it before a test creates the ModUI.
    SimVisInterface* simVis = nullptr;
};

// "<what> x0 x1 y0 y1" with two decimals.
std::string Text(const char* what, float a, float b, float c, float d)
{
    // Two decimals keep float noise out of the string comparisons: 0.2f, 0.4f, 0.3f and 0.6f with
    // "box" give "box 0.20 0.40 0.30 0.60". snprintf cuts a text that is too long instead of
    // writing past the buffer.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s %.2f %.2f %.2f %.2f", what, static_cast<double>(a),
                  static_cast<double>(b), static_cast<double>(c), static_cast<double>(d));
    return buffer;
}

// Every call as a line.
class RecordingRenderView : public WorldRenderView
{
public:
    // The line holds edges in the order left, right, top, bottom, not a position and a size.
    void SetViewport(const Viewport& v) override
    {
        calls.push_back("viewport " + std::to_string(v.left) + " " + std::to_string(v.right) + " " +
                        std::to_string(v.top) + " " + std::to_string(v.bottom));
    }
    // The colours stay out of the line and are kept packed, so a test can check them as hex
    // values. They are those of the last box.
    void SetSelectionBox(const Math::Rect2f& box, const Math::Colour& edge,
                         const Math::Colour& fill) override
    {
        calls.push_back(Text("box", box.x0, box.x1, box.y0, box.y1));
        edgeColour = edge.Packed();
        fillColour = fill.Packed();
    }
    void Update() override { calls.push_back("update"); }

    std::vector<std::string> calls;
    uint32_t edgeColour = 0;
    uint32_t fillColour = 0;
};

// Records what a render view passes on to the session's visual side. Only rectangles and updates
// leave a line; SetValue and SetFactor are swallowed, so calls to them cannot upset a compared
// vector.
class RecordingSimVis : public SimVisInterface
{
public:
    void SetValue(uint32_t) override {}
    void SetFactor(float) override {}
    void DrawScreenRect(const ScreenRect& r, uint32_t a, uint32_t b) override
    {
        calls.push_back(Text("rect", r.left, r.right, r.top, r.bottom));
        colourA = a;
        colourB = b;
    }
    void Update() override { calls.push_back("update"); }
    void CollectAnimatorVisuals(std::vector<Visual*>& visuals) override { visuals.clear(); }

    std::vector<std::string> calls;
    uint32_t colourA = 0;
    uint32_t colourB = 0;
};

// A HUD movie over the whole window that takes every event it is offered.
class TakingMovie : public SFMovie
{
public:
    // Passes the panel's own movie path, so the HUD movie needs no movie file of its own.
    TakingMovie() : SFMovie(SimVisPanel::kMoviePath) {}
    bool HitTest(float, float) override { return true; }
    bool OnInputEvent(const Plat::InputEvent&, bool, bool) override { return true; }
};

// Positions are fractions of the window, so the default of 0.5 and 0.5 is its middle.
Plat::InputEvent Event(Plat::InputDevice device, Plat::InputEventType type, Plat::InputKey key,
                       float x = 0.5f, float y = 0.5f)
{
    Plat::InputEvent event;
    event.device = device;
    event.type = type;
    event.key = key;
    event.x = x;
    event.y = y;
    return event;
}

Plat::InputEvent Mouse(Plat::InputEventType type, Plat::InputKey key, float x, float y)
{
    return Event(Plat::InputDevice_Mouse, type, key, x, y);
}

// Through the platform queue (held keys and the cursor follow), then to `handle`.
template <typename Handler>
void Feed(const Plat::InputEvent& event, Handler handle)
{
    // The loop runs until the queue is empty, so no event is left over for the next Feed. The
    // handler gets the polled event, not the argument.
    Plat::Input::PushEvent(event);
    Plat::Input::Poll();
    Plat::InputEvent polled;
    while (Plat::Input::PopEvent(polled))
    {
        handle(polled);
    }
}

// Holds a state machine and a panel side by side without a ModUI; a test binds them itself, so it
// can also look at the unbound state.
class SimVisPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper leaves only that helper. The macro ends SetUp as well,
        // so nothing is built on an input road that did not open.
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad(kSource));
        context.gameUI = &gameUI;
        view = std::make_unique<WorldViewSM>(services, context);
        panel = std::make_unique<SimVisPanel>();
        ASSERT_TRUE(panel->HasMovieView());
    }
    void TearDown() override
    {
        // The panel goes first, because Bind may have given it a raw pointer to the view.
        panel.reset();
        view.reset();
        testsupport::CloseUIInputRoad(kSource);
        // A test may leave the window at 800 by 600, while the binding test expects "viewport 0
        // 1024 0 768".
        Plat::Window::SetClientSize(1024, 768);
    }

    // A press at (0.2, 0.3) and, when `drag`, a drag to (0.4, 0.6).
    void Press(bool drag)
    {
        // The events go to the view directly, past the panel, so they do not add to the panel's
        // input event count.
        auto toView = [this](const Plat::InputEvent& e) { view->HandleInput(e); };
        Feed(Mouse(Plat::InputEvent_MouseMove, Plat::Key_None, 0.2f, 0.3f), toView);
        Feed(Mouse(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft, 0.2f, 0.3f), toView);
        if (drag)
        {
            // The drag is reported at (0.3, 0.4), but the box starts where the button went down.
            // With the move to (0.4, 0.6) it spans 0.2 to 0.4 across and 0.3 to 0.6 down.
            Feed(Mouse(Plat::InputEvent_DragBegin, Plat::Key_MouseLeft, 0.3f, 0.4f), toView);
            Feed(Mouse(Plat::InputEvent_MouseMove, Plat::Key_None, 0.4f, 0.6f), toView);
        }
    }

    SelectingGameUI gameUI;
    UICreationContext context;
    WorldViewContext services;
    std::unique_ptr<WorldViewSM> view;
    std::unique_ptr<SimVisPanel> panel;
    RecordingRenderView render;
};

TEST_F(SimVisPanelTest, BindingGivesTheWorldTheWindowAndActivatesIt)
{
    ASSERT_FALSE(view->IsAttached());
    panel->Bind(view.get(), &render);
    // The whole vector is compared: binding makes this one call and does not step the render view.
    EXPECT_EQ(render.calls, std::vector<std::string>{"viewport 0 1024 0 768"});
    EXPECT_EQ(view->GetBoxSelect().GetViewRect(), (Math::Rect2f{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(view->IsAttached());
    EXPECT_EQ(panel->GetWorldView(), view.get());

    // Bound, the state machine's answer is the panel's; an input sink unbinds the world.
    const Plat::InputEvent press =
        Mouse(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft, 0.5f, 0.5f);
    EXPECT_TRUE(panel->OnInputEvent(press, true, false));
    EXPECT_EQ(view->GetBoxSelect().GetState(), BoxSelectSM::kPressed);
    // Takes the Bind overload for an input sink. The sink is empty, so the same press now finds
    // nobody to consume it and the answer turns to false.
    panel->Bind(SimVisPanel::WorldInput{});
    EXPECT_EQ(panel->GetWorldView(), nullptr);
    EXPECT_FALSE(panel->OnInputEvent(press, true, false));
    // Nothing bound at all: the movie still lays out and draws nothing of the world.
    panel->Bind(nullptr, nullptr);
    panel->UpdateViewport();
    panel->PreRender();
    // Both presses count, the one the view took and the one nobody took: the counter tells what
    // was offered, not what was consumed.
    EXPECT_EQ(panel->GetInputEventCount(), 2u);
}

// The same size change meets three states of the view. A running drag falls back to idle, while a
// press that has not become a drag keeps both its state and its mode.
TEST_F(SimVisPanelTest, ANewAreaEndsARunningBoxDragOnly)
{
    struct Case
    {
        const char* name;
        bool press;
        bool drag;
        int32_t stateAfter;
        int32_t modeAfter;
    };
    const Case cases[] = {
        {"dragging", true, true, BoxSelectSM::kIdle, WorldViewSM::kModeIdle},
        {"pressed without a drag", true, false, BoxSelectSM::kPressed,
         WorldViewSM::kModeDragSelect},
        {"idle", false, false, BoxSelectSM::kIdle, WorldViewSM::kModeIdle},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Rebuilds the fixture by hand, so each row starts with a new view and panel in a window
        // of 1024 by 768. The render member is not rebuilt and keeps the lines of earlier rows,
        // hence the check of calls.back() further down.
        TearDown();
        SetUp();
        panel->Bind(view.get(), &render);
        if (c.press)
        {
            Press(c.drag);
        }
        // Makes sure of the starting point: without a drag in progress, the first row would find
        // an idle view for the wrong reason.
        ASSERT_EQ(view->GetBoxSelect().GetState() == BoxSelectSM::kDragging, c.drag);
        ASSERT_TRUE(Plat::Window::SetClientSize(800, 600));
        panel->UpdateViewport();
        EXPECT_EQ(view->GetBoxSelect().GetState(), c.stateAfter);
        EXPECT_EQ(view->GetMode(), c.modeAfter);
        EXPECT_EQ(render.calls.back(), "viewport 0 800 0 600");
        // The box area is in fractions of the window, so it stays 0 to 1 while the viewport, in
        // pixels, changes.
        EXPECT_EQ(view->GetBoxSelect().GetViewRect(), (Math::Rect2f{0.0f, 1.0f, 0.0f, 1.0f}));
        // The movie covers the new window from its top left corner.
        GFxPtr<GFxMovieView> movie(panel->GetMovieView());
        ASSERT_TRUE(movie);
        GFxViewport viewport;
        movie->GetViewport(&viewport);
        EXPECT_EQ(
            (std::vector<int32_t>{viewport.left, viewport.top, viewport.width, viewport.height}),
            (std::vector<int32_t>{0, 0, 800, 600}));
        // No box is left to draw.
        render.calls.clear();
        // The pressed row gives no box line either, since a press without a drag has no rectangle
        // to show.
        panel->PreRender();
        EXPECT_EQ(render.calls, std::vector<std::string>{"update"});
    }

    // One cell of a window split between two monitors: the box's area is half the window.
    int32_t left = 5, top = 5, width = 0, height = 0;
    // The window is still 800 by 600 from the last row, so a cell 400 wide ends at 400 / 800 =
    // 0.5. The last four arguments are outputs: left and top go in as 5 and come back as 0.
    panel->AdjustViewport(400, 600, 1.0f, left, top, width, height);
    EXPECT_EQ((std::vector<int32_t>{left, top, width, height}),
              (std::vector<int32_t>{0, 0, 400, 600}));
    EXPECT_EQ(render.calls.back(), "viewport 0 400 0 600");
    EXPECT_EQ(view->GetBoxSelect().GetViewRect(), (Math::Rect2f{0.0f, 0.5f, 0.0f, 1.0f}));
}

// PreRender hands over the box, if there is one, and only then steps the render view, so the step
// already knows the box of this frame.
TEST_F(SimVisPanelTest, BeforeDrawingTheRenderViewGetsTheDraggedBoxThenItsStep)
{
    panel->Bind(view.get(), &render);
    // Drops the viewport line written by Bind.
    render.calls.clear();
    panel->PreRender();
    EXPECT_EQ(render.calls, std::vector<std::string>{"update"});

    Press(true);
    render.calls.clear();
    panel->PreRender();
    EXPECT_EQ(render.calls, (std::vector<std::string>{"box 0.20 0.40 0.30 0.60", "update"}));
    // The test sets no colours, so these values are the panel's own choice.
    EXPECT_EQ(render.edgeColour, 0xFF59ECFCu);
    EXPECT_EQ(render.fillColour, 0x26006277u);
}

TEST(SimVisRenderView, TheBoxIsTheVisualSidesRectangleCutToTheViewport)
{
    // Round numbers for the conversion from pixels to fractions: an edge at 500 of 1000 across is
    // 0.5, and one at 250 of 500 down is 0.5 too.
    ASSERT_TRUE(Plat::Window::SetClientSize(1000, 500));
    struct Case
    {
        WorldRenderView::Viewport viewport;
        Math::Rect2f box;
        const char* drawn;  // null: nothing
    };
    // In the second row the viewport ends at 0.5, so the box's right edge is cut from 0.8 to 0.50.
    // In the third the box starts at 0.6, beyond that edge, and nothing is drawn. The fourth has
    // an empty viewport, which does not cut at all, so the box passes unchanged.
    const Case cases[] = {
        {{0, 1000, 0, 500}, {0.2f, 0.4f, 0.3f, 0.6f}, "rect 0.20 0.40 0.30 0.60"},
        {{0, 500, 0, 500}, {0.2f, 0.8f, 0.3f, 0.6f}, "rect 0.20 0.50 0.30 0.60"},
        {{0, 500, 0, 250}, {0.6f, 0.8f, 0.3f, 0.6f}, nullptr},
        {{0, 0, 0, 0}, {0.6f, 0.8f, 0.3f, 0.6f}, "rect 0.60 0.80 0.30 0.60"},
    };
    for (const Case& c : cases)
    {
        RecordingSimVis simVis;
        SimVisRenderView render(simVis);
        render.SetViewport(c.viewport);
        // The parts fill the packed value from the lowest byte up: 252, 236, 89, 255 are FC, EC,
        // 59, FF and give 0xFF59ECFC; 119, 98, 0, 38 give 0x26006277.
        render.SetSelectionBox(c.box, Math::Colour{252, 236, 89, 255},
                               Math::Colour{119, 98, 0, 38});
        render.Update();
        std::vector<std::string> expected;
        if (c.drawn != nullptr)
        {
            expected.emplace_back(c.drawn);
        }
        expected.emplace_back("update");
        EXPECT_EQ(simVis.calls, expected) << c.viewport.right << " " << c.box.x0;
        if (c.drawn != nullptr)
        {
            EXPECT_EQ(simVis.colourA, 0xFF59ECFCu);
            EXPECT_EQ(simVis.colourB, 0x26006277u);
        }
    }
    // There is no fixture here to put the window size back for the tests that follow.
    ASSERT_TRUE(Plat::Window::SetClientSize(1024, 768));
}

// Through the in-game interface: the input stack, the HUD's movies, the world view's movie on
// top and the session's visual side behind the render view.
class SimVisThroughTheInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad(kSource));
        // The config, the command line and the ModSetup instance are process-wide and have to be
        // in place before a test calls ModUI::Create. The command line holds a program name alone,
        // so it sets no options.
        SystemConfig::Initialize();
        const char* argv[] = {"afl2"};
        Plat::Options::SetCommandLine(1, argv);
        m_setup.Reset();
        m_setup.SetGameType(4);
        ModSetup::SetInstance(&m_setup);
        gameUI.simVis = &simVis;
        context.gameUI = &gameUI;
    }
    void TearDown() override
    {
        // The UI goes first, while the setup, config and input road it was created under still
        // exist. This also cleans up after a test that stopped at a failed assertion. The instance
        // is cleared next, since it points to a member of this fixture.
        ModUI::Destroy();
        ModSetup::SetInstance(nullptr);
        SystemConfig::Shutdown();
        testsupport::CloseUIInputRoad(kSource);
    }

    // Sends the event into the handler stack instead of to a chosen receiver, so the order of the
    // handlers decides who sees it.
    static void Dispatch(const Plat::InputEvent& event)
    {
        Feed(event, [](const Plat::InputEvent& e)
             { InputHandlerStack::Instance()->DispatchEvent(e, false); });
    }

    ModSetup m_setup;
    SelectingGameUI gameUI;
    RecordingSimVis simVis;
    UICreationContext context;
};

// Each row creates a ModUI, adds the taking movie if asked, sends one press and reads from the
// panel's counter whether the press came through.
TEST_F(SimVisThroughTheInterfaceTest, InputAHUDMovieConsumedNeverReachesTheWorldView)
{
    struct Case
    {
        const char* name;
        bool hudTakes;
        Plat::InputDevice device;
        Plat::InputKey key;
        bool reachesWorld;
    };
    const Case cases[] = {
        {"press, no HUD movie", false, Plat::InputDevice_Mouse, Plat::Key_MouseLeft, true},
        {"press taken by a HUD movie", true, Plat::InputDevice_Mouse, Plat::Key_MouseLeft, false},
        {"key, no HUD movie", false, Plat::InputDevice_Keyboard, static_cast<Plat::InputKey>('A'),
         true},
        {"key taken by a HUD movie", true, Plat::InputDevice_Keyboard,
         static_cast<Plat::InputKey>('A'), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModUI& ui = *ModUI::Create(nullptr, nullptr, context);
        SimVisPanel* panel = ui.GetSimVisPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->GetWorldView(), ui.GetWorldView());
        if (c.hudTakes)
        {
            SFMovieManager::Instance()->AddMovie(new TakingMovie(), 0);
            // The movie has to be in place before the press is sent, so the manager's queued
            // requests are carried out now.
            SFMovieManager::Instance()->ProcessRequestQueue();
        }
        // The check below uses the difference, so events counted earlier do not matter.
        const uint32_t before = panel->GetInputEventCount();
        Dispatch(Event(c.device, Plat::InputEvent_KeyPress, c.key, 0.5f, 0.5f));
        EXPECT_EQ(panel->GetInputEventCount() - before, c.reachesWorld ? 1u : 0u);
        if (c.device == Plat::InputDevice_Mouse)
        {
            // The select press started the world view's box selection only when it got there.
            EXPECT_EQ(ui.GetWorldView()->GetBoxSelect().GetState(),
                      c.reachesWorld ? BoxSelectSM::kPressed : BoxSelectSM::kIdle);
        }
        // Pairs the press, so the button or key is not still held when the next row starts. It
        // comes after the checks and cannot change them.
        Dispatch(Event(c.device, Plat::InputEvent_KeyRelease, c.key, 0.5f, 0.5f));
        ModUI::Destroy();
    }
}

// Follows one drag the whole way: platform events, handler stack, world view, the movie's drawing
// and at last the rectangle on the visual side.
TEST_F(SimVisThroughTheInterfaceTest, TheInterfaceDrawsTheDraggedBoxOnTheSessionsVisualSide)
{
    ModUI& ui = *ModUI::Create(nullptr, nullptr, context);
    ASSERT_NE(ui.GetSimVisPanel(), nullptr);
    ASSERT_NE(ui.GetSimVisPanel()->GetRenderView(), nullptr);
    Dispatch(Mouse(Plat::InputEvent_MouseMove, Plat::Key_None, 0.2f, 0.3f));
    Dispatch(Mouse(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft, 0.2f, 0.3f));
    Dispatch(Mouse(Plat::InputEvent_DragBegin, Plat::Key_MouseLeft, 0.3f, 0.4f));
    Dispatch(Mouse(Plat::InputEvent_MouseMove, Plat::Key_None, 0.4f, 0.6f));
    ASSERT_EQ(ui.GetWorldView()->GetBoxSelect().GetState(), BoxSelectSM::kDragging);
    // Drops what was recorded while the UI was created and the drag was fed, so the vector holds a
    // single frame.
    simVis.calls.clear();
    SFMovieManager::Instance()->RenderTopMovie();
    EXPECT_EQ(simVis.calls, (std::vector<std::string>{"rect 0.20 0.40 0.30 0.60", "update"}));
    // The box is drawn as it stood; then the tracker follows the pointer for the next frame.
    Plat::Input::SetCursorPos(0.7f, 0.9f);
    simVis.calls.clear();
    SFMovieManager::Instance()->RenderTopMovie();
    SFMovieManager::Instance()->RenderTopMovie();
    // No event was sent, only the cursor moved. The first frame still ends at 0.40 and 0.60, the
    // second at 0.70 and 0.90; the corner where the press began stays at 0.20 and 0.30.
    EXPECT_EQ(simVis.calls, (std::vector<std::string>{"rect 0.20 0.40 0.30 0.60", "update",
                                                      "rect 0.20 0.70 0.30 0.90", "update"}));
    // Not attached: the box is still drawn but the trackers rest.
    ui.GetWorldView()->SetAttached(false);
    Plat::Input::SetCursorPos(0.4f, 0.6f);
    // A running tracker would pick up (0.4, 0.6) in this frame and show it in the next, so the
    // next frame is the one to check.
    SFMovieManager::Instance()->RenderTopMovie();
    simVis.calls.clear();
    SFMovieManager::Instance()->RenderTopMovie();
    EXPECT_EQ(simVis.calls.front(), "rect 0.20 0.70 0.30 0.90");
    ui.GetWorldView()->SetAttached(true);

    // The window changes size mid-drag: the drag ends and nothing more is drawn.
    ASSERT_TRUE(Plat::Window::SetClientSize(800, 600));
    // Reaches the panel's layout through the manager, where the panel tests call UpdateViewport
    // themselves.
    SFMovieManager::Instance()->RelayoutAll();
    EXPECT_EQ(ui.GetWorldView()->GetBoxSelect().GetState(), BoxSelectSM::kIdle);
    EXPECT_EQ(ui.GetWorldView()->GetMode(), WorldViewSM::kModeIdle);
    simVis.calls.clear();
    SFMovieManager::Instance()->RenderTopMovie();
    EXPECT_EQ(simVis.calls, std::vector<std::string>{"update"});
    // The button has been down since the press; the release keeps it from counting as held later
    // on.
    Dispatch(Mouse(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft, 0.4f, 0.6f));
    ASSERT_TRUE(Plat::Window::SetClientSize(1024, 768));
}
}  // namespace
