#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"

#include <utility>

#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomactions.h"
#include "game/gamemodui/talkingheadplayer.h"

namespace
{
WarRoomController*& TheController()
{
    static WarRoomController* controller = nullptr;
    return controller;
}
}  // namespace

WarRoomController::WarRoomController() = default;

WarRoomController::~WarRoomController() = default;

WarRoomController* WarRoomController::Instance()
{
    return TheController();
}

void WarRoomController::Update(float /*seconds*/)
{
}

void WarRoomController::SetActive(bool active)
{
    m_active = active;
}

int32_t WarRoomController::SetMode(uint32_t mode)
{
    SetActive(true);
    m_mode = mode;
    return 0;
}

void WarRoomController::SelectMission(int32_t index)
{
    if (!m_launchPending)
    {
        m_selectedMission = index;
        m_completedSelected = false;
        SetMode(kModeBriefing);
    }
}

void WarRoomController::ShowCompletedMission(int32_t index)
{
    m_selectedCompleted = index;
    m_completedSelected = true;
    SetMode(kModeCompletedBriefing);
}

void WarRoomController::SelectSquad(int32_t /*index*/)
{
    SetMode(kModeSquadWindow);
}

void WarRoomController::SetLaunchMission(int32_t index)
{
    m_launchPending = index >= 0;
    if (index >= 0)
    {
        m_selectedMission = index;
    }
}

bool WarRoomController::SelectCurrentMission()
{
    return false;
}

void WarRoomController::SelectPlanetByName(const char* /*name*/)
{
}

void WarRoomController::ChangePlanet(int32_t /*index*/)
{
}

void WarRoomController::SetCampaignFlag(uint32_t /*mask*/, bool /*on*/)
{
}

void WarRoomController::QueueVideoAction(const char* name)
{
    m_actions.push_back(std::make_unique<WarRoomVideoAction>(name != nullptr ? name : ""));
}

void WarRoomController::QueueRewardChoiceShowAction()
{
    m_actions.push_back(std::make_unique<WarRoomRewardChoiceShowAction>());
}

void WarRoomController::EndModalStep()
{
    --m_modalCount;
}

void WarRoomController::OnCoopStatusChanged()
{
}

void WarRoomController::OnHostReady()
{
}

void WarRoomController::ExitToMainMenu(bool /*leaveMatch*/)
{
    SetActive(false);
}

void WarRoomController::OnVideoFinished()
{
    SetMode(kModeStarMap);
    m_videoPaused = false;
}

void WarRoomController::SetWaitingText(bool inputEnabled, std::optional<std::u16string> /*text*/)
{
    m_inputEnabled = inputEnabled;
}

void WarRoomController::ShowWaitingForPlayers(bool /*on*/)
{
}

bool WarRoomController::LaunchSelectedMission()
{
    return false;
}

bool WarRoomController::LaunchCoopMission(uint32_t /*seed*/, const std::array<uint8_t, 16>& /*guid*/,
                                          const char* /*level*/, uint32_t /*gameType*/)
{
    return false;
}

void WarRoomController::OnRewardButton(SFWidget* /*widget*/, int32_t flag)
{
    if (flag == 0)
    {
        SetMode(kModeRewardDialog);
    }
}

void WarRoomController::OnExitButton(SFWidget* /*widget*/, int32_t flag)
{
    if (flag == 0)
    {
        SetMode(kModeExitMenu);
    }
}

void WarRoomController::OnTutorialButton(SFWidget* /*widget*/, int32_t flag)
{
    if (flag == 0)
    {
        SetMode(kModeTutorial);
    }
}

void WarRoomController::OnDeploymentButton(SFWidget* /*widget*/, int32_t flag)
{
    if (flag == 0)
    {
        SetMode(kModeDeployment);
    }
}

void WarRoomController::OnSquadTabButton(int32_t squadIndex, int32_t flag)
{
    if (flag == 0)
    {
        SelectSquad(squadIndex);
    }
}

void WarRoomController::OnDeploymentBack(SFWidget* /*widget*/, int32_t flag)
{
    if (flag == 0)
    {
        SetMode(kModeStarMap);
    }
}

void WarRoomController::OnDeploymentLaunch(SFWidget* /*widget*/, int32_t /*flag*/)
{
}

void WarRoomController::OnBriefingClose(SFWidget* /*widget*/, int32_t flag)
{
    if (flag == 0)
    {
        SetMode(kModeStarMap);
    }
}

void WarRoomController::OnBriefingDeploy(SFWidget* /*widget*/, int32_t /*flag*/)
{
}

void WarRoomController::OnSquadWindowClose(SFWidget* /*widget*/, int32_t flag)
{
    if (flag == 0)
    {
        SetMode(kModeStarMap);
    }
}

void WarRoomController::OnTutorialExit(const char* /*args*/)
{
    SetMode(kModeStarMap);
}

void WarRoomController::OnMissionBlip(SFWidget* /*widget*/, int32_t /*flag*/)
{
}

void WarRoomController::SetUIVisibility(int32_t /*bits*/, bool /*visible*/)
{
}

void WarRoomController::PlayVideoInBridge(const char* video)
{
    QueueVideoAction(video);
}

void WarRoomController::PostSpeech(const char* /*speech*/, int32_t /*textId*/)
{
}

void WarRoomController::RefreshSquadTabs()
{
}

void WarRoomController::RefreshInventory()
{
}

void WarRoomController::OnMatchEvent(const Net::MatchEvent& /*event*/)
{
}

WarRoomController* CreateWarRoomController()
{
    if (TheController() == nullptr)
    {
        TheController() = new WarRoomController();
    }
    return TheController();
}

void DestroyWarRoomController()
{
    if (WarRoomController* controller = std::exchange(TheController(), nullptr))
    {
        controller->SetActive(false);
        delete controller;
    }
}

TalkingHeadPlayer* GetWarRoomVideoPlayer()
{
    return TheController() != nullptr ? TheController()->GetVideoPlayer() : nullptr;
}

void SetWarRoomCampaignFlag(uint32_t mask, bool on)
{
    if (TheController() != nullptr)
    {
        TheController()->SetCampaignFlag(mask, on);
    }
}

void QueueWarRoomVideo(const char* name)
{
    if (TheController() != nullptr)
    {
        TheController()->QueueVideoAction(name);
    }
}

void QuitCoopCampaignToMainMenu()
{
    DestroyWarRoomController();
}
