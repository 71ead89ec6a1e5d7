/*
 * Binds the box and text of the requirement message, hides the box at once and shows it when
 * ShowRequirement is called.
 */
#include "game/gamemodui/bindings/bindingresourceerrorprompt.h"

#include "engine/localizer/locstring.h"
#include "engine/util/dictionary.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

BindingResourceErrorPrompt::BindingResourceErrorPrompt(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

bool BindingResourceErrorPrompt::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    FindWidget(keys.GetKey("/completed"), m_requirementBox);
    FindText(keys.GetKey("/completed/objectivebg/text"), m_requirementText);
    if (m_requirementBox != nullptr)
    {
        m_requirementBox->SetVisible(false);
    }
    // Succeeds even when a widget was not found; ShowRequirement tests both pointers instead.
    return true;
}

void BindingResourceErrorPrompt::Unbind()
{
    ReleaseWidget(m_requirementBox);
    ReleaseWidget(m_requirementText);
    Binding::Unbind();
}

void BindingResourceErrorPrompt::ShowRequirement(const LocString& text)
{
    if (m_requirementText == nullptr || m_requirementBox == nullptr)
    {
        return;
    }
    // Bind left the box hidden, so it has to be made visible before its label plays. Nothing in
    // this class hides it again before the next Bind.
    m_requirementBox->SetVisible(true);
    m_requirementText->SetVisible(true);
    m_requirementText->SetText(text.c_str());
    m_requirementBox->SetFrameLabel("requirement", true);
}
