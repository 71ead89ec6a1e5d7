/*
 * Drives the survival HUD panel: the score line, three multipliers and their product, the wave
 * announcements, the kill kickers and the wave progress bar. Script calls store values and start
 * movie clips at named labels; the movie reports the end of an animation through the callbacks in
 * kEvents, and those take the next step. A change is therefore often spread over several events,
 * and a step whose event does not arrive holds up what follows it. Advance separately eases the
 * bar and the timer towards their targets, and leaves the bar alone while m_announcing is set. The
 * text and clip helpers accept null widgets, so a clip absent from the movie costs only its own
 * display.
 */
#include "game/gamemodui/bindings/bindingbastionpanel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/localizer/localizer.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/gamemodui/bindings/movieevents.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
Dictionary::Key Key(const char* path)
{
    return Dictionary::Instance().GetKey(path);
}

// The path with the one-digit index between its two parts.
Dictionary::Key Key(const char* head, int32_t index, const char* tail)
{
    // With "/kicker", 1 and "_mc/text_mc/txt" this looks up "/kicker1_mc/text_mc/txt". The joined
    // string is a temporary that lives until the call returns.
    return Key((head + std::to_string(index) + tail).c_str());
}

void SendLabel(SFWidget* clip, const char* label, bool play)
{
    if (clip != nullptr)
    {
        SFCallSetFrameLabel(clip->GetClipPath(), clip, label, play);
    }
}

void SendFrame(SFWidget* clip, int32_t frame, bool play)
{
    if (clip != nullptr)
    {
        SFCallSetFrame(clip->GetClipPath(), clip, frame, play);
    }
}

void SetText(SFText* text, const char16_t* value)
{
    if (text != nullptr)
    {
        text->SetText(value);
    }
}

void Show(SFWidget* widget, bool visible)
{
    if (widget != nullptr)
    {
        widget->SetVisible(visible);
    }
}

// A value as the multiplier texts show it: a localised number (one decimal, or truncated to an
// integer) through the multiplier string, at most 16 characters.
LocString MultiplierText(float value, bool decimals)
{
    char16_t number[32] = {};
    if (decimals)
    {
        Localizer::ConvertNumber2Localized(value, 1, number, std::size(number));
    }
    else
    {
        // The cast to int32_t is defined only for values that fit, so the value is clamped to two
        // billion either way first, and NaN or infinity becomes 0. Truncation goes towards zero:
        // 2.9 shows as 2.
        const float truncated = std::trunc(value);
        const int32_t whole = std::isfinite(truncated)
                                  ? static_cast<int32_t>(std::clamp(truncated, -2.0e9f, 2.0e9f))
                                  : 0;
        Localizer::ConvertNumber2Localized(whole, number, std::size(number));
    }
    char16_t text[BindingBastionPanel::kMultiplierTextLength + 1] = {};
    Localizer::FormatText(text, std::size(text), BindingBastionPanel::kMultiplierText,
                          static_cast<const char16_t*>(number));
    return LocString(std::u16string_view(text));
}

// The number is localised into digits first and then inserted as text, so the format string needs
// a string placeholder rather than a numeric one.
LocString NumberText(uint32_t format, int32_t number)
{
    char16_t digits[32] = {};
    Localizer::ConvertNumber2Localized(number, digits, std::size(digits));
    LocString out;
    Localizer::FormatText(out, format, static_cast<const char16_t*>(digits));
    return out;
}

// May be null, so callers test the result and carry on without achievement tracking.
ModAchievement* Achievements()
{
    return ModAchievement::Instance();
}

// The names are the contract with the movie: a callback is reached only if its string here equals
// the one the movie sends. Bind adds the whole table, and Unbind or the destructor removes it.
constexpr MovieEvent<BindingBastionPanel> kEvents[] = {
    {"OnKickerAnimComplete", &BindingBastionPanel::OnKickerAnimComplete},
    {"OnWaveCompleteAnimEnded", &BindingBastionPanel::OnWaveCompleteAnimEnded},
    {"OnWaveCompleteAnimRetracted", &BindingBastionPanel::OnWaveCompleteAnimRetracted},
    {"OnNewWaveAnnounceAnimRetracted", &BindingBastionPanel::OnNewWaveAnnounceAnimRetracted},
    {"OnBarRefillAnimComplete", &BindingBastionPanel::OnBarRefillAnimComplete},
    {"OnMultiplierFlashAnimComplete", &BindingBastionPanel::OnMultiplierFlashAnimComplete},
    {"OnCaptureKickerAnimComplete", &BindingBastionPanel::OnCaptureKickerAnimComplete},
};
}  // namespace

BindingBastionPanel::BindingBastionPanel(BindingHost* host) : Binding(host)
{
    BastionHudPanel::SetOpen(this);
}

BindingBastionPanel::~BindingBastionPanel()
{
    // Clears the registration only if it is still this panel's, so destroying an old panel after a
    // new one was constructed leaves the new one open.
    if (BastionHudPanel::GetOpen() == this)
    {
        BastionHudPanel::SetOpen(nullptr);
    }
    // The callbacks are registered with this object's pointer, so they must be gone before it
    // dies, even if Unbind was not called.
    RegisterEvents(false);
}

bool BindingBastionPanel::IsActive(const BindingUpdateContext& /*context*/)
{
    return IsBastionGameType();
}

void BindingBastionPanel::FindWidgets()
{
    FindText(Key("/score_mc/score_num/txt"), m_scoreText);
    FindWidget(Key("/score_mc/highscore_glow_mc"), m_highscoreGlow);
    FindWidget(Key("/x_total_mc"), m_totalClip);
    for (int32_t i = 0; i < kTotalDigits; ++i)
    {
        // The digit clips are numbered from 0 in the movie, while the offset texts and kickers
        // below are numbered from 1, hence their i + 1.
        FindText(Key("/x_total_mc/x_total_num", i, "/txt"), m_totalDigits[static_cast<size_t>(i)]);
    }
    FindWidget(Key("/x_timer_countdown_mc"), m_timerCountdown);
    FindWidget(Key("/x_timer_mc"), m_timerClip.clip);
    FindText(Key("/x_timer_mc/old_txt_mc/txt"), m_timerClip.oldText);
    FindText(Key("/x_timer_mc/new_txt_mc/txt"), m_timerClip.newText);
    FindWidget(Key("/x_survival_mc"), m_survivalClip.clip);
    FindText(Key("/x_survival_mc/old_survival_num/txt"), m_survivalClip.oldText);
    FindText(Key("/x_survival_mc/new_survival_num/txt"), m_survivalClip.newText);
    FindWidget(Key("/x_cpoint_mc"), m_capturePointClip.clip);
    FindText(Key("/x_cpoint_mc/old_cpoint_num/txt"), m_capturePointClip.oldText);
    FindText(Key("/x_cpoint_mc/new_cpoint_num/txt"), m_capturePointClip.newText);
    for (int32_t i = 0; i < kOffsetTexts; ++i)
    {
        const size_t at = static_cast<size_t>(i);
        FindText(Key("/x_survival_mc/old_offset_", i + 1, "/txt"), m_survivalClip.offsets[at]);
        FindText(Key("/x_cpoint_mc/old_offset_", i + 1, "/txt"), m_capturePointClip.offsets[at]);
    }
    FindWidget(Key("/wave_num_top_mc"), m_waveNumberTop);
    FindText(Key("/wave_num_top_mc/num_txt/txt"), m_waveNumberTopText);
    FindWidget(Key("/pbar_mc"), m_bar);
    FindWidget(Key("/pbar_mc/pb_trail"), m_trail);
    FindWidget(Key("/next_wave_mc"), m_nextWave);
    FindText(Key("/next_wave_mc/wave_mc/next_wave_num_txt"), m_nextWaveNumber);
    FindText(Key("/next_wave_mc/wave_name/next_wave_name_txt"), m_nextWaveName);
    FindWidget(Key("/wave_complete_mc"), m_waveComplete);
    FindText(Key("/wave_complete_mc/wave_complete_mc/wave_num_complete_txt"), m_waveCompleteNumber);
    FindText(Key("/wave_complete_mc/wave_name_mc/wave_name_complete_txt"), m_waveCompleteName);
    FindWidget(Key("/portrait_mc"), m_portraitClip);
    FindImage(Key("/portrait_mc/portrait"), m_portrait);
    FindWidget(Key("/kicker_survival_mc"), m_survivalKicker);
    FindText(Key("/kicker_survival_mc/text_mc/txt"), m_survivalKickerText);
    FindWidget(Key("/kicker_cpoint_mc"), m_capturePointKicker);
    FindText(Key("/kicker_cpoint_mc/text_mc/txt"), m_capturePointKickerText);
    for (int32_t i = 0; i < kKillKickers; ++i)
    {
        KillKicker& kicker = m_killKickers[static_cast<size_t>(i)];
        FindWidget(Key("/kicker", i + 1, "_mc"), kicker.clip);
        FindText(Key("/kicker", i + 1, "_mc/text_mc/txt"), kicker.text);
    }
}

void BindingBastionPanel::RegisterEvents(bool add)
{
    // The movie is resolved only when there is something to add or to remove; a removal with
    // nothing registered passes null. This makes it harmless to call from both Unbind and the
    // destructor.
    RegisterMovieEvents(add || m_eventsAdded ? ResolveMovie() : nullptr, this, kEvents, add,
                        m_eventsAdded);
}

bool BindingBastionPanel::Bind()
{
    FindWidgets();
    SendLabel(m_highscoreGlow, "stop", false);
    if (m_trail != nullptr)
    {
        // The width measured here stands for an empty bar. Advance scales the trail from it, so it
        // has to be read before Advance first resizes the clip.
        m_trailWidth = SFCallGetMovieClipWidth(m_trail->GetClipPath(), m_trail);
        m_trail->SetVisible(true);
    }
    RegisterEvents(true);
    // Old and new texts both start at 1, the neutral factor of the product. Only the timer
    // multiplier is shown with a decimal.
    FormatMultiplierPair(m_timerClip.newText, m_timerClip.oldText, 1.0f, 1.0f, true);
    FormatMultiplierPair(m_survivalClip.newText, m_survivalClip.oldText, 1.0f, 1.0f, false);
    FormatMultiplierPair(m_capturePointClip.newText, m_capturePointClip.oldText, 1.0f, 1.0f, false);
    return true;
}

void BindingBastionPanel::Unbind()
{
    // Events go first, so that no movie callback can reach this binding while its widgets are
    // being released. A widget added to FindWidgets needs its release in this method too.
    RegisterEvents(false);
    ReleaseWidget(m_scoreText);
    ReleaseWidget(m_highscoreGlow);
    ReleaseWidget(m_totalClip);
    // Iterates by reference so that ReleaseWidget is handed the member itself and not a copy of
    // the pointer.
    for (SFText*& digit : m_totalDigits)
    {
        ReleaseWidget(digit);
    }
    ReleaseWidget(m_timerCountdown);
    for (MultiplierClip* clip : {&m_timerClip, &m_survivalClip, &m_capturePointClip})
    {
        ReleaseWidget(clip->clip);
        ReleaseWidget(clip->oldText);
        ReleaseWidget(clip->newText);
        for (SFText*& offset : clip->offsets)
        {
            ReleaseWidget(offset);
        }
    }
    ReleaseWidget(m_waveNumberTop);
    ReleaseWidget(m_waveNumberTopText);
    ReleaseWidget(m_bar);
    ReleaseWidget(m_trail);
    ReleaseWidget(m_nextWave);
    ReleaseWidget(m_nextWaveNumber);
    ReleaseWidget(m_nextWaveName);
    ReleaseWidget(m_waveComplete);
    ReleaseWidget(m_waveCompleteNumber);
    ReleaseWidget(m_waveCompleteName);
    ReleaseWidget(m_portraitClip);
    ReleaseWidget(m_portrait);
    ReleaseWidget(m_survivalKicker);
    ReleaseWidget(m_survivalKickerText);
    ReleaseWidget(m_capturePointKicker);
    ReleaseWidget(m_capturePointKickerText);
    for (KillKicker& kicker : m_killKickers)
    {
        ReleaseWidget(kicker.clip);
        ReleaseWidget(kicker.text);
    }
    Binding::Unbind();
}

// ---- The scripts' calls --------------------------------------------------------------------

void BindingBastionPanel::SetScoreText(const std::u16string& text)
{
    SetText(m_scoreText, text.c_str());
}

// Maps the scripts' display ids to the panel's multipliers; the names do not match one to one. The
// score multiplier is the capture point clip, the second counter is the survival clip and the
// count-up timer is the timer clip. Other displays are ignored.
void BindingBastionPanel::SetDisplayValue(Display display, float value)
{
    switch (display)
    {
        case kScoreMultiplier:
            SetCapturePointMultiplier(value);
            break;
        case kSecondCounter:
            SetSurvivalMultiplier(value);
            break;
        case kCountUpTimer:
            SetTimerMultiplier(value);
            break;
        default:
            break;
    }
}

void BindingBastionPanel::SetWaveProgressValue(float value)
{
    // The shown value first jumps to the previous target, so a new ease starts where the last one
    // was heading. With 0.5 shown on the way to 0.6, a call with 0.7 continues from 0.6.
    // SetWaveTimerValue works the same way.
    m_progressShown = m_progressTarget;
    m_progressTarget = value;
}

void BindingBastionPanel::SetWaveTimerValue(float value)
{
    m_timerShown = m_timerTarget;
    m_timerTarget = value;
}

void BindingBastionPanel::AddKillKicker(const LocString& text)
{
    const auto free = std::find_if(m_killKickers.begin(), m_killKickers.end(),
                                   [](const KillKicker& kicker) { return kicker.free; });
    if (free == m_killKickers.end())
    {
        return;  // every slot busy: dropped
    }
    // Records the start order. The completion event does not say which kicker ended, so
    // OnKickerAnimComplete frees the slot at the front. If slots 0 and 1 are running and 0 ends,
    // the next kicker reuses 0 and the queue reads 1, 0.
    m_kickerQueue.push_back(static_cast<int32_t>(free - m_killKickers.begin()));
    free->free = false;
    Show(free->clip, true);
    SetText(free->text, text.c_str());
    SendLabel(free->clip, "kicker_start", true);
}

bool BindingBastionPanel::IsKickerFree(int32_t index) const
{
    return index >= 0 && index < kKillKickers && m_killKickers[static_cast<size_t>(index)].free;
}

// ---- Multipliers ---------------------------------------------------------------------------

void BindingBastionPanel::FormatMultiplierPair(SFText* newText, SFText* oldText, float oldValue,
                                               float newValue, bool decimals)
{
    // The parameters cross over: the texts come new first, the values old first. Swapping one pair
    // at a call site compiles without complaint and shows the change backwards.
    SetText(oldText, MultiplierText(oldValue, decimals).c_str());
    SetText(newText, MultiplierText(newValue, decimals).c_str());
}

// Both callers pass the multiplier's previous value, matching the old text of the same clip, so
// this has to run before or with a saved copy of the value being replaced.
void BindingBastionPanel::SetOffsets(const MultiplierClip& clip, float value)
{
    const LocString text = MultiplierText(value, false);
    for (SFText* offset : clip.offsets)
    {
        SetText(offset, text.c_str());
    }
}

void BindingBastionPanel::SetTimerMultiplier(float value)
{
    // A repeated value is ignored so that the count-up animation is not restarted. The total is
    // not recomputed here; that waits for OnMultiplierFlashAnimComplete.
    if (value == m_timer)
    {
        return;
    }
    FormatMultiplierPair(m_timerClip.newText, m_timerClip.oldText, m_timer, value, true);
    m_timer = value;
    SendLabel(m_timerClip.clip, "x_timer_count_up", true);
}

void BindingBastionPanel::SetSurvivalMultiplier(float value)
{
    // A loss is taken at once, but a gain after the first accepted change needs m_ready, which
    // OnWaveCompleteAnimRetracted sets and an accepted change clears. From 1, a call with 2 is
    // taken; a following 3 is ignored until a wave-complete clip has retracted, while a drop back
    // to 1 goes through. An ignored gain is not remembered, so the caller has to send it again.
    if (value == m_survival || (value > m_survival && m_survivalChanged && !m_ready))
    {
        return;
    }
    m_survivalChanged = true;
    FormatMultiplierPair(m_survivalClip.newText, m_survivalClip.oldText, m_survival, value, false);
    SetOffsets(m_survivalClip, m_survival);
    // Must be worked out before m_survival is overwritten. The flag outlives this call:
    // OnWaveCompleteAnimEnded reads it to choose the bonus or the plain ending.
    m_survivalIncreased = value > m_survival;
    m_survival = value;
    if (!m_survivalIncreased)
    {
        SetText(m_survivalKickerText, Localizer::GetString(kSurvivalLostText).c_str());
        SendLabel(m_survivalKicker, "kicker_lost_start", true);
    }
    SendLabel(m_survivalClip.clip, m_survivalIncreased ? "x_survival_add" : "x_survival_minus",
              true);
    m_ready = false;
}

// First half of a two-step change: the kicker text plays now, and the multiplier clip changes only
// when OnCaptureKickerAnimComplete arrives. Until then m_capturePointPending holds the new value
// and m_capturePointApplied the one still in the total. Achievements are told at once, without
// waiting for the animation.
void BindingBastionPanel::SetCapturePointMultiplier(float value)
{
    if (value == m_capturePointPending)
    {
        return;
    }
    if (ModAchievement* achievements = Achievements())
    {
        achievements->SetMultiplier(value);
        if (value < kHighCapturePoint)
        {
            achievements->ResetPointCapCount();
        }
    }
    // Compared with the applied value, not the pending one. With 1 applied and 3 pending, a call
    // with 2 still counts as a gain, because 2 is above what the clip shows.
    const bool gained = value > m_capturePointApplied;
    m_capturePointPending = value;
    LocString text;
    if (gained)
    {
        char16_t number[16] = {};
        Localizer::ConvertNumber2Localized(kCapturePointGainNumber, number, std::size(number));
        Localizer::FormatText(text, kCapturePointGainText, static_cast<const char16_t*>(number));
    }
    else
    {
        text = Localizer::GetString(kCapturePointLossText);
    }
    SetText(m_capturePointKickerText, text.c_str());
    const uint32_t colour = gained ? kGainColour : kLossColour;
    // The colour is sent only when it differs from the last one sent, and is recorded only when
    // there was a text to receive it.
    if (m_capturePointKickerText != nullptr && m_capturePointColour != colour)
    {
        m_capturePointKickerText->SetTextColor(colour);
        m_capturePointColour = colour;
    }
    SendLabel(m_capturePointKicker, gained ? "kicker_start" : "kicker_lost_start", true);
}

void BindingBastionPanel::OnCaptureKickerAnimComplete(const char* /*args*/)
{
    // The texts, the offsets and the direction all need the old applied value, so
    // m_capturePointApplied is replaced only after them. If several changes arrived before this
    // event, they are shown as one step to the latest pending value.
    FormatMultiplierPair(m_capturePointClip.newText, m_capturePointClip.oldText,
                         m_capturePointApplied, m_capturePointPending, false);
    SetOffsets(m_capturePointClip, m_capturePointApplied);
    const bool gained = m_capturePointPending > m_capturePointApplied;
    m_capturePointApplied = m_capturePointPending;
    PlaySound(gained ? kMultiplyWonSound : kMultiplyLostSound);
    SendLabel(m_capturePointClip.clip, gained ? "x_cpoint_add" : "x_cpoint_minus", true);
}

void BindingBastionPanel::UpdateTotalMultiplier()
{
    // Uses the applied capture point value, so a pending change does not count yet. With 2, 3 and
    // 1.5 the total is 9.
    const float total = m_capturePointApplied * m_survival * m_timer;
    // The comparison uses the exact product, while the texts show it truncated. Going from 2.6 to
    // 2.4 still plays "decrease", although both read as 2.
    if (total == m_totalShown)
    {
        return;
    }
    if (ModAchievement* achievements = Achievements())
    {
        achievements->OnMultiplierChanged(total);
    }
    const LocString shown = MultiplierText(total, false);
    const LocString before = MultiplierText(m_totalShown, false);
    const bool grew = total > m_totalShown;
    m_totalShown = total;
    SendLabel(m_totalClip, grew ? "change" : "decrease", true);
    for (int32_t i = 0; i < kTotalDigits; ++i)
    {
        // Texts 0 and 1 receive the new total and the remaining ones the previous total, so the
        // clip can animate from one to the other. The previous text was built before m_totalShown
        // was replaced.
        SetText(m_totalDigits[static_cast<size_t>(i)], (i < 2 ? shown : before).c_str());
    }
}

void BindingBastionPanel::OnMultiplierFlashAnimComplete(const char* /*args*/)
{
    UpdateTotalMultiplier();
}

// ---- Waves ---------------------------------------------------------------------------------

void BindingBastionPanel::AnnounceWave(int32_t wave, const LocString& text,
                                       const std::string& portrait)
{
    // Holds Advance off the bar until OnBarRefillAnimComplete; otherwise the next eased frame
    // would overwrite the bar's last frame set below and disturb the refill.
    m_announcing = true;
    SendFrame(m_bar, kBarFrames, false);
    Show(m_trail, false);
    if (ModAchievement* achievements = Achievements())
    {
        achievements->SetCurrentWave(wave);
        if (m_capturePointPending >= kHighCapturePoint)
        {
            achievements->OnWaveAnnounced();
        }
    }
    // Stored rather than passed on, because after the first wave ShowNextWave runs only later,
    // from OnWaveCompleteAnimRetracted.
    m_wave = wave;
    m_wavePortrait = portrait;
    if (wave > 1)
    {
        // m_waveName still holds the previous wave's name here and must be used before it is
        // replaced. Announcing wave 4 shows wave 3 complete under its old name, then keeps the new
        // name for ShowNextWave. The first wave has no predecessor and goes straight to
        // ShowNextWave.
        ShowWaveComplete(wave - 1, m_waveName);
        m_waveName = text;
    }
    else
    {
        m_waveName = text;
        ShowNextWave();
    }
}

void BindingBastionPanel::ShowWaveComplete(int32_t wave, const LocString& name)
{
    SetText(m_waveCompleteNumber, NumberText(kWaveCompleteText, wave).c_str());
    SetText(m_waveCompleteName, name.c_str());
    Show(m_waveComplete, true);
    SendLabel(m_waveComplete, "wave_complete", true);
    SendLabel(m_portraitClip, "outro", true);
}

void BindingBastionPanel::ShowNextWave()
{
    const LocString number = NumberText(kWaveNumberText, m_wave);
    SetText(m_waveNumberTopText, number.c_str());
    SetText(m_nextWaveNumber, number.c_str());
    SetText(m_nextWaveName, m_waveName.c_str());
    SendLabel(m_nextWave, "next_wave", true);
    if (m_portrait != nullptr)
    {
        m_portrait->SetImage((std::string(kTexturePrefix) + m_wavePortrait).c_str());
    }
    SendLabel(m_portraitClip, "intro", true);
}

void BindingBastionPanel::OnWaveCompleteAnimEnded(const char* /*args*/)
{
    SendLabel(m_waveComplete, m_survivalIncreased ? "survival_bonus" : "retract", true);
}

void BindingBastionPanel::OnWaveCompleteAnimRetracted(const char* /*args*/)
{
    // Opens the gate in SetSurvivalMultiplier for one change. The first wave skips the
    // wave-complete clip and so does not come through here.
    m_ready = true;
    ShowNextWave();
}

void BindingBastionPanel::OnNewWaveAnnounceAnimRetracted(const char* /*args*/)
{
    // The refill starts only once the announcement has left; its end, OnBarRefillAnimComplete,
    // gives the bar back to Advance.
    SendLabel(m_bar, "reload_start", true);
}

void BindingBastionPanel::OnBarRefillAnimComplete(const char* /*args*/)
{
    m_announcing = false;
}

void BindingBastionPanel::OnKickerAnimComplete(const char* /*args*/)
{
    // Taking the front of an empty queue is undefined, so an event without a running kicker is
    // ignored.
    if (m_kickerQueue.empty())
    {
        return;
    }
    KillKicker& kicker = m_killKickers[static_cast<size_t>(m_kickerQueue.front())];
    m_kickerQueue.pop_front();
    // The slot can be taken again by AddKillKicker from here on. The clip stays visible with an
    // empty text.
    kicker.free = true;
    SetText(kicker.text, u"");
}

// ---- Every frame ---------------------------------------------------------------------------

void BindingBastionPanel::Advance(float seconds)
{
    if (!IsBound())
    {
        return;
    }
    // Moves the timer by the fraction `seconds` of the remaining gap: a frame of 0.02 seconds
    // closes 2 percent of it.
    m_timerShown = (1.0f - seconds) * m_timerShown + seconds * m_timerTarget;
    if (m_timerCountdown != nullptr)
    {
        int32_t frame = kTimerFrames;
        // A timer multiplier of zero or less leaves the countdown on its last frame, whatever the
        // eased value is.
        if (m_timer > 0.0f)
        {
            const float scaled = m_timerShown * static_cast<float>(kTimerFrames);
            // Movie frames count from 1, so the result is held between 1 and the last frame, and a
            // value that is not finite falls back to 1 before the integer cast.
            frame = std::isfinite(scaled)
                        ? static_cast<int32_t>(std::clamp(scaled, 1.0f, float(kTimerFrames)))
                        : 1;
        }
        SendFrame(m_timerCountdown, frame, false);
    }

    // The bar eases 3.5 times as fast as the timer. At 0.02 seconds k is 0.07, so 0.5 on its way
    // to 1.0 becomes 0.535.
    const float k = 3.5f * seconds;
    m_progressShown = (1.0f - k) * m_progressShown + k * m_progressTarget;
    // m_progressMoving comes from the end of the previous call. A resting bar given a new target
    // therefore gets its first frame one call later, and one last frame is sent after it has
    // settled.
    if (m_bar != nullptr && !m_announcing && m_progressMoving)
    {
        const float scaled = m_progressShown * static_cast<float>(kBarFrames);
        const int32_t frame =
            std::isfinite(scaled)
                ? static_cast<int32_t>(std::clamp(scaled, 1.0f, float(kBarFrames)))
                : 1;
        SendFrame(m_bar, frame, false);
    }
    m_progressMoving = std::fabs(m_progressShown - m_progressTarget) > 0.000001f;
    // Needs exact equality, stricter than the tolerance above, so the trail keeps its width while
    // the bar is still easing. It covers the part of the bar not yet filled: at 0.75 it is a
    // quarter of the width measured in Bind, and above 1 it is held at zero.
    if (m_progressShown == m_progressTarget && m_trail != nullptr && !m_announcing)
    {
        m_trail->SetVisible(true);
        SFCallSetMovieClipWidth(m_trail->GetClipPath(), m_trail,
                                std::max(0.0f, (1.0f - m_progressShown) * m_trailWidth));
    }
}

void BindingBastionPanel::PlaySound(const char* name) const
{
    // A sound function set on the panel replaces the audio engine entirely. Without one, the sound
    // is skipped when the engine is not initialised.
    if (m_playSound)
    {
        m_playSound(name);
        return;
    }
    if (murmel::initialized())
    {
        murmel::PooledHandle handle;
        murmel::play(name, handle, -1);
    }
}
