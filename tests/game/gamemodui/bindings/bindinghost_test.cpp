// The binding host's frame step, input dispatch and targeting against the world view, and the
// simple button binding on a recorded HUD movie.
#include "game/gamemodui/bindings/bindinghost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/targetpicksm.h"
#include "game/gamemodui/bindings/worldviewcontext.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/uicreationcontext.h"
#include "game/gamemodui/worldviewsm.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
using Log = std::vector<std::string>;

// Logs every host call as "<name> <operation>".
class ProbeBinding : public Binding
{
public:
    // The log is held by reference and shared by all probes of a test, so the order of calls
    // across several bindings can be checked. It has to outlive the binding.
    ProbeBinding(BindingHost* host, Log& log, const char* name)
        : Binding(host), m_log(log), m_name(name)
    {
    }
    using Binding::SetHotkey;

    bool IsActive(const BindingUpdateContext&) override { return active; }
    // Note returns nothing, so the comma operator supplies the result: the call is logged and the
    // bind then reports success.
    bool Bind() override { return Note("bind"), true; }
    void Unbind() override
    {
        Note("unbind");
        // The base class still has to do its own unbinding; the probe only adds the log entry in
        // front of it.
        Binding::Unbind();
    }
    void Update(const BindingUpdateContext&) override { Note("update"); }
    void Execute(const BindingUpdateContext&) override
    {
        Note("execute");
        // Queues itself while the host is working through its queue, to show what becomes of calls
        // made by calls.
        if (queueAgain)
        {
            GetHost()->QueueExecute(this);
        }
    }
    void OnWidgetPressed(const BindingUpdateContext&, int32_t argument) override
    {
        Note("press " + std::to_string(argument));
    }
    // Leaves no log entry, so the input tests see just the calls that came from the hotkey.
    bool OnInput(const Plat::InputEvent*) override { return consumes; }
    void BeginTargeting() override { Note("begin"); }
    void UpdateTargetCursor(const BindingUpdateContext&) override { Note("cursor"); }
    bool OnTargetPicked(const BindingUpdateContext&, const BindingPick*, uint32_t, uint8_t hit,
                        uint8_t) override
    {
        Note("picked " + std::to_string(hit));
        return pickEnds;
    }
    void EndTargeting() override { Note("end"); }

    // Tests flip these between frames. active answers the host's question whether to bind,
    // pickEnds tells whether a pick finishes targeting, consumes is the answer to input, and
    // queueAgain makes Execute queue another call.
    bool active = true;
    bool pickEnds = true;
    bool consumes = false;
    bool queueAgain = false;

private:
    void Note(const std::string& what) { m_log.push_back(m_name + " " + what); }
    Log& m_log;
    std::string m_name;
};

// A simple button looked up by its path in the movie registered for a panel slot. It logs whether
// the lookup succeeded, which the tests need because the host treats the binding as bound either
// way.
class MenuButton : public BindingButtonSimple
{
public:
    MenuButton(BindingHost* host, Log& log) : BindingButtonSimple("/btn_resume", host), m_log(log)
    {
        SetPanelSlot(kSlot);
    }
    bool Bind() override
    {
        const bool found = BindingButtonSimple::Bind();
        m_log.push_back(found ? "menu bind found" : "menu bind missing");
        return found;
    }
    bool IsActive(const BindingUpdateContext&) override { return active_; }
    void Execute(const BindingUpdateContext&) override { m_log.push_back("menu execute"); }

    static constexpr int32_t kSlot = 3;
    bool active_ = true;

private:
    Log& m_log;
};

// A main-button binding on the same button, as the portraits and the retreat toggle are.
class MainButton : public BindingButton
{
public:
    MainButton(BindingHost* host, Log& log, bool keepsTargeting) : BindingButton(host), m_log(log)
    {
        SetPanelSlot(MenuButton::kSlot);
        // Set per instance so that one class covers both kinds of main button, the one whose press
        // ends another binding's targeting and the one that leaves it running.
        m_keepsTargetingOnPress = keepsTargeting;
    }
    bool Bind() override { return BindButton(Dictionary::Instance().GetKey("/btn_resume")); }
    void Execute(const BindingUpdateContext&) override { m_log.push_back("main execute"); }
    void OnRollOver(SFWidget*) override { m_log.push_back("main over"); }
    void OnRollOut(SFWidget*) override { m_log.push_back("main out"); }

private:
    Log& m_log;
};

class BindingHostTest : public ::testing::Test
{
protected:
    // Input state is global, so it is reset before and after each test; a key left held would
    // change the hotkey results.
    void SetUp() override { Plat::Input::Shutdown(); }
    void TearDown() override
    {
        Plat::Input::Shutdown();
        // The slot's movie id is also kept outside the fixture, and would otherwise still name
        // this test's panel when the next test binds.
        ClearPanelMovieID(MenuButton::kSlot);
    }

    // Returns the raw pointer so a test can change the probe's flags after the host has it. No
    // test deletes a binding it has added.
    ProbeBinding* Probe(const char* name)
    {
        auto* binding = new ProbeBinding(&host, log, name);
        host.AddBinding(binding);
        return binding;
    }
    // One whole frame step.
    void Frame()
    {
        // The order matters: calls queued since the last frame run first, against the bindings as
        // they were left, and only then does Update bind, unbind and update.
        host.ProcessPending(context);
        host.Update(context);
        host.Advance(0.1f);
    }
    // Hands over the log and leaves it empty, so each check covers what happened since the
    // previous Take.
    Log Take() { return std::exchange(log, {}); }
    static Plat::InputEvent Press(Plat::InputKey key)
    {
        Plat::InputEvent event;
        event.type = Plat::InputEvent_KeyPress;
        event.device = Plat::InputDevice_Keyboard;
        event.key = key;
        return event;
    }

    // Members are destroyed in reverse order, so the host goes before the log, world view, binder
    // and outlines that it and its bindings refer to. Keep it declared after them.
    Log log;
    WorldViewContext services;
    UICreationContext creation;
    WorldViewSM view{services, creation};
    ModInputBinder binder;
    AreaOutlineList outlines;
    BindingHost host{&binder, &outlines};
    BindingUpdateContext context{nullptr, nullptr, nullptr, nullptr};
};

TEST_F(BindingHostTest, BindingsBindAndUpdateInTheFrameTheyBecomeActiveAndStopUpdatingAtOnce)
{
    ProbeBinding* a = Probe("a");
    ProbeBinding* b = Probe("b");
    b->active = false;
    Frame();
    EXPECT_EQ(Take(), (Log{"a bind", "a update"}));
    // Swapping both flags before one frame shows that a gets its unbind without a last update,
    // while b is bound and updated in that same frame.
    b->active = true;
    a->active = false;
    Frame();
    EXPECT_EQ(Take(), (Log{"a unbind", "b bind", "b update"}));
    EXPECT_FALSE(a->IsBound());
    EXPECT_TRUE(b->IsBound());
}

TEST_F(BindingHostTest, UnbindingWhileTargetingEndsTargetingOnceAndSkipsTheCursor)
{
    ProbeBinding* a = Probe("a");
    host.SetWorldView(&view);
    // Two different keys let the test tell which cursor is in force: the binding's own while it is
    // targeting, and the hover key again once targeting has ended.
    host.SetHoverCursorKey(Dictionary::Instance().GetKey("crsr"));
    a->SetCursorKey(Dictionary::Instance().GetKey("ablty"));
    Frame();
    host.SetTargetingBinding(a);
    EXPECT_EQ(view.GetMode(), WorldViewSM::kModeTargeting);
    EXPECT_EQ(host.GetCursorKey(), a->GetCursorKey());
    Frame();
    // The log covers two frames. The first binds and updates, SetTargetingBinding adds "begin" at
    // once, and the second frame updates and then moves the cursor.
    EXPECT_EQ(Take(), (Log{"a bind", "a update", "a begin", "a update", "a cursor"}));

    a->active = false;
    Frame();
    // Unbinding comes before the end of targeting, and neither an update nor a cursor step follows
    // in that frame.
    EXPECT_EQ(Take(), (Log{"a unbind", "a end"}));
    EXPECT_EQ(host.GetTargetingBinding(), nullptr);
    EXPECT_EQ(view.GetMode(), WorldViewSM::kModeIdle);
    EXPECT_FALSE(view.GetTargetPick().IsActive());
    EXPECT_EQ(host.GetCursorKey(), Dictionary::Instance().GetKey("crsr"));
    // The world view's cancel after the end finds nobody to end.
    view.GetTargetPick().Cancel();
    Frame();
    EXPECT_EQ(Take(), Log{});
}

TEST_F(BindingHostTest, APickIsDeliveredOnceAndARefusalKeepsTargeting)
{
    ProbeBinding* a = Probe("a");
    host.SetWorldView(&view);
    Frame();
    host.SetTargetingBinding(a);
    Take();

    // The binding refuses the pick, so targeting has to go on although the pick itself is used up.
    a->pickEnds = false;
    ASSERT_TRUE(view.GetTargetPick().Pick());
    // Picking merely records the pick. It stays unconsumed until the next frame delivers it.
    EXPECT_EQ(host.GetPick().consumed, 0);
    Frame();
    EXPECT_EQ(Take(), (Log{"a picked 0", "a update", "a cursor"}));
    EXPECT_EQ(host.GetPick().consumed, 1);
    EXPECT_EQ(host.GetTargetingBinding(), a);
    EXPECT_EQ(view.GetMode(), WorldViewSM::kModeTargeting);
    Frame();  // the same pick is not delivered again
    EXPECT_EQ(Take(), (Log{"a update", "a cursor"}));

    a->pickEnds = true;
    ASSERT_TRUE(view.GetTargetPick().Pick());
    Frame();
    // An accepted pick ends targeting before the update, so the binding is still updated in this
    // frame but gets no cursor step.
    EXPECT_EQ(Take(), (Log{"a picked 0", "a end", "a update"}));
    EXPECT_EQ(host.GetTargetingBinding(), nullptr);
    EXPECT_EQ(view.GetMode(), WorldViewSM::kModeIdle);
}

TEST_F(BindingHostTest, TheWorldViewsCancelAndANewTargetingBindingEachEndTheOldOnce)
{
    ProbeBinding* a = Probe("a");
    ProbeBinding* b = Probe("b");
    host.SetWorldView(&view);
    Frame();
    Take();
    host.SetTargetingBinding(a);
    // Replacing the target binding ends a before b begins, and the world view must still be in
    // targeting mode afterwards, not idle from a's end.
    host.SetTargetingBinding(b);
    EXPECT_EQ(Take(), (Log{"a begin", "a end", "b begin"}));
    EXPECT_EQ(view.GetMode(), WorldViewSM::kModeTargeting);
    // Cancelling from the world view reaches the host directly, so "b end" is logged without a
    // frame.
    view.GetTargetPick().Cancel();
    EXPECT_EQ(Take(), (Log{"b end"}));
    EXPECT_EQ(view.GetMode(), WorldViewSM::kModeIdle);
    // With nobody targeting, clearing the binding must not end b a second time.
    host.SetTargetingBinding(nullptr);
    EXPECT_EQ(Take(), Log{});
}

TEST_F(BindingHostTest, HotKeysQueueOnlyForBoundBindingsAndConsumeNothing)
{
    ASSERT_TRUE(binder.LoadKeyText(R"(bindings = { retreat = "R", halt = "Ctrl+H" })", "keys"));
    struct Case
    {
        bool bound;
        const char* name;
        Plat::InputKey key;
        bool consumes;
        Log calls;
        bool consumed;
    };
    // Each row changes one condition. An unbound binding, another key, a missing modifier and a
    // name absent from the key text all queue nothing; the last of these is pressed with Key_None,
    // so an unknown name must not match an empty key. The final row shows that the hotkey still
    // queues when the binding consumes the event.
    const Case cases[] = {
        {true, "retreat", Plat::Key_R, false, {"a execute"}, false},
        {false, "retreat", Plat::Key_R, false, {}, false},
        {true, "retreat", Plat::Key_T, false, {}, false},
        {true, "halt", Plat::Key_H, false, {}, false},  // Ctrl is not held
        {true, "no_such_key", Plat::Key_None, false, {}, false},
        {true, "retreat", Plat::Key_R, true, {"a execute"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " bound " << c.bound);
        BindingHost keys(&binder, nullptr);
        auto* a = new ProbeBinding(&keys, log, "a");
        keys.AddBinding(a);
        a->SetHotkey(c.name);
        a->consumes = c.consumes;
        a->active = c.bound;
        // Update binds the probe when the row wants it bound. Its entries are thrown away so that
        // the later Take holds just the queued calls.
        keys.Update(context);
        Take();
        const Plat::InputEvent event = Press(c.key);
        // The return value follows the binding's own OnInput, not the hotkey: a matching hotkey
        // queues a call and still lets the event through.
        EXPECT_EQ(keys.OnInput(&event), c.consumed);
        EXPECT_EQ(keys.GetPendingCallCount(), c.calls.size());
        keys.ProcessPending(context);
        EXPECT_EQ(Take(), c.calls);
    }
}

TEST_F(BindingHostTest, CallsOfBindingsUnboundBeforeTheNextFrameAndCallsQueuedByCallsAreDropped)
{
    ProbeBinding* a = Probe("a");
    ProbeBinding* b = Probe("b");
    Frame();
    Take();
    // Three calls are queued for two bindings. The one for a is dropped because a is unbound when
    // the queue runs; the two for b run in the order they were queued.
    host.QueueExecute(a);
    host.QueueWidgetPress(b, 7);
    host.QueueExecute(b);
    a->active = false;
    host.Update(context);  // a is unbound before the calls run
    Take();
    b->queueAgain = true;
    host.ProcessPending(context);
    EXPECT_EQ(Take(), (Log{"b press 7", "b execute"}));
    // The call b queued from within Execute is gone too, so a binding that keeps queueing itself
    // cannot keep the queue alive.
    EXPECT_EQ(host.GetPendingCallCount(), 0u);
    host.ProcessPending(context);
    EXPECT_EQ(Take(), Log{});
}

TEST_F(BindingHostTest, AnEmptyListDoesNothing)
{
    const Plat::InputEvent event = Press(Plat::Key_R);
    EXPECT_FALSE(host.OnInput(&event));
    EXPECT_FALSE(host.OnInput(nullptr));
    Frame();
    EXPECT_EQ(host.GetPendingCallCount(), 0u);
    EXPECT_EQ(host.GetTargetingBinding(), nullptr);
    // Neither a hover key nor a targeting binding is set, so there is no cursor key to report.
    EXPECT_EQ(host.GetCursorKey(), Dictionary::Key::INVALID);
}

// A HUD movie in layer 1 of the movie manager with the menu's resume button.
class SimpleButtonTest : public BindingHostTest
{
protected:
    void SetUp() override
    {
        BindingHostTest::SetUp();
        SFMovieManager::Create();
    }
    void TearDown() override
    {
        // The manager goes first, before the base class resets the input and the slot.
        SFMovieManager::Destroy();
        BindingHostTest::TearDown();
    }
    // A new panel movie with the button, registered in the menu's slot when asked.
    SFMovie* AddPanel(bool registered)
    {
        // Every panel made in a test plays on the same recorded view, so one journal holds the
        // calls of them all.
        auto* movie = new SFMovie(view_.Get(), "hud");
        movie->AddWidget(new SFButton(movie, "/btn_resume"));
        SFMovieManager::Instance()->AddMovie(movie, 1);
        // The manager works through a queue of requests, so it is run here before the movie's id
        // is read and registered.
        SFMovieManager::Instance()->ProcessRequestQueue();
        if (registered)
        {
            SetPanelMovieID(MenuButton::kSlot, movie->GetMovieId());
        }
        return movie;
    }
    size_t Invokes() const
    {
        // The cast holds because the view was created by the recording definition below.
        return static_cast<RecordingMovieView&>(*view_).GetJournal().Count(GFxJournalKind::Invoke);
    }

    // The definition has to be declared before the view, whose initializer creates an instance
    // from it.
    GFxPtr<RecordingMovieDef> definition_{GFxNew<RecordingMovieDef>("hud.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view_{definition_->CreateInstance(true)};
};

TEST_F(SimpleButtonTest, WithoutItsPanelTheButtonStaysBoundAndSendsNothingUntilRebound)
{
    auto* menu = new MenuButton(&host, log);
    host.AddBinding(menu);
    // The panel with the button exists but is not registered in the slot, so a bind that finds
    // nothing shows that the slot's id is used and not a search through the movies.
    AddPanel(false);
    // Counted after the panel is made, so any calls from setting it up do not matter.
    const size_t before = Invokes();
    for (int frame = 0; frame < 100; ++frame)
    {
        Frame();
    }
    EXPECT_EQ(Take(), (Log{"menu bind missing"}));  // bound once, not retried while active
    EXPECT_TRUE(menu->IsBound());
    EXPECT_EQ(menu->GetButton(), nullptr);
    EXPECT_EQ(Invokes(), before);
    EXPECT_EQ(menu->GetMovieId(), 0);  // an empty slot is not cached

    // Once the panel is there, the next bind finds the button.
    SFMovie* panel = AddPanel(true);
    // A frame while inactive is needed to unbind; switching the flag off and on between two frames
    // would go unseen and the button would not be looked up again.
    menu->active_ = false;
    Frame();
    menu->active_ = true;
    Frame();
    EXPECT_EQ(Take(), (Log{"menu bind found"}));
    ASSERT_NE(menu->GetButton(), nullptr);
    EXPECT_EQ(menu->GetButton()->GetMovie(), panel);

    // A panel made again under a new id is found again after the old one went.
    menu->active_ = false;
    Frame();
    EXPECT_EQ(menu->GetButton(), nullptr);
    // This removes the movies but not the id in the slot. AddPanel then overwrites it, and the
    // rebind has to use the new id instead of one remembered from the earlier panel.
    SFMovieManager::Instance()->Clear();
    SFMovie* again = AddPanel(true);
    menu->active_ = true;
    Frame();
    ASSERT_NE(menu->GetButton(), nullptr);
    EXPECT_EQ(menu->GetButton()->GetMovie(), again);
    EXPECT_EQ(menu->GetMovieId(), again->GetMovieId());
}

TEST_F(SimpleButtonTest, AReleaseEndsAnotherBindingsTargetingThenRunsNextFrame)
{
    ProbeBinding* a = Probe("a");
    auto* menu = new MenuButton(&host, log);
    host.AddBinding(menu);
    host.SetWorldView(&view);
    AddPanel(true);
    Frame();
    host.SetTargetingBinding(a);
    Take();
    ASSERT_NE(menu->GetButton(), nullptr);

    // A release that carries an argument of its own is not the movie's: nothing happens.
    menu->GetButton()->OnRelease("7");
    EXPECT_EQ(host.GetTargetingBinding(), a);
    EXPECT_EQ(host.GetPendingCallCount(), 0u);

    // The button's own path is the argument that counts. The release ends the other binding's
    // targeting immediately, while the menu's own Execute waits in the queue for the next
    // ProcessPending.
    menu->GetButton()->OnRelease("/btn_resume");
    EXPECT_EQ(Take(), (Log{"a end"}));
    EXPECT_EQ(host.GetTargetingBinding(), nullptr);
    EXPECT_EQ(view.GetMode(), WorldViewSM::kModeIdle);
    EXPECT_FALSE(menu->WasQueueHeldAtPress());
    host.ProcessPending(context);
    EXPECT_EQ(Take(), (Log{"menu execute"}));

    // Unbinding releases the button.
    SFButton* button = menu->GetButton();
    // The button pointer was saved beforehand because the binding forgets it on unbinding. The
    // widget itself remains in the movie, without an owner and disabled.
    menu->active_ = false;
    Frame();
    EXPECT_EQ(menu->GetButton(), nullptr);
    EXPECT_EQ(button->GetOwner(), nullptr);
    EXPECT_FALSE(button->IsEnabled());
}

TEST_F(SimpleButtonTest, AMainButtonsPressEndsTargetingUnlessItKeepsItAndReportsItsHover)
{
    struct Case
    {
        bool keepsTargeting;
        Log pressed;
    };
    // The expected log after the press: "a end" when the button does not keep targeting, and
    // nothing when it does.
    const Case cases[] = {
        {false, {"a end"}},
        {true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "keeps targeting " << c.keepsTargeting);
        // Each case has a host of its own, but the world view, the log and the movie manager are
        // shared, which is why the end of the loop puts them back.
        BindingHost buttons(&binder, nullptr);
        buttons.SetWorldView(&view);
        auto* a = new ProbeBinding(&buttons, log, "a");
        auto* main = new MainButton(&buttons, log, c.keepsTargeting);
        buttons.AddBinding(a);
        buttons.AddBinding(main);
        AddPanel(true);
        buttons.Update(context);
        buttons.SetTargetingBinding(a);
        Take();
        ASSERT_NE(main->GetButton(), nullptr);

        main->GetButton()->OnPress("/btn_resume");
        EXPECT_EQ(Take(), c.pressed);
        EXPECT_EQ(buttons.GetTargetingBinding(), c.keepsTargeting ? a : nullptr);
        // The press queues Execute in both cases; keeping the targeting changes nothing about the
        // button's own action.
        buttons.ProcessPending(context);
        EXPECT_EQ(Take(), (Log{"main execute"}));
        main->GetButton()->OnPress("2");  // a press with an argument of its own
        EXPECT_EQ(buttons.GetPendingCallCount(), 0u);

        main->GetButton()->OnRollOver();
        main->GetButton()->OnRollOut();
        EXPECT_EQ(Take(), (Log{"main over", "main out"}));
        // In the second case a is still targeting here. Ending it returns the shared world view to
        // idle while this host still exists, and Take discards the "a end" it logs.
        buttons.SetTargetingBinding(nullptr);
        Take();
        // Removes this case's panel, so the next one binds to the panel it adds itself.
        SFMovieManager::Instance()->Clear();
    }
}
}  // namespace
