// The input-handler stack and the input bindings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "game/gameengine/ui/inputcodetable.h"
#include "game/gameengine/ui/inputhandlerstack.h"

namespace
{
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
    const auto handler = [&calls](const char* name, bool consume)
    {
        return [&calls, name, consume](const Plat::InputEvent&)
        {
            calls.push_back(name);
            return consume;
        };
    };
    EXPECT_FALSE(stack.PushHandler("empty", {}));
    ASSERT_TRUE(stack.PushHandler("App", handler("App", true)));
    ASSERT_TRUE(stack.PushHandler("Scaleform", handler("Scaleform", false)));
    EXPECT_TRUE(stack.DispatchEvent(KeyEvent(Plat::Key_A)));
    EXPECT_EQ(calls, (std::vector<std::string>{"Scaleform", "App"}));

    calls.clear();
    ASSERT_TRUE(stack.PushHandler("app", handler("App2", false)));  // same name, any case
    EXPECT_EQ(stack.GetHandlerCount(), 2u);
    EXPECT_FALSE(stack.DispatchEvent(KeyEvent(Plat::Key_A)));
    EXPECT_EQ(calls, (std::vector<std::string>{"App2", "Scaleform"}));

    calls.clear();
    ASSERT_TRUE(stack.PushHandler("Remover",
                                  [&](const Plat::InputEvent&)
                                  {
                                      calls.push_back("Remover");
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
                      [&types](const Plat::InputEvent& event)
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
    EXPECT_EQ(types, (std::vector<Plat::InputEventType>{Plat::InputEvent_KeyPress,
                                                        Plat::InputEvent_DoubleClick}));
    Plat::InputEvent left;
    EXPECT_FALSE(Plat::Input::PopEvent(left));
    Plat::Input::Shutdown();
}

TEST(InputCodeTableTest, BindingsMatchEventsAndHeldKeys)
{
    Plat::Input::Setup(false, false);
    InputCodeTable table;
    EXPECT_TRUE(table.Matches(3, KeyEvent(Plat::Key_Apostrophe)));
    EXPECT_FALSE(table.Matches(3, KeyEvent(Plat::Key_A)));
    EXPECT_FALSE(table.Matches(99, KeyEvent(Plat::Key_A)));  // no such binding
    EXPECT_TRUE(table.Matches(3, Plat::InputEvent_KeyPress, KeyEvent(Plat::Key_Apostrophe)));
    EXPECT_FALSE(table.Matches(3, Plat::InputEvent_KeyRelease, KeyEvent(Plat::Key_Apostrophe)));

    table.SetBinding(50, {{Plat::Key_Control, Plat::Key_S}, {}});
    table.SetBinding(51, {{Plat::Key_Control, Plat::Key_S}});
    EXPECT_TRUE(table.IsHeld(50));  // the empty combination counts as held
    EXPECT_FALSE(table.IsHeld(51));
    Plat::Input::PushEvent(KeyEvent(Plat::Key_Control));
    Plat::Input::PushEvent(KeyEvent(Plat::Key_S));
    Plat::Input::Poll();
    EXPECT_TRUE(table.IsHeld(51));
    EXPECT_FALSE(table.IsHeld(99));
    Plat::Input::Shutdown();
}
}  // namespace
