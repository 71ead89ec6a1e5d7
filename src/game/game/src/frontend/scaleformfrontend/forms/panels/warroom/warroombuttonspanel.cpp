/*
 * Runs the mission launch and the menu sound while the panel is shown. Becoming visible builds the
 * launch arbiter with its host and starts music and ambience; hiding or destroying the panel drops
 * the arbiter and the ambience. In a network campaign a launch goes from the button through
 * StartLaunch to the arbiter, which OnUpdate drives, and returns through the start callback, which
 * saves the campaign before the controller launches. Otherwise the controller launches directly
 * and the arbiter stays out of it.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombuttonspanel.h"

#include <cstring>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/murmel/murmel.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/lobbyarbitratorhost.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/scaleform/panelmovieids.h"

// Ties the header's plain number to the set-up kind the arbitrator code uses, so changing one
// alone fails to compile.
static_assert(WarRoomButtonsPanel::kLaunchSetupKind == kSetupKindCoopCampaign);

namespace
{
using MatchSetupHelpers::SetupArbitrator;

WarRoomButtonsPanel::ArbiterHostFactory& HostFactory()
{
    // Built on first use, so it is ready however early a caller sets it. It starts empty, which
    // makes CreateLaunchArbiter fall back to the lobby host.
    static WarRoomButtonsPanel::ArbiterHostFactory factory;
    return factory;
}

bool IsMatchHost()
{
    const Net::MatchInterface* match = FEHelper::GetMatchInterface();
    return match != nullptr && match->IsHost();
}
}  // namespace

void WarRoomButtonsPanel::SetArbiterHostFactory(ArbiterHostFactory factory)
{
    // Takes effect at the next CreateLaunchArbiter; an arbiter that already exists keeps the host
    // it was built with.
    HostFactory() = std::move(factory);
}

// No movie is loaded: the panel has no view of its own (kMovieName names none).
WarRoomButtonsPanel::WarRoomButtonsPanel()
    : SFMovie(static_cast<GFxMovieView*>(nullptr), kMovieName)
{
    CreateWidgets();
}

WarRoomButtonsPanel::WarRoomButtonsPanel(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomButtonsPanel::~WarRoomButtonsPanel()
{
    DeleteLaunchArbiter();
    StopMenuSound();
    // The slot is cleared only while it still holds this movie's id, so a panel registered there
    // later keeps its entry.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomButtonsPanel* WarRoomButtonsPanel::Find()
{
    return dynamic_cast<WarRoomButtonsPanel*>(FindPanelMovie(kPanelSlot));
}

void WarRoomButtonsPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void WarRoomButtonsPanel::StartLaunch(bool automatic)
{
    if (!CampaignManager::IsNetworkCampaign())
    {
        if (WarRoomController* controller = WarRoomController::Instance())
        {
            controller->LaunchSelectedMission();
        }
        return;
    }
    if (!IsMatchHost())
    {
        return;  // the host launches for both
    }
    // Does nothing when showing the panel already made the arbiter. The null check after it comes
    // before the network message, so no mission is announced that no arbiter could start.
    CreateLaunchArbiter();
    if (m_arbiter == nullptr)
    {
        return;
    }
    if (CampaignNetwork* network = CampaignManager::CurrentNetwork())
    {
        const WarRoomController* controller = WarRoomController::Instance();
        // Without a controller this sends -1, the same value CancelLaunch uses to withdraw an
        // announcement.
        network->SendLaunchMission(controller != nullptr ? controller->GetSelectedMissionIndex()
                                                         : -1);
    }
    FEHelper::SetEveryPlayerReady(false);
    if (automatic)
    {
        m_arbiter->StartNow();
    }
    else
    {
        m_arbiter->StartCountdown();
    }
}

void WarRoomButtonsPanel::CancelLaunch()
{
    if (m_arbiter == nullptr)
    {
        return;
    }
    if (!m_arbiter->IsStarted())
    {
        // The War Room's match stays closed to newcomers.
        m_arbiter->StopCountdown(true);
    }
    if (CampaignNetwork* network = CampaignManager::CurrentNetwork())
    {
        network->SendLaunchMission(-1);
    }
    FEHelper::SetEveryPlayerReady(true);
}

bool WarRoomButtonsPanel::IsLaunchRunning() const
{
    // Only -1 means idle: a countdown of 0 still counts as running, so the button would cancel it.
    return m_arbiter != nullptr && m_arbiter->GetCountdown().countdown != -1;
}

int32_t WarRoomButtonsPanel::GetLaunchCountdown() const
{
    return m_arbiter != nullptr ? m_arbiter->GetCountdown().countdown : -1;
}

void WarRoomButtonsPanel::CreateLaunchArbiter()
{
    if (m_arbiter != nullptr)
    {
        return;
    }
    // Keeps the concrete type, which is lost once the host moves into m_arbiterHost; it stays null
    // for a factory's host, which gets no back link.
    MatchSetupHelpers::LobbyArbitratorHost* lobbyHost = nullptr;
    if (HostFactory())
    {
        m_arbiterHost = HostFactory()();
    }
    else
    {
        auto host = std::make_unique<MatchSetupHelpers::LobbyArbitratorHost>();
        lobbyHost = host.get();
        m_arbiterHost = std::move(host);
    }
    if (m_arbiterHost == nullptr)
    {
        dbTracef("WarRoomButtonsPanel - no host for the launch arbiter");
        return;
    }
    // The arbiter is given the host by reference, so the host must be made first and outlive it.
    m_arbiter = std::make_unique<SetupArbitrator>(*m_arbiterHost, kLaunchCountdownSeconds);
    m_arbiter->SetSetupKind(kLaunchSetupKind);
    m_arbiter->SetOnStart([this](const SetupMessage::StartRecord& record)
                          { OnLaunchStart(record); });
    m_arbiter->SetOnCountdown([](const SetupArbitrator::CountdownState& state)
                              { OnLaunchTick(state); });
    // Host and arbiter point at each other, so this half of the link has to wait until the arbiter
    // exists.
    if (lobbyHost != nullptr)
    {
        lobbyHost->SetArbitrator(m_arbiter.get());
    }
}

void WarRoomButtonsPanel::DeleteLaunchArbiter()
{
    // The cast gives null for a factory's host and for no host at all, so this can be called
    // repeatedly or before anything was created.
    if (auto* lobbyHost =
            dynamic_cast<MatchSetupHelpers::LobbyArbitratorHost*>(m_arbiterHost.get()))
    {
        // The host's raw pointer is cleared first, then the arbiter goes before the host it refers
        // to; another order would leave one of them holding a dangling reference.
        lobbyHost->SetArbitrator(nullptr);
    }
    m_arbiter.reset();
    m_arbiterHost.reset();
}

void WarRoomButtonsPanel::OnLaunchButton()
{
    if (IsLaunchRunning())
    {
        PlayFrontEndSound(kCancelLaunchSound);
        CancelLaunch();
    }
    else
    {
        PlayFrontEndSound(kStartLaunchSound);
        StartLaunch(false);
    }
}

void WarRoomButtonsPanel::OnLaunchTick(const SetupArbitrator::CountdownState& state)
{
    FEHelper::AnnounceCountdown(state);
}

const char* WarRoomButtonsPanel::GetMenuMusic(const char* campaign)
{
    // The whole name with its terminating zero: "xp10" is not the expansion campaign.
    const bool expansion = campaign != nullptr && std::strcmp(campaign, kExpansionCampaign) == 0;
    return expansion ? kExpansionMusic : kCampaignMusic;
}

void WarRoomButtonsPanel::OnLaunchStart(const SetupMessage::StartRecord& record)
{
    // The state has to be written before the controller leaves for the mission.
    SaveBeforeLaunch();
    if (WarRoomController* controller = WarRoomController::Instance())
    {
        controller->LaunchCoopMission(record.startTime, record.guid, nullptr, record.setupKind);
    }
}

void WarRoomButtonsPanel::SaveBeforeLaunch()
{
    if (CampaignManager* manager = CampaignManager::Instance())
    {
        manager->SaveCampaignState(true, true);
        manager->RecordLaunch();
    }
}

void WarRoomButtonsPanel::StartMenuSound()
{
    const CampaignManager* manager = CampaignManager::Instance();
    const char* music =
        GetMenuMusic(manager != nullptr ? manager->GetCurrentCampaignKey() : nullptr);
    murmel::precache(music);
    murmel::playMusic(music, kMusicFadeIn, kMusicFadeOut);
    murmel::precache(kAmbience);
    if (!murmel::play(kAmbience, m_ambience, -1))
    {
        dbTracef("Failed to start bridge ambience.");
    }
}

void WarRoomButtonsPanel::StopMenuSound()
{
    // Frees only the ambience; the music is not touched here. The handle may be null or empty if
    // the ambience never started.
    if (m_ambience != nullptr && !m_ambience->isEmpty())
    {
        murmel::free(m_ambience, kAmbienceStopMethod);
    }
    m_ambience.reset();
}

void WarRoomButtonsPanel::OnUpdate(float /*dt*/)
{
    if (m_arbiter != nullptr)
    {
        m_arbiter->Update();
    }
}

void WarRoomButtonsPanel::OnVisibilityChanged()
{
    if (!IsVisible())
    {
        DeleteLaunchArbiter();
        StopMenuSound();
        return;
    }
    CreateLaunchArbiter();
    StartMenuSound();
}
