// The camera key controls over the headless input devices and the camera manager.
#include "game/gameengine/ui/camerakeycontrols.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/gameengine/ui/cameragameplay.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
using Controller = ra::CameraManager::CameraController;

// Records the movement calls it receives.
class RecordingController : public Controller
{
public:
    RecordingController() : Controller("Recorder", true) {}
    bool Update(float, int32_t) override { return false; }
    void ResetView(bool immediate, float speed) override
    {
        // std::to_string turns the bool into 0 or 1 and prints a float with six decimals, so
        // ResetView(false, 0.0f) is recorded as "reset 0 0.000000". The expected strings in the
        // tests rely on that exact form.
        calls.push_back("reset " + std::to_string(immediate) + " " + std::to_string(speed));
    }
    void Rotate(float a, float b) override
    {
        calls.push_back("rotate " + std::to_string(a) + " " + std::to_string(b));
    }
    void GrabPan(float dx, float dy) override
    {
        calls.push_back("pan " + std::to_string(dx) + " " + std::to_string(dy));
    }
    void ZoomStep(bool in) override { calls.push_back(in ? "step in" : "step out"); }
    void Zoom(float amount) override { calls.push_back("zoom " + std::to_string(amount)); }
    // In order of arrival. Tests compare the whole list, so an extra call or a swapped order fails
    // as well as a missing one.
    std::vector<std::string> calls;
};

class CameraKeyControlsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Input state is static and outlives a test, so keys held by an earlier test are dropped
        // before the controls see any event.
        Plat::Input::Shutdown();
        ra::CameraManager::Create();
        auto recorder = std::make_unique<RecordingController>();
        // Taken before the move: the manager owns the recorder from AddController on, and this
        // pointer only observes it.
        m_recorder = recorder.get();
        ra::CameraManager::Instance()->AddController(std::move(recorder), 100);
    }
    void TearDown() override
    {
        ra::CameraManager::Destroy();
        Plat::Input::Shutdown();
    }
    // Delivers the event to the devices, polls and hands it to the controls.
    bool Send(CameraKeyControls& controls, Plat::InputEventType type, Plat::InputKey key,
              float dx = 0.0f, float dy = 0.0f, float wheel = 0.0f)
    {
        Plat::InputEvent event;
        event.type = type;
        event.key = key;
        event.dx = dx;
        event.dy = dy;
        event.wheel = wheel;
        // The order matters: the event goes in, Poll lets the devices take it up, and only then do
        // the controls get it, so that they find the key already held or released. One event is
        // popped for each one pushed, which expects an empty queue on entry.
        Plat::Input::PushEvent(event);
        Plat::Input::Poll();
        Plat::InputEvent popped;
        Plat::Input::PopEvent(popped);
        return controls.HandleInput(popped);
    }
    RecordingController* m_recorder = nullptr;
};

TEST_F(CameraKeyControlsTest, MovementCalls)
{
    CameraKeyControls controls;
    struct Case
    {
        // Pressed in this order before the event under test, and not released afterwards.
        std::vector<Plat::InputKey> held;
        Plat::InputEventType type;
        float dx, dy, wheel;
        bool handled;
        std::vector<std::string> calls;
    };
    // Mouse movement reaches the camera negated: a move of 3, 4 pans by -3, -4. Zooming uses the
    // vertical part alone, so the same move gives -4. Only a positive wheel value steps in; 0
    // already counts as a step out. With Alt and the middle button held, one move makes two calls,
    // the pan first.
    const Case cases[] = {
        {{}, Plat::InputEvent_Wheel, 0, 0, 1.0f, true, {"step in"}},
        {{}, Plat::InputEvent_Wheel, 0, 0, 0.0f, true, {"step out"}},
        {{}, Plat::InputEvent_MouseMove, 3, 4, 0, false, {}},
        {{Plat::Key_MouseMiddle},
         Plat::InputEvent_MouseMove,
         3,
         4,
         0,
         true,
         {"pan -3.000000 -4.000000"}},
        {{Plat::Key_Alt},
         Plat::InputEvent_MouseMove,
         3,
         4,
         0,
         true,
         {"rotate -3.000000 -4.000000"}},
        {{Plat::Key_Alt, Plat::Key_MouseRight},
         Plat::InputEvent_MouseMove,
         3,
         4,
         0,
         true,
         {"zoom -4.000000"}},
        {{Plat::Key_Alt, Plat::Key_MouseMiddle},
         Plat::InputEvent_MouseMove,
         1,
         2,
         0,
         true,
         {"pan -1.000000 -2.000000", "rotate -1.000000 -2.000000"}},
    };
    for (const Case& c : cases)
    {
        // Drops the keys held by the previous case, for which no release was sent; otherwise the
        // middle button would still pan in the Alt case that follows it.
        Plat::Input::Shutdown();
        m_recorder->calls.clear();
        for (const Plat::InputKey key : c.held)
        {
            Send(controls, Plat::InputEvent_KeyPress, key);
        }
        // Whatever pressing the held keys has recorded is not part of the case.
        m_recorder->calls.clear();
        EXPECT_EQ(Send(controls, c.type, Plat::Key_None, c.dx, c.dy, c.wheel), c.handled);
        EXPECT_EQ(m_recorder->calls, c.calls);
        // The same controls serve all cases, so a cursor hidden by Alt is given back here, as no
        // key release will do it.
        controls.ReleaseCursor();
    }
    m_recorder->calls.clear();
    // Alt and the middle button of the last case are still held at this point; the reset must come
    // through regardless, as the only call.
    EXPECT_TRUE(Send(controls, Plat::InputEvent_KeyPress, Plat::Key_Backspace));
    EXPECT_EQ(m_recorder->calls, (std::vector<std::string>{"reset 0 0.000000"}));
    controls.SetDisabled(true);
    EXPECT_FALSE(Send(controls, Plat::InputEvent_Wheel, Plat::Key_None, 0, 0, 1.0f));
}

// The orbit key hides and freezes the cursor once and shows it once; ReleaseCursor shows it
// and a later release does not show it again.
TEST_F(CameraKeyControlsTest, CursorHiddenWhileOrbiting)
{
    CameraKeyControls controls;
    Send(controls, Plat::InputEvent_KeyPress, Plat::Key_Alt);
    EXPECT_FALSE(Plat::Input::IsCursorVisible());
    EXPECT_TRUE(Plat::Input::IsCursorFrozen());
    Send(controls, Plat::InputEvent_MouseMove, Plat::Key_None, 1, 1);
    // Hiding and freezing count as one change each, and the mouse move adds none. The key release
    // below adds two more, making 4.
    EXPECT_EQ(Plat::Input::GetCursorChangeCount(), 2);
    Send(controls, Plat::InputEvent_KeyRelease, Plat::Key_Alt);
    EXPECT_TRUE(Plat::Input::IsCursorVisible());
    EXPECT_FALSE(Plat::Input::IsCursorFrozen());
    EXPECT_EQ(Plat::Input::GetCursorChangeCount(), 4);

    Send(controls, Plat::InputEvent_KeyPress, Plat::Key_Alt);
    controls.ReleaseCursor();
    EXPECT_TRUE(Plat::Input::IsCursorVisible());
    // Two changes for the new press and two for ReleaseCursor: 4 + 2 + 2 = 8.
    EXPECT_EQ(Plat::Input::GetCursorChangeCount(), 8);
    Send(controls, Plat::InputEvent_KeyRelease, Plat::Key_Alt);
    EXPECT_EQ(Plat::Input::GetCursorChangeCount(), 8);
}

// Scroll flags follow the scroll keys (bound or fixed) unless orbiting or panning; a binding
// set replaces the defaults only when all four names are bound.
TEST_F(CameraKeyControlsTest, ScrollFlagsAndBindings)
{
    CameraKeyControls controls;
    Send(controls, Plat::InputEvent_KeyPress, Plat::Key_Left);
    EXPECT_TRUE(m_recorder->GetPanFlag(Controller::Pan_Left));
    Send(controls, Plat::InputEvent_KeyPress, Plat::Key_ScrollUp);
    EXPECT_TRUE(m_recorder->GetPanFlag(Controller::Pan_Up));
    Send(controls, Plat::InputEvent_KeyPress, Plat::Key_Alt);
    EXPECT_FALSE(m_recorder->GetPanFlag(Controller::Pan_Left));
    EXPECT_FALSE(m_recorder->GetPanFlag(Controller::Pan_Up));
    // The left key was never released, so its flag returns without a new press: the flags follow
    // what is held, not the press events.
    Send(controls, Plat::InputEvent_KeyRelease, Plat::Key_Alt);
    EXPECT_TRUE(m_recorder->GetPanFlag(Controller::Pan_Left));

    // Makes a lookup that binds every name to Shift+A, or with false every name except
    // camera_down.
    const auto lookup = [](bool all)
    {
        return [all](const char* name, Plat::Input::ComboKey& out)
        {
            if (!all && std::string(name) == "camera_down")
            {
                return false;
            }
            out.key = Plat::Key_A;
            out.modifiers[0] = Plat::Key_Shift;
            return true;
        };
    };
    // Three of the four names are found here, yet none of their bindings may be taken over.
    controls.ReadBindings(lookup(false));
    EXPECT_EQ(controls.GetScrollKey(0).key, Plat::Key_Left);
    EXPECT_EQ(controls.GetScrollKey(3).key, Plat::Key_Down);
    EXPECT_EQ(controls.GetScrollKey(1).modifiers[2], Plat::Key_None);
    controls.ReadBindings(lookup(true));
    EXPECT_EQ(controls.GetScrollKey(3).key, Plat::Key_A);
    Send(controls, Plat::InputEvent_KeyPress, Plat::Key_A);
    EXPECT_FALSE(m_recorder->GetPanFlag(Controller::Pan_Down));  // Shift is not held
    // Shift comes after A, and the flag is still set: the order in which key and modifier go down
    // does not matter.
    Send(controls, Plat::InputEvent_KeyPress, Plat::Key_Shift);
    EXPECT_TRUE(m_recorder->GetPanFlag(Controller::Pan_Down));
}

// The focus key follows the first selected squad at once; an empty selection does nothing.
TEST_F(CameraKeyControlsTest, FocusSelection)
{
    class Squads : public CameraGameplay::FocusSource
    {
    public:
        bool Locate(const CameraFocus& focus, Math::Vector3f& position,
                    float& height) const override
        {
            // The id becomes the x coordinate, so the camera's target tells which focus was
            // located.
            position = {static_cast<float>(focus.id), 0.0f, 0.0f};
            height = 0.0f;
            return true;
        }
    } squads;
    // Makes way for the gameplay camera, which must be the one the controls reach; m_recorder is
    // not used after this.
    ra::CameraManager::Instance()->RemoveController(m_recorder);
    auto owned = std::make_unique<CameraGameplay>(
        "", nullptr, CameraGameplay::Terrain{nullptr, nullptr, 200.0f, 200.0f}, &squads);
    CameraGameplay* camera = owned.get();
    ra::CameraManager::Instance()->AddController(std::move(owned), 100);

    CameraKeyControls::Selection selection;
    // Captured by reference, so each later change to the selection is seen by the same controls.
    CameraKeyControls controls([&selection] { return selection; });
    Send(controls, Plat::InputEvent_KeyPress, Plat::Key_Apostrophe);
    EXPECT_EQ(camera->GetFocus().kind, CameraFocus::None);
    EXPECT_FALSE(camera->IsFollowing());

    selection.entities = {9};
    // The squads win over the entity selected with them, and the first one, 12, is followed rather
    // than 30.
    selection.squads = {12, 30};
    Send(controls, Plat::InputEvent_KeyPress, Plat::Key_Apostrophe);
    EXPECT_EQ(camera->GetFocus().kind, CameraFocus::Squad);
    EXPECT_EQ(camera->GetFocus().id, 12u);
    EXPECT_TRUE(camera->IsFollowing());
    // No manager update runs in between, so the key press itself has to move the target to squad
    // 12's x.
    EXPECT_FLOAT_EQ(camera->GetTarget().x, 12.0f);
    selection.squads.clear();
    // With no squad left the entity is the focus, and false centres on it without following, which
    // also ends the follow begun above.
    controls.FocusSelection(false);
    EXPECT_EQ(camera->GetFocus().kind, CameraFocus::Entity);
    EXPECT_FALSE(camera->IsFollowing());
}
}  // namespace
