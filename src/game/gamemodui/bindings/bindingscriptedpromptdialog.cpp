/*
 * Writes a given text into a panel's text field and restarts the animation of the box around it.
 * Bind finds the two widgets, ShowPrompt uses whichever of them exist, and Unbind releases them.
 */
#include "game/gamemodui/bindings/bindingscriptedpromptdialog.h"

#include "engine/localizer/locstring.h"
#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

BindingScriptedPromptDialog::BindingScriptedPromptDialog(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

bool BindingScriptedPromptDialog::IsActive(const BindingUpdateContext& /*context*/)
{
    return IsCampaignGameType();
}

bool BindingScriptedPromptDialog::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    FindWidget(keys.GetKey("/container"), m_promptContainer);
    FindText(keys.GetKey("/container/prompt/message_txt"), m_promptText);
    // Success is reported even when a widget was not found; ShowPrompt then skips the null one.
    return true;
}

void BindingScriptedPromptDialog::Unbind()
{
    ReleaseWidget(m_promptText);
    ReleaseWidget(m_promptContainer);
    Binding::Unbind();
}

SFMovie* BindingScriptedPromptDialog::FindPanel()
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    // An id of zero or below counts as no movie, and so does a missing movie manager.
    return movies != nullptr && id > 0 ? movies->FindMovieInLayer(id, kLayer) : nullptr;
}

void BindingScriptedPromptDialog::ShowPrompt(const LocString& text)
{
    if (m_promptText != nullptr)
    {
        m_promptText->SetText(text.c_str());
    }
    if (m_promptContainer != nullptr)
    {
        m_promptContainer->SetFrameLabel("start", true);
    }
}
