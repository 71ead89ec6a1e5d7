#pragma once

// The hot key "retreat_hero": the first of the local player's hero squads that may retreat
// retreats. Widgetless. Main thread.

#include "game/gamemodui/bindings/binding.h"

class BindingRetreatHero : public Binding
{
public:
    explicit BindingRetreatHero(BindingHost* host);

    // Binding
    void RefreshHotkeys() override;
    // False in a survival game.
    bool IsActive(const BindingUpdateContext& context) override;
    // Goes through the player's squads in order: the first that holds a hero and may retreat
    // gets SCMD_Retreat, not queued; a hero squad that may not is passed over.
    void Execute(const BindingUpdateContext& context) override;
};
