#include "game/gamemodui/worldviewsm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gamemodui/bindings/boxselectsm.h"
#include "game/gamemodui/gamescreen.h"
#include "game/gamemodui/uiinterface.h"
#include "support/quietgameui.h"
#include "support/tracecapture.h"

namespace
{
// The session's side: the pause state, loading, and a key table in which the pause key is
// bound in the pause set and the left and right buttons in the select and order actions.
class PauseGameUI : public testsupport::QuietGameUI
{
public:
    // Changes the state at once, so the next IsPaused already answers true and a second pause key
    // release turns into an unpause.
    void RequestPause(bool, int32_t) override
    {
        paused = true;
        ++pauses;
    }
    void RequestUnpause(bool) override
    {
        paused = false;
        ++unpauses;
    }
    bool IsPaused() const override { return paused; }
    bool IsLoading() const override { return loading; }
    bool KeyEventMatchesBinding(int32_t bindingId, const Plat::InputEvent& event) const override
    {
        switch (bindingId)
        {
            case WorldViewSM::kPauseKeySet:
                return event.key == Plat::Key_Pause;
            case 19:
                return event.key == Plat::Key_MouseLeft;
            case 20:
                return event.key == Plat::Key_MouseRight;
            default:
                return false;
        }
    }
    // Reads the held button from the platform and not from the events given to the state machine.
    // An event that skipped the platform queue would leave this answer out of date.
    bool IsBindingHeld(int32_t bindingId) const override
    {
        return bindingId == 19 && Plat::Input::IsKeyPressed(Plat::Key_MouseLeft);
    }

    bool paused = false;
    bool loading = false;
    int pauses = 0;
    int unpauses = 0;
};

// A camera that takes every event it is offered when `greedy`, and counts them.
class CountingCamera : public CameraInterface
{
public:
    const Math::Camera* GetCamera() override { return nullptr; }
    const Math::Camera* GetTopCamera() override { return nullptr; }
    bool GetFocusPoint(Math::Vector3f&) override { return false; }
    void MoveGameplayCamera(float, float) override {}
    void ResetGameplayCamera(const Math::Vector3f&, const Math::Vector3f&, bool) override {}
    // Counts the offer before deciding, so `offered` also includes events the camera refuses.
    bool HandleCameraInput(const Plat::InputEvent&) override
    {
        ++offered;
        return greedy;
    }
    void ReleaseCameraCursor() override {}
    void SetCameraInputEnabled(bool) override {}
    void UpdateCameraInput(float) override {}
    void StopCameraMovement() override { ++stops; }

    bool greedy = false;
    int offered = 0;
    int stops = 0;
};

Plat::InputEvent KeyEvent(Plat::InputEventType type, Plat::InputKey key)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Keyboard;
    event.key = key;
    return event;
}

Plat::InputEvent MouseEvent(Plat::InputEventType type, Plat::InputKey key, float x, float y)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Mouse;
    event.key = key;
    event.x = x;
    event.y = y;
    return event;
}

// Feeds an event through the platform queue (so that held keys and the cursor follow it) and
// then to the state machine.
bool Feed(WorldViewSM& view, const Plat::InputEvent& event)
{
    Plat::Input::PushEvent(event);
    Plat::Input::Poll();
    Plat::InputEvent polled;
    bool consumed = false;
    while (Plat::Input::PopEvent(polled))
    {
        // HandleInput stands on the left of the || so that it runs for each event, even after an
        // earlier one was consumed. The other way round, short-circuiting would skip the remaining
        // events.
        consumed = view.HandleInput(polled) || consumed;
    }
    return consumed;
}

class WorldViewSMTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what an earlier test may have left behind, such as a held button or a hidden
        // cursor, before the state machine is built.
        Plat::Input::Shutdown();
        context.gameUI = &gameUI;
        context.camera = &camera;
    }
    void TearDown() override { Plat::Input::Shutdown(); }

    PauseGameUI gameUI;
    CountingCamera camera;
    UICreationContext context;
    WorldViewContext services;
};

TEST_F(WorldViewSMTest, PauseKeyWorksWithAllInputOffAndToolsGetNothing)
{
    WorldViewSM view(services, context);
    // False takes the given flags away, so removing kInputAll leaves 0.
    view.SetInputFlags(false, WorldViewSM::kInputAll);
    ASSERT_EQ(view.GetInputFlags(), 0);

    // A click in the world reaches neither the camera nor a tool.
    EXPECT_FALSE(
        Feed(view, MouseEvent(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft, 0.5f, 0.5f)));
    EXPECT_FALSE(
        Feed(view, MouseEvent(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft, 0.5f, 0.5f)));
    // Neither the press nor the release was even offered to the camera, which is a stronger result
    // than the camera refusing them.
    EXPECT_EQ(camera.offered, 0);
    EXPECT_EQ(view.GetMode(), WorldViewSM::kModeIdle);

    // The pause key is global: its release pauses.
    EXPECT_TRUE(Feed(view, KeyEvent(Plat::InputEvent_KeyRelease, Plat::Key_Pause)));
    EXPECT_TRUE(gameUI.paused);
}

TEST_F(WorldViewSMTest, PauseWhileLoadingIsSilentThenTogglesWithTrace)
{
    // Collects what follows this prefix in the trace, so a pause shows up as "1" and an unpause as
    // "0".
    testsupport::TraceCapture pauses("WorldViewSM::ProcessWVEvents - setting pause to ", true);
    WorldViewSM view(services, context);
    gameUI.loading = true;
    // While loading, the key is still consumed, but it leads to no request and no trace line.
    EXPECT_TRUE(Feed(view, KeyEvent(Plat::InputEvent_KeyRelease, Plat::Key_Pause)));
    EXPECT_EQ(gameUI.pauses + gameUI.unpauses, 0);
    EXPECT_EQ(pauses.Count(), 0u);

    gameUI.loading = false;
    // Two releases in a row toggle: the first finds the game running and pauses it, the second
    // finds it paused and resumes it.
    EXPECT_TRUE(Feed(view, KeyEvent(Plat::InputEvent_KeyRelease, Plat::Key_Pause)));
    EXPECT_TRUE(Feed(view, KeyEvent(Plat::InputEvent_KeyRelease, Plat::Key_Pause)));
    EXPECT_EQ(gameUI.pauses, 1);
    EXPECT_EQ(gameUI.unpauses, 1);
    EXPECT_EQ(pauses.Lines(), (std::vector<std::string>{"1", "0"}));
    // A press of the pause key is not the pause.
    EXPECT_FALSE(Feed(view, KeyEvent(Plat::InputEvent_KeyPress, Plat::Key_Pause)));
}

TEST_F(WorldViewSMTest, CameraSeesNoEventsDuringADrag)
{
    WorldViewSM view(services, context);
    Feed(view, MouseEvent(Plat::InputEvent_MouseMove, Plat::Key_None, 0.2f, 0.2f));
    EXPECT_TRUE(Feed(view, MouseEvent(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft, 0.2f, 0.2f)));
    // The press alone does not start the selection box. The drag event that follows it, with the
    // same button, switches the mode.
    EXPECT_TRUE(
        Feed(view, MouseEvent(Plat::InputEvent_DragBegin, Plat::Key_MouseLeft, 0.3f, 0.3f)));
    ASSERT_EQ(view.GetMode(), WorldViewSM::kModeDragSelect);
    const int offeredBefore = camera.offered;
    // Set only once the drag is under way. An idle view offers events to the camera first, so a
    // greedy camera would have taken the press and no drag would have begun.
    camera.greedy = true;
    EXPECT_TRUE(Feed(view, MouseEvent(Plat::InputEvent_MouseMove, Plat::Key_None, 0.4f, 0.4f)));
    EXPECT_TRUE(
        Feed(view, MouseEvent(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft, 0.4f, 0.4f)));
    // Both the move and the release were consumed without the camera being asked. The release also
    // ended the drag, so the next move goes to the camera again.
    EXPECT_EQ(camera.offered, offeredBefore);
    EXPECT_EQ(view.GetMode(), WorldViewSM::kModeIdle);
    // Idle again, the camera is offered events first.
    EXPECT_TRUE(Feed(view, MouseEvent(Plat::InputEvent_MouseMove, Plat::Key_None, 0.5f, 0.5f)));
    EXPECT_EQ(camera.offered, offeredBefore + 1);
}

TEST_F(WorldViewSMTest, InputFlagsShowAndHideTheCursor)
{
    WorldViewSM view(services, context);
    // The platform counts cursor changes across its users, so the test compares against the value
    // found here and not against zero.
    const int32_t changes = Plat::Input::GetCursorChangeCount();
    view.SetInputFlags(false, 0);  // nothing
    // Removing no flags leaves -1, the starting value with every bit set.
    EXPECT_EQ(view.GetInputFlags(), -1);
    view.SetInputFlags(false, WorldViewSM::kInputCamera);
    // One group is cleared and the other bits stay. The cursor hides only when the flags reach 0
    // and shows again as soon as one flag is back.
    EXPECT_EQ(view.GetInputFlags(), ~WorldViewSM::kInputCamera);
    EXPECT_EQ(Plat::Input::GetCursorChangeCount(), changes);  // flags remain
    view.SetInputFlags(false, WorldViewSM::kInputAll);
    EXPECT_FALSE(Plat::Input::IsCursorVisible());
    view.SetInputFlags(true, WorldViewSM::kInputOrder);
    EXPECT_TRUE(Plat::Input::IsCursorVisible());
    EXPECT_EQ(view.GetInputFlags(), WorldViewSM::kInputOrder);
}

TEST_F(WorldViewSMTest, BlockingTwiceHidesTheCursorOnce)
{
    WorldViewSM view(services, context);
    GameScreen screen(view, nullptr, context);  // no movie manager: no panel
    EXPECT_EQ(screen.GetPanel(), nullptr);
    const int32_t changes = Plat::Input::GetCursorChangeCount();
    EXPECT_TRUE(screen.SetWorldInputBlocked(true));
    // Blocking again still reports true, but the flags are already 0, so the cursor must not be
    // hidden a second time.
    EXPECT_TRUE(screen.SetWorldInputBlocked(true));
    EXPECT_EQ(view.GetInputFlags(), 0);
    EXPECT_FALSE(Plat::Input::IsCursorVisible());
    EXPECT_EQ(Plat::Input::GetCursorChangeCount(), changes + 1);
    EXPECT_FALSE(screen.SetWorldInputBlocked(false));
    EXPECT_EQ(view.GetInputFlags(), -1);
    EXPECT_TRUE(Plat::Input::IsCursorVisible());
    // One hide and one show give two changes, although blocking was asked for twice. A single
    // unblock is enough, so the calls are not counted as nested.
    EXPECT_EQ(Plat::Input::GetCursorChangeCount(), changes + 2);
}

TEST_F(WorldViewSMTest, ModalCommandTakesTheSelectClickAndEnds)
{
    WorldViewSM view(services, context);
    int cancels = 0;
    int picks = 0;
    // The first callback runs on a cancel, the second on a pick. The counters tell which of the
    // two the click reached.
    view.StartOrderMode([&] { ++cancels; },
                        [&](const Math::Vector3f&, UIEntity*, bool)
                        {
                            ++picks;
                            return true;
                        });
    EXPECT_EQ(view.GetMode(), WorldViewSM::kModeTargeting);
    // The order button cancels the pick.
    EXPECT_TRUE(
        Feed(view, MouseEvent(Plat::InputEvent_KeyPress, Plat::Key_MouseRight, 0.5f, 0.5f)));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(picks, 0);
    // The mode is ended explicitly after the cancel, and idle is checked after this call, not
    // before it.
    view.EndTargeting();
    EXPECT_EQ(view.GetMode(), WorldViewSM::kModeIdle);
    // Leaving every mode from the targeting state returns to idle too.
    view.StartOrderMode({}, {});
    // This time both callbacks were passed empty, so leaving the mode must work without either of
    // them.
    view.CancelModes(WorldViewSM::kInputTargeting);
    EXPECT_EQ(view.GetMode(), WorldViewSM::kModeIdle);
}
}  // namespace
