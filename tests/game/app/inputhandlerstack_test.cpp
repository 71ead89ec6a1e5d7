// The input-handler stack and the input bindings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "game/gameengine/ui/inputcodetable.h"
#include "game/gameengine/ui/inputhandlerstack.h"

namespace
{
// Exercises the handler stack and the table of input bindings with hand-made events. KeyEvent
// builds a keyboard event, which the tests either give straight to DispatchEvent or Matches, or
// push through the platform's input queue. Handlers note their calls in locals of the test, so the
// order, the consumption and the text-focus flag can be read back afterwards. The tests that use
// the platform input set it up and shut it down themselves, because that state is shared by the
// whole process.
Plat::InputEvent KeyEvent(Plat::InputKey key, Plat::InputEventType type = Plat::InputEvent_KeyPress)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Keyboard;
    event.key = key;
    return event;
}

// Events go from the top of the stack down until one consumes them; a handler of the same
// name replaces the old one on top; a handler removed while an event is offered never runs.
TEST(InputHandlerStackTest, TopDownUntilConsumedWithReplacementAndRemoval)
{
    InputHandlerStack stack;
    std::vector<std::string> calls;
    // Makes a callback that logs its name and then answers whether it consumes the event. The log
    // is captured by reference, so it has to outlive every dispatch.
    const auto handler = [&calls](const char* name, bool consume)
    {
        return [&calls, name, consume](const Plat::InputEvent&, bool)
        {
            calls.push_back(name);
            return consume;
        };
    };
    // An empty callback is refused, so dispatching never meets a handler it cannot call.
    EXPECT_FALSE(stack.PushHandler("empty", {}));
    ASSERT_TRUE(stack.PushHandler("App", handler("App", true)));
    ASSERT_TRUE(stack.PushHandler("Scaleform", handler("Scaleform", false)));
    EXPECT_TRUE(stack.DispatchEvent(KeyEvent(Plat::Key_A)));
    EXPECT_EQ(calls, (std::vector<std::string>{"Scaleform", "App"}));

    calls.clear();
    ASSERT_TRUE(stack.PushHandler("app", handler("App2", false)));  // same name, any case
    EXPECT_EQ(stack.GetHandlerCount(), 2u);
    // Nobody consumes the event now: App2 took the place of the consuming App. It is also asked
    // first, so the replacement moved from below Scaleform to the top.
    EXPECT_FALSE(stack.DispatchEvent(KeyEvent(Plat::Key_A)));
    EXPECT_EQ(calls, (std::vector<std::string>{"App2", "Scaleform"}));

    calls.clear();
    ASSERT_TRUE(stack.PushHandler("Remover",
                                  [&](const Plat::InputEvent&, bool)
                                  {
                                      calls.push_back("Remover");
                                      // Changes the stack in the middle of a dispatch. Scaleform
                                      // stands below App2 and would be next but one, yet it is not
                                      // called, while App2 still gets the event.
                                      stack.RemoveHandler("Scaleform");
                                      return false;
                                  }));
    EXPECT_FALSE(stack.DispatchEvent(KeyEvent(Plat::Key_A)));
    EXPECT_EQ(calls, (std::vector<std::string>{"Remover", "App2"}));
    EXPECT_FALSE(stack.RemoveHandler("Scaleform"));
    EXPECT_TRUE(stack.RemoveHandler("REMOVER"));
}

// Pending platform events are popped and offered; a right-button double click is offered as
// a key press.
TEST(InputHandlerStackTest, DispatchEventsPopsThePlatformQueue)
{
    Plat::Input::Setup(false, false);
    InputHandlerStack stack;
    std::vector<Plat::InputEventType> types;
    stack.PushHandler("App",
                      [&types](const Plat::InputEvent& event, bool)
                      {
                          types.push_back(event.type);
                          return true;
                      });
    Plat::InputEvent click;
    click.type = Plat::InputEvent_DoubleClick;
    click.key = Plat::Key_MouseRight;
    Plat::Input::PushEvent(click);
    click.key = Plat::Key_MouseLeft;
    Plat::Input::PushEvent(click);
    Plat::Input::Poll();
    stack.DispatchEvents();
    // Only the right button's double click is turned into a press; the left button's arrives as it
    // was sent.
    EXPECT_EQ(types, (std::vector<Plat::InputEventType>{Plat::InputEvent_KeyPress,
                                                        Plat::InputEvent_DoubleClick}));
    Plat::InputEvent left;
    // The dispatch emptied the platform queue, so there is nothing left to pop.
    EXPECT_FALSE(Plat::Input::PopEvent(left));
    Plat::Input::Shutdown();
}

// A push of an existing name (in any case) leaves one record, holding the new callback, at
// the end the push asked for.
TEST(InputHandlerStackTest, ReplacedHandlerKeepsOneRecordAtTheRequestedEnd)
{
    struct Case
    {
        bool secondOnTop;
        std::vector<std::string> names;  // bottom up
    };
    // Before the second push the order from the bottom is SimVisInput, ModInputBlocker, App. A
    // push on top moves the record past both others; a push at the bottom leaves it first, and the
    // new spelling of the name shows that the record was replaced.
    const Case cases[] = {
        {true, {"ModInputBlocker", "App", "SimVisInput"}},
        {false, {"simvisinput", "ModInputBlocker", "App"}},
    };
    for (const Case& c : cases)
    {
        InputHandlerStack stack;
        std::string called;
        const auto named = [&called](const char* tag)
        {
            return [&called, tag](const Plat::InputEvent&, bool)
            {
                called = tag;
                return true;
            };
        };
        stack.PushHandler("ModInputBlocker", named("blocker"), false);
        stack.PushHandler("SimVisInput", named("first"), false);
        stack.PushHandler("App", named("app"), true);
        stack.PushHandler(c.secondOnTop ? "SimVisInput" : "simvisinput", named("second"),
                          c.secondOnTop);
        EXPECT_EQ(stack.GetHandlerNames(), c.names);
        // App and the blocker consume events too, so they have to go before the dispatch can show
        // which callback the remaining record holds.
        stack.RemoveHandler("APP");
        stack.RemoveHandler("MODINPUTBLOCKER");
        EXPECT_TRUE(stack.DispatchEvent(KeyEvent(Plat::Key_A)));
        EXPECT_EQ(called, "second");
    }
}

// Names are cut to 255 characters for push, lookup and remove.
TEST(InputHandlerStackTest, LongNamesAreCut)
{
    InputHandlerStack stack;
    const std::string longName(300, 'x');
    ASSERT_TRUE(stack.PushHandler(longName, [](const Plat::InputEvent&, bool) { return false; }));
    EXPECT_EQ(stack.GetHandlerNames().front().size(), 255u);
    EXPECT_TRUE(stack.HasHandler(std::string(255, 'X')));
    // The cut names are compared in full: 254 characters do not match a stored 255, although they
    // are its beginning.
    EXPECT_FALSE(stack.HasHandler(std::string(254, 'x')));
    // These 260 characters are cut to the same 255 before the lookup, so the differing tail does
    // not matter.
    EXPECT_TRUE(stack.RemoveHandler(std::string(256, 'x') + "tail"));
    EXPECT_EQ(stack.GetHandlerCount(), 0u);
}

// Level 2 holds one owner, mirrored into level 1; level 1 drives the text-focus flag that
// every handler is told.
TEST(InputHandlerStackTest, FocusLevelsAndTextFocus)
{
    InputHandlerStack stack;
    std::vector<bool> seen;
    stack.PushHandler("Probe",
                      [&seen](const Plat::InputEvent&, bool textFocus)
                      {
                          seen.push_back(textFocus);
                          return false;
                      });
    int w = 0;
    int v = 0;
    EXPECT_TRUE(stack.PushFocusOwner(&w, 2));
    // Level 2 is taken by w, so v is refused, and the counts below show that the refusal left no
    // copy in level 1.
    EXPECT_FALSE(stack.PushFocusOwner(&v, 2));
    EXPECT_EQ(stack.GetFocusOwnerCount(1), 1u);
    EXPECT_EQ(stack.GetFocusOwnerCount(2), 1u);
    EXPECT_FALSE(stack.PushFocusOwner(&v, 3));
    EXPECT_FALSE(stack.PushFocusOwner(&v, -1));
    stack.DispatchEvent(KeyEvent(Plat::Key_A));
    stack.RemoveFocusOwner(&v, 2);  // not there: nothing changes
    EXPECT_EQ(stack.GetFocusOwnerCount(1), 1u);
    // Removing the owner from level 2 takes its mirrored entry out of level 1 as well.
    stack.RemoveFocusOwner(&w, 2);
    EXPECT_EQ(stack.GetFocusOwnerCount(1), 0u);
    EXPECT_EQ(stack.GetFocusOwnerCount(2), 0u);
    stack.DispatchEvent(KeyEvent(Plat::Key_A));

    EXPECT_TRUE(stack.PushFocusOwner(&v, 0));
    EXPECT_TRUE(stack.PushFocusOwner(&v, 1));
    EXPECT_TRUE(stack.PushFocusOwner(&v, 1));  // duplicates allowed below level 2
    // Takes out one of the two equal entries. The other keeps the text focus on for the next
    // event.
    stack.RemoveFocusOwner(&v, 1);
    stack.DispatchEvent(KeyEvent(Plat::Key_A));
    stack.ClearFocusOwners();
    stack.DispatchEvent(KeyEvent(Plat::Key_A));
    // One value for each dispatch: w mirrored into level 1, then nobody, then the remaining v,
    // then nobody after the clear.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

// A registration handle removes its own handler, leaves a replacement of the same name alone
// and outlives the stack harmlessly.
TEST(InputHandlerStackTest, RegistrationHandleRemovesOnlyItsHandler)
{
    // Held by pointer so that the stack can be destroyed while handles to it are still alive.
    auto stack = std::make_unique<InputHandlerStack>();
    const auto consume = [](const Plat::InputEvent&, bool) { return true; };
    {
        InputHandlerStack::Registration handle = stack->Register("Hud", consume);
        EXPECT_TRUE(handle.IsRegistered());
    }
    EXPECT_FALSE(stack->HasHandler("Hud"));

    InputHandlerStack::Registration stale = stack->Register("Hud", consume);
    stack->PushHandler("HUD", consume);  // replaces it
    EXPECT_FALSE(stale.IsRegistered());
    // The handle lost its handler to the replacement, so this must not remove the new one,
    // although the name is the same in any case.
    stale.Reset();
    EXPECT_TRUE(stack->HasHandler("Hud"));

    InputHandlerStack::Registration moved = stack->Register("Chat", consume, false);
    InputHandlerStack::Registration target = std::move(moved);
    EXPECT_TRUE(target.IsRegistered());
    EXPECT_FALSE(stack->Register("Empty", {}).IsRegistered());
    // The handles are destroyed at the end of the test, after the stack, so they must notice that
    // it is gone and not reach into it.
    stack.reset();
    EXPECT_FALSE(target.IsRegistered());
}

// Matches compares one event with a binding, whereas IsHeld asks the platform input which keys are
// down at the moment.
TEST(InputCodeTableTest, BindingsMatchEventsAndHeldKeys)
{
    Plat::Input::Setup(false, false);
    InputCodeTable table;
    EXPECT_TRUE(table.Matches(3, KeyEvent(Plat::Key_Apostrophe)));
    EXPECT_FALSE(table.Matches(3, KeyEvent(Plat::Key_A)));
    EXPECT_FALSE(table.Matches(99, KeyEvent(Plat::Key_A)));  // no such binding
    EXPECT_TRUE(table.Matches(3, Plat::InputEvent_KeyPress, KeyEvent(Plat::Key_Apostrophe)));
    // The world view's fixed actions.
    EXPECT_TRUE(table.Matches(0, KeyEvent(Plat::Key_Escape)));
    EXPECT_TRUE(table.Matches(18, KeyEvent(Plat::Key_Shift)));
    // The key is right but the event is a press, so asking for a release does not match.
    EXPECT_FALSE(table.Matches(3, Plat::InputEvent_KeyRelease, KeyEvent(Plat::Key_Apostrophe)));

    // A binding is a list of key combinations, and one that is held is enough. Binding 50 has an
    // empty second combination, while 51 needs Control and S together.
    table.SetBinding(50, {{Plat::Key_Control, Plat::Key_S}, {}});
    table.SetBinding(51, {{Plat::Key_Control, Plat::Key_S}});
    EXPECT_TRUE(table.IsHeld(50));  // the empty combination counts as held
    EXPECT_FALSE(table.IsHeld(51));
    Plat::Input::PushEvent(KeyEvent(Plat::Key_Control));
    Plat::Input::PushEvent(KeyEvent(Plat::Key_S));
    Plat::Input::Poll();
    // Both keys were pressed and not released, so the combination is now complete.
    EXPECT_TRUE(table.IsHeld(51));
    EXPECT_FALSE(table.IsHeld(99));
    Plat::Input::Shutdown();
}
}  // namespace
