#pragma once

// The ability row's unload button: shown for a selected hold (a bunker) with visible squads
// inside that is not hostile, for selected transport squads that carry units, and in a
// survival game while the local hero sits in a hold. Its press unloads the hold or the
// transports and keeps the unloaded squad selected. An extra button of the ability-button
// manager. Main thread.

#include "game/gamemodui/bindings/bindingcommandbutton.h"

class NewSelectionCL;

class BindingUnloadButton : public BindingCommandButton
{
public:
    static constexpr const char* kIcon = "icon_abilities/misc/unload_all";
    static constexpr uint32_t kTooltipTitle = 9100270;
    static constexpr uint32_t kTooltipExtra = 9100271;

    BindingUnloadButton(int32_t slot, BindingHost* host, const char* format);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Execute(const BindingUpdateContext& context) override;
    // BindingCommandButton: "unload".
    const char* GetHotkeyName() const override;

protected:
    // The selection that keeps the unloaded squad selected; the in-game interface's, null
    // without one.
    virtual NewSelectionCL* GetSelection() const;

private:
    void KeepSelected(uint32_t squadID) const;
};
