#include "engine/platform/input.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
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
    void SetUp() override { ASSERT_TRUE(Plat::Input::Setup(false, false)); }
    void TearDown() override { Plat::Input::Shutdown(); }
};

TEST_F(Input, KeyCodesAreTheProgramsNumbers)
{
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
    Plat::InputEvent move;
    move.x = 0.25f;
    move.y = 0.75f;
    Plat::Input::PushEvent(move);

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
    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_DoubleClick, Plat::Key_MouseRight));
    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_KeyPress, Plat::Key_A));
    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_KeyRelease, Plat::Key_A));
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

    Plat::Input::PushEvent(KeyEvent(Plat::InputEvent_KeyPress, Plat::Key_Alt));
    Plat::Input::Shutdown();
    Plat::Input::Poll();
    EXPECT_FALSE(Plat::Input::IsKeyPressed(Plat::Key_MouseRight));
    EXPECT_TRUE(PopAll().empty());
    EXPECT_EQ(Plat::Input::GetPollCount(), 1);
}
}  // namespace
