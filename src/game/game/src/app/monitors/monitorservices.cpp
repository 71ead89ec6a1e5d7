/*
 * Carries out what the monitors ask for by passing it to the game's own managers: movies, message
 * boxes, campaign, bastion, party, network and settings. Instance hands out the installed object,
 * or the built-in g_impl when there is none. Managers are looked up at each call and may be
 * absent; a request then does nothing or returns false. Part of the work is defined on
 * MonitorServices and part on MonitorServicesImpl.
 */
#include "game/game/src/app/monitors/monitorservices.h"

#include <cstring>
#include <string>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/time.h"
#include "engine/util/configfile.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfobuilders.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamelistform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamesetupform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
MonitorServicesImpl g_impl;
// Not owned: SetInstance only stores the pointer.
MonitorServices* g_installed = nullptr;

// The loaded movie of a panel slot, or null.
SFMovie* PanelMovie(int32_t slot)
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(slot);
    // Null covers a missing movie manager, a slot without a movie id and a movie that is not
    // loaded, so callers need a single test.
    return movies != nullptr && id != PanelMovieIDs::kNoMovie ? movies->FindMovie(id) : nullptr;
}

// The network manager's party service, or null.
Net::PartyInterface* PartyService()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetPartyInterface() : nullptr;
}

// A slot's team as it is (the party service's value for "unchanged").
constexpr uint8_t kKeepTeam = 255;
// kPartyTag is handed to the party service as its party id, so the build stops if the two
// constants ever differ.
static_assert(MonitorServices::kPartyTag == Net::PartyInterface::kPartyID);
}  // namespace

MonitorServices& MonitorServices::Instance()
{
    return g_installed != nullptr ? *g_installed : g_impl;
}

// Null brings g_impl back. An InvitationWatcher binds its reference when it is created, so a
// change here reaches only later watchers, and the old object must outlive those that still refer
// to it.
void MonitorServices::SetInstance(MonitorServices* services)
{
    g_installed = services;
}

int64_t MonitorServicesImpl::NowMilliseconds()
{
    return Plat::Time::GetTimeMilliseconds64();
}

void MonitorServicesImpl::SetMouseInputEnabled(bool enabled)
{
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        // The movie manager takes the opposite sense: enabled = true becomes SuspendMouse(false).
        movies->SuspendMouse(!enabled);
    }
}

bool MonitorServices::StartPlayback(const std::string& path)
{
    GameApp* app = GameApp::Instance();
    return app != nullptr && app->StartPlayback(path);
}

// For text that is already built, such as a formatted one; only the title is still a string id.
// Without a front-end manager the message reaches the trace alone.
void MonitorServices::ShowSimpleMessageBoxText(uint32_t title, const LocString& text)
{
    dbTracef("FE -- Message box %u: %u", title, text.GetID());
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        boxes->CreateSimpleMessageBox(Localizer::GetString(title), text, 3, 0);
    }
}

bool MonitorServices::GetCurrentScreen(std::string& out)
{
    return GetTransitionCurrentScreen(out);
}

void MonitorServices::OpenScreenAsJoiner(const char* screen, const char* returnScreen)
{
    // A joiner's set-up: no computer players filled in, leaving returns to `returnScreen`.
    auto* init = new GameSetupForm::InitData();
    // The raw pointer goes on to the transition and is not deleted here.
    init->returnForm = returnScreen;
    TransitionToScreenWithCallback(screen, init);
}

// Undoes what ShowArmyPainter does and closes the War Room, so the next screen starts from the
// form manager's movie. Each step copes with its movie or controller being absent, so it can be
// called from any screen.
void MonitorServices::RestoreFrontEndMovies()
{
    // An open War Room closes: deactivating it hides every War Room panel.
    if (WarRoomController::Exists())
    {
        DestroyWarRoomController();
    }
    if (SFMovie* painter = PanelMovie(PanelMovieIDs::kArmyPainter);
        painter != nullptr && painter->IsVisible())
    {
        painter->SetVisible(false);
    }
    // Shown whether or not the painter was open, as this movie carries the menu and its
    // background.
    if (SFMovie* forms = PanelMovie(PanelMovieIDs::kFormManager))
    {
        forms->SetVisible(true);
    }
}

bool MonitorServices::IsJoinedScenarioKnown()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    Net::MatchInfo info;
    // The order matters: CopyMatchInfo fills `info` before IsMatchScenarioKnown reads it. A
    // missing network, match interface or match information also gives false, which
    // InvitationWatcher handles like an unknown scenario.
    return match != nullptr && match->CopyMatchInfo(info) && IsMatchScenarioKnown(info);
}

void MonitorServices::DestroyCampaign()
{
    // The test lets callers clean up without knowing whether a campaign was ever created.
    if (CampaignManager::Exists())
    {
        CampaignManager::Destroy();
    }
}

// The leading :: selects the free function; without it the name would find this method, which
// would call itself without end.
void MonitorServicesImpl::PlayFrontEndSound(int32_t index)
{
    ::PlayFrontEndSound(index);
}

bool MonitorServicesImpl::IsScreenTransitionRunning()
{
    return IsInScreenTransition();
}

// Both this method and the free function it ends in share a name, so the :: in the last call is
// needed to reach the free one.
void MonitorServicesImpl::TransitionToScreen(const char* screen, const ScreenInitData* init)
{
    dbTracef("FE -- Transition to screen '%s'%s", screen,
             init != nullptr ? " (with init data)" : "");
    // The game list reads the list type; the other screens open without data.
    if (init != nullptr && std::strcmp(screen, GameListForm::kFormId) == 0)
    {
        // The form takes its own InitData type, so a new object is made. List type 1 stays 1, and
        // any other value, such as 2 or -1, becomes 0.
        TransitionToScreenWithCallback(screen,
                                       new GameListForm::InitData(init->listType == 1 ? 1 : 0));
        return;
    }
    ::TransitionToScreen(screen);
}

void MonitorServicesImpl::OpenGameSetupAsHost(const char* returnScreen, int32_t mainMenuInit)
{
    dbTracef("FE -- Game setup opened as host (return to '%s', init %d)", returnScreen,
             mainMenuInit);
}

bool MonitorServicesImpl::ShowArmyPainter()
{
    // The painter takes the place of the form manager's movie (the menu and its background)
    // until its accept or cancel brings that back.
    SFMovie* painter = PanelMovie(PanelMovieIDs::kArmyPainter);
    // Checked before the form manager's movie is hidden, so a failed call leaves the menu on
    // screen.
    if (painter == nullptr)
    {
        return false;
    }
    if (SFMovie* forms = PanelMovie(PanelMovieIDs::kFormManager))
    {
        forms->SetVisible(false);
    }
    painter->SetVisible(true);
    return true;
}

// Both ids are turned into strings here, when the box is opened; ShowSimpleMessageBoxText is the
// variant for finished text.
void MonitorServicesImpl::ShowSimpleMessageBox(uint32_t title, uint32_t text)
{
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        boxes->CreateSimpleMessageBox(Localizer::GetString(title), Localizer::GetString(text), 3,
                                      0);
    }
}

void MonitorServicesImpl::SetMessageBoxButtonText(bool inGame, int32_t boxId, int32_t button,
                                                  const std::u16string& text)
{
    // Box ids belong to one manager, so `inGame` must name the manager that created the box.
    MessageBoxManager* boxes =
        inGame ? MessageBoxManager::GetInGame() : MessageBoxManager::GetFrontEnd();
    if (boxes != nullptr)
    {
        if (button == 1)
        {
            boxes->UpdateButton1Text(boxId, LocString(text));
        }
        else if (button == 2)
        {
            boxes->UpdateButton2Text(boxId, LocString(text));
        }
    }
}

void MonitorServicesImpl::HostGame(int32_t mode)
{
    // The program's set-up hosts (FEHelper::HostGame); it answers at once, as the
    // advertisement service's host answer (kind 1) would.
    const Net::AdvertisementEvent answer(1, FEHelper::HostGame(mode) ? 1 : 0);
    // The listeners are called from here, after the hosting attempt has ended. A failed attempt is
    // sent too, with 0 as its success value. InvitationWatcher ignores the event, as it reacts
    // only to kind 0.
    Net::ListenerRegistry::Instance().DispatchEvent(answer);
}

// False means that no party service exists or that the service itself returned false.
bool MonitorServicesImpl::HostParty(bool survival)
{
    Net::PartyInterface* parties = PartyService();
    if (parties == nullptr)
    {
        dbTracef("FE -- HostParty(%s): no party service to host with",
                 survival ? "survival" : "matchmaking");
        return false;
    }
    // The party service answers with its host event (party event kind 0).
    return parties->HostParty(kPartyTag, static_cast<uint32_t>(kPartyMembers), survival);
}

// Sends bytes by writing them into the party's slots. The string is built from the whole range, so
// zero bytes survive: {1, 0, 2} gives a string of length 3.
void MonitorServicesImpl::SendToPartyMembers(const std::vector<uint8_t>& bytes)
{
    Net::PartyInterface* parties = PartyService();
    Net::PartyInfo info;
    // The service is tested first, and `info` may be read only after GetPartyInfo has succeeded.
    if (parties == nullptr || !parties->GetPartyInfo(kPartyTag, info))
    {
        return;
    }
    // The bytes become the meta data of every seated member's slot; the slot keeps its status
    // and its team.
    const std::string metaData(bytes.begin(), bytes.end());
    const std::vector<Net::SlotInfo>& slots = info.advertisement.slots;
    for (size_t slot = 0; slot < slots.size(); ++slot)
    {
        // User id 0 marks an empty seat. With user ids 7, 0, 9 the slots 0 and 2 are written and
        // slot 1 is skipped.
        if (slots[slot].userID != 0)
        {
            parties->SetSlotStatus(kPartyTag, static_cast<int32_t>(slot), slots[slot].status,
                                   kKeepTeam, &metaData);
        }
    }
}

bool MonitorServicesImpl::IsStatsBusy()
{
    // The statistics service's own requests (sign-in reads and the stores they lead to).
    return StatLogging::Instance().HasPendingRequests();
}

bool MonitorServicesImpl::IsBastionBusy()
{
    const BastionManager* bastion = BastionManager::Instance();
    // Without a manager the answer is "not busy".
    return bastion != nullptr && bastion->IsBusy();
}

// The callback can run after the caller has been deleted, so it must not capture anything the
// caller owns.
void MonitorServicesImpl::RequestBastionReadyCallback(std::function<void(bool loaded)> callback)
{
    // The manager calls back once its load has ended; while nobody is signed in it never does,
    // and the waiting monitor gives up at its limit.
    if (BastionManager* bastion = BastionManager::Instance())
    {
        bastion->RequestActivation(std::move(callback));
    }
}

void MonitorServicesImpl::DeactivateBastion()
{
    // Does nothing without a manager, so failure paths can call it whether or not survival was
    // involved.
    if (BastionManager* bastion = BastionManager::Instance())
    {
        bastion->Deactivate();
    }
}

void MonitorServicesImpl::SetLocalSetting(const char* key, int32_t value)
{
    if (AppConfig* config = AppConfig::Instance())
    {
        ConfigFile& settings = config->GetLocalConfig();
        // The section is selected on every call because the configuration object is shared and may
        // have another section selected. GetLocalSetting selects the same one, so both work on the
        // same keys.
        settings.SelectSection("");
        settings.SetInt(key, value);
    }
}

// False means no configuration or no readable value. In the first case `out` is left untouched, so
// callers should set a default beforehand.
bool MonitorServicesImpl::GetLocalSetting(const char* key, int32_t& out)
{
    AppConfig* config = AppConfig::Instance();
    if (config == nullptr)
    {
        return false;
    }
    ConfigFile& settings = config->GetLocalConfig();
    settings.SelectSection("");
    return settings.GetInt(key, out);
}

// The mode is passed on unchanged, and the call has no effect while no GameApp exists.
void MonitorServicesImpl::SetVersionInfo(int32_t mode)
{
    if (GameApp* app = GameApp::Instance())
    {
        app->SetVersionInfo(mode);
    }
}
