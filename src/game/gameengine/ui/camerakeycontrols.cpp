/*
 * Turns keyboard, mouse and wheel input into calls on the active camera controller. HandleInput
 * polls which keys are held at each event, updates the hidden cursor and the pan flags, and then
 * acts on the event itself. The scroll keys start as the arrow keys and can be replaced by
 * ReadBindings. The two cursor flags record which held control hid the cursor, so TrackCursor and
 * ReleaseCursor undo only what was done.
 */
#include "game/gameengine/ui/camerakeycontrols.h"

#include "game/gameengine/ui/cameragameplay.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
using ra::CameraManager;

Plat::Input::ComboKey Combo(Plat::InputKey key)
{
    Plat::Input::ComboKey combo;
    combo.keyCount = 1;
    combo.key = key;
    return combo;
}

// This table, the two below and m_scroll share one index order: left, right, up, down. Reordering
// one alone would pan the wrong way.
constexpr const char* kBindingNames[4] = {"camera_left", "camera_right", "camera_up",
                                          "camera_down"};
constexpr Plat::InputKey kFixedScroll[4] = {Plat::Key_ScrollLeft, Plat::Key_ScrollRight,
                                            Plat::Key_ScrollUp, Plat::Key_ScrollDown};
constexpr CameraManager::CameraController::PanDirection kDirections[4] = {
    CameraManager::CameraController::Pan_Left, CameraManager::CameraController::Pan_Right,
    CameraManager::CameraController::Pan_Up, CameraManager::CameraController::Pan_Down};
}  // namespace

CameraKeyControls::CameraKeyControls(SelectionSource selection)
    : m_scroll{Combo(Plat::Key_Left), Combo(Plat::Key_Right), Combo(Plat::Key_Up),
               Combo(Plat::Key_Down)},
      m_selection(std::move(selection))
{
}

void CameraKeyControls::ReadBindings(const BindingLookup& lookup)
{
    if (!lookup)
    {
        return;
    }
    Plat::Input::ComboKey found[4];
    for (int32_t index = 0; index < 4; ++index)
    {
        // Looked up into a local array first, so the bindings change together or not at all: if
        // "camera_up" is missing, the left and right already found are dropped too.
        if (!lookup(kBindingNames[index], found[index]))
        {
            return;
        }
    }
    for (int32_t index = 0; index < 4; ++index)
    {
        m_scroll[index] = found[index];
    }
}

CameraGameplay* CameraKeyControls::ActiveGameplayCamera()
{
    CameraManager* manager = CameraManager::Instance();
    // Null as well when the active controller is of another kind, so callers must check.
    return manager != nullptr ? dynamic_cast<CameraGameplay*>(manager->GetActiveController())
                              : nullptr;
}

void CameraKeyControls::TrackCursor(bool held, bool& hidden)
{
    // Acts only when the state changes, so a key held through many events hides and freezes the
    // cursor once, and its release undoes that once.
    if (held == hidden)
    {
        return;
    }
    hidden = held;
    if (held)
    {
        Plat::Input::ShowCursor(false);
        Plat::Input::FreezeCursor();
    }
    else
    {
        Plat::Input::ShowCursor(true);
        Plat::Input::UnfreezeCursor();
    }
}

bool CameraKeyControls::HandleInput(const Plat::InputEvent& event)
{
    // Nothing is tracked while disabled, so a cursor hidden earlier is given back by
    // ReleaseCursor, not here.
    if (m_disabled)
    {
        return false;
    }
    const bool orbitHeld = Plat::Input::IsKeyPressed(kOrbitKey);
    const bool panHeld = Plat::Input::IsKeyPressed(kPanButton);
    // Done before the camera check, so letting go of the key restores the cursor even when no
    // camera is active.
    TrackCursor(orbitHeld, m_orbitHidesCursor);
    TrackCursor(panHeld, m_panHidesCursor);

    CameraManager* manager = CameraManager::Instance();
    CameraManager::CameraController* camera =
        manager != nullptr ? manager->GetActiveController() : nullptr;
    if (camera == nullptr)
    {
        return false;
    }
    for (int32_t index = 0; index < 4; ++index)
    {
        // Written for each direction at each event, false included, which is what stops the pan
        // after a key is released. Orbiting or dragging holds all four off.
        camera->SetPanFlag(kDirections[index],
                           !orbitHeld && !panHeld &&
                               (Plat::Input::IsKeyPressed(m_scroll[index]) ||
                                Plat::Input::IsKeyPressed(kFixedScroll[index])));
    }

    bool handled = false;
    if (event.type == Plat::InputEvent_KeyPress && event.key == kRecentreKey)
    {
        camera->ResetView(false, 0.0f);
        handled = true;
    }
    if (event.type == Plat::InputEvent_KeyPress && event.key == kFocusKey)
    {
        FocusSelection(true);
    }
    if (event.type == Plat::InputEvent_MouseMove)
    {
        if (panHeld)
        {
            camera->GrabPan(-event.dx, -event.dy);
            handled = true;
        }
        if (orbitHeld)
        {
            // While orbiting, a held left or right mouse button turns the vertical movement into
            // zoom instead of rotation.
            if (Plat::Input::IsKeyPressed(Plat::Key_MouseLeft) ||
                Plat::Input::IsKeyPressed(Plat::Key_MouseRight))
            {
                camera->Zoom(-event.dy);
            }
            else
            {
                camera->Rotate(-event.dx, -event.dy);
            }
            handled = true;
        }
    }
    if (event.type == Plat::InputEvent_Wheel)
    {
        // One step per event, by sign alone: a wheel value of 3 steps as far as 1.
        camera->ZoomStep(event.wheel > 0.0f);
        handled = true;
    }
    return handled;
}

void CameraKeyControls::ReleaseCursor()
{
    for (bool* hidden : {&m_orbitHidesCursor, &m_panHidesCursor})
    {
        // Clearing the flag keeps a second call from undoing twice. If the key is still held, the
        // next HandleInput hides the cursor again.
        if (*hidden)
        {
            *hidden = false;
            Plat::Input::ShowCursor(true);
            Plat::Input::UnfreezeCursor();
        }
    }
}

void CameraKeyControls::FocusSelection(bool follow)
{
    CameraGameplay* camera = ActiveGameplayCamera();
    if (camera == nullptr || !m_selection)
    {
        return;
    }
    const Selection selection = m_selection();
    CameraFocus focus;
    // Squads win over single entities, and only the first of the list is followed; an empty
    // selection leaves the camera's target as it was.
    if (!selection.squads.empty())
    {
        focus = CameraFocus{CameraFocus::Squad, {}, selection.squads.front()};
    }
    else if (!selection.entities.empty())
    {
        focus = CameraFocus{CameraFocus::Entity, {}, selection.entities.front()};
    }
    else
    {
        return;
    }
    camera->SetTarget(follow, focus, true, 0.0f, false);
}
