#pragma once

// What the survival mode's wave scripts show on the match HUD: the Bastion panel (score,
// multipliers and timers, wave announcements, wave progress and timer, kill messages) and the
// Bastion debrief (the match's total experience and score). The HUD implements them and
// installs each while it exists (the HUD's survival bindings); without one the calls are
// dropped. They are called on the UI side only (the tasks of "bastion_vesk"), never from inside
// a simulation step.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/localizer/locstring.h"

class BastionHudPanel
{
public:
    // The multiplier and timer displays.
    enum Display : int32_t
    {
        kScoreMultiplier = 0,  // the capture-point multiplier, also told to the achievement tracker
        kSecondCounter = 1,    // the survival multiplier
        kCountUpTimer = 2,     // the timer multiplier
    };
    static constexpr int32_t kDisplayCount = 3;
    static constexpr size_t kKillMessagePlaces = 6;
    static constexpr size_t kMaxScoreTextLength = 32;

    virtual ~BastionHudPanel() = default;

    // The score as shown (at most kMaxScoreTextLength characters).
    virtual void SetScoreText(const std::u16string& text) = 0;
    virtual void SetDisplayValue(Display display, float value) = 0;
    // The HUD shows the texture that the script's last argument names as the wave's portrait.
    virtual void AnnounceWave(int32_t wave, const LocString& text, const std::string& sound) = 0;
    // Each keeps the previous value and takes the new one.
    virtual void SetWaveProgressValue(float value) = 0;
    virtual void SetWaveTimerValue(float value) = 0;
    // Shown in the first free of the kill-message places.
    virtual void AddKillKicker(const LocString& text) = 0;

    // The shown panel; null when none is (the default).
    static BastionHudPanel* GetOpen();
    static void SetOpen(BastionHudPanel* panel);
};

class BastionHudDebrief
{
public:
    virtual ~BastionHudDebrief() = default;

    virtual void AddTotalExperience(int32_t amount) = 0;
    virtual void SetScore(int64_t score) = 0;

    // The installed debrief; null when none is (the default).
    static BastionHudDebrief* GetOpen();
    static void SetOpen(BastionHudDebrief* debrief);
};
