#include "game/game/src/frontend/scaleformfrontend/forms/campaignsavegameselectionform.h"

#include <cstdlib>
#include <string>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "shared/network/internal/interfaces/matchinterface.h"

CampaignSaveGameSelectionForm::CampaignSaveGameSelectionForm(SFMovie* movie) : BaseForm(movie) {}

CampaignSaveGameSelectionForm::~CampaignSaveGameSelectionForm()
{
    OnUnload();
}

Net::MatchInterface* CampaignSaveGameSelectionForm::Match() const
{
    return m_match != nullptr ? m_match : FEHelper::GetMatchInterface();
}

bool CampaignSaveGameSelectionForm::RefusedForMessageBox(const char* handler)
{
    return FEHelper::IgnoredForMessageBox("CampaignSaveGameSelectionForm", handler);
}

void CampaignSaveGameSelectionForm::Initialize(const ChildRequest& /*request*/)
{
    m_screen.Show();
    struct Binding
    {
        const char* event;
        void (CampaignSaveGameSelectionForm::*handler)(const char*);
    };
    static constexpr Binding kBindings[] = {
        {"OnChooseSave", &CampaignSaveGameSelectionForm::OnChooseSave},
        {"OnReplaceSave", &CampaignSaveGameSelectionForm::OnReplaceSave},
        {"OnClickBack", &CampaignSaveGameSelectionForm::OnClickBack},
    };
    for (const Binding& binding : kBindings)
    {
        m_screen.Bind(binding.event, fastdelegate::MakeDelegate(this, binding.handler));
    }
    if (const CampaignManager* manager = CampaignManager::Instance())
    {
        SetCampaignInfo(*this, *manager, m_showProgress);
    }
}

void CampaignSaveGameSelectionForm::OnUnload()
{
    if (m_openBox >= 0)
    {
        MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
        if (boxes != nullptr && boxes->FindBox(m_openBox) != nullptr)
        {
            boxes->DeactivateMessageBox(m_openBox);
        }
        m_openBox = -1;
    }
    m_screen.Release();
}

void CampaignSaveGameSelectionForm::OnChooseSave(const char* args)
{
    if (!CampaignManager::Exists() || RefusedForMessageBox("OnChooseSave"))
    {
        return;
    }
    m_selectedIndex = std::atoi(args != nullptr ? args : "");
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        m_openBox = boxes->CreateMessageBox(
            Localizer::GetString(kChooseTitle), Localizer::GetString(kChooseText), 1, 2,
            fastdelegate::MakeDelegate(this, &CampaignSaveGameSelectionForm::OnChooseAnswer),
            nullptr);
    }
}

void CampaignSaveGameSelectionForm::OnChooseAnswer(int32_t /*boxId*/, int32_t answer)
{
    m_openBox = -1;
    CampaignManager* manager = CampaignManager::Instance();
    if (manager == nullptr || answer != 1)
    {
        return;
    }
    if (!EnterCampaignSave(*manager, m_selectedIndex))
    {
        dbTracef("CampaignSaveGameSelectionForm::OnChooseAnswer - no save %d", m_selectedIndex);
    }
}

void CampaignSaveGameSelectionForm::OnReplaceSave(const char* args)
{
    if (!CampaignManager::Exists() || RefusedForMessageBox("OnReplaceSave"))
    {
        return;
    }
    m_chosenSaveIndex = std::atoi(args != nullptr ? args : "");
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        m_openBox = boxes->CreateMessageBox(
            Localizer::GetString(kOverwriteTitle), Localizer::GetString(kOverwriteText),
            kOverwriteYes, kOverwriteNo,
            fastdelegate::MakeDelegate(this, &CampaignSaveGameSelectionForm::OnOverwriteAnswer),
            nullptr);
    }
}

void CampaignSaveGameSelectionForm::OnOverwriteAnswer(int32_t /*boxId*/, int32_t answer)
{
    m_openBox = -1;
    if (!CampaignManager::Exists())
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    if (answer != kOverwriteYes)
    {
        return;
    }
    if (!StartNewCampaignOn(m_chosenSaveIndex))
    {
        dbTracef("CampaignSaveGameSelectionForm::OnOverwriteAnswer - save %d not replaced",
                 m_chosenSaveIndex);
    }
    m_chosenSaveIndex = -1;
}

bool CampaignSaveGameSelectionForm::StartNewCampaignOn(int32_t saveIndex)
{
    if (m_startNew)
    {
        return m_startNew(saveIndex);
    }
    CampaignManager* manager = CampaignManager::Instance();
    if (manager == nullptr || saveIndex < 0 || saveIndex >= manager->GetSaveSlotCount() ||
        !manager->HasCurrentCampaignKey())
    {
        return false;
    }
    // The new campaign keeps the replaced save's commander; the save goes first, which makes
    // the room a full save list lacks.
    const CampaignState* replaced = manager->GetSaveSlotState(saveIndex);
    const std::u16string commander =
        replaced != nullptr && !replaced->GetCommanderName().GetText().empty()
            ? replaced->GetCommanderName().GetText()
            : Localizer::GetString(CampaignManager::kDefaultCommanderNameId).GetText();
    manager->DeleteCampaignState(saveIndex);
    return StartNewCampaign(*this, *manager, commander) == NewCampaignResult::Entered;
}

void CampaignSaveGameSelectionForm::OnClickBack(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickBack"))
    {
        return;
    }
    LeaveMatchAndBack();
}

void CampaignSaveGameSelectionForm::BackToMainMenu()
{
    MonitorServices::Instance().PlayFrontEndSound(kCancelSound);
    MonitorServices::Instance().PlayFrontEndSound(kWipeSound);
    CampaignManager::Destroy();
    TransitionToScreen(kBackScreen);
}

void CampaignSaveGameSelectionForm::LeaveMatchAndBack()
{
    Net::MatchInterface* match = Match();
    if (match != nullptr && match->IsConnected())
    {
        match->DisconnectAsync();
    }
    BackToMainMenu();
}

void CampaignSaveGameSelectionForm::OnMatchEvent(const Net::MatchEvent& /*event*/)
{
    // The co-operative partner's arrivals and departures are shown by the campaign party
    // panel; the save list itself does not change with them.
}
