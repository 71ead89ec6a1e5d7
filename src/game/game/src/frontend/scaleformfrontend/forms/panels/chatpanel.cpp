/*
 * Turns the opening form's mode into a panel type and party mode, creates the panel in the movie
 * and labels its two send-to buttons. Initialize runs Setup once for a known mode; after that
 * OnUpdate carries out refreshes asked for through the flag, and the two movie events pass a
 * message-box check before they reach their handlers.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatpanel.h"

#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/scaleform/sfmovie.h"
#include "kits/gfx/gfxvalue.h"

ChatPanel::ChatPanel(SFMovie* movie) : BaseForm(movie) {}

ChatPanel::~ChatPanel() = default;

void ChatPanel::Initialize(const ChildRequest& request)
{
    // The cast gives null both for missing data and for data of another type, so either case falls
    // back to mode 0.
    const auto* data = dynamic_cast<const InitData*>(request.initData.get());
    m_mode = data != nullptr ? data->mode : 0;
    switch (m_mode)
    {
        case 0:
            Setup(0, 1, false, false);
            break;
        case 1:
            Setup(3, 0, true, false);
            break;
        case 2:
            Setup(0, 0, false, false);
            Refresh();
            break;
        case 3:
            Setup(1, 0, true, false);
            Refresh();
            break;
        // An unknown mode, say 7, binds no events here and creates no panel.
        default:
            break;
    }
    // Comes after Setup, whose Clear(true) shows the clip: IsActive is false while the clip is
    // hidden.
    if (m_focusOnShow && IsActive())
    {
        SetFocus();
    }
}

void ChatPanel::Setup(int32_t panelType, int32_t partyMode, bool create, bool observersRestricted)
{
    m_panelType = panelType;
    m_partyMode = partyMode;
    m_observersRestricted = observersRestricted;
    BindEvent("OnClickSendText", fastdelegate::MakeDelegate(this, &ChatPanel::OnSendTextEvent));
    BindEvent("OnSelectSendTo", fastdelegate::MakeDelegate(this, &ChatPanel::OnSendToEvent));
    const GFxValue createArgs[] = {GFxValue::MakeNumber(panelType), GFxValue::MakeBool(create)};
    Invoke("Receive_CreatePanel", nullptr, createArgs, 2);
    Refresh();
    Clear(true);
}

void ChatPanel::Refresh()
{
    m_refreshWanted = false;
    // The two strings are held as locals because the values below are built from their character
    // pointers.
    const std::u16string all = Localizer::GetString(kSendToAllText).GetText();
    const std::u16string team = Localizer::GetString(kSendToTeamText).GetText();
    const GFxValue texts[] = {GFxValue::MakeStringW(all.c_str()),
                              GFxValue::MakeStringW(team.c_str())};
    Invoke("Receive_SetSendToButtonsText", nullptr, texts, 2);
    SetSendToSelection(m_sendTarget);
}

void ChatPanel::OnUpdate(float /*seconds*/)
{
    // While the panel is inactive the flag stays set, so the refresh is postponed, not lost.
    if (m_refreshWanted && IsActive())
    {
        Refresh();
    }
}

bool ChatPanel::Invoke(const char* name, GFxValue* result, const GFxValue* args, uint32_t count)
{
    // The qualified name is needed: a plain Invoke would call this override again without end.
    return BaseForm::Invoke(name, result, args, count);
}

void ChatPanel::BindEvent(const char* name, BaseForm::EventDelegate handler)
{
    RegisterHandler(name, handler);
}

void ChatPanel::OnSendTextEvent(const char* args)
{
    if (!FEHelper::IgnoredForMessageBox("ChatPanel", "OnClickSendText"))
    {
        OnClickSendText(args);
    }
}

void ChatPanel::OnSendToEvent(const char* args)
{
    if (!FEHelper::IgnoredForMessageBox("ChatPanel", "OnSelectSendTo"))
    {
        OnSelectSendTo(args);
    }
}

bool ChatPanel::IsActive() const
{
    const SFMovie* movie = GetMovie();
    return movie != nullptr && movie->IsVisible() && IsClipVisible();
}

void ChatPanel::Clear(bool flag)
{
    SetClipVisible(flag);
}
