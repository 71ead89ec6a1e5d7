/*
 * Fills a one-button message box and controls when its movie is visible. ShowError writes the
 * texts at once but only raises a flag; Update makes the movie visible as soon as it can be found,
 * then lowers the flag. The button's press handler hides the movie again and asks a paused game to
 * resume. The movie is looked up afresh at each use, so no pointer to it is kept between frames.
 */
#include "game/gamemodui/bindings/bindingveskerror.h"

#include "engine/localizer/locstring.h"
#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/menusessionservices.h"
#include "game/gamemodui/uiinterface.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"

std::u16string CutErrorMessage(std::u16string_view message, size_t limit)
{
    if (message.size() <= limit)
    {
        return std::u16string(message);
    }
    size_t length = limit;
    // A high surrogate at the cut would lose its partner: it goes too.
    if (length > 0 && message[length - 1] >= 0xD800 && message[length - 1] <= 0xDBFF)
    {
        // With limit 4, "abc" plus a surrogate pair is 5 units long; unit 3 is the high half, so
        // length drops to 3 and the pair is left out whole. The length check above keeps limit 0
        // from reading before the start.
        --length;
    }
    return std::u16string(message.substr(0, length));
}

BindingVeskError::BindingVeskError(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

SFMovie* BindingVeskError::FindPanel()
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    return movies != nullptr && id != PanelMovieIDs::kNoMovie ? movies->FindMovieInLayer(id, kLayer)
                                                              : nullptr;
}

bool BindingVeskError::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    if (FindButton(keys.GetKey("/button_return"), m_returnButton))
    {
        m_returnButton->SetPressDelegate(
            SFWidget::Press_Press,
            fastdelegate::MakeDelegate(this, &BindingVeskError::OnReturnPressed));
    }
    FindText(keys.GetKey("/text"), m_messageText);
    FindText(keys.GetKey("/title"), m_titleText);
    // Bound even when a widget was not found; ShowError therefore checks both text pointers before
    // it writes.
    return true;
}

void BindingVeskError::Unbind()
{
    ReleaseWidget(m_returnButton);
    ReleaseWidget(m_titleText);
    ReleaseWidget(m_messageText);
    Binding::Unbind();
}

void BindingVeskError::ShowError(const LocString& title, const LocString& message)
{
    m_showPending = true;
    if (m_titleText != nullptr)
    {
        m_titleText->SetText(title.c_str());
    }
    if (m_messageText != nullptr)
    {
        const std::u16string shown = CutErrorMessage(message.GetText(), kMaxMessageLength);
        m_messageText->SetText(shown.c_str());
    }
}

void BindingVeskError::Update(const BindingUpdateContext& /*context*/)
{
    if (!m_showPending)
    {
        return;
    }
    SFMovie* panel = FindPanel();
    if (panel == nullptr)
    {
        return;  // tried again next frame
    }
    panel->SetVisible(true);
    // Lowered only after the movie was found, so a request outlasts frames without one. Later
    // updates then leave the visibility alone, and a box closed by its button stays closed.
    m_showPending = false;
}

void BindingVeskError::OnReturnPressed(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument))
    {
        return;
    }
    SFMovie* panel = FindPanel();
    if (panel == nullptr)
    {
        return;
    }
    panel->SetVisible(false);
    UIInterface* ui = MenuSessionServices::Instance().GetGameUI();
    if (ui != nullptr && ui->IsPaused())
    {
        ui->RequestUnpause(false);
    }
}
