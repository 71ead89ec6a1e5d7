/*
 * Frames a player's statistics: Initialize turns the request into data for the statistics panel, a
 * later update makes the panel from it, and Close hides the frame and tells the owner. m_panelData
 * carries the data between the first two steps and is null once used, so further updates do
 * nothing. Close serves both the back button and the answered failure box.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/playerstatsform.h"

#include <string>

#include "engine/debug/trace.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/forms/leaderboardform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "kits/gfx/gfxvalue.h"

namespace
{
constexpr int32_t kCancelSound = 1;
}  // namespace

PlayerStatsForm::PlayerStatsForm(SFMovie* movie) : BaseForm(movie) {}

void PlayerStatsForm::Initialize(const ChildRequest& request)
{
    // A request without init data, or with data of another type, gives null here; the panel then
    // gets user 0, mode 0 and no survival flag.
    const auto* init = dynamic_cast<const InitData*>(request.initData.get());
    const uint64_t user = init != nullptr ? init->userId : 0;
    const bool survival = init != nullptr && init->mode == GameHistoryStatsPanel::kModeSurvival;
    m_panelData = std::make_unique<GameHistoryStatsPanel::InitData>(
        user, survival, init != nullptr ? init->mode : 0);
    RegisterHandler("OnClickBack", fastdelegate::MakeDelegate(this, &PlayerStatsForm::Close));
    const GFxValue visible = GFxValue::MakeBool(true);
    Invoke("Receive_SetVisible", nullptr, &visible, 1);
}

void PlayerStatsForm::OnUpdate(float /*seconds*/)
{
    if (m_panelData == nullptr)
    {
        return;
    }
    // release() empties m_panelData whatever the result, so a panel that could not be made is
    // traced once and not tried again at each update.
    if (LoadChildForm(*this, GameHistoryStatsPanel::kFormId, kStatsClip, m_panelData.release()) ==
        nullptr)
    {
        dbTracef("PlayerStatsForm::OnUpdate - the statistics panel was not made");
    }
}

ScaleformFrontEnd* PlayerStatsForm::FrontEnd() const
{
    if (m_frontEnd != nullptr)
    {
        return m_frontEnd;
    }
    GameApp* app = GameApp::Instance();
    return app != nullptr ? dynamic_cast<ScaleformFrontEnd*>(app->GetFrontEnd()) : nullptr;
}

void PlayerStatsForm::Close(const char* /*text*/)
{
    BaseForm* owner = GetParent();
    if (owner != nullptr)
    {
        ScaleformFrontEnd* frontEnd = FrontEnd();
        // The flag and the movie are dealt with before the owner is told below, and only when the
        // statistics were opened as an overlay.
        if (frontEnd != nullptr && frontEnd->IsStatsOverlay())
        {
            frontEnd->SetStatsOverlay(false);
            // The owner's own screen movie when it has one, else the movie its clip lies in.
            if (FormScreenMovie* screen = FormScreenMovie::Find(owner->GetFormId()))
            {
                screen->SetVisible(false);
            }
            else
            {
                owner->SetVisible(false);
            }
        }
        owner->Invoke("Receive_HidePlayerStats", nullptr, nullptr, 0);
    }
    SetClipVisible(false);
    MonitorServices::Instance().PlayFrontEndSound(kCancelSound);
    // The frame is already hidden and the sound played; only the chat request is skipped for this
    // owner. A frame without an owner still asks for the chat.
    if (owner != nullptr && owner->GetFormId() == kHistoryForm)
    {
        return;
    }
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        chat->RequestVisible(true);
    }
}

void PlayerStatsForm::OnStatsFailureAnswer(int32_t /*answer*/)
{
    Close();
}
