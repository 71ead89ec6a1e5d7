// The fixed key commands.
#include "game/gameengine/ui/keycommandtable.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// Checks how command numbers map to keys, both for one event and for keys that are held down. The
// events built here go straight to the table in the first test. In the held-key test they are
// pushed into Plat::Input, and the table is asked after Poll has taken them in. That input state
// is shared by the whole process, so the test brackets its work with Setup and Shutdown.
Plat::InputEvent KeyEvent(Plat::InputKey key, Plat::InputEventType type = Plat::InputEvent_KeyPress)
{
    Plat::InputEvent event;
    event.type = type;
    event.key = key;
    return event;
}

TEST(KeyCommandTableTest, EventsMatchTheirCommands)
{
    const KeyCommandTable table;
    struct Case
    {
        int32_t command;
        Plat::InputKey key;
        bool matches;
    };
    // A command can have several keys, as 18 has Control and Shift, and a key can serve several
    // commands, as the left mouse button does for 5 and 19. The numbers -1, 21 and INT32_MAX
    // belong to no command and must match nothing.
    const Case cases[] = {
        {0, Plat::Key_Escape, true},      {18, Plat::Key_Control, true},
        {18, Plat::Key_Shift, true},      {18, Plat::Key_Alt, false},
        {5, Plat::Key_MouseLeft, true},   {19, Plat::Key_MouseLeft, true},
        {6, Plat::Key_MouseRight, true},  {20, Plat::Key_MouseRight, true},
        {9, Plat::Key_MouseMiddle, true}, {17, Plat::Key_ScrollDown, true},
        {4, Plat::Key_Escape, false},     {-1, Plat::Key_Escape, false},
        {21, Plat::Key_Escape, false},    {INT32_MAX, Plat::Key_MouseLeft, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(table.IsCommandEvent(c.command, KeyEvent(c.key)), c.matches)
            << c.command << " " << c.key;
    }
    // The asked type must equal the event's own: the same Backspace release passes as a release
    // and fails as a press.
    EXPECT_TRUE(
        table.IsCommandEventOfType(2, Plat::InputEvent_KeyRelease,
                                   KeyEvent(Plat::Key_Backspace, Plat::InputEvent_KeyRelease)));
    EXPECT_FALSE(table.IsCommandEventOfType(
        2, Plat::InputEvent_KeyPress, KeyEvent(Plat::Key_Backspace, Plat::InputEvent_KeyRelease)));
    // Each number below kCommandCount must have an entry; the assertion stops the test before the
    // dereference of command 18 below.
    for (int32_t command = 0; command < KeyCommandTable::kCommandCount; ++command)
    {
        ASSERT_NE(table.FindCommand(command), nullptr) << command;
    }
    EXPECT_EQ(table.FindCommand(18)->size(), 2u);
}

// Command 18 is held with either key; an unknown command is never held.
TEST(KeyCommandTableTest, HeldKeys)
{
    Plat::Input::Setup(false, false);
    const KeyCommandTable table;
    EXPECT_FALSE(table.IsCommandHeld(18));
    Plat::Input::PushEvent(KeyEvent(Plat::Key_Shift));
    Plat::Input::Poll();
    EXPECT_TRUE(table.IsCommandHeld(18));
    EXPECT_FALSE(table.IsCommandHeld(4));
    // Shift goes up and Control goes down within one Poll, so command 18 stays held through its
    // other key.
    Plat::Input::PushEvent(KeyEvent(Plat::Key_Shift, Plat::InputEvent_KeyRelease));
    Plat::Input::PushEvent(KeyEvent(Plat::Key_Control));
    Plat::Input::PushEvent(KeyEvent(Plat::Key_MouseLeft));
    Plat::Input::Poll();
    EXPECT_TRUE(table.IsCommandHeld(18));
    EXPECT_TRUE(table.IsCommandHeld(5));
    EXPECT_TRUE(table.IsCommandHeld(19));
    EXPECT_FALSE(table.IsCommandHeld(21));
    EXPECT_FALSE(table.IsCommandHeld(-5));
    Plat::Input::Shutdown();
}
}  // namespace
