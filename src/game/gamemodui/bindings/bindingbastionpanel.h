#pragma once

// The score HUD of the survival mode: the score, the capture-point, survival and timer
// multipliers with their product, the wave timer's countdown clip, the wave progress bar with
// its trail, the wave-complete and next-wave banners with the wave's portrait, a capture-point
// kicker, a survival kicker and up to six kill kickers. The wave scripts' tasks reach it as the
// open survival HUD panel (bastionhudbindings.h), which it is from construction to destruction;
// the movie's events then chain the animations:
//
//   AnnounceWave (announcing, the bar parked at frame 200)
//     -> the wave-complete banner (from wave 2) -> "OnWaveCompleteAnimEnded" (bonus or retract)
//     -> "OnWaveCompleteAnimRetracted" (ready, the next-wave banner)
//     -> "OnNewWaveAnnounceAnimRetracted" (the bar refills)
//     -> "OnBarRefillAnimComplete" (announcing ends; the bar follows the progress again).
//
// Active in survival games. While unbound its widgets are null and every call only keeps its
// values. Main thread.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "engine/localizer/locstring.h"
#include "game/gamemod/scripting/bastionhudbindings.h"
#include "game/gamemodui/bindings/binding.h"

class SFImage;
class SFText;
class SFWidget;

class BindingBastionPanel : public Binding, public BastionHudPanel
{
public:
    static constexpr int32_t kPanelSlot = 10;
    static constexpr int32_t kKillKickers = 6;
    static constexpr int32_t kOffsetTexts = 4;
    static constexpr int32_t kTotalDigits = 5;
    static constexpr int32_t kBarFrames = 200;
    static constexpr int32_t kTimerFrames = 60;
    // A capture-point multiplier from which the achievement tracker counts waves.
    static constexpr float kHighCapturePoint = 6.0f;

    // Localised strings
    static constexpr uint32_t kMultiplierText = 9119833;
    static constexpr uint32_t kWaveCompleteText = 9119832;
    static constexpr uint32_t kWaveNumberText = 9118372;
    static constexpr uint32_t kSurvivalLostText = 9120185;
    static constexpr uint32_t kCapturePointGainText = 9120187;
    static constexpr uint32_t kCapturePointLossText = 9120188;
    static constexpr int32_t kCapturePointGainNumber = 3;
    static constexpr uint32_t kGainColour = 0xACEDFF;
    static constexpr uint32_t kLossColour = 0xFF3300;
    static constexpr size_t kMultiplierTextLength = 16;
    static constexpr const char* kTexturePrefix = "DATA:UI/Textures/";
    static constexpr const char* kMultiplyWonSound = "ui/in_game/x_x_ui_BN_multiply_won";
    static constexpr const char* kMultiplyLostSound = "ui/in_game/x_x_ui_BN_multiply_lost";

    // Plays a UI sound; the default plays it when the audio library runs.
    using SoundPlayer = std::function<void(const char* name)>;

    explicit BindingBastionPanel(BindingHost* host);
    ~BindingBastionPanel() override;

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Advance(float seconds) override;

    // The wave scripts' calls (BastionHudPanel)
    void SetScoreText(const std::u16string& text) override;
    // Display 0 the capture point, 1 survival, 2 the timer; other displays change nothing.
    void SetDisplayValue(Display display, float value) override;
    void AnnounceWave(int32_t wave, const LocString& text, const std::string& portrait) override;
    void SetWaveProgressValue(float value) override;
    void SetWaveTimerValue(float value) override;
    // Dropped while all six kill kickers are busy.
    void AddKillKicker(const LocString& text) override;

    // The multipliers. A value equal to the current one changes and plays nothing. After the
    // first survival change, increases wait for the next wave-complete banner to retract.
    void SetTimerMultiplier(float value);
    void SetSurvivalMultiplier(float value);
    void SetCapturePointMultiplier(float value);
    // The product of the three, shown when it differs from the last shown.
    void UpdateTotalMultiplier();

    // The movie's events
    void OnKickerAnimComplete(const char* args);
    void OnWaveCompleteAnimEnded(const char* args);
    void OnWaveCompleteAnimRetracted(const char* args);
    void OnNewWaveAnnounceAnimRetracted(const char* args);
    void OnBarRefillAnimComplete(const char* args);
    void OnMultiplierFlashAnimComplete(const char* args);
    void OnCaptureKickerAnimComplete(const char* args);

    void SetSoundPlayer(SoundPlayer player) { m_playSound = std::move(player); }

    // State
    float GetTimerMultiplier() const { return m_timer; }
    float GetSurvivalMultiplier() const { return m_survival; }
    float GetAppliedCapturePoint() const { return m_capturePointApplied; }
    float GetPendingCapturePoint() const { return m_capturePointPending; }
    float GetShownTotal() const { return m_totalShown; }
    int32_t GetWave() const { return m_wave; }
    bool IsAnnouncing() const { return m_announcing; }
    bool IsReady() const { return m_ready; }
    bool IsKickerFree(int32_t index) const;
    size_t GetQueuedKickers() const { return m_kickerQueue.size(); }
    float GetDisplayedProgress() const { return m_progressShown; }
    float GetDisplayedTimer() const { return m_timerShown; }

private:
    struct KillKicker
    {
        SFWidget* clip = nullptr;
        SFText* text = nullptr;
        bool free = true;
    };
    struct MultiplierClip
    {
        SFWidget* clip = nullptr;
        SFText* oldText = nullptr;
        SFText* newText = nullptr;
        std::array<SFText*, kOffsetTexts> offsets{};
    };

    void FindWidgets();
    void RegisterEvents(bool add);
    void ShowWaveComplete(int32_t wave, const LocString& name);
    void ShowNextWave();
    static void FormatMultiplierPair(SFText* newText, SFText* oldText, float oldValue,
                                     float newValue, bool decimals);
    static void SetOffsets(const MultiplierClip& clip, float value);
    void PlaySound(const char* name) const;

    // Widgets
    SFText* m_scoreText = nullptr;
    SFWidget* m_highscoreGlow = nullptr;
    SFWidget* m_totalClip = nullptr;
    std::array<SFText*, kTotalDigits> m_totalDigits{};
    SFWidget* m_timerCountdown = nullptr;
    MultiplierClip m_timerClip;
    MultiplierClip m_survivalClip;
    MultiplierClip m_capturePointClip;
    SFWidget* m_waveNumberTop = nullptr;
    SFText* m_waveNumberTopText = nullptr;
    SFWidget* m_bar = nullptr;
    SFWidget* m_trail = nullptr;
    SFWidget* m_nextWave = nullptr;
    SFText* m_nextWaveNumber = nullptr;
    SFText* m_nextWaveName = nullptr;
    SFWidget* m_waveComplete = nullptr;
    SFText* m_waveCompleteNumber = nullptr;
    SFText* m_waveCompleteName = nullptr;
    SFWidget* m_portraitClip = nullptr;
    SFImage* m_portrait = nullptr;
    SFWidget* m_survivalKicker = nullptr;
    SFText* m_survivalKickerText = nullptr;
    SFWidget* m_capturePointKicker = nullptr;
    SFText* m_capturePointKickerText = nullptr;
    std::array<KillKicker, kKillKickers> m_killKickers{};
    std::deque<int32_t> m_kickerQueue;  // busy slots, oldest first

    // Multipliers
    float m_timer = 1.0f;
    float m_survival = 1.0f;
    float m_capturePointApplied = 1.0f;
    float m_capturePointPending = 1.0f;
    float m_totalShown = 0.0f;
    int64_t m_capturePointColour = -1;  // the kicker colour last sent; -1 before any

    // The wave
    int32_t m_wave = 0;
    LocString m_waveName;
    std::string m_wavePortrait;
    float m_progressShown = 1.0f;
    float m_progressTarget = 1.0f;
    float m_trailWidth = 1.0f;
    float m_timerShown = 1.0f;
    float m_timerTarget = 1.0f;

    bool m_survivalIncreased = false;
    bool m_announcing = false;
    bool m_progressMoving = true;
    bool m_ready = false;
    bool m_survivalChanged = false;
    bool m_eventsAdded = false;  // the movie holds this binding's event callbacks
    SoundPlayer m_playSound;
};
