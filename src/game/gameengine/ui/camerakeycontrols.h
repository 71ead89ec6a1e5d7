#pragma once

// Turns raw keyboard and mouse input into movements of the active camera during a match:
// scrolling with four bindable keys (and four fixed ones), panning and orbiting with held
// buttons (the cursor hidden and frozen meanwhile), zooming with the wheel or an orbit drag
// with a mouse button held, re-centring and jumping to the selection. Main thread.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/platform/input.h"

class CameraGameplay;

class CameraKeyControls
{
public:
    // The UI's current selection, first selected first.
    struct Selection
    {
        std::vector<uint32_t> squads;
        std::vector<uint32_t> entities;
    };
    using SelectionSource = std::function<Selection()>;
    // A key binding by name ("camera_left"...); false when it is not bound.
    using BindingLookup = std::function<bool(const char* name, Plat::Input::ComboKey& out)>;

    static constexpr Plat::InputKey kOrbitKey = Plat::Key_Alt;
    static constexpr Plat::InputKey kPanButton = Plat::Key_MouseMiddle;
    static constexpr Plat::InputKey kRecentreKey = Plat::Key_Backspace;
    static constexpr Plat::InputKey kFocusKey = Plat::Key_Apostrophe;

    explicit CameraKeyControls(SelectionSource selection = {});

    // Copies "camera_left", "camera_right", "camera_up" and "camera_down" in when all four
    // are bound; otherwise all four keep their defaults.
    void ReadBindings(const BindingLookup& lookup);

    bool HandleInput(const Plat::InputEvent& event);
    // Shows and unfreezes the cursor that a held orbit key or pan button hid.
    void ReleaseCursor();
    // Sets the gameplay camera's follow flag and places it on the first selected squad (or
    // else entity) at once; nothing without a selection.
    void FocusSelection(bool follow);

    void SetSelectionSource(SelectionSource selection) { m_selection = std::move(selection); }
    void SetDisabled(bool disabled) { m_disabled = disabled; }
    bool IsDisabled() const { return m_disabled; }
    const Plat::Input::ComboKey& GetScrollKey(int32_t index) const { return m_scroll[index]; }

private:
    static CameraGameplay* ActiveGameplayCamera();
    void TrackCursor(bool held, bool& hidden);

    bool m_orbitHidesCursor = false;
    bool m_panHidesCursor = false;
    Plat::Input::ComboKey m_scroll[4];  // left, right, up, down
    bool m_disabled = false;
    SelectionSource m_selection;
};
