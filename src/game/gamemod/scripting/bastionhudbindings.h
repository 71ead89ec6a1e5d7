#pragma once

// What the survival mode's wave scripts show on the match HUD: the Bastion panel (score,
// multipliers and timers, wave announcements, wave progress and timer, kill messages) and the
// Bastion debrief (the match's total experience and score). The HUD implements them and
// installs each while it is shown; without one the calls are dropped. They are called on the
// UI side only (the tasks of "bastion_vesk"), never from inside a simulation step.
//
// The recording stand-ins keep every call in order, for tests and for a program without the
// HUD.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/localizer/locstring.h"

class BindingBastionPanel
{
public:
    // The multiplier and timer displays.
    enum Display : int32_t
    {
        kScoreMultiplier = 0,  // also told to the achievement tracker
        kSecondCounter = 1,
        kCountUpTimer = 2,
    };
    static constexpr int32_t kDisplayCount = 3;
    static constexpr size_t kKillMessagePlaces = 6;
    static constexpr size_t kMaxScoreTextLength = 32;

    virtual ~BindingBastionPanel() = default;

    // The score as shown (at most kMaxScoreTextLength characters).
    virtual void SetScoreText(const std::u16string& text) = 0;
    virtual void SetDisplayValue(Display display, float value) = 0;
    virtual void AnnounceWave(int32_t wave, const LocString& text, const std::string& sound) = 0;
    // Each keeps the previous value and takes the new one.
    virtual void SetWaveProgressValue(float value) = 0;
    virtual void SetWaveTimerValue(float value) = 0;
    // Shown in the first free of the kill-message places.
    virtual void AddKillKicker(const LocString& text) = 0;

    // The shown panel; null when none is (the default).
    static BindingBastionPanel* GetOpen();
    static void SetOpen(BindingBastionPanel* panel);
};

class BindingBastionDebrief
{
public:
    virtual ~BindingBastionDebrief() = default;

    virtual void AddTotalExperience(int32_t amount) = 0;
    virtual void SetScore(int64_t score) = 0;

    // The installed debrief; null when none is (the default).
    static BindingBastionDebrief* GetOpen();
    static void SetOpen(BindingBastionDebrief* debrief);
};

class RecordingBastionPanel final : public BindingBastionPanel
{
public:
    struct DisplayValue
    {
        Display display;
        float value;
    };
    struct WaveAnnouncement
    {
        int32_t wave;
        LocString text;
        std::string sound;
    };

    void SetScoreText(const std::u16string& text) override { scoreTexts.push_back(text); }
    void SetDisplayValue(Display display, float value) override
    {
        displayValues.push_back({display, value});
    }
    void AnnounceWave(int32_t wave, const LocString& text, const std::string& sound) override
    {
        waves.push_back({wave, text, sound});
    }
    void SetWaveProgressValue(float value) override { waveProgress.push_back(value); }
    void SetWaveTimerValue(float value) override { waveTimer.push_back(value); }
    void AddKillKicker(const LocString& text) override { killKickers.push_back(text); }

    // Every call so far, in order per kind.
    std::vector<std::u16string> scoreTexts;
    std::vector<DisplayValue> displayValues;
    std::vector<WaveAnnouncement> waves;
    std::vector<float> waveProgress;
    std::vector<float> waveTimer;
    std::vector<LocString> killKickers;
};

class RecordingBastionDebrief final : public BindingBastionDebrief
{
public:
    void AddTotalExperience(int32_t amount) override { totalExperience += amount; }
    void SetScore(int64_t value) override { score = value; }

    int32_t totalExperience = 0;
    int64_t score = 0;
};
