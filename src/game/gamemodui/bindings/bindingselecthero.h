#pragma once

// The hot key "select_hero": the local player's hero squads become the selection; a second
// press within 0.3 seconds also moves the camera onto them. Widgetless. Main thread.

#include "engine/platform/timer.h"
#include "game/gamemodui/bindings/binding.h"

class BindingSelectHero : public Binding
{
public:
    static constexpr float kDoubleTapSeconds = 0.3f;

    explicit BindingSelectHero(BindingHost* host);

    // Binding
    void RefreshHotkeys() override;
    // Clears the selection and adds every squad of the player that holds a hero; when the
    // previous press was less than 0.3 seconds ago, centres the camera on the selection.
    void Execute(const BindingUpdateContext& context) override;

protected:
    // The seconds since the previous press, restarting the count (the double-tap timer).
    virtual float TakeSecondsSinceLastPress();

private:
    Plat::Timer m_doubleTapTimer;
};
