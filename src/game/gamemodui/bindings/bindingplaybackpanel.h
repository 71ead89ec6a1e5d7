#pragma once

// The replay controls of the playback panel while a recorded match plays back: the elapsed and
// remaining time and the progress, the pause and play buttons following the game's pause, and
// the playback speed stepped .5x -> 1x -> 2x -> 4x -> .5x by the fast-forward button or the key
// binding "playback_speed_toggle" (a frame later, as a press). The speed is the game session's
// simulation rate; nothing here touches a recorded frame. At the replay's last tick the message
// line shows that it has ended. Main thread.

#include <array>
#include <cstdint>
#include <memory>

#include "game/gamemodui/bindings/binding.h"

class SFButton;
class SFProgressBar;
class SFText;
class SFWidget;
class World;

// The rates of the game-speed control by speed index; index 2 is normal speed. Index 1 is not
// reached by the fast-forward button.
inline constexpr std::array<float, 5> PlaybackSpeedRates = {5.0f, 7.5f, 10.0f, 20.0f, 40.0f};
inline constexpr int32_t kNormalPlaybackSpeed = 2;

// The speed index of a rate: the index of the entry that equals it once clamped to the table's
// range; normal speed when none does.
int32_t GetPlaybackSpeedIndex(float rate);

// Whole seconds of `ticks` at `rate` ticks a second, truncated; none for a rate that is not above
// 0 (or not a number) and for a count not above 0.
int32_t ReplayTicksToSeconds(int64_t ticks, float rate);

// What the binding asks of the game session; the running match's by default.
class PlaybackSession
{
public:
    struct ReplayClock
    {
        uint32_t length = 0;  // the recorded length in ticks; 0 outside a replay
        uint32_t tick = 0;    // the current tick
        float rate = 0.0f;    // ticks a second
    };

    virtual ~PlaybackSession() = default;
    // `world` is the context's (null without one).
    virtual ReplayClock GetReplayClock(const World* world) = 0;
    virtual bool IsPaused() = 0;
    virtual void Pause() = 0;
    virtual void UnPause() = 0;
    // The game-speed control: the session's simulation rate (steps a second).
    virtual float GetSimulationRate() = 0;
    virtual void SetSimulationRate(float rate) = 0;
};

class BindingPlaybackPanel : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 54;
    static constexpr const char* kSpeedToggleKey = "playback_speed_toggle";
    static constexpr uint32_t kReplayEndedText = 1753;
    // The presses OnWidgetPressed tells apart.
    enum Press : int32_t
    {
        Press_Pause = 0,
        Press_Play = 1,
        Press_FastForward = 2,
    };
    static constexpr size_t kIndicatorCount = 4;

    explicit BindingPlaybackPanel(BindingHost* host);
    BindingPlaybackPanel(BindingHost* host, std::unique_ptr<PlaybackSession> session);
    ~BindingPlaybackPanel() override;

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    void OnWidgetPressed(const BindingUpdateContext& context, int32_t argument) override;
    bool OnInput(const Plat::InputEvent* event) override;

    // Shows the indicator of the speed index and hides the others.
    void ShowSpeedIndicator(int32_t speedIndex);
    // The speed index the game-speed control runs at now.
    int32_t GetCurrentSpeedIndex();

    // The speed the visible indicator names (".5x", "1x", "2x", "4x"), or "none" when no
    // indicator is visible or bound; for the match's summary.
    const char* DescribeShownSpeed() const;

    SFWidget* GetPanel() const { return m_panel; }
    SFText* GetElapsedText() const { return m_elapsed; }
    SFText* GetRemainingText() const { return m_remaining; }
    SFText* GetMessageText() const { return m_message; }
    SFProgressBar* GetProgressBar() const { return m_progress; }
    SFButton* GetPlayButton() const { return m_play; }
    SFButton* GetPauseButton() const { return m_pause; }
    SFButton* GetFastForwardButton() const { return m_fastForward; }
    SFWidget* GetIndicator(size_t index) const { return m_indicators[index]; }

private:
    void OnPauseReleased(SFWidget* widget, const char* argument);
    void OnPlayReleased(SFWidget* widget, const char* argument);
    void OnFastForwardReleased(SFWidget* widget, const char* argument);
    void QueuePress(const SFWidget* widget, const char* argument, Press press);
    void HookButton(SFButton* button,
                    void (BindingPlaybackPanel::*handler)(SFWidget*, const char*));
    void StepSpeed();

    std::unique_ptr<PlaybackSession> m_session;
    // Valid while bound
    SFWidget* m_panel = nullptr;
    SFText* m_remaining = nullptr;
    SFText* m_elapsed = nullptr;
    SFProgressBar* m_progress = nullptr;
    SFButton* m_play = nullptr;
    SFButton* m_pause = nullptr;
    SFButton* m_fastForward = nullptr;
    std::array<SFWidget*, kIndicatorCount> m_indicators{};  // .5x, 1x, 2x, 4x
    SFText* m_message = nullptr;
};
