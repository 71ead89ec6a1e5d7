#pragma once

// The Grakka meter of the selection panel: the local player's fourth resource against its
// race's cap for it, as a number and as a meter that goes to the frame of the filled percent
// and plays "complete" once each time it fills up. The binding also holds the meter's shell and
// the global-abilities area, which the UI script shows and hides together. Inactive in games
// without the meter and for races whose cap is none. Main thread.

#include <array>
#include <cstdint>

#include "game/gamemodui/bindings/binding.h"

class ModPlayer;
class SFText;
class SFWidget;

class BindingGrakkaMeter : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 0;  // the selection panel
    // The race meters, in the order of their clips.
    enum RaceMeter : size_t
    {
        kOrdovar = 0,
        kIronmark = 1,
        kQeshari = 2,
        kVyrmid = 3,
        kNethrax = 4,
        kRaceMeters = 5,
    };

    explicit BindingGrakkaMeter(BindingHost* host);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;

    // The UI script's switch: shows or hides the shell and the global abilities when both are
    // bound, and in any case tells the ability-button manager (when the host has one).
    void SetGrakkaAndGlobalAbilitiesVisible(bool visible);

    // The last shown state.
    float GetStartValue() const { return m_startValue; }
    float GetMaxValue() const { return m_maxValue; }
    float GetValue() const { return m_value; }
    int32_t GetPercent() const { return m_percent; }
    bool IsFull() const { return m_full; }

private:
    // The player whose race Bind reads: the context's local player at the last IsActive.
    const ModPlayer* m_player = nullptr;
    std::array<SFWidget*, kRaceMeters> m_raceMeters{};
    SFWidget* m_meterRoot = nullptr;
    SFText* m_meterText = nullptr;
    SFWidget* m_shell = nullptr;
    SFWidget* m_globalAbilities = nullptr;
    float m_startValue = 0.0f;
    float m_maxValue = 0.0f;
    float m_value = 0.0f;
    int32_t m_percent = 0;
    bool m_full = false;
};
