#pragma once

// The hot key of one control group in one mode: set (the selection becomes group n), select
// (group n becomes the selection; a second select within 0.3 seconds also centres the camera
// on it) or add (group n joins the selection, or leaves it when all of it was selected
// already). Widgetless; thirty of them, ten groups in three modes. Main thread.

#include <cstdint>

#include "engine/math/vector.h"
#include "engine/platform/timer.h"
#include "game/gamemodui/bindings/binding.h"

class NewSelectionCL;

class BindingControlGroup : public Binding
{
public:
    enum Mode : int32_t
    {
        Mode_Set = 0,
        Mode_Select = 1,
        Mode_Add = 2,
    };
    static constexpr float kCentreSeconds = 0.3f;

    BindingControlGroup(BindingHost* host, int32_t group, int32_t mode);

    // Binding
    // "hkgroup_set%i", "hkgroup_select%i" or "hkgroup_shiftselect%i" with the group number.
    void RefreshHotkeys() override;
    // A local player.
    bool IsActive(const BindingUpdateContext& context) override;
    void Execute(const BindingUpdateContext& context) override;

    int32_t GetGroup() const { return m_group; }
    int32_t GetMode() const { return m_mode; }

protected:
    // The surroundings, the in-game interface's by default: its selection (null without one),
    // whether a replay plays, the camera's immediate move, and the seconds since the last
    // select (restarting the count).
    virtual NewSelectionCL* GetSelection() const;
    virtual bool IsPlayingBack() const;
    virtual void MoveCamera(const Math::Vector3f& position);
    virtual float TakeSecondsSinceLastSelect();

private:
    int32_t m_group;
    int32_t m_mode;
    Plat::Timer m_lastSelect;
};
