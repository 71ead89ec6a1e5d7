/*
 * Drives the tooltip panel on a recording movie view and a virtual clock, so its delays are tested
 * to the millisecond without sleeping. A test fills the tooltip request held by the movie manager,
 * advances the clock, updates the panel, then reads the panel's calls from the journal and its
 * place from the view's viewport. Pointer moves are handed straight to the panel, while mouse
 * buttons go through the platform's input queue. Other tests check the movie description, the
 * wargear value list, the panel on the real movie runtime, and the path through the manager's own
 * update.
 */
#include "game/gamemodui/panels/tooltippanel.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/platform/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "engine/platform/window.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
constexpr int64_t kMs = 1000;  // microseconds

// A recording view of a stage of the given size, its viewport over the whole stage.
struct RecordedView
{
    RecordedView(float width, float height)
        : definition(GFxNew<RecordingMovieDef>("tooltip.uid", width, height)),
          view(definition->CreateInstance(true))
    {
        GFxViewport viewport;
        viewport.width = static_cast<int32_t>(width);
        viewport.height = static_cast<int32_t>(height);
        // The viewport covers the whole stage, so stage units and pixels agree until a test
        // changes the window.
        view->SetViewport(viewport);
    }
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }

    // Declared before the view, because the constructor makes the view from it and members are
    // initialised in this order.
    GFxPtr<RecordingMovieDef> definition;
    GFxPtr<GFxMovieView> view;
};

// The device is the mouse even when the key is a keyboard key, as in the Key_Space press below;
// only type and key vary.
Plat::InputEvent Event(Plat::InputEventType type, Plat::InputKey key)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Mouse;
    event.key = key;
    return event;
}

// Stands for whatever lies under the pointer in the game world. An empty text means there is
// nothing to show, whatever the identifier says.
class HoverText : public TooltipPanel::HoverTextSource
{
public:
    bool GetHoverText(std::u16string& out, std::string& identifier) override
    {
        out = text;
        identifier = id;
        return !text.empty();
    }
    std::u16string text;
    std::string id;
};

// The panel on a recording view of a 1024 x 768 stage in a window of the same size (so one
// movie unit is one pixel), on a virtual clock.
class TooltipPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is moved on and installed before the panel exists, so any time the panel
        // reads, from its construction on, is virtual time.
        clock.Advance(10000 * kMs);
        Plat::Time::SetClock(&clock);
        ASSERT_TRUE(Plat::Window::SetClientSize(1024, 768));
        // The manager has to exist first: the request that the tests fill and the panel reads
        // belongs to it.
        SFMovieManager::Create();
        panel = std::make_unique<TooltipPanel>(movie.view.Get());
    }
    void TearDown() override
    {
        // The panel goes first, while the manager, input and clock it works with still exist. The
        // clock is uninstalled last, before the fixture that owns it is destroyed.
        panel.reset();
        SFMovieManager::Destroy();
        Plat::Input::Shutdown();
        Plat::Window::Shutdown();
        Plat::Time::SetClock(nullptr);
    }

    RecordingMovieView& Recording() const { return movie.Recording(); }
    // The request is shared, and stays as it was written until someone resets or refills it, so
    // repeated updates see the same question.
    TooltipRequest& Request() const { return SFMovieManager::Instance()->GetTooltipRequest(); }
    // A plain tooltip asked for by the widget at `path`.
    void AskPlain(const char* path, const char16_t* title) const
    {
        // Reset first, so that nothing of an earlier request, such as its widget, is left beside
        // the new kind, identifier and texts.
        TooltipRequest& request = Request();
        request.Reset();
        request.kind = TooltipPanel::Kind_Generic;
        request.SetIdentifier(path);
        request.texts[0] = LocString(std::u16string_view(title));
        request.texts[1] = LocString(std::u16string_view(u"text"));
    }
    // Starts the rest again: a plain tooltip comes only when more than 200 ms have passed since
    // the last move.
    void Move()
    {
        panel->OnInputEvent(Event(Plat::InputEvent_MouseMove, Plat::Key_None), false, false);
    }
    // Only the clock moves here. The panel notices the passed time at its next update, so a wait
    // without an update changes nothing.
    void Wait(int64_t ms) { clock.Advance(ms * kMs); }
    void Update() { panel->OnUpdate(0.0f); }
    // An update of a frame in which no widget asks (the manager resets the request first).
    void FrameWithoutWidget()
    {
        Request().Reset();
        Update();
    }
    // Counts from the last time the journal was cleared, not from the last tooltip.
    size_t Shown() const { return Recording().InvokeCount("ShowGeneric"); }
    // Sets the two movie variables from which the panel reads the size of its box. The recorder
    // draws nothing, so a test has to supply the size itself.
    void SetContentSize(double width, double height) const
    {
        Recording().SetVariable("_level0.g_tooltip_width", GFxValue::MakeNumber(width));
        Recording().SetVariable("_level0.g_tooltip_height", GFxValue::MakeNumber(height));
    }
    GFxViewport Viewport() const
    {
        GFxViewport viewport;
        movie.view->GetViewport(&viewport);
        return viewport;
    }

    Plat::VirtualClock clock;
    RecordedView movie{1024.0f, 768.0f};
    std::unique_ptr<TooltipPanel> panel;
};

TEST(TooltipPanelMovie, TheMovieAnswersEveryCallOfThePanel)
{
    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/message_boxes/tooltip.uid", movie,
        error))
        << error;
    UIContract contract;
    // The functions the panel calls by name on its movie. One missing from the description would
    // come back in the list compared below.
    contract.calls = {"ShowGeneric",   "ShowGeneric2",      "ShowUpgrade",
                      "ShowSelection", "ShowMissionReward", "ShowWargear",
                      "Hide",          "HideAll",           "Receive_IsBastionActive"};
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
    // The stage spans the screen: one movie unit is one pixel at 1024 x 768.
    EXPECT_EQ(movie.width, 1024.0f);
    EXPECT_EQ(movie.height, 768.0f);
    for (const GFxClipNode& clip : movie.clips)
    {
        // A box that starts visible would be on screen before the first request.
        EXPECT_FALSE(clip.visible &&
                     (clip.path == "/generic" || clip.path == "/record" || clip.path == "/wargear"))
            << clip.path << " is shown before it is asked for";
    }
}

TEST_F(TooltipPanelTest, RegistersWhileItLives)
{
    EXPECT_EQ(TooltipPanel::Instance(), panel.get());
    EXPECT_EQ(GetPanelMovieID(TooltipPanel::kPanelSlot), panel->GetMovieId());
    // The panel neither counts as hit nor consumes the event, so the pointer still reaches the
    // widgets beneath a tooltip.
    EXPECT_FALSE(panel->HitTest(10.0f, 10.0f));
    EXPECT_FALSE(
        panel->OnInputEvent(Event(Plat::InputEvent_MouseMove, Plat::Key_None), true, false));
    // Ends the panel early to see it unregister; TearDown then resets an empty pointer, which does
    // nothing.
    panel.reset();
    EXPECT_EQ(TooltipPanel::Instance(), nullptr);
    EXPECT_EQ(GetPanelMovieID(TooltipPanel::kPanelSlot), PanelMovieIDs::kNoMovie);
}

TEST_F(TooltipPanelTest, APlainTooltipWaitsForMoreThan200msWithoutInput)
{
    // One update: the time waited before it, whether the pointer moves first, and the total of
    // tooltips sent after it.
    struct Step
    {
        int64_t waitMs;
        bool move;  // a pointer move before the update
        size_t shown;
    };
    // The updates fall 0, 100, 200, 201 and 701 ms after the move. The limit is strict, so 200
    // shows nothing and 201 shows the tooltip.
    const Step steps[] = {
        {0, true, 0},  {100, false, 0}, {100, false, 0},  // exactly 200 ms: not yet
        {1, false, 1}, {500, false, 1},                   // kept, not sent again
    };
    Move();
    AskPlain("/play_btn", u"Play");
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        Wait(steps[i].waitMs);
        if (steps[i].move)
        {
            Move();
        }
        Update();
        EXPECT_EQ(Shown(), steps[i].shown) << "step " << i;
    }
    EXPECT_EQ(*Recording().LastInvokeArgs("ShowGeneric"),
              (std::vector<GFxStoredValue>{GFxStoredValue::StringW(u"Play"),
                                           GFxStoredValue::StringW(u"text")}));
    EXPECT_EQ(panel->GetShownIdentifier(), "/play_btn");

    // A key press (a key event, not a move) does not restart the rest.
    AskPlain("/PLAY_BTN", u"Play");  // the same widget, however the case
    panel->OnInputEvent(Event(Plat::InputEvent_KeyPress, Plat::Key_Space), false, false);
    Update();
    // No hide means that neither the key press nor the different case made the panel take this for
    // another tooltip.
    EXPECT_EQ(Recording().InvokeCount("Hide"), 0u);
}

TEST_F(TooltipPanelTest, MovingFromWidgetToWidgetHidesThenWaits)
{
    Move();
    AskPlain("/play_btn", u"Play");
    Wait(201);
    Update();
    ASSERT_EQ(Shown(), 1u);

    // The hide and show counts are running totals, so the tooltip that went up before the loop is
    // already in them.
    struct Step
    {
        int64_t waitMs;
        size_t hides;
        size_t shown;
    };
    const Step steps[] = {
        {0, 1, 1},    // the first goes at once, the second does not come yet
        {200, 1, 1},  // 200 ms after the hide: still nothing
        {1, 1, 2},    // then the second
    };
    // No move is sent with the new request, so the second delay can only be counted from the hide
    // of the first tooltip.
    AskPlain("/options_btn", u"Options");
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        Wait(steps[i].waitMs);
        Update();
        EXPECT_EQ(Recording().InvokeCount("Hide"), steps[i].hides) << "step " << i;
        EXPECT_EQ(Shown(), steps[i].shown) << "step " << i;
    }
    EXPECT_EQ(Recording().LastInvokeArgs("ShowGeneric")->front(),
              GFxStoredValue::StringW(u"Options"));
    EXPECT_EQ(panel->GetShownIdentifier(), "/options_btn");

    // Leaving every widget hides it.
    Request().Reset();
    // With an empty request the hide comes in this very update, without a delay.
    Update();
    EXPECT_EQ(Recording().InvokeCount("Hide"), 2u);
    EXPECT_TRUE(panel->GetShownIdentifier().empty());
}

TEST_F(TooltipPanelTest, MouseButtonsHideAndShowNothing)
{
    // Walks the key codes from the left button to the last extra one; this relies on the mouse
    // keys being consecutive values.
    for (int32_t code = Plat::Key_MouseLeft; code <= Plat::Key_MouseX2; ++code)
    {
        const auto key = static_cast<Plat::InputKey>(code);
        // The counts below are per button, so the calls recorded for the previous button have to
        // go.
        Recording().Journal().Clear();
        Move();
        AskPlain("/play_btn", u"Play");
        Wait(201);
        Update();
        ASSERT_EQ(Shown(), 1u) << code;

        // The press is queued and polled, not handed to the panel, so the panel has to learn of it
        // from the platform's input state.
        Plat::Input::PushEvent(Event(Plat::InputEvent_KeyPress, key));
        Plat::Input::Poll();
        Update();
        EXPECT_EQ(Recording().InvokeCount("Hide"), 1u) << code;
        EXPECT_EQ(Recording().LastInvokeArgs("Hide")->front(), GFxStoredValue::Number(0)) << code;
        EXPECT_TRUE(panel->GetShownIdentifier().empty()) << code;
        // Five times the rest, so it is the held button and not the delay that keeps the tooltip
        // away.
        Wait(1000);
        Update();
        EXPECT_EQ(Shown(), 1u) << code << ": nothing while the button is held";

        Plat::Input::PushEvent(Event(Plat::InputEvent_KeyRelease, key));
        Plat::Input::Poll();
        Update();
        // No wait follows the release: the time spent with the button held already counts as rest.
        EXPECT_EQ(Shown(), 2u) << code << ": back once it is released";
        // Leaves nothing shown, so the next button starts with a fresh tooltip instead of keeping
        // this one.
        panel->HideAll();
    }
}

TEST_F(TooltipPanelTest, AHoverTextStaysForItsUnitAndGoesWithIt)
{
    HoverText hover;
    panel->SetHoverTextSource(&hover);
    hover.text = u"Tactical squad";
    hover.id = "unit:7";
    Move();
    Wait(201);
    // The hover text is used here because the emptied request names no widget.
    FrameWithoutWidget();
    ASSERT_EQ(Shown(), 1u);
    // A hover text has no title: it goes out as the second value, with an empty string in the
    // title's place.
    EXPECT_EQ(*Recording().LastInvokeArgs("ShowGeneric"),
              (std::vector<GFxStoredValue>{GFxStoredValue::StringW(u""),
                                           GFxStoredValue::StringW(u"Tactical squad")}));
    Wait(500);
    FrameWithoutWidget();
    EXPECT_EQ(Shown(), 1u);
    EXPECT_EQ(Recording().InvokeCount("Hide"), 0u);

    // Only the identifier changes while the text stays, so it is the identifier that tells one
    // tooltip from another.
    hover.id = "unit:8";  // another unit: hidden, then shown after the rest
    FrameWithoutWidget();
    EXPECT_EQ(Recording().InvokeCount("Hide"), 1u);
    Wait(201);
    FrameWithoutWidget();
    EXPECT_EQ(Shown(), 2u);

    hover.text.clear();  // off every unit
    FrameWithoutWidget();
    EXPECT_EQ(Recording().InvokeCount("Hide"), 2u);
    // The source is a local of this test and dies before the panel does, so the panel must let go
    // of it here.
    panel->SetHoverTextSource(nullptr);
}

// Where the tooltip goes: beside its anchor, or below the cursor, on the side away from the
// nearer edges, kept inside the viewport with its margin.
TEST_F(TooltipPanelTest, PlacementByQuadrantAndEdges)
{
    // By an anchor, x is its right edge, or its left edge minus the box width when it lies on the
    // right half: 900 - 200 = 700. y is its bottom, or its top minus the box height on the lower
    // half: 600 - 100 = 500. By the cursor, x starts at the pointer and y lies 24 below it: 0.25 x
    // 768 + 24 = 216. On the lower half the box ends at the pointer: 576 - 100 = 476.
    struct Case
    {
        const char* what;
        int32_t window[2];
        bool anchored;
        float rect[4];  // anchor: left, right, top, bottom (pixels); cursor: x, y fractions
        // In the movie's own units, while the expected place is in pixels: in the 2048 x 1536
        // window a box of 900 units is 1800 pixels wide.
        double content[2];
        int32_t expect[2];
    };
    // The margin is 64 units. Past the right edge, 460 + 600 exceeds 1024 - 64, so x becomes 1024
    // - 64 - 600 = 360. Off the left edge, 800 - 900 = -100 becomes 64, or 128 at scale 2. A box
    // that does not fit together with its margin starts at 0: 1000 + 64 is more than 1024, and 720
    // + 64 is more than 768.
    const Case cases[] = {
        {"anchor top left: right of and below it",
         {1024, 768},
         true,
         {100, 140, 100, 120},
         {200, 100},
         {140, 120}},
        {"anchor on the right half: to its left",
         {1024, 768},
         true,
         {900, 940, 100, 120},
         {200, 100},
         {700, 120}},
        {"anchor on the lower half: above it",
         {1024, 768},
         true,
         {100, 140, 600, 620},
         {200, 100},
         {140, 500}},
        {"anchor bottom right: left of and above it",
         {1024, 768},
         true,
         {900, 940, 600, 620},
         {200, 100},
         {700, 500}},
        {"cursor top left: below it",
         {1024, 768},
         false,
         {0.25f, 0.25f, 0, 0},
         {200, 100},
         {256, 216}},
        {"cursor on the right half: to its left",
         {1024, 768},
         false,
         {0.75f, 0.25f, 0, 0},
         {200, 100},
         {568, 216}},
        {"cursor on the lower half: above it",
         {1024, 768},
         false,
         {0.25f, 0.75f, 0, 0},
         {200, 100},
         {256, 476}},
        {"past the right edge comes back",
         {1024, 768},
         false,
         {0.45f, 0.1f, 0, 0},
         {600, 100},
         {1024 - 664, 100}},
        {"wider than the viewport with its margin: at x 0",
         {1024, 768},
         true,
         {100, 140, 100, 120},
         {1000, 100},
         {0, 120}},
        {"off the left edge: one margin in",
         {1024, 768},
         true,
         {800, 1000, 100, 120},
         {900, 100},
         {64, 120}},
        {"wider at scale 2: at x 0",
         {2048, 1536},
         true,
         {200, 280, 200, 240},
         {1000, 100},
         {0, 240}},
        {"off the left edge at scale 2: 64 x 2 in",
         {2048, 1536},
         true,
         {1600, 2000, 200, 240},
         {900, 100},
         {128, 240}},
        {"taller than the viewport: at y 0",
         {1024, 768},
         false,
         {0.25f, 0.25f, 0, 0},
         {200, 720},
         {256, 0}},
    };
    // The anchor: a widget of another movie whose clip reports its rectangle.
    RecordedView host(1024.0f, 768.0f);
    SFMovie hostMovie(host.view.Get(), "host");
    // Handed to the host movie on the next line and not deleted here.
    auto* button = new SFWidget(&hostMovie, "/btn");
    hostMovie.AddWidget(button);
    // Gives the widget's tooltip record some content: with an empty record an upgrade request
    // shows nothing.
    button->GetTooltip().SetText1(u"Upgrade");

    for (const Case& c : cases)
    {
        // The window changes from case to case under one panel, so the panel has to fit its
        // viewport to the current size when it shows.
        ASSERT_TRUE(Plat::Window::SetClientSize(c.window[0], c.window[1]));
        GFxViewport hostViewport;
        hostViewport.width = c.window[0];
        hostViewport.height = c.window[1];
        hostViewport.bufferWidth = c.window[0];
        hostViewport.bufferHeight = c.window[1];
        host.view->SetViewport(hostViewport);
        // Bounds in the host's stage units: scaled by the viewport over the native width.
        const float toStage = 1024.0f / static_cast<float>(c.window[0]);
        // The case's pixels are turned into the host's stage units, as its clip would report them:
        // in a 2048 wide window the left edge 1600 becomes 800. The panel has to scale them back.
        host.Recording().SetArrayAnswer("Receive_GetMovieClipBounds",
                                        {GFxStoredValue::Number(c.rect[0] * toStage),
                                         GFxStoredValue::Number(c.rect[1] * toStage),
                                         GFxStoredValue::Number(c.rect[2] * toStage),
                                         GFxStoredValue::Number(c.rect[3] * toStage)});
        SetContentSize(c.content[0], c.content[1]);
        // Drops the tooltip of the previous case, so the new content size is read and the place
        // worked out afresh.
        panel->HideAll();
        if (c.anchored)
        {
            TooltipRequest& request = Request();
            request.Reset();
            request.kind = TooltipPanel::Kind_Upgrade;
            // The widget is the anchor: its clip's bounds, answered above, decide the place. This
            // kind shows in the first update, without a rest.
            request.widget = button;
            Update();
            ASSERT_EQ(Recording().InvokeCount("ShowUpgrade") > 0, true) << c.what;
        }
        else
        {
            // The cursor position is given as fractions of the window, not pixels: 0.45 of 1024 is
            // 460 once truncated.
            Plat::Input::SetCursorPos(c.rect[0], c.rect[1]);
            Move();
            // The case's description doubles as the identifier. It differs from case to case, so
            // the check below proves that this case's tooltip is the one shown.
            AskPlain(c.what, u"Tip");
            Wait(201);
            Update();
            ASSERT_EQ(panel->GetShownIdentifier(), c.what);
        }
        // The size is kept as the movie gave it, not scaled to the window.
        EXPECT_EQ(panel->GetContentWidth(), static_cast<int32_t>(c.content[0])) << c.what;
        const GFxViewport viewport = Viewport();
        EXPECT_EQ(viewport.left, c.expect[0]) << c.what;
        EXPECT_EQ(viewport.top, c.expect[1]) << c.what;
        EXPECT_EQ(viewport.width, c.window[0]) << c.what;  // the stage scaled to the window
        Request().Reset();
        Update();
    }
}

TEST_F(TooltipPanelTest, MissingSizeVariablesKeepTheLastSize)
{
    SetContentSize(300, 80);
    Move();
    AskPlain("/a", u"A");
    Wait(201);
    Update();
    EXPECT_EQ(panel->GetContentWidth(), 300);
    // A string where a number is expected. The size read for the first tooltip must then survive
    // the showing of the second.
    Recording().SetVariable("_level0.g_tooltip_width", GFxValue::MakeString("wide"));
    AskPlain("/b", u"B");
    Update();  // hides /a
    Wait(201);
    Update();
    EXPECT_EQ(panel->GetShownIdentifier(), "/b");
    EXPECT_EQ(panel->GetContentWidth(), 300);
    EXPECT_EQ(panel->GetContentHeight(), 80);

    // Sizes that are no sizes keep the last one too; a good pair is taken, truncated.
    const struct
    {
        // The pair is taken or refused as a whole: not-a-number beside 50 keeps 300 x 80, and so
        // does 120 beside a bool. 1.0e12 is refused because it is beyond a 32-bit integer. 120.9
        // and 40.5 are cut to 120 and 40, not rounded.
        GFxValue width;
        GFxValue height;
        int32_t expectWidth;
        int32_t expectHeight;
    } cases[] = {
        {GFxValue::MakeNumber(std::nan("")), GFxValue::MakeNumber(50), 300, 80},
        {GFxValue::MakeNumber(1.0e12), GFxValue::MakeNumber(50), 300, 80},
        {GFxValue::MakeNumber(120), GFxValue::MakeBool(true), 300, 80},
        {GFxValue::MakeNumber(120.9), GFxValue::MakeNumber(40.5), 120, 40},
    };
    for (const auto& c : cases)
    {
        Recording().SetVariable("_level0.g_tooltip_width", c.width);
        Recording().SetVariable("_level0.g_tooltip_height", c.height);
        // The request for the second tooltip still stands, so hiding it and resting again makes
        // the panel show it anew and read the variables again.
        panel->HideAll();
        Wait(201);
        Update();
        EXPECT_EQ(panel->GetContentWidth(), c.expectWidth) << c.width.number;
        EXPECT_EQ(panel->GetContentHeight(), c.expectHeight) << c.width.number;
    }
}

// The identifier of a request is cut to 511 bytes, and the shown identifier with it.
TEST_F(TooltipPanelTest, LongIdentifiersAreCut)
{
    // 601 bytes with the slash; the cut leaves the slash and 510 letters.
    const std::string longPath = "/" + std::string(600, 'a');
    Move();
    AskPlain(longPath.c_str(), u"Long");
    EXPECT_EQ(Request().identifier.size(), TooltipRequest::kMaxIdentifier);
    Wait(201);
    Update();
    EXPECT_EQ(panel->GetShownIdentifier(), longPath.substr(0, 511));
    AskPlain(longPath.c_str(), u"Long");
    Update();
    // The long path is asked for again and cut again. If the panel compared it with an uncut copy,
    // the two would never match and the tooltip would be hidden.
    EXPECT_EQ(Recording().InvokeCount("Hide"), 0u);  // the same tooltip is kept
}

TEST_F(TooltipPanelTest, RecordTooltipsNeedTheWidgetsRecord)
{
    RecordedView host(1024.0f, 768.0f);
    SFMovie hostMovie(host.view.Get(), "host");
    auto* button = new SFWidget(&hostMovie, "/btn");
    hostMovie.AddWidget(button);
    struct Case
    {
        int32_t kind;
        const char* function;
    };
    // A selection request falls back to the upgrade function, so that function is expected in two
    // of the three cases.
    const Case cases[] = {
        {TooltipPanel::Kind_Upgrade, "ShowUpgrade"},
        {TooltipPanel::Kind_MissionReward, "ShowMissionReward"},
        {TooltipPanel::Kind_Selection, "ShowUpgrade"},  // no selection panel: an upgrade
    };
    for (const Case& c : cases)
    {
        // Two cases count the same function, so the journal must start empty for each.
        Recording().Journal().Clear();
        // The button is shared by the cases, so what the previous one wrote into its record has to
        // go before the "no record" check.
        button->GetTooltip().Clear();
        TooltipRequest& request = Request();
        request.Reset();
        request.kind = c.kind;
        request.widget = button;
        Update();
        EXPECT_EQ(Recording().InvokeCount(c.function), 0u) << c.function << ": no record";
        button->GetTooltip().SetText1(u"Plasma gun");
        button->GetTooltip().SetCosts(120.0f, 0.0f, 0.0f, 0.0f);
        button->GetTooltip().SetIcon("icon_plasma");
        // No time passes in this test: tooltips built from a widget's record skip the rest and,
        // unlike plain ones, are sent again at each update.
        Update();
        Update();  // every update while the kind stays
        ASSERT_EQ(Recording().InvokeCount(c.function), 2u) << c.function;
        const std::vector<GFxStoredValue>& args = *Recording().LastInvokeArgs(c.function);
        // The values are told apart by position alone, so the count is checked before they are
        // indexed.
        ASSERT_EQ(args.size(), 12u);
        EXPECT_EQ(args[0], GFxStoredValue::StringW(u"Plasma gun"));
        EXPECT_EQ(args[4], GFxStoredValue::Number(4));
        EXPECT_FALSE(args[5].GetStringW().empty());  // the first cost's text
        // The second cost is zero, which gives an empty text instead of a "0".
        EXPECT_TRUE(args[6].GetStringW().empty());
        EXPECT_EQ(args[11], GFxStoredValue::String("icon_plasma"));
    }
}

TEST_F(TooltipPanelTest, QueuedWargearTooltipsFollowAt800And200ms)
{
    for (int i = 1; i <= 3; ++i)
    {
        // A last argument of 1 puts the values in the queue, while 0, used further down, sends
        // them at once.
        panel->ShowWargearValues(nullptr, {GFxStoredValue::Number(i)}, 1);
    }
    EXPECT_EQ(Recording().InvokeCount("ShowWargear"), 0u);
    struct Step
    {
        int64_t atMs;  // after the queueing
        size_t shown;
    };
    // The first goes at the first update past 800 ms, and the others past 1000 and 1200. At
    // exactly 800 nothing has gone; at 1001 the second goes, and at 1201 the third. After that the
    // queue is empty, so 5000 adds nothing.
    const Step steps[] = {{800, 0},  {801, 1},  {1000, 1}, {1001, 2},
                          {1200, 2}, {1201, 3}, {5000, 3}};
    int64_t elapsed = 0;
    for (const Step& step : steps)
    {
        // The steps give times since the queueing, so only the difference is waited: from 800 to
        // 801 it is 1 ms.
        Wait(step.atMs - elapsed);
        elapsed = step.atMs;
        Update();
        EXPECT_EQ(Recording().InvokeCount("ShowWargear"), step.shown) << "t + " << step.atMs;
        if (step.shown > 0)
        {
            // The queued values were 1, 2 and 3, so the n-th call must carry n: first in, first
            // out.
            EXPECT_EQ(Recording().LastInvokeArgs("ShowWargear")->front(),
                      GFxStoredValue::Number(static_cast<double>(step.shown)));
        }
    }

    // Number 0 goes at once; hiding the wargear kind drops what waits.
    panel->ShowWargearValues(nullptr, {GFxStoredValue::Number(9)}, 0);
    EXPECT_EQ(Recording().InvokeCount("ShowWargear"), 4u);
    panel->ShowWargearValues(nullptr, {GFxStoredValue::Number(10)}, 1);
    panel->Hide(TooltipPanel::Kind_Wargear);
    EXPECT_EQ(panel->GetQueuedWargearCount(), 0u);
    panel->ShowWargearValues(nullptr, {GFxStoredValue::Number(11)}, 1);
    panel->Hide(TooltipPanel::Kind_Generic);
    // Hiding another kind leaves the wargear queue alone.
    EXPECT_EQ(panel->GetQueuedWargearCount(), 1u);
}

TEST_F(TooltipPanelTest, EnablingIsCounted)
{
    struct Case
    {
        std::vector<bool> calls;
        bool enabled;
    };
    // The results fit a count that starts at 1, never rises above 1 and means enabled while above
    // 0. Off, off, on runs 0, -1, 0 and stays off; one more on brings it to 1. On, on, off stays
    // at 1 twice and then drops to 0.
    const Case cases[] = {
        {{false, false, true}, false},
        {{false, false, true, true}, true},
        {{false, true}, true},
        {{true, true, false}, false},  // enabling never counts above one
        {{}, true},
    };
    for (const Case& c : cases)
    {
        // A new panel for each case, so that the count starts over; the fixture's panel is not
        // touched.
        TooltipPanel fresh(movie.view.Get());
        for (bool on : c.calls)
        {
            fresh.SetEnabled(on);
        }
        EXPECT_EQ(fresh.IsEnabled(), c.enabled) << c.calls.size();
    }

    // The panels of the loop wrote to this same view, so their calls are cleared before the
    // fixture's panel is counted.
    Recording().Journal().Clear();
    panel->SetEnabled(false);
    panel->SetEnabled(false);
    panel->SetEnabled(true);
    // The count runs 0, -1, 0, so even the enabling call leaves the panel off and hides everything
    // again.
    EXPECT_EQ(Recording().InvokeCount("HideAll"), 3u);  // every call that leaves it off
    Move();
    AskPlain("/play_btn", u"Play");
    Wait(1000);
    Update();
    EXPECT_EQ(Shown(), 0u);  // disabled: nothing shows
    // With 0 these values would go at once, so only the disabled state can hold them back.
    panel->ShowWargearValues(nullptr, {GFxStoredValue::Number(1)}, 0);
    EXPECT_EQ(Recording().InvokeCount("ShowWargear"), 0u);
    panel->SetEnabled(true);
    // The tooltip comes without a new wait: the 1000 ms that passed while the panel was off count
    // as rest.
    Update();
    EXPECT_EQ(Shown(), 1u);
}
}  // namespace

namespace
{
// The wargear tooltip's values for an item without a weapon, outside a campaign and the
// survival mode: the Part's order, the empty weapon block, the description line in its label
// colour, and one empty achievement entry.
TEST(TooltipPanelWargear, ValuesOfAnItemWithoutAWeapon)
{
    Wargear armour;
    armour.name = LocString(std::u16string_view(u"Blessed plate"));
    armour.basicStatistics = LocString(std::u16string_view(u"+20 armour"));
    armour.bonusStatistics = LocString(std::u16string_view(u"+5 health"));
    armour.negativeStatistics = LocString(std::u16string_view(u"-1 speed"));
    armour.requirementsText = LocString(std::u16string_view(u"Needs a sergeant"));
    armour.description = LocString(std::u16string_view(u"Forged in the deep halls."));
    armour.exclusive = true;
    const std::vector<GFxStoredValue> values = TooltipPanel::BuildWargearArgs(
        armour, true, LocString(std::u16string_view(u"Equipped")), 7, false, nullptr);
    // The values are positional, so the list must have its full length even for an item without a
    // weapon. Stopping here also keeps the checks below from reading past its end.
    ASSERT_EQ(values.size(), 28u);
    EXPECT_EQ(values[0], GFxStoredValue::Bool(true));
    EXPECT_EQ(values[1], GFxStoredValue::StringW(u""));  // no weapon: no exclusivity label
    EXPECT_EQ(values[2], GFxStoredValue::StringW(u"Blessed plate"));
    EXPECT_EQ(values[4], GFxStoredValue::StringW(u"+20 armour"));
    EXPECT_EQ(values[5], GFxStoredValue::Bool(false));
    // What does not apply is filled with a neutral value of its own type, 0, false or an empty
    // text, so the later positions do not shift.
    for (size_t i = 6; i <= 7; ++i)
    {
        EXPECT_EQ(values[i], GFxStoredValue::Number(0)) << i;
    }
    EXPECT_EQ(values[8], GFxStoredValue::Bool(false));
    EXPECT_EQ(values[9], GFxStoredValue::StringW(u""));
    for (size_t i = 10; i <= 15; ++i)
    {
        EXPECT_EQ(values[i], GFxStoredValue::Number(0)) << i;
    }
    EXPECT_EQ(values[16], GFxStoredValue::StringW(u""));
    EXPECT_EQ(values[17], GFxStoredValue::StringW(u"+5 health"));
    EXPECT_EQ(values[18], GFxStoredValue::StringW(u"-1 speed"));
    EXPECT_EQ(values[19], GFxStoredValue::StringW(u"Needs a sergeant"));
    const std::u16string& line = values[20].GetStringW();
    // Only the opening tag and the end are compared; the label between the tags is left unchecked.
    EXPECT_TRUE(line.starts_with(u"<font color='#CBB430'>")) << values[20].GetString();
    EXPECT_TRUE(line.ends_with(u"</font> Forged in the deep halls."));
    EXPECT_EQ(values[21], GFxStoredValue::StringW(u"Equipped"));
    EXPECT_EQ(values[22], GFxStoredValue::Number(7));
    // The last two places stay filled although the item has no achievement, with the number 0 and
    // an empty text.
    EXPECT_EQ(values[26], GFxStoredValue::Number(0));  // no achievement: an empty entry
    EXPECT_EQ(values[27], GFxStoredValue::String(""));
}

TEST(TooltipPanelWargear, TheDescriptionLineIsCutAndEmptyStaysEmpty)
{
    // The limit of 4096 holds for the whole line, label and colour tag included, not for the
    // description alone.
    const struct
    {
        size_t length;
        size_t expect;
    } cases[] = {{0, 0}, {10, 10}, {5000, 4096}};
    for (const auto& c : cases)
    {
        const std::u16string description(c.length, u'x');
        const std::u16string line =
            TooltipPanel::FormatWargearDescriptionLine(LocString(std::u16string_view(description)));
        if (c.expect < 4096)
        {
            // Below the limit the label makes the line longer than the description, so its length
            // is not compared. An empty description must give an empty line, without a lone label;
            // the next check could not show that, as any text ends with an empty one.
            EXPECT_EQ(line.empty(), c.length == 0) << c.length;
            EXPECT_TRUE(line.ends_with(description)) << c.length;
        }
        else
        {
            EXPECT_EQ(line.size(), c.expect);
        }
    }
}

// The panel on our own movie: the box shows and reports its size, by which the panel puts it
// on the side the quadrant rule gives.
TEST_F(TooltipPanelTest, OurMovieShowsItsBoxAndReportsItsSize)
{
    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    GFxMovieData data;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/message_boxes/tooltip.uid", data,
        error))
        << error;
    // The loaded description is moved into the definition and must not be read afterwards.
    GFxPtr<GFxMovieDef> definition(GFxNew<GFxMovieDefImpl>(std::move(data)));
    GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
    // The runtime view lets the test look at the clips themselves, where the recorder only shows
    // the calls.
    const auto* runtime = static_cast<const GFxMovieViewImpl*>(view.Get());
    TooltipPanel real(view.Get());
    Plat::Input::SetCursorPos(0.75f, 0.75f);
    // Sent to this panel directly, because the fixture's helper moves the pointer for its own
    // panel.
    real.OnInputEvent(Event(Plat::InputEvent_MouseMove, Plat::Key_None), false, false);
    AskPlain("/play_btn", u"Play");
    Wait(201);
    real.OnUpdate(0.0f);
    ASSERT_NE(runtime->FindClip("/generic"), nullptr);
    EXPECT_TRUE(runtime->FindClip("/generic")->visible);
    // Nobody sets the size variables here: the movie itself reports 300 x 96 once its box is
    // shown.
    EXPECT_EQ(real.GetContentWidth(), 300);
    EXPECT_EQ(real.GetContentHeight(), 96);
    GFxViewport viewport;
    view->GetViewport(&viewport);
    // The pointer is at (768, 576), on the right and lower halves. The box goes its full width to
    // the left, to 468, and its bottom meets the pointer: the 24 below the cursor is added and
    // taken off again, which leaves 480.
    EXPECT_EQ(viewport.left, 768 - 300);          // left of the cursor
    EXPECT_EQ(viewport.top, 576 + 24 - 96 - 24);  // above it
    real.HideAll();
    EXPECT_FALSE(runtime->FindClip("/generic")->visible);
}

// The whole path: a front-end movie in layer 0 says which widget's tooltip it wants, the
// manager's update fills the request and the panel in layer 9 shows it after the rest.
TEST_F(TooltipPanelTest, TheManagersUpdateDrivesThePanel)
{
    SFMovieManager& manager = *SFMovieManager::Instance();
    RecordedView menu(1024.0f, 768.0f);
    // The movie's answer when asked which tooltip it wants: the widget's path, 0 for a plain
    // tooltip, then four texts, of which the last two are empty.
    menu.Recording().SetArrayAnswer(
        "Receive_GetTooltipInfo",
        {GFxStoredValue::String("/play_btn"), GFxStoredValue::Number(0),
         GFxStoredValue::StringW(u"Play"), GFxStoredValue::StringW(u"Start a match"),
         GFxStoredValue::StringW(u""), GFxStoredValue::StringW(u"")});
    // Created with new and handed over; the manager's Clear at the end of the test removes it
    // again.
    manager.AddMovie(new SFMovie(menu.view.Get(), "menu"), 0);
    RecordedView tip(1024.0f, 768.0f);
    TooltipPanel* added =
        TooltipPanel::AddToLayer(manager, TooltipPanel::kFrontEndLayer, tip.view.Get());
    // The added panel takes over as the instance, although the fixture's own panel is still alive.
    EXPECT_EQ(TooltipPanel::Instance(), added);
    added->OnInputEvent(Event(Plat::InputEvent_MouseMove, Plat::Key_None), false, false);
    // This update fills the request from the menu's answer, but no time has passed since the move,
    // so nothing shows yet.
    manager.Update(0.016f);  // the requests are applied, the rest begins
    EXPECT_EQ(tip.Recording().InvokeCount("ShowGeneric"), 0u);
    Wait(201);
    manager.Update(0.016f);
    ASSERT_EQ(tip.Recording().InvokeCount("ShowGeneric"), 1u);
    EXPECT_EQ(*tip.Recording().LastInvokeArgs("ShowGeneric"),
              (std::vector<GFxStoredValue>{GFxStoredValue::StringW(u"Play"),
                                           GFxStoredValue::StringW(u"Start a match")}));
    EXPECT_TRUE(added->IsVisible());
    EXPECT_EQ(added->GetShownIdentifier(), "/play_btn");

    // The pointer leaves the widget: the movie asks for nothing and the tooltip goes.
    menu.Recording().SetAnswer("Receive_GetTooltipInfo", GFxStoredValue::Bool(false));
    // The answer is now a plain false instead of a list, which leaves the request empty, and the
    // hide follows in the same update.
    manager.Update(0.016f);
    EXPECT_EQ(tip.Recording().InvokeCount("Hide"), 1u);
    // Cleared within the test, while the two recorded views the movies were built on still exist.
    manager.Clear();
    // The instance is now null and does not fall back to the fixture's panel, which still lives.
    EXPECT_EQ(TooltipPanel::Instance(), nullptr);
}

TEST_F(TooltipPanelTest, AGroupThatIsNoWargearShowsNothing)
{
    PropertyBagGroup squad("sbps\\squad", "sbps\\squad", 1, 0);
    panel->ShowWargearTooltip(nullptr, &squad, false, LocString(), 0);
    panel->ShowWargearTooltip(nullptr, nullptr, false, LocString(), 0);
    EXPECT_EQ(Recording().InvokeCount("ShowWargear"), 0u);
    // The movie is not even asked about the Bastion, so both calls, with a group of another kind
    // and with none, end before the panel speaks to it.
    EXPECT_EQ(Recording().InvokeCount("Receive_IsBastionActive"), 0u);
}
}  // namespace
