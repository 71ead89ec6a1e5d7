#pragma once

// The hot key "retreat_all": every squad of the local player that may retreat retreats, in
// one order. Widgetless. Main thread.

#include "game/gamemodui/bindings/binding.h"

class BindingRetreatAll : public Binding
{
public:
    explicit BindingRetreatAll(BindingHost* host);

    // Binding
    void RefreshHotkeys() override;
    // False in a survival game.
    bool IsActive(const BindingUpdateContext& context) override;
    // One SCMD_Retreat, not queued, to the player's squads that may retreat; nothing when none
    // may.
    void Execute(const BindingUpdateContext& context) override;
};
