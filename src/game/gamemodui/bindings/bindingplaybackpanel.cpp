/*
 * Drives the replay controls through a session interface: an adapter over the in-game UI by
 * default, or one handed to the constructor. Bind looks up the widgets and hooks the buttons; a
 * button release or the speed key just queues a press, which comes back through OnWidgetPressed
 * and acts on the session. Update goes the other way and copies the session's clock and pause
 * state into the widgets. The speed lives in the session as a rate and is turned into an index
 * when needed; the indicators change at the bind and on a speed step, not in Update.
 */
#include "game/gamemodui/bindings/bindingplaybackpanel.h"

#include <cmath>
#include <utility>

#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "engine/platform/keynames.h"
#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/decorators/decoratormanager.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/panels/playbackpanel.h"
#include "game/gamemodui/uiinterface.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// The session's pause mode of a user's pause without the menu.
constexpr int32_t kPauseWithoutMenu = 1;

// The indicators in the order the fast-forward button steps through them.
struct SpeedIndicator
{
    const char* path;
    const char* name;
    // Index into PlaybackSpeedRates, not a position in kIndicators: "1x" is entry 1 here but speed
    // index 2.
    int32_t speedIndex;
};
// Bind fills m_indicators in this same order, so position i must mean the same speed in both
// arrays. Speed index 1 (7.5) has no entry, hence no indicator.
constexpr std::array<SpeedIndicator, BindingPlaybackPanel::kIndicatorCount> kIndicators = {{
    {PlaybackPanel::kSpeedHalf, ".5x", 0},
    {PlaybackPanel::kSpeedNormal, "1x", 2},
    {PlaybackPanel::kSpeedDouble, "2x", 3},
    {PlaybackPanel::kSpeedQuadruple, "4x", 4},
}};

UIInterface* SessionUI()
{
    ModUI* ui = ModUI::Instance();
    return ui != nullptr ? ui->GetCreationContext().gameUI : nullptr;
}

// Holds no state: each call looks the UI up again, so it may appear or go away between calls.
// Without one, the getters return neutral values and the setters do nothing.
class LiveSession : public PlaybackSession
{
public:
    ReplayClock GetReplayClock(const World* world) override
    {
        ReplayClock clock;
        const UIInterface* gameUI = SessionUI();
        if (gameUI == nullptr || world == nullptr)
        {
            // The default clock has length 0, which makes IsActive false and Update return early.
            return clock;
        }
        clock.length = gameUI->GetReplayLength();
        clock.tick = world->GetTick();
        clock.rate = world->GetTickRate();
        return clock;
    }
    bool IsPaused() override
    {
        const UIInterface* gameUI = SessionUI();
        return gameUI != nullptr && gameUI->IsPaused();
    }
    void Pause() override
    {
        if (UIInterface* gameUI = SessionUI())
        {
            gameUI->RequestPause(true, kPauseWithoutMenu);
        }
    }
    void UnPause() override
    {
        if (UIInterface* gameUI = SessionUI())
        {
            gameUI->RequestUnpause(true);
        }
    }
    float GetSimulationRate() override
    {
        const UIInterface* gameUI = SessionUI();
        // Falls back to 10, so that without a UI the speed index is the normal one, 2.
        return gameUI != nullptr ? gameUI->GetSimulationRate()
                                 : PlaybackSpeedRates[kNormalPlaybackSpeed];
    }
    void SetSimulationRate(float rate) override
    {
        if (UIInterface* gameUI = SessionUI())
        {
            gameUI->SetSimulationRate(rate);
        }
    }
};

Dictionary::Key Key(const char* path)
{
    return Dictionary::Instance().GetKey(path);
}
}  // namespace

int32_t GetPlaybackSpeedIndex(float rate)
{
    const float lowest = PlaybackSpeedRates.front();
    const float highest = PlaybackSpeedRates.back();
    // Clamping sends rates outside the table to its ends: 50 becomes 40 and gives index 4, 1
    // becomes 5 and gives index 0. A rate between entries, such as 8, matches none and counts as
    // normal speed, as does NaN, which passes the clamp unchanged and equals nothing.
    rate = rate < lowest ? lowest : (rate > highest ? highest : rate);
    for (size_t i = 0; i < PlaybackSpeedRates.size(); ++i)
    {
        if (PlaybackSpeedRates[i] == rate)
        {
            return static_cast<int32_t>(i);
        }
    }
    return kNormalPlaybackSpeed;
}

int32_t ReplayTicksToSeconds(int64_t ticks, float rate)
{
    // A rate of 0 would make every tick last for ever: no rate counts no time.
    if (ticks <= 0 || !(rate > 0.0f) || !std::isfinite(rate))
    {
        return 0;
    }
    // 125 ticks at 10 a second make 12.5, shown as 12.
    const double seconds = static_cast<double>(ticks) * (1.0 / static_cast<double>(rate));
    // The bound is tested before the cast, since converting a double that does not fit an int32_t
    // is undefined.
    return seconds >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(seconds);
}

BindingPlaybackPanel::BindingPlaybackPanel(BindingHost* host)
    : BindingPlaybackPanel(host, std::make_unique<LiveSession>())
{
}

BindingPlaybackPanel::BindingPlaybackPanel(BindingHost* host,
                                           std::unique_ptr<PlaybackSession> session)
    : Binding(host), m_session(std::move(session))
{
    SetPanelSlot(kPanelSlot);
}

BindingPlaybackPanel::~BindingPlaybackPanel() = default;

bool BindingPlaybackPanel::IsActive(const BindingUpdateContext& context)
{
    // The length alone decides, so the binding stays active after the last tick and the ended
    // message can be shown.
    return m_session->GetReplayClock(context.GetWorld()).length != 0;
}

// Succeeds whatever was found: widgets the movie lacks are tolerated by the null checks in the
// other methods.
bool BindingPlaybackPanel::Bind()
{
    FindWidget(Key(PlaybackPanel::kPanel), m_panel);
    FindText(Key(PlaybackPanel::kTimeRemaining), m_remaining);
    FindText(Key(PlaybackPanel::kTimeElapsed), m_elapsed);
    FindWidgetAs(Key(PlaybackPanel::kProgressBar), m_progress);
    FindButton(Key(PlaybackPanel::kPlayButton), m_play);
    FindButton(Key(PlaybackPanel::kPauseButton), m_pause);
    FindButton(Key(PlaybackPanel::kFastForwardButton), m_fastForward);
    for (size_t i = 0; i < kIndicators.size(); ++i)
    {
        FindWidget(Key(kIndicators[i].path), m_indicators[i]);
    }
    if (FindText(Key(PlaybackPanel::kMessage), m_message))
    {
        // Hidden until Update finds the replay at its end.
        m_message->SetVisible(false);
    }
    HookButton(m_play, &BindingPlaybackPanel::OnPlayReleased);
    HookButton(m_pause, &BindingPlaybackPanel::OnPauseReleased);
    HookButton(m_fastForward, &BindingPlaybackPanel::OnFastForwardReleased);
    if (ResolveMovie() != nullptr)
    {
        // Update leaves the indicators alone, so the speed already running has to be shown here.
        ShowSpeedIndicator(GetCurrentSpeedIndex());
    }
    return true;
}

void BindingPlaybackPanel::Unbind()
{
    Binding::Unbind();
    ReleaseWidget(m_panel);
    ReleaseWidget(m_remaining);
    ReleaseWidget(m_elapsed);
    ReleaseWidget(m_progress);
    ReleaseWidget(m_play);
    ReleaseWidget(m_pause);
    ReleaseWidget(m_fastForward);
    for (SFWidget*& indicator : m_indicators)
    {
        ReleaseWidget(indicator);
    }
    ReleaseWidget(m_message);
}

void BindingPlaybackPanel::Update(const BindingUpdateContext& context)
{
    // The bar and both time texts are needed together; if one is missing, the message and the
    // pause and play buttons are not updated either.
    if (ResolveMovie() == nullptr || m_progress == nullptr || m_elapsed == nullptr ||
        m_remaining == nullptr)
    {
        return;
    }
    const PlaybackSession::ReplayClock clock = m_session->GetReplayClock(context.GetWorld());
    if (clock.length == 0)
    {
        return;
    }
    // Widened to a signed type before subtracting: with length 100 and tick 103 the result is -3,
    // where unsigned arithmetic would wrap to a huge number of ticks. ReplayTicksToSeconds then
    // turns the -3 into 0 seconds.
    const int64_t remaining = static_cast<int64_t>(clock.length) - clock.tick;
    // Nothing in Update hides the message again; the next Bind does.
    if (remaining <= 0 && m_message != nullptr)
    {
        m_message->SetText(Localizer::GetString(kReplayEndedText).c_str());
        m_message->SetVisible(true);
    }
    // A tick past the recorded end leaves no time, never a negative one.
    LocString text;
    FormatMinutesSeconds(ReplayTicksToSeconds(clock.tick, clock.rate), text);
    m_elapsed->SetText(text.c_str());
    FormatMinutesSeconds(ReplayTicksToSeconds(remaining, clock.rate), text);
    m_remaining->SetText(text.c_str());
    // The early return above rules out a division by zero. Tick 150 of 600 gives 0.25.
    m_progress->SetProgress(static_cast<float>(clock.tick) / static_cast<float>(clock.length));

    // The two buttons swap on the same flag, so one of them is offered at a time: play while
    // paused, pause while running.
    const bool paused = m_session->IsPaused();
    if (m_pause != nullptr)
    {
        m_pause->SetVisible(!paused);
    }
    if (m_play != nullptr)
    {
        m_play->SetVisible(paused);
    }
}

// Runs a press queued earlier by QueuePress or OnInput; the argument is the Press value given
// there.
void BindingPlaybackPanel::OnWidgetPressed(const BindingUpdateContext& /*context*/,
                                           int32_t argument)
{
    PlayHUDSound(HUDSounds::kButtonClick);
    switch (argument)
    {
        case Press_Pause:
            m_session->Pause();
            break;
        case Press_Play:
            m_session->UnPause();
            break;
        case Press_FastForward:
            StepSpeed();
            break;
        default:
            break;
    }
}

// Returns true only when the key matched and a press was queued. The panel pointer serves as the
// test for being bound.
bool BindingPlaybackPanel::OnInput(const Plat::InputEvent* event)
{
    BindingHost* host = GetHost();
    // A binder can come only from a host, so the binder check below also covers the host used for
    // queuing.
    const ModInputBinder* binder = host != nullptr ? host->GetInputBinder() : nullptr;
    if (m_panel == nullptr || event == nullptr || binder == nullptr)
    {
        return false;
    }
    ModInputBinder::KeyBinding binding;
    if (!binder->FindKey(kSpeedToggleKey, binding) || !binding.IsBound() ||
        !Plat::Input::IsComboKeyPressed(binding.combo, *event))
    {
        return false;
    }
    // Queued just as the fast-forward button does it, so both end in StepSpeed.
    host->QueueWidgetPress(this, Press_FastForward);
    return true;
}

// An index without an entry, such as 1, hides all the indicators.
void BindingPlaybackPanel::ShowSpeedIndicator(int32_t speedIndex)
{
    for (size_t i = 0; i < kIndicators.size(); ++i)
    {
        if (m_indicators[i] != nullptr)
        {
            m_indicators[i]->SetVisible(kIndicators[i].speedIndex == speedIndex);
        }
    }
}

int32_t BindingPlaybackPanel::GetCurrentSpeedIndex()
{
    return GetPlaybackSpeedIndex(m_session->GetSimulationRate());
}

const char* BindingPlaybackPanel::DescribeShownSpeed() const
{
    for (size_t i = 0; i < kIndicators.size(); ++i)
    {
        if (m_indicators[i] != nullptr && m_indicators[i]->IsVisible())
        {
            return kIndicators[i].name;
        }
    }
    return "none";
}

// Moves one entry on from the running speed and wraps at the end. At 20 the speed index is 3,
// found at entry 2, so entry 3 sets 40; at 40 the entry after 3 wraps to 0 and sets 5.
void BindingPlaybackPanel::StepSpeed()
{
    // An index the table does not hold (7.5) counts as before its first entry.
    const int32_t current = GetCurrentSpeedIndex();
    // Stays 0 when no entry matches, so a rate of 7.5 steps to .5x.
    size_t next = 0;
    for (size_t i = 0; i < kIndicators.size(); ++i)
    {
        if (kIndicators[i].speedIndex == current)
        {
            next = (i + 1) % kIndicators.size();
            break;
        }
    }
    const int32_t speedIndex = kIndicators[next].speedIndex;
    m_session->SetSimulationRate(PlaybackSpeedRates[static_cast<size_t>(speedIndex)]);
    // Shows the index just requested rather than reading the rate back from the session.
    ShowSpeedIndicator(speedIndex);
}

void BindingPlaybackPanel::OnPauseReleased(SFWidget* widget, const char* argument)
{
    QueuePress(widget, argument, Press_Pause);
}

void BindingPlaybackPanel::OnPlayReleased(SFWidget* widget, const char* argument)
{
    QueuePress(widget, argument, Press_Play);
}

void BindingPlaybackPanel::OnFastForwardReleased(SFWidget* widget, const char* argument)
{
    QueuePress(widget, argument, Press_FastForward);
}

// The click plays when the press runs, so that the key and the button sound alike.
void BindingPlaybackPanel::QueuePress(const SFWidget* widget, const char* argument, Press press)
{
    BindingHost* host = GetHost();
    // Both delegates and host can be out of step with a press, so an event IsMovieEvent rejects is
    // dropped before it touches targeting or the queue.
    if (!IsMovieEvent(widget, argument) || host == nullptr)
    {
        return;
    }
    // A button press ends targeting first; the speed key in OnInput leaves it running.
    host->CancelTargeting();
    host->QueueWidgetPress(this, press);
}

// The handler runs on release, not on press down. Buttons the movie lacks are skipped, which lets
// Bind call this without checking.
void BindingPlaybackPanel::HookButton(SFButton* button,
                                      void (BindingPlaybackPanel::*handler)(SFWidget*, const char*))
{
    if (button == nullptr)
    {
        return;
    }
    button->SetPressDelegate(SFWidget::Press_Release, fastdelegate::MakeDelegate(this, handler));
    button->SetHoverDelegate(SFWidget::Hover_RollOver, SFWidget::HoverDelegate(&PlayRollOverSound));
}
