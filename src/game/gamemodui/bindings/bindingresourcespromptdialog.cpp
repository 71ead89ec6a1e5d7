/*
 * Shows campaign notices of requisition and power by writing amounts into the texts of three boxes
 * and playing the matching box from its start label. Bind collects the widgets, and the two Show
 * methods then work on them directly, with no per-frame update. After the texts change, CentreText
 * asks the panel's movie to lay them out again.
 */
#include "game/gamemodui/bindings/bindingresourcespromptdialog.h"

#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
constexpr const char* kStartLabel = "start";

SFMovie* FindPanelIn(int32_t slot, int32_t layer)
{
    // A slot without a movie, seen as an id of 0 or less, gives null just as a missing movie
    // manager does.
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(slot);
    return movies != nullptr && id > 0 ? movies->FindMovieInLayer(id, layer) : nullptr;
}

void SetFormatted(SFText* text, uint32_t formatId, int32_t amount)
{
    // Tolerates a text that Bind did not find, which is why Bind can succeed regardless.
    if (text == nullptr)
    {
        return;
    }
    LocString formatted;
    Localizer::FormatText(formatted, formatId, amount);
    text->SetText(formatted.c_str());
}

void PlayStart(SFWidget* widget)
{
    if (widget != nullptr)
    {
        widget->SetFrameLabel(kStartLabel, true);
    }
}
}  // namespace

BindingResourcesPromptDialog::BindingResourcesPromptDialog(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

bool BindingResourcesPromptDialog::IsActive(const BindingUpdateContext& /*context*/)
{
    return IsCampaignGameType();
}

bool BindingResourcesPromptDialog::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    FindWidget(keys.GetKey("/resource_req"), m_requisitionBox);
    FindText(keys.GetKey("/resource_req/prompt_req/res_content/message"), m_requisitionText);
    FindWidget(keys.GetKey("/resource_power"), m_powerBox);
    FindText(keys.GetKey("/resource_power/prompt_power/res_content/message"), m_powerText);
    FindWidget(keys.GetKey("/resource_req_power"), m_bothBox);
    FindText(keys.GetKey("/resource_req_power/prompt_req/res_content/message"),
             m_bothRequisitionText);
    FindText(keys.GetKey("/resource_req_power/prompt_power/res_content/message"), m_bothPowerText);
    return true;
}

void BindingResourcesPromptDialog::Unbind()
{
    ReleaseWidget(m_requisitionText);
    ReleaseWidget(m_requisitionBox);
    ReleaseWidget(m_powerText);
    ReleaseWidget(m_powerBox);
    ReleaseWidget(m_bothRequisitionText);
    ReleaseWidget(m_bothPowerText);
    ReleaseWidget(m_bothBox);
    Binding::Unbind();
}

SFMovie* BindingResourcesPromptDialog::FindPanel()
{
    return FindPanelIn(kPanelSlot, kLayer);
}

void BindingResourcesPromptDialog::CentreText()
{
    if (SFMovie* panel = FindPanel())
    {
        // Calls a function of the movie's own script, without arguments. It has to follow the text
        // changes, because it can only centre what is already set.
        SFCallInvoke(panel, "CenterText", {});
    }
}

void BindingResourcesPromptDialog::ShowNotification(int32_t amount, int32_t kind)
{
    if (kind == kRequisition)
    {
        // For example, an amount of 50 with kRequisition formats 50 into this text and plays only
        // the requisition box; the power and combined boxes are untouched.
        SetFormatted(m_requisitionText, kRequisitionText, amount);
        PlayStart(m_requisitionBox);
    }
    else if (kind == kPower)
    {
        SetFormatted(m_powerText, kPowerText, amount);
        PlayStart(m_powerBox);
    }
    // Reached for an unknown kind as well, which then only repeats the layout.
    CentreText();
}

void BindingResourcesPromptDialog::ShowRequisitionAndPower(int32_t requisition, int32_t power)
{
    // The combined box has its own two text widgets but shares the formats of the single notices.
    SetFormatted(m_bothRequisitionText, kRequisitionText, requisition);
    SetFormatted(m_bothPowerText, kPowerText, power);
    CentreText();
    PlayStart(m_bothBox);
}
