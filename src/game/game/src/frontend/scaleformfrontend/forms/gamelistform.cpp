/*
 * Shows the matches that the advertisement service reports, and lets the player sort them, join
 * one or host a new one. Rows are read from the service, filtered, sorted and sent to the screen
 * movie as one flat argument list; a timer and the service's events keep them current. Joins and
 * hosts are only started here: their results come back as advertisement events, which close the
 * waiting box and then either open the set-up screen or show a failure. In between, the joining
 * flag, the two box ids and the host name being checked hold back a second attempt. The free
 * functions at the end read single facts out of an advertisement and pick or remember the map to
 * host on.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/gamelistform.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamesetupform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsupport.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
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
    // No match layer counts as idle. While a match is running the set-up stays, and the caller has
    // to test Instance() again to learn whether it may go on.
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
    // The set-up survived DropFinishedSetup, so its match is still active. The refusal goes out as
    // an ordinary join event, so the form takes the same path as for a failed join and closes its
    // box.
    if (NetworkMatchSetup::Instance() != nullptr)
    {
        dbTracef("GameListForm::JoinSelected - a network game is set up already");
        const Net::JoinEvent refused;  // R_Invalid: answered as a failed join
        Net::ListenerRegistry::Instance().DispatchEvent(refused);
        return;
    }
    // The set-up stays local until the join has started. If JoinAdvertisement fails, it is
    // destroyed on return and no half-started instance is left to block the next attempt.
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

// The program's host: the front end's host of a network match under the name on the map
// (the multiplayer list's first when the map is not among them), without its own wait box
// (the list shows the hosting box).
bool HostThroughProgramSetup(int32_t /*listKind*/, const std::u16string& name,
                             const std::u16string& mapName)
{
    // This has to come before HostGame, so that a finished earlier set-up is no longer installed
    // when the new host begins.
    DropFinishedSetup();
    FEHelper::HostSources sources = FEHelper::MakeHostSources();
    sources.title = name;
    sources.lastPlayedMap = base::Utf16ToUtf8(mapName);
    sources.showWaitBox = false;
    return FEHelper::HostGame(FEHelper::Host_Public, sources);
}

constexpr const char* kProfileTable = "live";
constexpr const char* kLastMapKey = "LastUsedMapName";
constexpr const char* kLastFreeForAllMapKey = "LastUsedFFAMapName";

// The failure texts of a join: the codes from 1 to 17 have their own, data the host has and
// this machine lacks names the missing content (or says the data differ), any other code the
// general one.
constexpr uint32_t kFirstJoinFailureText = 550100;
// The own texts have consecutive ids, one for each code, so raising this limit needs texts that
// continue the run from kFirstJoinFailureText without a gap.
constexpr int32_t kLastOwnJoinFailureCode = 17;
constexpr uint32_t kGeneralJoinFailureText = 9089050;
constexpr uint32_t kMissingContentText = 9134157;
constexpr uint32_t kDataDiffersText = 9134158;

// The current set-up plays free-for-all, solo or in teams.
bool IsFreeForAllSetupChosen()
{
    return FEHelpers::IsFreeForAllSolo() || FEHelpers::IsFreeForAllTeam();
}

// The win-condition index of an advertisement's options text; false when the text does not
// read.
bool ReadWinConditionIndex(const Net::AdvertisementInfo& advertisement, int32_t& index)
{
    // `index` is written only when the text parses; on failure the caller's value stays as it was.
    Net::MatchOptions options;
    if (!options.Parse(advertisement.options))
    {
        return false;
    }
    index = options.winConditionIndex;
    return true;
}

// ReadWinConditionIndex for the query named `query`, which traces an unreadable text.
bool ReadWinConditionOrTrace(const Net::AdvertisementInfo& advertisement, const char* query,
                             int32_t& index)
{
    if (ReadWinConditionIndex(advertisement, index))
    {
        return true;
    }
    dbTracef(
        "%s has been unable to read options from MatchAdvertisementInfo. Here are some "
        "details... Version: %d, Max Players: %d, Game Options: %s",
        query, static_cast<int32_t>(advertisement.version),
        static_cast<int32_t>(advertisement.maxPlayerCount), advertisement.options.c_str());
    return false;
}

// Whether the game mod has a win condition of that index.
bool IsModWinCondition(int32_t index)
{
    // A true result also proves that ModSetup::Instance() is not null, which the callers rely on
    // when they use the instance without a test. The sign is checked before the cast, because a
    // negative index would become a huge size_t.
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr && index >= 0 &&
           static_cast<size_t>(index) < setup->GetWinConditionCount();
}

// Negative, 0 or positive as `a` sorts before, with or after `b` when the letters A to Z are
// taken for a to z.
int32_t CompareIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // Only A to Z are folded, and the result does not depend on the system's language. Other
    // letters compare by their UTF-16 code unit, so accented capitals and small letters stay
    // different.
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
    // When one text is the start of the other, the shorter sorts first: "Arena" against "arena 2"
    // gives -1, since the first five characters fold to the same.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Whether a key orders a before b in the direction.
template <typename Key>
bool Ordered(const Key& a, const Key& b, bool ascending)
{
    // Descending swaps the operands instead of negating the result. Equal keys must give false in
    // both directions, or std::sort would be handed an invalid ordering.
    return ascending ? a < b : b < a;
}

// Texts that differ only in the case of A to Z count as equal and give false in both directions,
// as std::sort requires.
bool OrderedIgnoringCase(std::u16string_view a, std::u16string_view b, bool ascending)
{
    const int32_t order = CompareIgnoringCase(a, b);
    return ascending ? order < 0 : order > 0;
}

// Counts the observer slots that a user holds; the closed observer slots are counted apart and
// dropped here.
uint32_t CountObservers(const Net::AdvertisementInfo& advertisement)
{
    uint32_t observers = 0;
    uint32_t closedObservers = 0;
    uint32_t closedOrComputers = 0;
    CountAdvertisementSlots(advertisement, observers, closedObservers, closedOrComputers);
    return observers;
}

// Counts the player slots that a user holds, without computers, closed slots or open slots. The
// rows show a different number, which adds the computers and closed slots.
uint32_t CountUserPlayers(const Net::AdvertisementInfo& advertisement)
{
    uint32_t observers = 0;
    uint32_t closedObservers = 0;
    uint32_t closedOrComputers = 0;
    return CountAdvertisementSlots(advertisement, observers, closedObservers, closedOrComputers);
}

// The map lookups return a scenario by value, so "not found" is recognised by comparing with the
// empty scenario rather than by a null pointer.
bool IsScenario(const ScenarioInfo& scenario)
{
    return !scenario.IsSameScenario(ScenarioInfo::Empty());
}

// Null without a network manager, so each caller has to test the result.
Net::AdvertisementInterface* NetworkAdvertisements()
{
    Net::NetworkManager* manager = Net::NetworkManager::Get();
    return manager != nullptr ? manager->GetAdvertisementInterface() : nullptr;
}
}  // namespace

// Host and JoinSelected start matches only through these two function members, which begin as the
// program's own versions.
GameListForm::GameListForm(SFMovie* movie)
    : BaseForm(movie), m_host(&HostThroughProgramSetup), m_join(&JoinThroughProgramSetup)
{
}

GameListForm::~GameListForm() = default;

// ---------------------------------------------------------------------------------------------
// What the list reaches

Net::AdvertisementInterface* GameListForm::Advertisements() const
{
    // An interface set on the form takes precedence over the program's. The lookup runs at each
    // call and nothing is cached, so a network manager that appears or goes later is noticed.
    return m_advertisementService != nullptr ? m_advertisementService : NetworkAdvertisements();
}

// Returns a reference, so callers use it without a null test, unlike the pointer getters around
// it.
Net::AccountInterface& GameListForm::Account() const
{
    return m_account != nullptr ? *m_account : Net::GetAccountInterface();
}

Net::MatchInterface* GameListForm::Match() const
{
    return m_match != nullptr ? m_match : FEHelper::GetMatchInterface();
}

// May be null, either without a network manager or when the manager has no such interface;
// CanPlayOnline then treats automatching as not running.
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
    // dynamic_cast gives null for a null pointer as well as for data of another type, so in both
    // cases m_listKind keeps the value it had.
    if (const auto* init = dynamic_cast<const InitData*>(request.initData.get()))
    {
        m_listKind = init->listKind;
    }
    m_screen.Show();
    struct Binding
    {
        const char* event;
        void (GameListForm::*handler)(const char*);
    };
    // One row for each movie event, all with the same handler signature. A new button needs a row
    // here, or its event reaches no handler.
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
    // Asks at once, since OnUpdate sends its first request only after kRefreshSeconds. The
    // RefreshGameList below shows what the service already holds; the answer to this request is
    // picked up later.
    if (Net::AdvertisementInterface* advertisements = Advertisements())
    {
        advertisements->RefreshAdvertisements();
    }
    InvokeShowSort();
    RefreshGameList();
    Send("Receive_SetHostButtonEnabled", {GFxValue::MakeBool(true)});
    ShowChatLobby();
}

void GameListForm::ShowChatLobby()
{
    // The chat panel is looked up by slot and layer and may be absent. The command-line switch
    // leaves the panel as it is; it does not hide one that is already visible.
    SFMovie* chat = FindPanelMovie(kChatLobbySlot, kChatLobbyLayer);
    if (chat != nullptr && !Plat::Options::Exist(kNoChatLobbySwitch))
    {
        chat->SetVisible(true);
    }
}

// The boxes belong to the message box manager and not to this form's movie, so releasing the
// screen alone would leave a waiting box standing.
void GameListForm::OnUnload()
{
    CancelConnection();
    m_screen.Release();
}

void GameListForm::CancelConnection()
{
    // While the form manager is being destroyed the boxes are left alone, and both ids keep their
    // values.
    const auto* manager = dynamic_cast<const FormManager*>(GetMovie());
    if (manager != nullptr && manager->IsDestroying())
    {
        return;
    }
    if (m_joiningMBID == -1 && m_hostingMBID == -1)
    {
        dbTracef(
            "GameListForm::CancelConnection m_joiningMBID, m_hostingMBID : "
            "INVALID_SF_MESSAGE_BOX_ID nothing to do");
        return;
    }
    // The join or host itself goes on: its answer finds no box and only traces.
    CloseBox(m_joiningMBID, nullptr);
    // Both calls pass no trace text, because usually only one of the two boxes is open and the
    // other id being -1 is nothing to report.
    CloseBox(m_hostingMBID, nullptr);
}

void GameListForm::OnUpdate(float seconds)
{
    BaseForm::OnUpdate(seconds);
    // The timer is set back to zero and not reduced by the interval, so one very long frame leads
    // to a single request instead of several in a row.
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
    // The service's list is read into a local copy at each update and sorted like the shown one,
    // so that the comparison sees changed matches and not a mere difference in order. The movie is
    // filled again only on a change. A failed read leaves the shown rows standing.
    std::vector<Net::AdvertisementInfo> list;
    if (ReadGameList(list))
    {
        SortGameList(list);
        if (list != m_advertisements)
        {
            RefreshGameList();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The list

bool GameListForm::ReadGameList(std::vector<Net::AdvertisementInfo>& out)
{
    // Fills `out` with the filtered but unsorted matches of this list's kind. False means that
    // there is no service or that it gave no list; `out` is then empty.
    out.clear();
    Net::AdvertisementInterface* advertisements = Advertisements();
    if (advertisements == nullptr || !advertisements->GetAdvertisements(m_listKind, out))
    {
        // Drops whatever a failing call may have put into the list, so that false always comes
        // with an empty one.
        out.clear();
        return false;
    }
    // Co-operative campaign matches are joined from the campaign, and a match without options
    // is not set up yet.
    std::erase_if(out,
                  [](const Net::AdvertisementInfo& advertisement) {
                      return advertisement.matchType == kCoopCampaignMatchType ||
                             advertisement.options.empty();
                  });
    return true;
}

void GameListForm::RefreshGameList()
{
    // The selection is kept by match id, because a row number means nothing once the list changes.
    // If row 2 is selected and a new match sorts in above it, the selection moves to row 3; if the
    // selected match is gone, it ends as -1.
    bool hadSelection = false;
    uint64_t selectedMatch = 0;
    if (m_selected >= 0 && static_cast<size_t>(m_selected) < m_advertisements.size())
    {
        hadSelection = true;
        selectedMatch = m_advertisements[static_cast<size_t>(m_selected)].matchID;
    }
    m_selected = -1;
    // The result is not tested: when the service gives no list, the shown list becomes empty and
    // the movie is cleared with it.
    ReadGameList(m_advertisements);
    SortGameList(m_advertisements);
    if (hadSelection)
    {
        for (size_t i = 0; i < m_advertisements.size(); ++i)
        {
            if (m_advertisements[i].matchID == selectedMatch)
            {
                m_selected = static_cast<int32_t>(i);
            }
        }
    }
    PopulateGameList();
}

void GameListForm::InvokeShowSort()
{
    Send("Receive_ShowSort",
         {GFxValue::MakeNumber(m_sortColumn), GFxValue::MakeBool(m_sortAscending)});
}

// Sorts by the current column and direction. OnUpdate and RefreshGameList must both use it, since
// the comparison in OnUpdate expects the two lists in the same order.
void GameListForm::SortGameList(std::vector<Net::AdvertisementInfo>& list) const
{
    using Info = Net::AdvertisementInfo;
    const bool up = m_sortAscending;
    switch (m_sortColumn)
    {
        case Column_Name:
            std::sort(list.begin(), list.end(),
                      [up](const Info& a, const Info& b)
                      { return OrderedIgnoringCase(a.sessionName, b.sessionName, up); });
            break;
        case Column_Map:
            std::sort(list.begin(), list.end(),
                      [up](const Info& a, const Info& b)
                      { return OrderedIgnoringCase(a.mapName, b.mapName, up); });
            break;
        case Column_Host:
            // Compares the names that the rows show and not the user ids. They are looked up
            // during the comparison, as the advertisement itself holds only the host's id and the
            // slots.
            std::sort(list.begin(), list.end(),
                      [up](const Info& a, const Info& b)
                      {
                          std::u16string hostA;
                          std::u16string hostB;
                          GetAdvertisementHostName(hostA, a);
                          GetAdvertisementHostName(hostB, b);
                          return OrderedIgnoringCase(hostA, hostB, up);
                      });
            break;
        // Orders by the win condition's index in the mod and not by its shown title, so the rows
        // group by condition but are not alphabetical.
        case Column_WinCondition:
            std::sort(list.begin(), list.end(),
                      [up](const Info& a, const Info& b)
                      { return CompareAdvertisementWinConditions(up, a, b); });
            break;
        case Column_Observers:
            std::sort(list.begin(), list.end(),
                      [up](const Info& a, const Info& b)
                      { return Ordered(CountObservers(a), CountObservers(b), up); });
            break;
        // The size of the match decides first and the users in it second. Ascending, a match for 4
        // with 4 users comes before a match for 8 with 2, because (4, 4) is less than (8, 2).
        case Column_Players:
            std::sort(list.begin(), list.end(),
                      [up](const Info& a, const Info& b)
                      {
                          return Ordered(std::pair(a.maxPlayerCount, CountUserPlayers(a)),
                                         std::pair(b.maxPlayerCount, CountUserPlayers(b)), up);
                      });
            break;
        // Reachable, since OnClickColumn accepts any number that the movie sends.
        default:
            break;  // the service's order
    }
}

// ---------------------------------------------------------------------------------------------
// The screen's events

bool GameListForm::ParseEntryIndex(const char* text, int32_t& index)
{
    // Reads a leading decimal number and ignores what follows it: "3" and "3,x" both give 3. The
    // range is not checked and negative numbers pass, so the users of the index compare it with
    // the list size. OnClickColumn reads its column number with it too.
    index = 0;
    int32_t value = 0;
    if (text == nullptr || std::sscanf(text, "%d", &value) != 1)
    {
        return false;
    }
    index = value;
    return true;
}

// A single click selects the row and fills the details; PopulateGameDetails ignores a row outside
// the list.
void GameListForm::OnEntryClick(const char* args)
{
    int32_t index = 0;
    if (ParseEntryIndex(args, index))
    {
        PopulateGameDetails(index);
    }
}

// A double click selects and joins in one step, without sending the details to the movie.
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
    // The click sound has already played at this point, so a press during an active match is heard
    // but starts nothing.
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
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // A name that is still being checked means a host attempt is under way, although neither the
    // input box nor the hosting box is open at that time.
    if (!m_pendingHostName.empty())
    {
        dbTracef("GameListForm::OnClickHost - ignored. The host name is being checked.");
        return;
    }
    if (!IsMatchIdle())
    {
        dbTracef("GameListForm::OnClickHost - ignored. A match is joined or hosted.");
        return;
    }
    const InputBoxManager* inputs = FEHelper::GetFrontEndInputBox();
    // The input box is shared by the front end, so it must not already be open. A missing one
    // passes this test and is handled in ShowHostNameBox, which enables the button again.
    if (!CanPlayOnKind(static_cast<uint32_t>(m_listKind)) ||
        (inputs != nullptr && inputs->IsShown()))
    {
        return;
    }
    // From here on the button stays disabled until the attempt ends. Each way out that stays on
    // this screen has to enable it again: no input box, a cancelled box, a failed name check, no
    // map and a failed host. A new exit that forgets this leaves hosting blocked.
    Send("Receive_SetHostButtonEnabled", {GFxValue::MakeBool(false)});
    ShowHostNameBox(kHostNameText);
}

void GameListForm::OnClickColumn(const char* args)
{
    int32_t column = 0;
    if (!ParseEntryIndex(args, column))
    {
        return;
    }
    // The same column again turns the order; another starts ascending.
    if (column == m_sortColumn)
    {
        // Clicking one column three times gives ascending, descending, ascending. The new state is
        // sent to the movie first, and the rows are then rebuilt in that order.
        m_sortAscending = !m_sortAscending;
    }
    else
    {
        m_sortColumn = column;
        m_sortAscending = true;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    InvokeShowSort();
    RefreshGameList();
}

// ---------------------------------------------------------------------------------------------
// Hosting

void GameListForm::ShowHostNameBox(uint32_t text)
{
    // `text` is the prompt: the first request, or the repeated one after an empty or flagged name.
    // The box answers later through OnHostNameEntered.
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
    // Trims spaces at both ends, but no tabs or other white space. In "  My game " the first
    // letter is at 2 and the last at 8, so 8 - 2 + 1 = 7 characters remain. A text of spaces alone
    // finds no letter and becomes empty, which asks again.
    std::u16string name = text.GetText();
    const size_t first = name.find_first_not_of(u' ');
    const size_t last = name.find_last_not_of(u' ');
    name = first == std::u16string::npos ? std::u16string() : name.substr(first, last - first + 1);
    if (name.empty())
    {
        ShowHostNameBox(kHostNameAgainText);
        return;
    }
    // Without online play no word filter can answer: the name is hosted as it is (on the
    // local network, or offline where an online host is refused by the service).
    if (!Account().IsConnected())
    {
        Host(name);
        return;
    }
    // The name is stored before the request goes out, because OnAccountEvent accepts only an
    // answer whose text equals it. While it is set, OnClickHost refuses another attempt.
    m_pendingHostName = name;
    Account().VerifyString(m_pendingHostName);
}

void GameListForm::OnAccountEvent(const Net::AccountEvent& event)
{
    if (event.kindType != Net::kAccountEventVerifyString)
    {
        return;
    }
    // The kind number alone does not prove the event's class, and the text and the flag can only
    // be read from the derived type.
    const auto* verified = dynamic_cast<const Net::VerifyStringEvent*>(&event);
    if (verified == nullptr)
    {
        return;
    }
    if (event.succeeded == 0)
    {
        // The check itself failed: the name is given up and the button can be used again.
        dbTracef("GameListForm::OnAccountEvent - the host name could not be checked");
        m_pendingHostName.clear();
        Send("Receive_SetHostButtonEnabled", {GFxValue::MakeBool(true)});
        return;
    }
    if (verified->text != m_pendingHostName)
    {
        return;  // the answer for someone else's text
    }
    // Cleared before either outcome, so that the repeated prompt or a later press starts without a
    // pending name. From here on the name is taken from the event.
    m_pendingHostName.clear();
    if (verified->flagged)
    {
        ShowHostNameBox(kHostNameAgainText);
        return;
    }
    Host(verified->text);
}

void GameListForm::Host(const std::u16string& name)
{
    // This list is only tested for being empty. The map itself comes from GetDefaultHostMap, which
    // may choose from another list, depending on the current mode.
    std::vector<ScenarioInfo> maps;
    if (const WorldManager* world = WorldManager::Instance())
    {
        world->GetPvPScenarios(maps);
    }
    if (maps.empty())
    {
        dbTracef("GameListForm::Host - no player-versus-player map to host on");
        Send("Receive_SetHostButtonEnabled", {GFxValue::MakeBool(true)});
        return;
    }
    ScenarioInfo map;
    GetDefaultHostMap(map);
    const std::u16string mapName = base::Utf8ToUtf16(map.GetFileName());
    // False is an immediate refusal, which no event will follow, so the failure is handled here.
    // True means that the result arrives as a host event.
    if (!m_host || !m_host(m_listKind, name, mapName))
    {
        // Refused at once: no answer will come.
        dbTracef("GameListForm::Host - the match could not be hosted");
        OnHostFailed();
        return;
    }
    // The id serves twice: the host event closes the box by it, and JoinSelected refuses to join
    // while it is set.
    m_hostingMBID = ShowConnectingBox();
}

// Shared by the immediate refusal in Host and by the failed host event. It leaves the screen ready
// for another try: no set-up installed, a message shown and the button enabled.
void GameListForm::OnHostFailed()
{
    if (NetworkMatchSetup::Instance() != nullptr)
    {
        // The failed set-up goes, so that the next join or host can start afresh.
        NetworkMatchSetup::Remove();
    }
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        boxes->CreateSimpleMessageBox(Localizer::GetString(kFailureTitle),
                                      Localizer::GetString(kFailureText), 3, 0);
    }
    Send("Receive_SetHostButtonEnabled", {GFxValue::MakeBool(true)});
}

// ---------------------------------------------------------------------------------------------
// Joining

bool GameListForm::IsMatchIdle() const
{
    // Without a match layer nothing can be running, so the answer is true.
    const Net::MatchInterface* match = Match();
    return match == nullptr || match->IsIdle();
}

bool GameListForm::CanPlayOnLocalNetwork() const
{
    // Needs a local user in place 0 and an idle match. Only the success of the lookup counts; the
    // profile that it fills is not used.
    Net::ProfileInfo profile;
    return Account().GetLocalUser(0, profile) && IsMatchIdle();
}

bool GameListForm::CanPlayOnline() const
{
    // Online play needs everything that local play needs, plus a sign-in and no automatch or party
    // change in progress.
    if (!Account().IsSignedIn(0) || !CanPlayOnLocalNetwork())
    {
        return false;
    }
    const Net::AutomatchInterface* automatch = Automatch();
    return automatch == nullptr || (!automatch->IsCreatingParty() &&
                                    !automatch->IsDestroyingParty() && !automatch->IsActive());
}

bool GameListForm::CanPlayOnKind(uint32_t kind) const
{
    if (kind == Net::AdvertisementInfo::kServiceLobby)
    {
        return CanPlayOnline();
    }
    if (kind == Net::AdvertisementInfo::kServiceLocalNetwork)
    {
        return CanPlayOnLocalNetwork();
    }
    // A kind that is neither of the two is not held back here.
    return true;
}

void GameListForm::SelectAndJoin(int32_t index)
{
    // The index is stored unchecked; JoinSelected tests it against the list.
    m_selected = index;
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    JoinSelected();
}

void GameListForm::JoinSelected()
{
    // There may be no selection even after a click, since a refresh sets it to -1 when the
    // selected match has gone.
    if (m_selected < 0 || static_cast<size_t>(m_selected) >= m_advertisements.size())
    {
        return;
    }
    // One join at a time: the joining box stands until its answer.
    if (m_joinPending || m_hostingMBID != -1)
    {
        dbTracef("GameListForm::JoinSelected - ignored. A match is joined or hosted.");
        return;
    }
    // A copy, because handling an event during the join can rebuild m_advertisements, and a
    // reference into it would then dangle.
    const Net::AdvertisementInfo advertisement = m_advertisements[static_cast<size_t>(m_selected)];
    if (!CanPlayOnKind(advertisement.serviceType))
    {
        return;
    }
    // The box and the flag must be set before m_join is called. The program's join can dispatch
    // its refusal before it returns, and OnAdvertisementEvent ignores a join answer while the flag
    // is not set.
    m_joiningMBID = ShowConnectingBox();
    m_joinPending = true;
    if (m_join)
    {
        m_join(advertisement);
    }
}

int32_t GameListForm::ShowConnectingBox()
{
    MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
    // -1 is the same value as "no box", so without a manager the join or host goes on unseen and
    // CloseBox later has nothing to do.
    if (boxes == nullptr)
    {
        return -1;
    }
    return boxes->CreateSimpleMessageBox(Localizer::GetString(kJoiningTitle),
                                         Localizer::GetString(kJoiningText), 0, 0);
}

// Takes the id by reference and sets it to -1, so closing twice is harmless. `trace` is written
// only when no box was open; null keeps that case silent.
void GameListForm::CloseBox(int32_t& id, const char* trace)
{
    if (id == -1)
    {
        if (trace != nullptr)
        {
            dbTracef("%s", trace);
        }
        return;
    }
    MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
    // The box may have gone in the meantime, so it is looked up first; the id is reset either way.
    if (boxes != nullptr && boxes->FindBox(id) != nullptr)
    {
        boxes->DeactivateMessageBox(id);
    }
    id = -1;
}

void GameListForm::OnAdvertisementEvent(const Net::AdvertisementEvent& event)
{
    switch (event.kindType)
    {
        case Net::kAdvertisementEventGetAdvertisements:
            // The service has new data, so the rows are rebuilt at once instead of at the next
            // comparison in OnUpdate.
            RefreshGameList();
            return;
        case Net::kAdvertisementEventHost:
            // The box goes first: the set-up screen may replace this form at once.
            CloseBox(m_hostingMBID,
                     "GameListForm::OnAdvertisementEvent m_hostingMBID == "
                     "INVALID_SF_MESSAGE_BOX_ID nothing to do");
            if (event.succeeded != 0)
            {
                // Leaving the lobby returns to this list.
                OpenGameSetupForm(false, false, kFormId, 0);
            }
            else
            {
                dbTracef("GameListForm::OnAdvertisementEvent - the host failed");
                OnHostFailed();
            }
            return;
        case Net::kAdvertisementEventJoin:
            break;
        default:
            return;
    }
    // Join events go to all listeners, so one may arrive that this list did not ask for, or a
    // second one after the answer. Neither may change the screen.
    if (!m_joinPending)
    {
        return;
    }
    m_joinPending = false;
    CloseBox(m_joiningMBID,
             "GameListForm::OnAdvertisementEvent m_joiningMBID == INVALID_SF_MESSAGE_BOX_ID "
             "nothing to do");
    const auto* joined = dynamic_cast<const Net::JoinEvent*>(&event);
    if (event.succeeded != 0)
    {
        // Only a join event carries the advertisement. A success without one is treated as an
        // ordinary match and opens the set-up screen.
        if (joined != nullptr && joined->advertisement.matchType == kCoopCampaignMatchType)
        {
            // A co-operative campaign continues from the partner's campaign saves.
            CampaignManager::Destroy();
            CampaignManager::Create();
            TransitionToScreen(kCampaignSaveScreen);
        }
        else
        {
            // Leaving the lobby returns to this list.
            auto* init = new GameSetupForm::InitData();
            init->returnForm = kFormId;
            // The list kind travels with the return form, so that leaving the lobby opens the same
            // list, online or local network, and not the default one.
            init->returnInitData = std::make_unique<InitData>(m_listKind);
            TransitionToScreenWithCallback(kSetupScreen, init);
        }
    }
    else
    {
        const int32_t code = joined != nullptr ? joined->result : Net::JoinEvent::R_Invalid;
        dbTracef("GameListForm::OnAdvertisementEvent - the join failed (%d)", code);
        // A set-up left installed could make the next join be refused, as JoinThroughProgramSetup
        // starts only when there is none.
        if (NetworkMatchSetup::Instance() != nullptr)
        {
            NetworkMatchSetup::Remove();
        }
        MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
        // One failure code closes the joining box without a message of its own; the trace above
        // still records it.
        if (code != kQuietJoinFailure && boxes != nullptr)
        {
            LocString text;
            // No content names are passed, so a data mismatch gets the general "data differ" text
            // here and not the one that lists what is missing.
            BuildJoinFailureText(code, {}, text);
            boxes->CreateSimpleMessageBox(Localizer::GetString(kJoinFailureTitle), text, 3, 0);
        }
    }
}

void GameListForm::OpenGameSetupForm(bool populateComputers, bool demo, const char* returnForm,
                                     int32_t returnData)
{
    auto* init = new GameSetupForm::InitData();
    init->populateComputers = populateComputers ? 1 : 0;
    init->demo = demo ? 1 : 0;
    // A std::string must not be assigned a null pointer, so null becomes an empty name.
    init->returnForm = returnForm != nullptr ? returnForm : "";
    init->returnData = returnData;
    // Compares the text and not the pointer. Only a return to this list needs the list kind; other
    // forms get `returnData` alone.
    if (init->returnForm == kFormId)
    {
        init->returnInitData = std::make_unique<InitData>(m_listKind);
    }
    Net::MatchInterface* match = Match();
    Net::MatchInfo info;
    // The slots are touched only when the match gives its current state and has all the places;
    // otherwise they stay as the match layer has them.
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
    // The options do not depend on the slots: they are sent for any existing match, even when the
    // slot step was skipped.
    if (match != nullptr)
    {
        match->SetOptions(DefaultMatchOptions(0).ToText());
    }
    TransitionToScreenWithCallback(kSetupScreen, init);
}

// ---------------------------------------------------------------------------------------------
// Rows

void GameListForm::PopulateGameList()
{
    // Builds one flat argument list: the selected row and the title, then 11 values for each
    // match, so three matches give 2 + 3 * 11 = 35. The movie can tell the rows apart only by
    // position, so adding, removing or moving a value needs the same change in the movie.
    SFMovie* movie = m_screen.GetMovie();
    const GFxPtr<GFxMovieView> view(movie != nullptr ? movie->GetMovieView() : nullptr);
    if (!view)
    {
        return;
    }
    // The texts must outlive the call: the values point into them.
    std::deque<std::u16string> texts;
    // A deque leaves its elements in place when it grows at the end. In a vector the strings could
    // move, and the pointers already handed to GFx would no longer be valid.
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
        // For a map that this machine lacks, the row shows the advertised map name and a maximum
        // of 0 players.
        const ScenarioInfo scenario = MatchSetupHelpers::FindSetupScenario(advertisement.mapName);
        const bool found = IsScenario(scenario);
        const uint32_t maxPlayers = found ? static_cast<uint32_t>(scenario.GetMaxPlayers()) : 0;
        std::u16string host;
        GetAdvertisementHostName(host, advertisement);
        LocString condition;
        GetWinConditionName(condition, advertisement);
        // Both start at 0 because the colour functions leave them untouched when the win condition
        // is unreadable or unknown to the mod.
        uint32_t primary = 0;
        uint32_t secondary = 0;
        GetWinConditionPrimaryColour(primary, advertisement);
        GetWinConditionSecondaryColour(secondary, advertisement);
        uint32_t observers = 0;
        uint32_t closedObservers = 0;
        uint32_t closedOrComputers = 0;
        const uint32_t players =
            CountAdvertisementSlots(advertisement, observers, closedObservers, closedOrComputers);
        // The observer places left: the match's places less the closed observer slots and the
        // map's players (an unsigned difference; more taken than there are wraps).
        const uint32_t freeObserverPlaces = kMatchPlaces - closedObservers - maxPlayers;
        args.push_back(text(advertisement.sessionName));
        args.push_back(text(found && !scenario.GetName().empty() ? scenario.GetName()
                                                                 : advertisement.mapName));
        args.push_back(text(host));
        args.push_back(text(condition.GetText()));
        args.push_back(GFxValue::MakeNumber(primary));
        args.push_back(GFxValue::MakeNumber(secondary));
        // The places no longer open to a player: 2 users, 1 computer and 1 closed slot show as 4.
        args.push_back(GFxValue::MakeNumber(players + closedOrComputers));
        args.push_back(GFxValue::MakeNumber(maxPlayers));
        args.push_back(GFxValue::MakeNumber(observers));
        args.push_back(GFxValue::MakeNumber(freeObserverPlaces));
        args.push_back(GFxValue::MakeBool(IsAdvertisementPlayable(advertisement)));
    }
    GFxValue result;
    view->Invoke("Receive_PopulateGameList", &result, args.data(),
                 static_cast<uint32_t>(args.size()));
}

void GameListForm::PopulateGameDetails(int32_t index)
{
    // The index comes straight from the movie and the list may have shrunk since the click, so it
    // is checked before it becomes the selection.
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
    // The picture is addressed by the advertised map name, not by the display name shown beside
    // it.
    const std::string picture = "img://" + base::Utf16ToUtf8(advertisement.mapName);
    LocString condition;
    GetWinConditionName(condition, advertisement);
    uint32_t observers = 0;
    uint32_t closedObservers = 0;
    uint32_t closedOrComputers = 0;
    const uint32_t players =
        CountAdvertisementSlots(advertisement, observers, closedObservers, closedOrComputers);
    // The texts are passed as pointers into locals, temporaries and the advertisement, all of
    // which live until this call ends. It therefore needs no text store like the one in
    // PopulateGameList.
    Send("Receive_PopulateGameDetails",
         {GFxValue::MakeNumber(index), GFxValue::MakeStringW(advertisement.sessionName.c_str()),
          GFxValue::MakeStringW(map.c_str()), GFxValue::MakeString(picture.c_str()),
          GFxValue::MakeStringW(condition.GetText().c_str()),
          GFxValue::MakeNumber(players + closedOrComputers),
          GFxValue::MakeNumber(found ? scenario.GetMaxPlayers() : 0),
          GFxValue::MakeNumber(observers)});
}

// ---------------------------------------------------------------------------------------------
// Queries on one advertised match

bool IsAdvertisementPlayable(const Net::AdvertisementInfo& advertisement)
{
    // Playable means two things: the map is found here, first among the set-up's maps and then
    // among the free-for-all ones, and the host's compatibility texts equal those of this machine.
    // Without a network service the answer is false.
    ScenarioInfo scenario = MatchSetupHelpers::FindSetupScenario(advertisement.mapName);
    if (!IsScenario(scenario))
    {
        scenario = MatchSetupHelpers::FindFreeForAllScenario(advertisement.mapName);
    }
    const Net::AdvertisementInterface* advertisements = NetworkAdvertisements();
    if (!IsScenario(scenario) || advertisements == nullptr)
    {
        return false;
    }
    Net::StringTriple local;
    advertisements->GetCompatibilityInfo(local);
    return advertisement.compatibility == local;
}

uint32_t CountAdvertisementSlots(const Net::AdvertisementInfo& advertisement, uint32_t& observers,
                                 uint32_t& closedObservers, uint32_t& closedOrComputers)
{
    // The outputs are reset first, so callers need not clear them. With 2 users, 1 open player
    // slot, 1 computer, 2 closed slots, 1 watching user and 1 closed observer slot, the result is
    // 2, with 1 observer, 1 closed observer and 3 closed or computer slots. The open slot is
    // counted nowhere.
    observers = 0;
    closedObservers = 0;
    closedOrComputers = 0;
    uint32_t players = 0;
    for (const Net::MatchSlotInfo& slot : advertisement.slots)
    {
        switch (slot.status)
        {
            case Net::kSlotPlayer:
                // A player slot with user id 0 is open and waiting, so it adds nothing.
                players += slot.userID != 0 ? 1 : 0;
                break;
            case Net::kSlotClosed:
            case Net::kSlotComputer:
                ++closedOrComputers;
                break;
            case Net::kSlotObserver:
                observers += slot.userID != 0 ? 1 : 0;
                break;
            case Net::kSlotClosedObserver:
                ++closedObservers;
                break;
            default:
                break;
        }
    }
    return players;
}

void GetAdvertisementHostName(std::u16string& out, const Net::AdvertisementInfo& advertisement)
{
    out.clear();
    if (Net::GetAccountInterface().GetUserNameByID(advertisement.hostUserID, out))
    {
        return;
    }
    // Not known to the account service (a local-network host): the name its own slot carries.
    out.clear();
    for (const Net::MatchSlotInfo& slot : advertisement.slots)
    {
        // The test for 0 keeps an advertisement with host id 0 from matching the open slots, whose
        // user id is 0 too. When no slot matches, the name stays empty.
        if (slot.userID != 0 && slot.userID == advertisement.hostUserID)
        {
            out = slot.name;
        }
    }
}

void GetWinConditionName(LocString& out, const Net::AdvertisementInfo& advertisement)
{
    int32_t index = 0;
    // Unreadable options leave `out` as the caller passed it, whereas a readable index that the
    // mod lacks sets an empty text.
    if (!ReadWinConditionOrTrace(advertisement, "GetWinConditionName()", index))
    {
        return;
    }
    std::u16string name;
    if (IsModWinCondition(index))
    {
        ModSetup::Instance()->GetWinConditionTitle(name, index);
    }
    out.SetText(name);
}

void GetWinConditionPrimaryColour(uint32_t& out, const Net::AdvertisementInfo& advertisement)
{
    // `out` is written only for a win condition that the mod knows, so the caller has to give it a
    // starting value.
    int32_t index = 0;
    if (ReadWinConditionOrTrace(advertisement, "GetWinConditionPrimaryColour()", index) &&
        IsModWinCondition(index))
    {
        ModSetup::Instance()->GetWinConditionPrimaryColour(out, index);
    }
}

void GetWinConditionSecondaryColour(uint32_t& out, const Net::AdvertisementInfo& advertisement)
{
    int32_t index = 0;
    if (ReadWinConditionOrTrace(advertisement, "GetWinConditionSecondaryColour()", index) &&
        IsModWinCondition(index))
    {
        ModSetup::Instance()->GetWinConditionSecondaryColour(out, index);
    }
}

bool CompareAdvertisementWinConditions(bool ascending, const Net::AdvertisementInfo& a,
                                       const Net::AdvertisementInfo& b)
{
    // Unreadable options sort as index 0. The reading without a trace is used because a sort
    // compares each match repeatedly, and one bad text would otherwise fill the trace.
    int32_t indexA = 0;
    int32_t indexB = 0;
    if (!ReadWinConditionIndex(a, indexA))
    {
        indexA = 0;
    }
    if (!ReadWinConditionIndex(b, indexB))
    {
        indexB = 0;
    }
    return Ordered(indexA, indexB, ascending);
}

void BuildJoinFailureText(int32_t code, const std::vector<std::u16string>& missingContent,
                          LocString& out)
{
    if (code >= 1 && code <= kLastOwnJoinFailureCode)
    {
        // Code 1 gives text 550100 and code 17 gives 550116. This range is tested first, so it
        // takes precedence over the mismatch case below.
        out = Localizer::GetString(kFirstJoinFailureText + static_cast<uint32_t>(code - 1));
        return;
    }
    if (code != Net::JoinEvent::R_DataCRCMismatch)
    {
        out = Localizer::GetString(kGeneralJoinFailureText);
        return;
    }
    if (missingContent.empty())
    {
        out = Localizer::GetString(kDataDiffersText);
        return;
    }
    std::u16string names;
    for (const std::u16string& name : missingContent)
    {
        // The separator is put before each name but the first, so "Desert" and "Snow" become
        // "Desert, Snow" with nothing at the end.
        names += names.empty() ? name : u", " + name;
    }
    Localizer::FormatText(out, kMissingContentText, std::u16string_view(names));
}

// ---------------------------------------------------------------------------------------------
// The last used map

void GetDefaultHostMap(ScenarioInfo& out)
{
    // The result is the empty scenario when there is no profile, no world manager or no map for
    // the mode; callers have to allow for that.
    out = ScenarioInfo();
    PlayerProfile* profile = PlayerProfileMan::Current();
    const WorldManager* world = WorldManager::Instance();
    if (profile == nullptr || world == nullptr)
    {
        return;
    }
    const ModSetup* mod = ModSetup::Instance();
    // Free-for-all counts when either the mod's game type has one of those bits or the current
    // set-up is chosen as such.
    const bool freeForAll = (mod != nullptr && (static_cast<uint32_t>(mod->GetRecord().gameType) &
                                                ModSetup::kFreeForAllTypes) != 0) ||
                            IsFreeForAllSetupChosen();
    std::string lastUsed;
    // The two modes keep separate keys, so hosting a free-for-all does not overwrite the map
    // remembered for normal matches.
    if (!profile->GetString(kProfileTable, freeForAll ? kLastFreeForAllMapKey : kLastMapKey,
                            lastUsed))
    {
        lastUsed.clear();
    }
    const BastionManager* survival = BastionManager::Instance();
    std::vector<ScenarioInfo> maps;
    // An active survival mode decides the list before free-for-all does, although the remembered
    // name was still read under the key chosen above.
    if (survival != nullptr && survival->IsActive())
    {
        world->GetBastionScenarios(maps);
    }
    else if (freeForAll)
    {
        world->GetFreeForAllScenarios(maps);
    }
    else
    {
        world->GetPvPScenarios(maps);
    }
    if (maps.empty())
    {
        return;
    }
    // The remembered name counts only if it is in the current list, compared without regard to
    // case. A first start, or a map that has since been removed, falls back to the first map of
    // the list.
    const auto found = std::find_if(maps.begin(), maps.end(),
                                    [&lastUsed](const ScenarioInfo& map)
                                    { return base::EqualsNoCase(map.GetFileName(), lastUsed); });
    out = found != maps.end() ? *found : maps.front();
}

void RememberLastUsedMap(const ScenarioInfo& scenario)
{
    // Stores the file name, which is what GetDefaultHostMap compares with. Without a current
    // profile nothing is remembered.
    if (PlayerProfile* profile = PlayerProfileMan::Current())
    {
        profile->SetString(kProfileTable,
                           IsFreeForAllSetupChosen() ? kLastFreeForAllMapKey : kLastMapKey,
                           scenario.GetFileName());
    }
}
