/*
 * Fills the resource bar's texts from the local player and plays a kicker when a gain is reported.
 * Update writes the stocks as the command proxy predicts them, then the income rates and the
 * population from the player itself. Bind decides once whether the rate texts exist for this
 * binding, and the helpers skip null texts, so Update runs the same way with or without them.
 * ShowKicker is driven from outside and does not depend on Update.
 */
#include "game/gamemodui/bindings/bindingresources.h"

#include <cmath>
#include <iterator>

#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hudqueries.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// The campaign's current record; null outside a campaign.
const CampaignState::CurrentRecord* CurrentCampaignRecord()
{
    // The result points into the campaign state, so callers ask for it anew and do not store it.
    const CampaignManager* manager = CampaignManager::Instance();
    const CampaignState* state = manager != nullptr ? manager->GetCurrentState() : nullptr;
    return state != nullptr ? &state->GetCurrentRecord() : nullptr;
}

// A float truncated toward zero; NaN and values beyond the range of a count give 0.
int32_t Truncated(float value)
{
    // The comparison is negated because a comparison with NaN is false, which sends NaN into this
    // branch too. The bound lies below the int32_t maximum of 2147483647, so the cast cannot
    // overflow. For example, 149.9 gives 149 and -3.7 gives -3.
    if (!(std::fabs(value) < 2.0e9f))
    {
        return 0;
    }
    return static_cast<int32_t>(value);
}

// The localised form of the number; empty when it does not fit.
std::u16string NumberText(int32_t value)
{
    char16_t buffer[16] = {};
    if (!Localizer::ConvertNumber2Localized(value, buffer, std::size(buffer)))
    {
        return {};
    }
    return buffer;
}

void SetFormatted(SFText* text, uint32_t formatId, int32_t value)
{
    if (text == nullptr)
    {
        return;
    }
    LocString formatted;
    Localizer::FormatText(formatted, formatId, value);
    text->SetText(formatted.c_str());
}

void SetNumber(SFText* text, int32_t value)
{
    if (text != nullptr)
    {
        // The temporary string lives until the end of this statement, so the pointer stays valid
        // for the whole SetText call.
        text->SetText(NumberText(value).c_str());
    }
}
}  // namespace

BindingResources::BindingResources(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

bool BindingResources::IsActive(const BindingUpdateContext& context)
{
    if (context.GetLocalPlayer() == nullptr || HUDQueries::IsSetupSurvivalGame())
    {
        return false;
    }
    // Without a campaign manager the bar is shown. The null record below gives the same answer, so
    // in a campaign only a record with resourcesShown false hides it.
    if (CampaignManager::Instance() == nullptr)
    {
        return true;
    }
    const CampaignState::CurrentRecord* record = CurrentCampaignRecord();
    return record == nullptr || record->resourcesShown;
}

bool BindingResources::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    FindText(keys.GetKey("/resources/requisition_text"), m_requisitionText);
    FindText(keys.GetKey("/resources/power_text"), m_powerText);
    FindText(keys.GetKey("/resources/pop_cap_text"), m_populationText);
    const CampaignState::CurrentRecord* record = CurrentCampaignRecord();
    const bool campaign = HUDQueries::IsSetupCampaignGame();
    // Hidden rates are simply not bound: their pointers stay null and SetFormatted skips them. The
    // record is read here only, so a later change of incomeRatesHidden has no effect until the
    // next Bind. The null test must precede the member access.
    if (!campaign || record == nullptr || !record->incomeRatesHidden)
    {
        FindText(keys.GetKey("/resources/requisition_rate_text"), m_requisitionRateText);
        FindText(keys.GetKey("/resources/power_rate_text"), m_powerRateText);
    }
    FindWidget(keys.GetKey("/resources/requisition_image"), m_requisitionImage);
    FindWidget(keys.GetKey("/resources/power_image"), m_powerImage);
    FindWidget(keys.GetKey("/resources/popcap_image"), m_populationImage);
    BindKicker(m_requisitionKicker, keys.GetKey("/req_kicker"),
               keys.GetKey("/req_kicker/kicker/kicker_text"));
    BindKicker(m_powerKicker, keys.GetKey("/power_kicker"),
               keys.GetKey("/power_kicker/kicker/kicker_text"));
    return true;
}

void BindingResources::Unbind()
{
    ReleaseWidget(m_requisitionText);
    ReleaseWidget(m_requisitionRateText);
    ReleaseWidget(m_powerText);
    ReleaseWidget(m_powerRateText);
    ReleaseWidget(m_populationText);
    ReleaseWidget(m_requisitionImage);
    ReleaseWidget(m_powerImage);
    ReleaseWidget(m_populationImage);
    ReleaseKicker(m_requisitionKicker);
    ReleaseKicker(m_powerKicker);
    Binding::Unbind();
}

void BindingResources::Update(const BindingUpdateContext& context)
{
    const ModPlayer* player = context.GetLocalPlayer();
    if (player == nullptr)
    {
        return;
    }
    // Without a proxy the two stock texts keep their last values, while rates and population are
    // still updated.
    if (const CommandIssueProxy* proxy = context.GetProxy())
    {
        const ResourceAmount shown = proxy->GetPredictedResources();
        SetNumber(m_requisitionText, Truncated(shown.requisition));
        SetNumber(m_powerText, Truncated(shown.power));
    }
    // The income of the last step: what is pending is paid out within the step itself.
    const ResourceAmount income = player->GetLastIncome();
    // Multiplied before truncating: an income of 0.25 per tick gives 0.25 * 600 = 150 per minute,
    // whereas truncating first would give 0.
    SetFormatted(m_requisitionRateText, kRateTextId,
                 Truncated(income.requisition * kTicksPerMinute));
    SetFormatted(m_powerRateText, kRateTextId, Truncated(income.power * kTicksPerMinute));
    // Formatted here because this text takes two numbers, current and maximum, and SetFormatted
    // passes only one.
    if (m_populationText != nullptr)
    {
        LocString formatted;
        Localizer::FormatText(formatted, kPopulationTextId,
                              player->GetCurrentPopulation().personnel,
                              player->GetMaxPopulation().personnel);
        m_populationText->SetText(formatted.c_str());
    }
}

void BindingResources::ShowKicker(int32_t kind, float amount)
{
    // A kind other than the two known ones gives null and ends in the return below.
    Kicker* kicker = kind == kKickerRequisition ? &m_requisitionKicker
                     : kind == kKickerPower     ? &m_powerKicker
                                                : nullptr;
    if (kicker == nullptr || kicker->clip == nullptr || kicker->text == nullptr)
    {
        return;
    }
    SetFormatted(kicker->text, kKickerTextId, Truncated(amount));
    // Played after the text is set, so the clip starts with the new amount and not the previous
    // one.
    kicker->clip->SetFrameLabel("start", true);
}

void BindingResources::BindKicker(Kicker& kicker, Dictionary::Key clipPath,
                                  Dictionary::Key textPath)
{
    // Either pointer may stay null when its path is not found; ShowKicker then plays nothing,
    // since it needs both.
    FindWidget(clipPath, kicker.clip);
    FindText(textPath, kicker.text);
}

void BindingResources::ReleaseKicker(Kicker& kicker)
{
    ReleaseWidget(kicker.clip);
    ReleaseWidget(kicker.text);
}
