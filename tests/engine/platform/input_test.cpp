/*
 * Checks the input layer from pushed events to what the program reads back. PushEvent only stores
 * an event; Poll then updates key state, cursor and drags and moves the event to the queue that
 * PopEvent empties. The tests therefore push, poll, and only then look. Key combinations, typed
 * characters and cursor pictures are checked through their own calls. All of this is global state,
 * so the fixture sets it up and shuts it down around every test.
 */
#include "engine/platform/input.h"
#include "engine/platform/keynames.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
// Builds a key event with the device that fits the key: codes from Key_MouseLeft to Key_MouseX2
// come from the mouse, all others from the keyboard. The position stays at its default.
Plat::InputEvent KeyEvent(Plat::InputEventType type, Plat::InputKey key)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = key >= Plat::Key_MouseLeft && key <= Plat::Key_MouseX2
                       ? Plat::InputDevice_Mouse
                       : Plat::InputDevice_Keyboard;
    event.key = key;
    return event;
}

// Empties the queue and returns the events in delivery order, so a later call sees only what newer
// polls have added.
std::vector<Plat::InputEvent> PopAll()
{
    std::vector<Plat::InputEvent> events;
    Plat::InputEvent event;
    while (Plat::Input::PopEvent(event))
    {
        events.push_back(event);
    }
    return events;
}

class Input : public ::testing::Test
{
protected:
    // An ASSERT that fails in SetUp keeps the test body from running on an input layer that did
    // not start.
    void SetUp() override { ASSERT_TRUE(Plat::Input::Setup(false, false)); }
    void TearDown() override { Plat::Input::Shutdown(); }
};

TEST_F(Input, KeyCodesAreTheProgramsNumbers)
{
    // Letters and digits equal their character codes and the rest are fixed numbers. Inserting a
    // key in the middle of the enumeration would shift the later ones and fail here.
    EXPECT_EQ(Plat::Key_Backspace, 8);
    EXPECT_EQ(Plat::Key_Enter, 13);
    EXPECT_EQ(Plat::Key_Escape, 27);
    EXPECT_EQ(Plat::Key_A, 'A');
    EXPECT_EQ(Plat::Key_Z, 'Z');
    EXPECT_EQ(Plat::Key_9, '9');
    EXPECT_EQ(Plat::Key_Up, 128);
    EXPECT_EQ(Plat::Key_Right, 131);
    EXPECT_EQ(Plat::Key_Alt, 134);
    EXPECT_EQ(Plat::Key_F4, 147);
    EXPECT_EQ(Plat::Key_F12, 155);
    EXPECT_EQ(Plat::Key_PrintScreen, 156);
    EXPECT_EQ(Plat::Key_Numpad9, 167);
    EXPECT_EQ(Plat::Key_MouseLeft, 174);
    EXPECT_EQ(Plat::Key_MouseRight, 175);
    EXPECT_EQ(Plat::Key_ScrollDown, 182);
    EXPECT_EQ(Plat::Key_None, 184);
}

TEST_F(Input, EventsReachTheQueueOnlyThroughPoll)
{
    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_KeyPress, Plat::Key_Shift));
    // The type is left alone on purpose or not, but it matters: the event is expected back as a
    // mouse move, so that is the default type of InputEvent.
    Plat::InputEvent move;
    move.x = 0.25f;
    move.y = 0.75f;
    Plat::Input::PushEvent(move);

    // Before Poll neither the queue nor the key state may show the pushed events.
    EXPECT_TRUE(PopAll().empty());
    EXPECT_FALSE(Plat::Input::IsKeyPressed(Plat::Key_Shift));
    EXPECT_EQ(Plat::Input::GetPollCount(), 0);

    Plat::Input::Poll();
    EXPECT_EQ(Plat::Input::GetPollCount(), 1);
    EXPECT_TRUE(Plat::Input::IsKeyPressed(Plat::Key_Shift));
    const auto events = PopAll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, Plat::InputEvent_KeyPress);
    EXPECT_EQ(events[0].key, Plat::Key_Shift);
    EXPECT_EQ(events[1].type, Plat::InputEvent_MouseMove);
    EXPECT_FLOAT_EQ(events[1].x, 0.25f);
    EXPECT_FLOAT_EQ(events[1].y, 0.75f);
}

TEST_F(Input, KeyStateFollowsPressesAndReleases)
{
    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_KeyPress, Plat::Key_Control));
    // A double click arrives in place of a second press, so it has to mark the key as held too.
    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_DoubleClick, Plat::Key_MouseRight));
    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_KeyPress, Plat::Key_A));
    // Press and release fall into the same poll. They are applied in order, so the key ends up
    // released.
    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_KeyRelease, Plat::Key_A));
    // A code outside the key range must not touch the key state; the queries for 999 and -1 below
    // must answer false as well.
    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_KeyPress, static_cast<Plat::InputKey>(999)));
    Plat::Input::Poll();

    EXPECT_TRUE(Plat::Input::IsKeyPressed(Plat::Key_Control));
    EXPECT_TRUE(Plat::Input::IsKeyPressed(Plat::Key_MouseRight));
    EXPECT_FALSE(Plat::Input::IsKeyPressed(Plat::Key_A));
    EXPECT_FALSE(Plat::Input::IsKeyPressed(static_cast<Plat::InputKey>(999)));
    EXPECT_FALSE(Plat::Input::IsKeyPressed(static_cast<Plat::InputKey>(-1)));
    EXPECT_EQ(PopAll().size(), 5u);  // every event is delivered, even an unknown key

    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_KeyRelease, Plat::Key_Control));
    Plat::Input::Poll();
    EXPECT_FALSE(Plat::Input::IsKeyPressed(Plat::Key_Control));

    // Pushed but never polled; Shutdown has to drop it along with the held keys.
    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_KeyPress, Plat::Key_Alt));
    Plat::Input::Shutdown();
    Plat::Input::Poll();
    EXPECT_FALSE(Plat::Input::IsKeyPressed(Plat::Key_MouseRight));
    EXPECT_TRUE(PopAll().empty());
    // Two polls ran before Shutdown and one after it, so a count of 1 shows that Shutdown starts
    // the counter again.
    EXPECT_EQ(Plat::Input::GetPollCount(), 1);
}
TEST_F(Input, CombinationNamesReadAndWriteOneForm)
{
    struct Case
    {
        const char* name;
        const char* written;  // empty: not a combination
        // Counts the modifiers and the final key together: "Ctrl+F5" has 2. With at most three
        // modifiers the largest valid count is 4.
        int32_t keyCount;
    };
    const Case cases[] = {
        {"F5", "F5", 1},
        {"ctrl+f5", "Ctrl+F5", 2},
        {"Shift+Ctrl+Grave", "Ctrl+Shift+Grave", 3},  // modifiers in one order
        {"Win+Alt+Shift+A", "Shift+Alt+Win+A", 4},
        {"Shift", "Shift", 1},
        {"Numpad7", "Numpad7", 1},
        {"", "", 0},
        {"F13", "", 0},
        {"Ctrl+", "", 0},
        {"+F5", "", 0},
        {"Ctrl++F5", "", 0},
        {"Ctrl+Ctrl+F5", "", 0},  // repeated modifier
        {"A+F5", "", 0},          // a modifier that is no modifier
        {"Shift+Shift", "", 0},
        {"Ctrl+Shift+Alt+Win+A", "", 0},  // four modifiers
        {"Ctrl + F5", "", 0},
    };
    for (const Case& c : cases)
    {
        // Reading ignores case and the order of modifiers; writing always uses Ctrl, Shift, Alt,
        // Win. A name that cannot be read gives an empty combination, which is written as "".
        const Plat::Input::ComboKey combo = Plat::Input::GetComboKeyFromName(c.name);
        EXPECT_EQ(Plat::Input::GetComboKeyName(combo), c.written) << c.name;
        EXPECT_EQ(combo.keyCount, c.keyCount) << c.name;
        EXPECT_EQ(combo.IsEmpty(), c.keyCount == 0) << c.name;
    }
    // Every named key reads back as itself.
    for (int32_t code = 0; code < Plat::Key_Count; ++code)
    {
        const auto key = static_cast<Plat::InputKey>(code);
        const std::string name = Plat::Input::GetKeyName(key);
        if (!name.empty())
        {
            // Fails if two keys share a name, since the name could lead back to only one of them.
            EXPECT_EQ(Plat::Input::GetKeyFromName(name), key) << name;
        }
    }
    EXPECT_STREQ(Plat::Input::GetKeyName(Plat::Key_None), "");
}

TEST_F(Input, ACombinationIsPressedWithItsModifiersHeld)
{
    const Plat::Input::ComboKey ctrlF5 = Plat::Input::GetComboKeyFromName("Ctrl+F5");
    // This event is never pushed. IsComboKeyPressed takes the final key from the event passed in
    // and the modifiers from the polled key state.
    const Plat::InputEvent f5 = KeyEvent(Plat::InputEvent_KeyPress, Plat::Key_F5);
    EXPECT_FALSE(Plat::Input::IsComboKeyPressed(ctrlF5, f5));
    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_KeyPress, Plat::Key_Control));
    Plat::Input::Poll();
    EXPECT_TRUE(Plat::Input::IsComboKeyPressed(ctrlF5, f5));
    // Modifiers must match exactly: with Ctrl held, plain F5 does not count as pressed.
    EXPECT_FALSE(Plat::Input::IsComboKeyPressed(Plat::Input::GetComboKeyFromName("F5"), f5));
    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_KeyPress, Plat::Key_Alt));
    Plat::Input::Poll();
    EXPECT_FALSE(Plat::Input::IsComboKeyPressed(ctrlF5, f5));  // Alt is not named
    EXPECT_TRUE(
        Plat::Input::IsComboKeyPressed(Plat::Input::GetComboKeyFromName("Alt+Ctrl+F5"), f5));
    // Only a press triggers a combination; the release of the same key does not.
    EXPECT_FALSE(Plat::Input::IsComboKeyPressed(
        ctrlF5, KeyEvent(Plat::InputEvent_KeyRelease, Plat::Key_F5)));
    EXPECT_FALSE(
        Plat::Input::IsComboKeyPressed(ctrlF5, KeyEvent(Plat::InputEvent_KeyPress, Plat::Key_F6)));
    EXPECT_FALSE(Plat::Input::IsComboKeyPressed(Plat::Input::GetComboKeyFromName("Shift+F5"), f5));
    // The name is unknown, so the combination is empty and must not match the press.
    EXPECT_FALSE(Plat::Input::IsComboKeyPressed(Plat::Input::GetComboKeyFromName("nokey"), f5));
}

TEST_F(Input, KeysTypeTheirCharacters)
{
    struct Case
    {
        Plat::InputKey key;
        // 0 means that the key types no character.
        char16_t plain;
        char16_t shifted;
    };
    const Case cases[] = {
        {Plat::Key_A, u'a', u'A'},
        {Plat::Key_Z, u'z', u'Z'},
        {Plat::Key_1, u'1', u'!'},
        {Plat::Key_0, u'0', u')'},
        {Plat::Key_Space, u' ', u' '},
        {Plat::Key_Grave, u'`', u'~'},
        {Plat::Key_Equals, u'=', u'+'},
        {Plat::Key_Apostrophe, u'\'', u'"'},
        {Plat::Key_Numpad4, u'4', u'4'},
        {Plat::Key_NumpadMultiply, u'*', u'*'},
        {Plat::Key_F5, 0, 0},
        {Plat::Key_Enter, 0, 0},
        {Plat::Key_Control, 0, 0},
        {Plat::Key_None, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Plat::Input::Key2Char(c.key, false), c.plain) << c.key;
        EXPECT_EQ(Plat::Input::Key2Char(c.key, true), c.shifted) << c.key;
    }
}

// A created cursor keeps a copy of its picture; only created handles become current, and
// Shutdown forgets them all.
TEST_F(Input, CursorsAreKeptUnderTheirHandles)
{
    Plat::Input::CursorImage first;
    first.hotspotX = 3;
    first.hotspotY = 47;
    first.pixels[0] = 0xFF102030u;
    // Rows are 48 pixels wide, so this is column 47 of row 47, index 2303. Together with index 0
    // it shows that the copy reaches both ends.
    first.pixels[47 * 48 + 47] = 0x80FFFFFFu;
    const uint32_t a = Plat::Input::CreateCursor(first);
    first.pixels[0] = 0;  // the platform's copy stays as it was given
    Plat::Input::CursorImage second;
    const uint32_t b = Plat::Input::CreateCursor(second);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);

    Plat::Input::CursorImage seen;
    ASSERT_TRUE(Plat::Input::GetCursorImage(a, seen));
    EXPECT_EQ(seen.hotspotX, 3);
    EXPECT_EQ(seen.hotspotY, 47);
    EXPECT_EQ(seen.pixels[0], 0xFF102030u);
    EXPECT_EQ(seen.pixels[47 * 48 + 47], 0x80FFFFFFu);
    // Handle 0 is never a cursor, which lets callers use it for "none".
    EXPECT_FALSE(Plat::Input::GetCursorImage(0, seen));

    EXPECT_EQ(Plat::Input::GetCurrentCursor(), 0u);
    EXPECT_TRUE(Plat::Input::SetCursor(b));
    EXPECT_FALSE(Plat::Input::SetCursor(0));
    // Counts on b + 1 not being a handle already given out, so a must not be the number right
    // after b.
    EXPECT_FALSE(Plat::Input::SetCursor(b + 1));
    // The two refused calls leave the earlier choice in place.
    EXPECT_EQ(Plat::Input::GetCurrentCursor(), b);
    // The counter goes up for refused calls too: one that worked and two that did not.
    EXPECT_EQ(Plat::Input::GetSetCursorCount(), 3);

    Plat::Input::Shutdown();
    EXPECT_EQ(Plat::Input::GetCurrentCursor(), 0u);
    EXPECT_EQ(Plat::Input::GetSetCursorCount(), 0);
    EXPECT_FALSE(Plat::Input::GetCursorImage(a, seen));
}
}  // namespace

// The cursor follows polled mouse events only, SetCursorPos moves it within the window, and a
// position that is not finite is ignored.
TEST_F(Input, CursorPositionFollowsMouseEventsAndSetCursorPos)
{
    // The rows build on each other: each starts from the cursor position the one before left
    // behind, so they cannot be reordered freely.
    struct Case
    {
        const char* what;
        bool set;  // SetCursorPos instead of a pushed event
        Plat::InputDevice device;
        float x, y;
        float expectX, expectY;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Setting -3, 7 clamps each axis to the window and gives 0, 1. The next two rows each have one
    // usable coordinate, yet expect 0, 1 again: a position with one bad part is dropped whole, not
    // axis by axis.
    const Case cases[] = {
        {"a mouse move", false, Plat::InputDevice_Mouse, 0.25f, 0.75f, 0.25f, 0.75f},
        {"a keyboard event keeps it", false, Plat::InputDevice_Keyboard, 0.9f, 0.9f, 0.25f, 0.75f},
        {"set", true, Plat::InputDevice_Mouse, 0.5f, 0.125f, 0.5f, 0.125f},
        {"set beyond the window", true, Plat::InputDevice_Mouse, -3.0f, 7.0f, 0.0f, 1.0f},
        {"set NaN", true, Plat::InputDevice_Mouse, nan, 0.5f, 0.0f, 1.0f},
        {"event at infinity", false, Plat::InputDevice_Mouse, 0.5f, inf, 0.0f, 1.0f},
        {"a button event", false, Plat::InputDevice_Mouse, 0.375f, 0.625f, 0.375f, 0.625f},
    };
    for (const Case& c : cases)
    {
        if (c.set)
        {
            Plat::Input::SetCursorPos(c.x, c.y);
        }
        else
        {
            Plat::InputEvent event;
            event.device = c.device;
            event.type = Plat::InputEvent_MouseMove;
            event.x = c.x;
            event.y = c.y;
            Plat::Input::PushEvent(event);
            Plat::Input::Poll();
            PopAll();
        }
        // Starts outside the window range, so a GetCursorPos that wrote nothing would be noticed.
        float x = -1.0f;
        float y = -1.0f;
        Plat::Input::GetCursorPos(x, y);
        EXPECT_FLOAT_EQ(x, c.expectX) << c.what;
        EXPECT_FLOAT_EQ(y, c.expectY) << c.what;
    }
    Plat::Input::Shutdown();
    float x = -1.0f;
    float y = -1.0f;
    Plat::Input::GetCursorPos(x, y);
    // The last row left the cursor at 0.375, 0.625; Shutdown puts it back to the origin.
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

namespace
{
// Builds an event at a position in window fractions. Unlike KeyEvent it leaves the device at the
// default of InputEvent.
Plat::InputEvent MouseAt(Plat::InputEventType type, float x, float y,
                         Plat::InputKey key = Plat::Key_None)
{
    Plat::InputEvent event;
    event.type = type;
    event.key = key;
    event.x = x;
    event.y = y;
    return event;
}

// A held mouse key keeps its press point; once the cursor has gone more than 0.004 of the
// window from it, Poll adds one drag-begin event for that press, right behind the move.
TEST_F(Input, AHeldMouseKeyBeginsOneDragPerPress)
{
    float x = -1.0f;
    float y = -1.0f;
    EXPECT_FALSE(Plat::Input::GetDragStart(Plat::Key_MouseLeft, x, y));
    Plat::Input::PushEvent(MouseAt(Plat::InputEvent_KeyPress, 0.5f, 0.5f, Plat::Key_MouseLeft));
    Plat::Input::PushEvent(MouseAt(Plat::InputEvent_MouseMove, 0.503f, 0.5f));  // not yet
    // Each axis is only 0.003 from the press point, but the distance is about 0.0042, past the
    // limit of 0.004. The axes are therefore judged together, not one at a time.
    Plat::Input::PushEvent(MouseAt(Plat::InputEvent_MouseMove, 0.503f, 0.503f));
    // Much further away, but the drag has already begun, so no second event may follow.
    Plat::Input::PushEvent(MouseAt(Plat::InputEvent_MouseMove, 0.6f, 0.6f));
    Plat::Input::Poll();
    auto events = PopAll();
    // One press, three moves and the added drag event.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3].type, Plat::InputEvent_DragBegin);
    EXPECT_EQ(events[3].key, Plat::Key_MouseLeft);
    // The drag event carries the position of the move that crossed the limit; GetDragStart below
    // still gives the press point.
    EXPECT_FLOAT_EQ(events[3].x, 0.503f);
    EXPECT_FLOAT_EQ(events[3].y, 0.503f);
    EXPECT_EQ(events[4].type, Plat::InputEvent_MouseMove);
    ASSERT_TRUE(Plat::Input::GetDragStart(Plat::Key_MouseLeft, x, y));
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    EXPECT_FALSE(Plat::Input::GetDragStart(Plat::Key_MouseRight, x, y));
    // Keyboard keys have no press point at all.
    EXPECT_FALSE(Plat::Input::GetDragStart(Plat::Key_A, x, y));

    // The release forgets the press; the next press drags again, from its own point.
    Plat::Input::PushEvent(MouseAt(Plat::InputEvent_KeyRelease, 0.6f, 0.6f, Plat::Key_MouseLeft));
    Plat::Input::PushEvent(MouseAt(Plat::InputEvent_MouseMove, 0.9f, 0.9f));
    Plat::Input::Poll();
    // Only the release and the move: with no key held, a long move starts no drag.
    EXPECT_EQ(PopAll().size(), 2u);
    EXPECT_FALSE(Plat::Input::GetDragStart(Plat::Key_MouseLeft, x, y));
    Plat::Input::PushEvent(MouseAt(Plat::InputEvent_KeyPress, 0.9f, 0.9f, Plat::Key_MouseRight));
    Plat::Input::PushEvent(MouseAt(Plat::InputEvent_MouseMove, 0.8f, 0.9f));
    Plat::Input::Poll();
    events = PopAll();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].type, Plat::InputEvent_DragBegin);
    EXPECT_EQ(events[2].key, Plat::Key_MouseRight);
    ASSERT_TRUE(Plat::Input::GetDragStart(Plat::Key_MouseRight, x, y));
    EXPECT_FLOAT_EQ(x, 0.9f);
}
}  // namespace
