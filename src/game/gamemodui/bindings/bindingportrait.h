#pragma once

// The large portrait of the selection panel: the picture of what the player has selected (a
// single entity, one squad or several squads of one kind), its health, energy and experience
// bars and the marker of an unconscious member. A mixed selection shows the no-selection
// picture with the button disabled and no bars. A press on the portrait picks the portrayed
// squad while another binding targets (so an ability can be cast on it); otherwise, in the
// survival mode, the hero becomes the selection. Off for observers and in replays. Panel
// slot 0. Main thread.

#include <cstdint>

#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/bindingbutton.h"

class SFProgressBar;
class SFText;
class SFWidget;
class Squad;

namespace Leveling
{
class LevelingBase;
}

class BindingPortrait : public BindingButton
{
public:
    // The current-and-maximum text of the bars (two numbers) and the bars' tooltips.
    static constexpr uint32_t kAmountTextID = 9044698;
    static constexpr uint32_t kHealthTooltipID = 9106072;
    static constexpr uint32_t kEnergyTooltipID = 9106073;
    static constexpr uint32_t kExperienceTooltipID = 9106083;
    // Entity modifier whose enabled count lets an invincible structure's health round up.
    static constexpr uint32_t kRoundUpModifier = 16;
    // Squad modifier applied to the squad's energy.
    static constexpr uint32_t kEnergyModifier = 11;
    static constexpr int32_t kPlaybackGameType = 2048;
    static constexpr int32_t kSurvivalGameTypes = 0x60;
    static constexpr const char* kNoSelectionPicture = "portraits/no_selection";
    static constexpr const char* kMissingPicture = "portraits/missing_portrait";

    explicit BindingPortrait(BindingHost* host);

    // Binding
    // A local player and no replay.
    bool IsActive(const BindingUpdateContext& context) override;
    // The button, the bars and texts and the unconscious marker; the bars get their tooltips
    // and both amount texts start hidden.
    bool Bind() override;
    // The button and the base first, then the other widgets.
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    void Execute(const BindingUpdateContext& context) override;

    // BindingButton
    void OnRollOver(SFWidget* widget) override;
    void OnRollOut(SFWidget* widget) override;

    // Shows the health bar at current / maximum (clamped to 0..1) and, when bound, the text
    // of the truncated current and maximum; with `roundUp` a current above 0 never shows as 0.
    void SetHealthBar(float current, float maximum, bool roundUp);

    bool IsHovered() const { return m_hovered; }
    const Leveling::LevelingBase* GetLastLeveling() const { return m_lastLevelingExt; }

private:
    // The experience bars of a leveling component (null: hidden).
    void ShowExperience(const Leveling::LevelingBase* leveling);
    void HideExperience();
    void ShowEnergy(const Squad* squad);
    void EnableButton(bool enabled);

    Dictionary::Key m_paths[8];
    SFProgressBar* m_healthBar = nullptr;
    SFProgressBar* m_energyBar = nullptr;
    SFText* m_healthText = nullptr;
    SFText* m_energyText = nullptr;
    SFWidget* m_unconsciousClip = nullptr;
    SFProgressBar* m_xpBar = nullptr;
    SFProgressBar* m_xpBar2 = nullptr;
    // The component shown in the previous frame; only compared, never read.
    const Leveling::LevelingBase* m_lastLevelingExt = nullptr;
    // The squad last portrayed, for the trace of a change.
    uint32_t m_tracedSquad = 0;
    bool m_hovered = false;
};
