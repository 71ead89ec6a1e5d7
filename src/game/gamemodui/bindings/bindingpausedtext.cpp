#include "game/gamemodui/bindings/bindingpausedtext.h"

#include "engine/util/dictionary.h"
#include "game/gamemodui/panels/pausedtextpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sftext.h"

BindingPausedText::BindingPausedText(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

bool BindingPausedText::FindPausedText()
{
    const PausedTextPanel* panel = PausedTextPanel::Find();
    if (panel == nullptr)
    {
        m_pausedText = nullptr;
        return false;
    }
    if (m_pausedText != nullptr && m_textMovieId == panel->GetMovieId())
    {
        return true;
    }
    // A panel made after the bind, or in place of the one the text belonged to.
    m_pausedText = nullptr;
    SetPanelSlot(kPanelSlot);
    if (!FindText(Dictionary::Instance().GetKey(PausedTextPanel::kTextPath), m_pausedText))
    {
        m_pausedText = nullptr;
        return false;
    }
    m_textMovieId = panel->GetMovieId();
    return m_pausedText != nullptr;
}

bool BindingPausedText::Bind()
{
    return FindPausedText();
}

void BindingPausedText::Unbind()
{
    // Only the live panel's text is released: a gone panel took its widgets with it.
    const PausedTextPanel* panel = PausedTextPanel::Find();
    if (panel != nullptr && panel->GetMovieId() == m_textMovieId)
    {
        ReleaseWidget(m_pausedText);
    }
    m_pausedText = nullptr;
    m_textMovieId = 0;
    Binding::Unbind();
}

void BindingPausedText::ShowText(const std::u16string& text)
{
    m_text = text;
    if (IsBound() && FindPausedText())
    {
        m_pausedText->SetText(m_text.c_str());
    }
    m_showPending = true;
}

void BindingPausedText::Update(const BindingUpdateContext& /*context*/)
{
    if (!m_showPending)
    {
        return;
    }
    PausedTextPanel* panel = PausedTextPanel::Find();
    if (panel == nullptr)
    {
        return;  // kept for the next update
    }
    if (FindPausedText())
    {
        m_pausedText->SetText(m_text.c_str());
    }
    if (!panel->IsVisible())
    {
        panel->SetVisible(true);
    }
    m_showPending = false;
}
