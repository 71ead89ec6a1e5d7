#pragma once

// The hot key "select_all": the local player's units in the camera's view become the
// selection, squads whole. Widgetless. Main thread.

#include "game/gamemodui/bindings/binding.h"

class BindingSelectAll : public Binding
{
public:
    explicit BindingSelectAll(BindingHost* host);

    // Binding
    void RefreshHotkeys() override;
    // Clears the selection and adds every on-screen unit of the local player (its squad when
    // it has one); with the advanced sub-selection on, the whole selection is sub-selected.
    void Execute(const BindingUpdateContext& context) override;
};
