/*
 * Carries out the queued script calls by passing each task's stored arguments to the HUD panel,
 * the debrief, the local survival state or the wargear recorder. Receivers are looked up when a
 * task runs, not when it is queued, because they may appear or go away in between. A missing
 * receiver simply skips its part.
 */
#include "game/gamemod/scripting/bastionvesktasks.h"

#include <array>

#include "engine/base/saturate.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/scripting/bastionhudbindings.h"

namespace
{
// Installed and used on the UI side only.
BastionAddWargearDropTask::Recorder g_wargearDropRecorder = nullptr;
}  // namespace

// The debrief and the local state are independent, so either can be absent. The debrief gets whole
// numbers, truncated per grant: two grants of 0.5 add 0 to it, while the state is given 0.5 each
// time.
void BastionGrantExperienceTask::Execute()
{
    if (BastionHudDebrief* debrief = BastionHudDebrief::GetOpen())
    {
        debrief->AddTotalExperience(base::SaturateToInt32(static_cast<double>(m_amount)));
    }
    if (BastionState* state = BastionState::GetActive())
    {
        state->GrantExperience(m_amount);
    }
}

void BastionSetScoreTask::Execute()
{
    if (BastionHudPanel* panel = BastionHudPanel::GetOpen())
    {
        // One extra place for the terminator. The longest 64-bit score has 19 digits, a sign and,
        // in groups of three, 6 separators: 26 characters. If the conversion fails, the panel's
        // text is not touched.
        std::array<char16_t, BastionHudPanel::kMaxScoreTextLength + 1> text{};
        if (Localizer::ConvertNumber2Localized(m_score, text.data(), text.size()))
        {
            panel->SetScoreText(text.data());
        }
    }
    if (BastionHudDebrief* debrief = BastionHudDebrief::GetOpen())
    {
        debrief->SetScore(m_score);
    }
}

void BastionSetMultiplierTask::Execute()
{
    BastionHudPanel* panel = BastionHudPanel::GetOpen();
    // The kind comes straight from the script, so it is checked before the cast to Display; 3 is
    // already out of range.
    if (panel == nullptr || m_kind < 0 || m_kind >= BastionHudPanel::kDisplayCount)
    {
        return;
    }
    panel->SetDisplayValue(static_cast<BastionHudPanel::Display>(m_kind), m_value);
}

void BastionAnnounceWaveTask::Execute()
{
    if (BastionHudPanel* panel = BastionHudPanel::GetOpen())
    {
        panel->AnnounceWave(m_wave, m_text, m_sound);
    }
}

void BastionSetWaveProgressValueTask::Execute()
{
    if (BastionHudPanel* panel = BastionHudPanel::GetOpen())
    {
        panel->SetWaveProgressValue(m_value);
    }
}

void BastionUpdateWaveTimerTask::Execute()
{
    if (BastionHudPanel* panel = BastionHudPanel::GetOpen())
    {
        panel->SetWaveTimerValue(m_value);
    }
}

void BastionAddKillKickerTask::Execute()
{
    if (BastionHudPanel* panel = BastionHudPanel::GetOpen())
    {
        panel->AddKillKicker(m_text);
    }
}

// There is one recorder at a time, and a new one replaces the last.
void BastionAddWargearDropTask::SetRecorder(Recorder recorder)
{
    g_wargearDropRecorder = recorder;
}

void BastionAddWargearDropTask::Execute()
{
    // The recorder may have been removed since the drop was queued.
    if (g_wargearDropRecorder != nullptr)
    {
        g_wargearDropRecorder(m_entity, m_blueprintIndex);
    }
}
