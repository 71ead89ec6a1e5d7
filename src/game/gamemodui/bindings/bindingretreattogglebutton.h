#pragma once

// The retreat-point button of a building (ability_btn06, key "retreat_beacon"): shown for one
// of the player's or an ally's finished retreat targets; pressed, it makes that building the
// local player's retreat point, or, when it is the retreat point already, gives the point back
// to the headquarters. Main thread.

#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/bindingbutton.h"

class SFText;
class SFWidget;

class BindingRetreatToggleButton : public BindingButton
{
public:
    static constexpr const char* kEnabledIcon = "icon_abilities/misc/retreat_point_enabled";
    static constexpr const char* kDisabledIcon = "icon_abilities/misc/retreat_point_disabled";

    explicit BindingRetreatToggleButton(BindingHost* host);

    // Binding
    void RefreshHotkeys() override;
    // A local player outside replays and campaign games, and a first entity that is a finished
    // retreat target of the player or an ally.
    bool IsActive(const BindingUpdateContext& context) override;
    // The button with its icon, tooltip and hot key.
    bool Bind() override;
    // Notes whether the first entity is the retreat point already and shows it on the icon.
    void Update(const BindingUpdateContext& context) override;
    // PCMD_SetPreferredRetreatTarget with the first entity, or the headquarters when the first
    // entity is the retreat point already; nothing without the button.
    void Execute(const BindingUpdateContext& context) override;
    void Unbind() override;

    bool IsPreferredTargetSet() const { return m_preferredTargetSet; }

private:
    Dictionary::Key m_buttonPath;
    Dictionary::Key m_hotkeyPath;
    Dictionary::Key m_hotkeyTextPath;
    SFWidget* m_hotkeyClip = nullptr;
    SFText* m_hotkeyText = nullptr;
    bool m_preferredTargetSet = false;
};
