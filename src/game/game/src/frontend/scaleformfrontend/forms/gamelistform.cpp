#include "game/game/src/frontend/scaleformfrontend/forms/gamelistform.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string_view>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamesetupform.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsupport.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxvalue.h"
#include "kits/steam/steamclient.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/matchoptions.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
// The set-up of an earlier lobby stays installed after its match was left; once the match layer
// is idle again nothing uses it, and a new host or join from the list replaces it.
void DropFinishedSetup()
{
    if (NetworkMatchSetup::Instance() == nullptr)
    {
        return;
    }
    const Net::MatchInterface* match = FEHelper::GetMatchInterface();
    if (match == nullptr || match->IsIdle())
    {
        dbTracef("GameListForm - the network game set-up of an earlier match is dropped");
        NetworkMatchSetup::Remove();
    }
}

// The program's join: the advertisement service joins through the program's network match
// set-up, which then follows the match to its start.
void JoinThroughProgramSetup(const Net::AdvertisementInfo& advertisement)
{
    DropFinishedSetup();
    if (NetworkMatchSetup::Instance() != nullptr)
    {
        dbTracef("GameListForm::JoinSelected - a network game is set up already");
        const Net::JoinEvent refused;  // R_Invalid: answered as a failed join
        Net::ListenerRegistry::Instance().DispatchEvent(refused);
        return;
    }
    auto setup = std::make_unique<NetworkMatchSetup>(NetworkMatchSetup::ProgramStack());
    std::string error;
    const bool online = advertisement.serviceType == Net::AdvertisementInfo::kServiceLobby;
    if (!setup->JoinAdvertisement(advertisement, online, error))
    {
        dbTracef("GameListForm::JoinSelected - %s", error.c_str());
        const Net::JoinEvent refused;
        Net::ListenerRegistry::Instance().DispatchEvent(refused);
        return;
    }
    NetworkMatchSetup::Install(std::move(setup));
}

// The program's host: the front end's host of a network match under the name, without its
// own wait box (the list shows the joining box).
bool HostThroughProgramSetup(bool /*localNetwork*/, const std::u16string& name)
{
    DropFinishedSetup();
    FEHelper::HostSources sources = FEHelper::MakeHostSources();
    sources.title = name;
    sources.showWaitBox = false;
    return FEHelper::HostGame(FEHelper::Host_Public, sources);
}

// The victory condition index of an options text; false when the text does not read or
// names no condition of the game mod.
bool ReadWinCondition(const Net::AdvertisementInfo& advertisement, int32_t& index)
{
    Net::MatchOptions options;
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr || !options.Parse(advertisement.options) ||
        options.winConditionIndex < 0 ||
        static_cast<size_t>(options.winConditionIndex) >= setup->GetWinConditionCount())
    {
        return false;
    }
    index = options.winConditionIndex;
    return true;
}

// Player slots held by a user.
uint32_t UserPlayerSlots(const Net::AdvertisementInfo& advertisement)
{
    uint32_t count = 0;
    for (const Net::MatchSlotInfo& slot : advertisement.slots)
    {
        if (slot.status == Net::kSlotPlayer && slot.userID != 0)
        {
            ++count;
        }
    }
    return count;
}

// Negative, 0 or positive as `a` sorts before, with or after `b` when the letters A to Z are
// taken for a to z.
int32_t CompareIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    const auto fold = [](char16_t c) -> char16_t
    { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    const size_t length = std::min(a.size(), b.size());
    for (size_t i = 0; i < length; ++i)
    {
        const char16_t left = fold(a[i]);
        const char16_t right = fold(b[i]);
        if (left != right)
        {
            return left < right ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsScenario(const ScenarioInfo& scenario)
{
    return !scenario.IsSameScenario(ScenarioInfo());
}
}  // namespace

GameListForm::GameListForm(SFMovie* movie)
    : BaseForm(movie), m_host(&HostThroughProgramSetup), m_join(&JoinThroughProgramSetup)
{
}

GameListForm::~GameListForm()
{
    CancelConnection();
}

// ---------------------------------------------------------------------------------------------
// What the list reaches

Net::AdvertisementInterface* GameListForm::Advertisements() const
{
    if (m_advertisementService != nullptr)
    {
        return m_advertisementService;
    }
    Net::NetworkManager* manager = Net::NetworkManager::Get();
    return manager != nullptr ? manager->GetAdvertisementInterface() : nullptr;
}

Net::AccountInterface& GameListForm::Account() const
{
    return m_account != nullptr ? *m_account : Net::GetAccountInterface();
}

Net::MatchInterface* GameListForm::Match() const
{
    return m_match != nullptr ? m_match : FEHelper::GetMatchInterface();
}

Net::AutomatchInterface* GameListForm::Automatch() const
{
    if (m_automatch != nullptr)
    {
        return m_automatch;
    }
    Net::NetworkManager* manager = Net::NetworkManager::Get();
    return manager != nullptr ? manager->GetAutomatchInterface() : nullptr;
}

bool GameListForm::Send(const char* function, std::initializer_list<GFxValue> args)
{
    return SFCallInvoke(m_screen.GetMovie(), function, args);
}

bool GameListForm::RefusedForMessageBox(const char* handler)
{
    return FEHelper::IgnoredForMessageBox("GameListForm", handler);
}

// ---------------------------------------------------------------------------------------------
// Show and leave

void GameListForm::Initialize(const ChildRequest& request)
{
    if (const auto* init = dynamic_cast<const InitData*>(request.initData.get()))
    {
        m_localNetwork = init->localNetwork;
    }
    m_screen.Show();
    struct Binding
    {
        const char* event;
        void (GameListForm::*handler)(const char*);
    };
    static constexpr Binding kBindings[] = {
        {"OnEntryClick", &GameListForm::OnEntryClick},
        {"OnEntryDoubleClick", &GameListForm::OnEntryDoubleClick},
        {"OnClickBack", &GameListForm::OnClickBack},
        {"OnClickJoin", &GameListForm::OnClickJoin},
        {"OnClickHost", &GameListForm::OnClickHost},
        {"OnClickColumn", &GameListForm::OnClickColumn},
    };
    for (const Binding& binding : kBindings)
    {
        m_screen.Bind(binding.event, fastdelegate::MakeDelegate(this, binding.handler));
    }
    if (Net::AdvertisementInterface* advertisements = Advertisements())
    {
        advertisements->RefreshAdvertisements();
    }
    RefreshList();
    Send("Receive_ShowSort",
         {GFxValue::MakeNumber(m_sortColumn), GFxValue::MakeBool(m_sortAscending)});
    PopulateGameList();
    Send("Receive_SetHostButtonEnabled", {GFxValue::MakeBool(true)});
    ShowChatLobby();
}

void GameListForm::ShowChatLobby()
{
    SFMovie* chat = FindPanelMovie(kChatLobbySlot, kChatLobbyLayer);
    if (chat != nullptr && !Plat::Options::Exist(kNoChatLobbySwitch))
    {
        chat->SetVisible(true);
    }
}

void GameListForm::OnUnload()
{
    CancelConnection();
    m_screen.Release();
}

void GameListForm::CancelConnection()
{
    m_hostName.clear();
    m_verifyPending = false;
    if (!m_joining)
    {
        return;
    }
    // A join or host still under way when the list goes is given up with it.
    m_joining = false;
    CloseJoiningBox();
    if (NetworkMatchSetup::Instance() != nullptr)
    {
        NetworkMatchSetup::Remove();
    }
    Net::MatchInterface* match = Match();
    if (match != nullptr && !match->IsIdle() && !match->IsDisconnecting())
    {
        match->DisconnectAsync();
    }
}

void GameListForm::OnUpdate(float seconds)
{
    BaseForm::OnUpdate(seconds);
    m_sinceRefresh += seconds;
    if (m_sinceRefresh >= kRefreshSeconds)
    {
        // Matches hosted since the list was asked for appear with the next answer.
        m_sinceRefresh = 0.0f;
        if (Net::AdvertisementInterface* advertisements = Advertisements())
        {
            advertisements->RefreshAdvertisements();
        }
    }
    if (RefreshList())
    {
        PopulateGameList();
    }
}

bool GameListForm::RefreshList()
{
    Net::AdvertisementInterface* advertisements = Advertisements();
    if (advertisements == nullptr)
    {
        return false;
    }
    std::vector<Net::AdvertisementInfo> list;
    const int32_t kind = IsLocalNetwork() ? Net::AdvertisementInterface::kListLocalNetwork
                                          : Net::AdvertisementInterface::kListOnline;
    if (!advertisements->GetAdvertisements(kind, list))
    {
        return false;
    }
    const auto order = [this](const Net::AdvertisementInfo& a, const Net::AdvertisementInfo& b)
    {
        return m_sortColumn == Column_Players ? CompareByPlayers(a, b, m_sortAscending)
                                              : CompareByName(a, b, m_sortAscending);
    };
    std::sort(list.begin(), list.end(), order);
    if (list == m_advertisements)
    {
        return false;
    }
    m_advertisements = std::move(list);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The screen's events

bool GameListForm::ParseEntryIndex(const char* text, int32_t& index)
{
    index = 0;
    int32_t value = 0;
    if (text == nullptr || std::sscanf(text, "%d", &value) != 1)
    {
        return false;
    }
    index = value;
    return true;
}

void GameListForm::OnEntryClick(const char* args)
{
    int32_t index = 0;
    if (ParseEntryIndex(args, index))
    {
        PopulateGameDetails(index);
    }
}

void GameListForm::OnEntryDoubleClick(const char* args)
{
    int32_t index = 0;
    if (ParseEntryIndex(args, index))
    {
        SelectAndJoin(index);
    }
}

void GameListForm::OnClickBack(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickBack"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kWipeSound);
    TransitionToScreenWithCallback(kBackScreen, new MainMenuForm::InitData(kBackMenuState));
}

void GameListForm::OnClickJoin(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickJoin"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    if (IsMatchIdle())
    {
        JoinSelected();
    }
}

void GameListForm::OnClickHost(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickHost"))
    {
        return;
    }
    if (m_joining || !IsMatchIdle())
    {
        dbTracef("GameListForm::OnClickHost - ignored. A match is joined or hosted.");
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    Send("Receive_SetHostButtonEnabled", {GFxValue::MakeBool(false)});
    ShowHostNameBox(kHostNameText);
}

void GameListForm::OnClickColumn(const char* args)
{
    int32_t column = 0;
    if (!ParseEntryIndex(args, column) || (column != Column_Name && column != Column_Players))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // The same column again turns the order; another starts ascending.
    const bool ascending = column == m_sortColumn ? !m_sortAscending : true;
    SortList(column, ascending);
}

void GameListForm::SortList(int32_t column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
    const auto order = [this](const Net::AdvertisementInfo& a, const Net::AdvertisementInfo& b)
    {
        return m_sortColumn == Column_Players ? CompareByPlayers(a, b, m_sortAscending)
                                              : CompareByName(a, b, m_sortAscending);
    };
    std::sort(m_advertisements.begin(), m_advertisements.end(), order);
    Send("Receive_ShowSort",
         {GFxValue::MakeNumber(m_sortColumn), GFxValue::MakeBool(m_sortAscending)});
    PopulateGameList();
}

// ---------------------------------------------------------------------------------------------
// Hosting

void GameListForm::ShowHostNameBox(uint32_t text)
{
    InputBoxManager* inputs = FEHelper::GetFrontEndInputBox();
    if (inputs == nullptr)
    {
        dbTracef("GameListForm - no input box for the host name");
        Send("Receive_SetHostButtonEnabled", {GFxValue::MakeBool(true)});
        return;
    }
    inputs->Show(Localizer::GetString(kHostNameTitle), Localizer::GetString(text), kHostNameLimit,
                 fastdelegate::MakeDelegate(this, &GameListForm::OnHostNameEntered));
}

void GameListForm::OnHostNameEntered(int32_t accepted, const LocString& text)
{
    if (accepted == 0)
    {
        Send("Receive_SetHostButtonEnabled", {GFxValue::MakeBool(true)});
        return;
    }
    m_hostName = text.GetText();
    if (m_hostName.empty())
    {
        ShowHostNameBox(kHostNameAgainText);
        return;
    }
    const size_t first = m_hostName.find_first_not_of(u' ');
    const size_t last = m_hostName.find_last_not_of(u' ');
    m_hostName = first == std::u16string::npos ? std::u16string()
                                               : m_hostName.substr(first, last - first + 1);
    // Without online play no word filter can answer: the name is hosted as it is (on the
    // local network, or offline where an online host is refused by the service).
    if (!Account().IsConnected())
    {
        const std::u16string name = std::move(m_hostName);
        m_hostName.clear();
        HostMatch(name);
        return;
    }
    m_verifyPending = true;
    Account().VerifyString(m_hostName);
}

void GameListForm::OnAccountEvent(const Net::AccountEvent& event)
{
    if (event.kindType != Net::kAccountEventVerifyString || !m_verifyPending)
    {
        return;
    }
    const auto* verified = dynamic_cast<const Net::VerifyStringEvent*>(&event);
    if (verified == nullptr)
    {
        return;
    }
    m_verifyPending = false;
    const std::u16string name = verified->text;
    m_hostName.clear();
    if (verified->flagged)
    {
        ShowHostNameBox(kHostNameAgainText);
        return;
    }
    HostMatch(name);
}

void GameListForm::HostMatch(const std::u16string& name)
{
    ShowJoiningBox();
    m_joining = true;
    if (!m_host || !m_host(IsLocalNetwork(), name))
    {
        // Refused at once: no answer will come.
        dbTracef("GameListForm::HostMatch - the match could not be hosted");
        m_joining = false;
        CloseJoiningBox();
        if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
        {
            boxes->CreateSimpleMessageBox(Localizer::GetString(kFailureTitle),
                                          Localizer::GetString(kFailureText), 3, 0);
        }
        Send("Receive_SetHostButtonEnabled", {GFxValue::MakeBool(true)});
    }
}

// ---------------------------------------------------------------------------------------------
// Joining

bool GameListForm::IsMatchIdle() const
{
    const Net::MatchInterface* match = Match();
    return match == nullptr || match->IsIdle();
}

bool GameListForm::CanJoinLocalNetwork() const
{
    Net::ProfileInfo profile;
    return Account().GetLocalUser(0, profile) && IsMatchIdle();
}

bool GameListForm::CanJoinOnline() const
{
    if (!Account().IsSignedIn(0) || !CanJoinLocalNetwork())
    {
        return false;
    }
    const Net::AutomatchInterface* automatch = Automatch();
    return automatch == nullptr || (!automatch->IsCreatingParty() &&
                                    !automatch->IsDestroyingParty() && !automatch->IsActive());
}

void GameListForm::SelectAndJoin(int32_t index)
{
    m_selected = index;
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    JoinSelected();
}

void GameListForm::JoinSelected()
{
    if (m_selected < 0 || static_cast<size_t>(m_selected) >= m_advertisements.size())
    {
        return;
    }
    // One join or host at a time: the joining box stands until its answer.
    if (m_joining)
    {
        dbTracef("GameListForm::JoinSelected - ignored. A match is joined or hosted.");
        return;
    }
    const Net::AdvertisementInfo advertisement = m_advertisements[static_cast<size_t>(m_selected)];
    if ((advertisement.serviceType == Net::AdvertisementInfo::kServiceLobby && !CanJoinOnline()) ||
        (advertisement.serviceType == Net::AdvertisementInfo::kServiceLocalNetwork &&
         !CanJoinLocalNetwork()))
    {
        return;
    }
    ShowJoiningBox();
    m_joining = true;
    if (m_join)
    {
        m_join(advertisement);
    }
}

void GameListForm::ShowJoiningBox()
{
    MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
    if (boxes == nullptr)
    {
        return;
    }
    m_joiningBox = boxes->CreateMessageBox(Localizer::GetString(kJoiningTitle),
                                           Localizer::GetString(kJoiningText), 0, 0, {}, nullptr);
}

void GameListForm::CloseJoiningBox()
{
    if (m_joiningBox < 0)
    {
        return;
    }
    MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
    if (boxes != nullptr && boxes->FindBox(m_joiningBox) != nullptr)
    {
        boxes->DeactivateMessageBox(m_joiningBox);
    }
    m_joiningBox = -1;
}

void GameListForm::OnAdvertisementEvent(const Net::AdvertisementEvent& event)
{
    if (event.kindType == Net::kAdvertisementEventGetAdvertisements)
    {
        if (RefreshList())
        {
            PopulateGameList();
        }
        return;
    }
    const bool joined = event.kindType == Net::kAdvertisementEventJoin;
    const bool hosted = event.kindType == Net::kAdvertisementEventHost;
    if ((!joined && !hosted) || !m_joining)
    {
        return;
    }
    m_joining = false;
    CloseJoiningBox();
    if (event.succeeded == 0)
    {
        dbTracef("GameListForm::OnAdvertisementEvent - the %s failed", joined ? "join" : "host");
        // The failed set-up goes, so that the next join or host can start afresh.
        if (NetworkMatchSetup::Instance() != nullptr)
        {
            NetworkMatchSetup::Remove();
        }
        if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
        {
            boxes->CreateSimpleMessageBox(Localizer::GetString(kFailureTitle),
                                          Localizer::GetString(kFailureText), 3, 0);
        }
        Send("Receive_SetHostButtonEnabled", {GFxValue::MakeBool(true)});
        return;
    }
    // Leaving the lobby returns to the main menu, as the list's back button does (the lobby
    // hands the return data over as the menu's init data).
    if (hosted)
    {
        OpenGameSetupForm(false, false, kBackScreen, kBackMenuState);
        return;
    }
    auto* init = new GameSetupForm::InitData();
    init->returnForm = kBackScreen;
    init->returnData = kBackMenuState;
    TransitionToScreenWithCallback(kSetupScreen, init);
}

void GameListForm::OpenGameSetupForm(bool populateComputers, bool demo, const char* returnForm,
                                     int32_t returnData)
{
    auto* init = new GameSetupForm::InitData();
    init->populateComputers = populateComputers ? 1 : 0;
    init->demo = demo ? 1 : 0;
    init->returnForm = returnForm != nullptr ? returnForm : "";
    init->returnData = returnData;
    Net::MatchInterface* match = Match();
    Net::MatchInfo info;
    if (match != nullptr && ModSetup::Instance() != nullptr && match->CopyMatchInfo(info) &&
        info.slots.size() >= kMatchPlaces)
    {
        // Eight open player slots: 0 to 3 in team 0, 4 to 7 in team 1, random hero and race.
        for (int32_t slot = 0; slot < static_cast<int32_t>(kMatchPlaces); ++slot)
        {
            match->SetSlot(slot, Net::kSlotPlayer, slot < 4 ? 0 : 1, 254, 254, 0, nullptr, false,
                           false);
        }
    }
    if (match != nullptr)
    {
        match->SetOptions(Net::MatchOptions().ToText());
    }
    TransitionToScreenWithCallback(kSetupScreen, init);
}

// ---------------------------------------------------------------------------------------------
// Rows

GameListForm::RowCounts GameListForm::CountPlaces(const Net::AdvertisementInfo& advertisement,
                                                  uint32_t scenarioMaxPlayers)
{
    RowCounts counts;
    uint32_t closedObservers = 0;
    for (const Net::MatchSlotInfo& slot : advertisement.slots)
    {
        switch (slot.status)
        {
            case Net::kSlotPlayer:
                counts.players += slot.userID != 0 ? 1 : 0;
                break;
            case Net::kSlotClosed:
            case Net::kSlotComputer:
                ++counts.players;
                break;
            case Net::kSlotObserver:
                counts.observers += slot.userID != 0 ? 1 : 0;
                break;
            case Net::kSlotClosedObserver:
                ++closedObservers;
                break;
            default:
                break;
        }
    }
    counts.freeObserverPlaces = kMatchPlaces - closedObservers - scenarioMaxPlayers;
    return counts;
}

std::u16string GameListForm::GetWinConditionName(const Net::AdvertisementInfo& advertisement)
{
    int32_t index = 0;
    std::u16string name;
    if (ReadWinCondition(advertisement, index))
    {
        ModSetup::Instance()->GetWinConditionTitle(name, index);
    }
    return name;
}

void GameListForm::GetWinConditionPrimaryColour(uint32_t& out,
                                                const Net::AdvertisementInfo& advertisement)
{
    int32_t index = 0;
    out = 0;
    if (ReadWinCondition(advertisement, index))
    {
        ModSetup::Instance()->GetWinConditionPrimaryColour(out, index);
    }
}

void GameListForm::GetWinConditionSecondaryColour(uint32_t& out,
                                                  const Net::AdvertisementInfo& advertisement)
{
    int32_t index = 0;
    out = 0;
    if (ReadWinCondition(advertisement, index))
    {
        ModSetup::Instance()->GetWinConditionSecondaryColour(out, index);
        return;
    }
    dbTracef(
        "GetWinConditionSecondaryColour() has been unable to read options from "
        "MatchAdvertisementInfo. Here are some details... Version: %d, Max Players: %d, Game "
        "Options: %s",
        static_cast<int32_t>(advertisement.version),
        static_cast<int32_t>(advertisement.maxPlayerCount), advertisement.options.c_str());
}

bool GameListForm::CompareByName(const Net::AdvertisementInfo& a, const Net::AdvertisementInfo& b,
                                 bool ascending)
{
    const int32_t order = CompareIgnoringCase(a.sessionName, b.sessionName);
    return ascending ? order < 0 : order > 0;
}

bool GameListForm::CompareByPlayers(const Net::AdvertisementInfo& a,
                                    const Net::AdvertisementInfo& b, bool ascending)
{
    const uint32_t playersA = UserPlayerSlots(a);
    const uint32_t playersB = UserPlayerSlots(b);
    if (ascending)
    {
        return a.maxPlayerCount < b.maxPlayerCount ||
               (a.maxPlayerCount == b.maxPlayerCount && playersA < playersB);
    }
    return a.maxPlayerCount > b.maxPlayerCount ||
           (a.maxPlayerCount == b.maxPlayerCount && playersA > playersB);
}

void GameListForm::PopulateGameList()
{
    SFMovie* movie = m_screen.GetMovie();
    const GFxPtr<GFxMovieView> view(movie != nullptr ? movie->GetMovieView() : nullptr);
    if (!view)
    {
        return;
    }
    // The texts must outlive the call: the values point into them.
    std::deque<std::u16string> texts;
    const auto text = [&texts](std::u16string value)
    {
        texts.push_back(std::move(value));
        return GFxValue::MakeStringW(texts.back().c_str());
    };
    std::vector<GFxValue> args;
    args.push_back(GFxValue::MakeNumber(m_selected));
    args.push_back(
        text(Localizer::GetString(IsLocalNetwork() ? kLocalNetworkListTitle : kOnlineListTitle)
                 .GetText()));
    for (const Net::AdvertisementInfo& advertisement : m_advertisements)
    {
        const ScenarioInfo scenario = MatchSetupHelpers::FindSetupScenario(advertisement.mapName);
        const bool found = IsScenario(scenario);
        const uint32_t maxPlayers = found ? static_cast<uint32_t>(scenario.GetMaxPlayers()) : 0;
        std::u16string host;
        if (!Account().GetUserNameByID(advertisement.hostUserID, host))
        {
            // Not cached (a local-network host): the name its own slot carries.
            for (const Net::MatchSlotInfo& slot : advertisement.slots)
            {
                if (slot.userID != 0 && slot.userID == advertisement.hostUserID)
                {
                    host = slot.name;
                }
            }
        }
        uint32_t primary = 0;
        uint32_t secondary = 0;
        GetWinConditionPrimaryColour(primary, advertisement);
        GetWinConditionSecondaryColour(secondary, advertisement);
        const RowCounts counts = CountPlaces(advertisement, maxPlayers);
        const bool available =
            found && FEHelpers::CheckMatchScenario(scenario, false) == FEHelpers::kScenarioFound;
        args.push_back(text(advertisement.sessionName));
        args.push_back(text(found && !scenario.GetName().empty() ? scenario.GetName()
                                                                 : advertisement.mapName));
        args.push_back(text(host));
        args.push_back(text(GetWinConditionName(advertisement)));
        args.push_back(GFxValue::MakeNumber(primary));
        args.push_back(GFxValue::MakeNumber(secondary));
        args.push_back(GFxValue::MakeNumber(counts.players));
        args.push_back(GFxValue::MakeNumber(maxPlayers));
        args.push_back(GFxValue::MakeNumber(counts.observers));
        args.push_back(GFxValue::MakeNumber(counts.freeObserverPlaces));
        args.push_back(GFxValue::MakeBool(available));
    }
    GFxValue result;
    view->Invoke("Receive_PopulateGameList", &result, args.data(),
                 static_cast<uint32_t>(args.size()));
}

void GameListForm::PopulateGameDetails(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_advertisements.size())
    {
        return;
    }
    m_selected = index;
    const Net::AdvertisementInfo& advertisement = m_advertisements[static_cast<size_t>(index)];
    const ScenarioInfo scenario = MatchSetupHelpers::FindSetupScenario(advertisement.mapName);
    const bool found = IsScenario(scenario);
    const std::u16string map =
        found && !scenario.GetName().empty() ? scenario.GetName() : advertisement.mapName;
    const std::string picture = "img://" + base::Utf16ToUtf8(advertisement.mapName);
    const std::u16string condition = GetWinConditionName(advertisement);
    const RowCounts counts =
        CountPlaces(advertisement, found ? static_cast<uint32_t>(scenario.GetMaxPlayers()) : 0);
    Send("Receive_PopulateGameDetails",
         {GFxValue::MakeNumber(index), GFxValue::MakeStringW(advertisement.sessionName.c_str()),
          GFxValue::MakeStringW(map.c_str()), GFxValue::MakeString(picture.c_str()),
          GFxValue::MakeStringW(condition.c_str()), GFxValue::MakeNumber(counts.players),
          GFxValue::MakeNumber(found ? scenario.GetMaxPlayers() : 0),
          GFxValue::MakeNumber(counts.observers)});
}
