#pragma once

// A completed wargear upgrade of the selected owner shown in the wargear panel of the selection
// panel: the icon, tooltip and item of the owner's last completed wargear upgrade on the own
// accessory button ("/wargear/panel/equipped_accessory") while the local player may command the
// selection, else on the enemy weapon button ("/wargear/enemy_panel/equipped_weapon"). Heroes
// and headquarters are left to the commander-wargear binding, which shares these buttons and
// shows an item while a button carries one. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/binding.h"

class SFButton;

class BindingCompletedUpgrades : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 0;  // the selection panel
    static constexpr int32_t kTooltipKind = 2;
    static constexpr const char* kOwnButtonPath = "/wargear/panel/equipped_accessory";
    static constexpr const char* kEnemyButtonPath = "/wargear/enemy_panel/equipped_weapon";

    explicit BindingCompletedUpgrades(BindingHost* host);

    // Binding
    // False in a survival game, without a local player or while a replay plays; otherwise a
    // single entity that is not a spawned headquarters, or exactly one selected squad, with
    // no hero squad in the selection.
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    // Puts each completed wargear upgrade of the owner (the single entity, else the first
    // selected squad) on the side's button, in the order of the owner's upgrade list: the last
    // one stays. Nothing unless both buttons are bound.
    void Update(const BindingUpdateContext& context) override;

    SFButton* GetOwnButton() const { return m_ownButton; }
    SFButton* GetEnemyButton() const { return m_enemyButton; }

private:
    SFButton* m_ownButton = nullptr;
    SFButton* m_enemyButton = nullptr;
};
