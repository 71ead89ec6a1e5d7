#pragma once

// The weapon-stance button of the core actions (core_btn05, key "stance"): shows the acting
// squads' range stance ("ranged", "melee" or "mixed") and switches it at once on Execute
// (SCMD_SetWeaponStance with the new stance, 0 ranged or 1 melee, as flag data).

#include "game/gamemodui/bindings/bindingcoreactions.h"

class BindingStanceChange : public BindingCoreAction
{
public:
    explicit BindingStanceChange(BindingHost* host);

    // Binding
    // Hides the button; true in a survival game, or with selected squads the player may order.
    bool IsActive(const BindingUpdateContext& context) override;
    // Shows the button, enables it by what the squads can do and plays their stance's label.
    void Update(const BindingUpdateContext& context) override;
    void Execute(const BindingUpdateContext& context) override;

    // The button's frame label for a stance seen: "ranged", "melee" or "mixed".
    static const char* GetStanceLabel(bool meleeSeen, bool rangedSeen);

private:
    void SetStanceButtonLabel(SFButton* button, const char* label);
};
