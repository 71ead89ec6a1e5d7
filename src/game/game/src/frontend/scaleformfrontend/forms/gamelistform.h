#pragma once

// The game list ("game_list_movie"): the matches advertised online, or on the local network,
// one row each, from which the player joins one (a row's double click, or a click then the
// join button) or hosts a new one under a name typed into the front end's input box. Online,
// the name first passes the account's word filter; a name the filter flagged is asked for
// again. A join shows the joining box and a host the hosting box (550001/550002, no buttons)
// until the advertisement service answers: success opens "game_setup_movie" (a joined
// co-operative campaign match the campaign save selection), failure closes the box and says
// so. Back returns to the main menu. The list leaves out co-operative campaign matches and
// matches without options, and is sorted by the column last clicked (clicking it again turns
// the order). Every button handler refuses while a front-end message box is open. The list
// stands over the transition form's 3D background, without its unit. Main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"

class ScenarioInfo;

namespace Net
{
class AccountInterface;
class AdvertisementInterface;
class AutomatchInterface;
class MatchInterface;
}  // namespace Net

class GameListForm : public BaseForm, public Net::AdvertisementListener, public Net::AccountListener
{
public:
    static constexpr const char* kFormId = "game_list_movie";
    static constexpr const char* kBackScreen = "main_menu";
    static constexpr const char* kSetupScreen = "game_setup_movie";
    static constexpr const char* kCampaignSaveScreen = "campaign_save_game_selection_form";
    // The main menu's init data on the way back.
    static constexpr int32_t kBackMenuState = 1;

    // The joining and hosting boxes (no buttons), the box of a failed host, and the title of
    // the box of a failed join (its text tells the failure).
    static constexpr uint32_t kJoiningTitle = 550001;
    static constexpr uint32_t kJoiningText = 550002;
    static constexpr uint32_t kFailureTitle = 559095;
    static constexpr uint32_t kFailureText = 559096;
    static constexpr uint32_t kJoinFailureTitle = 550001;
    // A join that failed with this code ends quietly (it was already under way).
    static constexpr int32_t kQuietJoinFailure = 6;
    // The host-name input box: its title, its first text, the text when asked again, and the
    // longest name.
    static constexpr uint32_t kHostNameTitle = 9102996;
    static constexpr uint32_t kHostNameText = 9102997;
    static constexpr uint32_t kHostNameAgainText = 9110573;
    static constexpr int32_t kHostNameLimit = 64;
    // The list's title online and on the local network.
    static constexpr uint32_t kOnlineListTitle = 9110053;
    static constexpr uint32_t kLocalNetworkListTitle = 9110054;
    // Front-end sounds: the click and the screen wipe.
    static constexpr int32_t kClickSound = 2;
    static constexpr int32_t kWipeSound = 17;
    // The chat lobby: panel slot 66 in movie layer 3.
    static constexpr int32_t kChatLobbySlot = 66;
    static constexpr int32_t kChatLobbyLayer = 3;
    // A match has eight places: the players' and the observers' together.
    static constexpr uint32_t kMatchPlaces = 8;
    // A hosted match: eight players at most, match type 1 (a co-operative campaign is 0).
    static constexpr uint32_t kHostMaxPlayers = 8;
    static constexpr int32_t kHostMatchType = 1;
    static constexpr int32_t kCoopCampaignMatchType = 0;
    // The list kinds.
    static constexpr int32_t kListOnline = 0;
    static constexpr int32_t kListLocalNetwork = 1;
    static constexpr int32_t kListUnset = 2;
    // The sortable columns ("OnClickColumn" with the number); kNoColumn keeps the order the
    // service gave.
    enum Column : int32_t
    {
        kNoColumn = -1,
        Column_Name = 0,
        Column_Map = 1,
        Column_Host = 2,
        Column_WinCondition = 3,
        Column_Observers = 4,
        Column_Players = 5,
    };

    // How the list is opened: the online list (0) or the local network's (1).
    class InitData : public BaseForm::InitInfoData
    {
    public:
        explicit InitData(int32_t listKind = kListUnset) : listKind(listKind) {}
        int32_t listKind;
    };

    explicit GameListForm(SFMovie* movie);
    ~GameListForm() override;

    // Show: the init data's list kind, the six events bound, the advertisements asked for,
    // the sort shown, the list refreshed, the host button enabled and the chat lobby shown
    // (unless "nochatlobby").
    void Initialize(const ChildRequest& request) override;
    // CancelConnection, then the screen movie hidden.
    void OnUnload() override;
    // The advertisement service's update: the lists asked for again every kRefreshSeconds;
    // the rows are refreshed when the service's current list changed.
    void OnUpdate(float seconds) override;
    static constexpr float kRefreshSeconds = 5.0f;
    bool ShowsBackdrop() const override { return true; }
    bool KeepsSessionView() const override { return true; }

    // ---- The screen's events
    // "<row index>": the row's details.
    void OnEntryClick(const char* args);
    // "<row index>": SelectAndJoin.
    void OnEntryDoubleClick(const char* args);
    void OnClickBack(const char* args);
    void OnClickJoin(const char* args);
    // Unless a name is under check or the match layer is busy, and when the list's network
    // can be played: disables the host button and asks for the match's name.
    void OnClickHost(const char* args);
    // "<column>": the same column again turns the order, another sorts ascending; the sort
    // is shown and the list refreshed.
    void OnClickColumn(const char* args);

    // The host-name input box's reply.
    void OnHostNameEntered(int32_t accepted, const LocString& text);

    // ---- Network events
    // New lists (2), host answers (1) and the answer of a pending join (0).
    void OnAdvertisementEvent(const Net::AdvertisementEvent& event) override;
    // The word filter's answer (13) for the pending host name; an answer for another text is
    // left alone.
    void OnAccountEvent(const Net::AccountEvent& event) override;

    // ---- Operations
    // Stores the index, plays the click and joins it.
    void SelectAndJoin(int32_t index);
    // Joins the selected entry when it is in the list and its network kind allows; the
    // joining box goes up and the join is pending. Silently nothing otherwise.
    void JoinSelected();
    // Hosts a match of that name on the list's network with the map GetDefaultHostMap gives
    // and shows the hosting box; nothing without a player-versus-player map.
    void Host(const std::u16string& name);
    // Reads the service's list anew, leaves out co-operative campaign matches and matches
    // without options, sorts it, keeps the selected match selected and sends the rows.
    void RefreshGameList();
    // "Receive_ShowSort" with the sort column and order.
    void InvokeShowSort();
    // Sorts `list` by the sort column and order (unstable; no column: unchanged).
    void SortGameList(std::vector<Net::AdvertisementInfo>& list) const;
    // "Receive_PopulateGameList": the selected index, the list title, then eleven values per
    // advertisement (see the source for their order).
    void PopulateGameList();
    // "Receive_PopulateGameDetails" of a row; nothing for an index outside the list.
    void PopulateGameDetails(int32_t index);
    // The closing hook: closes the joining and hosting boxes (the requests themselves go on;
    // their answers then find no box). Nothing while the form manager itself goes.
    void CancelConnection();
    // Prepares the match this machine hosts (slots reset, default options published) and
    // moves to "game_setup_movie" with the set-up form's init data.
    void OpenGameSetupForm(bool populateComputers, bool demo, const char* returnForm,
                           int32_t returnData);

    // ---- Row helpers
    // One decimal number ("%d"); false (index 0) otherwise.
    static bool ParseEntryIndex(const char* text, int32_t& index);

    // ---- State
    int32_t GetSelectedEntry() const { return m_selected; }
    const std::vector<Net::AdvertisementInfo>& GetAdvertisements() const
    {
        return m_advertisements;
    }
    int32_t GetJoiningBoxId() const { return m_joiningMBID; }
    int32_t GetHostingBoxId() const { return m_hostingMBID; }
    bool IsJoinPending() const { return m_joinPending; }
    int32_t GetListKind() const { return m_listKind; }
    bool IsLocalNetwork() const { return m_listKind == kListLocalNetwork; }
    const std::u16string& GetPendingHostName() const { return m_pendingHostName; }
    int32_t GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_sortAscending; }
    const FormScreen& GetScreen() const { return m_screen; }

    // ---- What the list reaches (tests replace them; the network manager's by default)
    void SetAdvertisementInterface(Net::AdvertisementInterface* advertisements)
    {
        m_advertisementService = advertisements;
    }
    void SetAccount(Net::AccountInterface* account) { m_account = account; }
    void SetMatch(Net::MatchInterface* match) { m_match = match; }
    void SetAutomatch(Net::AutomatchInterface* automatch) { m_automatch = automatch; }
    // How a named match is hosted on a map (list kind, name, map file name); by default the
    // front end's host of a network match. Its answer comes as an advertisement host event;
    // false when it was refused at once (then reported as a failed host).
    using HostFunction = std::function<bool(int32_t listKind, const std::u16string& name,
                                            const std::u16string& mapName)>;
    void SetHostFunction(HostFunction host) { m_host = std::move(host); }
    // How an advertisement is joined; by default the advertisement service's join, followed
    // by the program's network match set-up. Its answer comes as an advertisement join event.
    using JoinFunction = std::function<void(const Net::AdvertisementInfo& advertisement)>;
    void SetJoinFunction(JoinFunction join) { m_join = std::move(join); }

private:
    Net::AdvertisementInterface* Advertisements() const;
    Net::AccountInterface& Account() const;
    Net::MatchInterface* Match() const;
    Net::AutomatchInterface* Automatch() const;
    bool Send(const char* function, std::initializer_list<GFxValue> args);
    static bool RefusedForMessageBox(const char* handler);
    // Whether the network of a list or advertisement kind (0 online, 1 local network) can be
    // played now; other kinds can.
    bool CanPlayOnKind(uint32_t kind) const;
    bool CanPlayOnline() const;
    bool CanPlayOnLocalNetwork() const;
    bool IsMatchIdle() const;
    // The service's list of the list kind with the unlisted matches left out; false when the
    // service gave none.
    bool ReadGameList(std::vector<Net::AdvertisementInfo>& out);
    void ShowHostNameBox(uint32_t text);
    void OnHostFailed();
    // Opens a box without buttons (550001/550002) and answers its id (-1 without boxes).
    static int32_t ShowConnectingBox();
    // Deactivates the box and sets the id to -1; the trace when there is none.
    static void CloseBox(int32_t& id, const char* trace);
    void ShowChatLobby();

    FormScreen m_screen{kFormId};
    int32_t m_selected = -1;
    std::vector<Net::AdvertisementInfo> m_advertisements;
    int32_t m_joiningMBID = -1;
    int32_t m_hostingMBID = -1;
    bool m_joinPending = false;
    int32_t m_sortColumn = kNoColumn;
    bool m_sortAscending = false;
    int32_t m_listKind = kListUnset;
    std::u16string m_pendingHostName;
    float m_sinceRefresh = 0.0f;

    Net::AdvertisementInterface* m_advertisementService = nullptr;
    Net::AccountInterface* m_account = nullptr;
    Net::MatchInterface* m_match = nullptr;
    Net::AutomatchInterface* m_automatch = nullptr;
    HostFunction m_host;
    JoinFunction m_join;
};

// ---- Queries on one advertised match (the rows, the details and the sort use them)

// Whether this machine can play the match: its map is known here (the multiplayer lookup,
// the test and player-versus-player maps, then the free-for-all maps) and its build record
// equals the local one the advertisement service reports.
bool IsAdvertisementPlayable(const Net::AdvertisementInfo& advertisement);
// The player slots held by a user. The counters (each set from 0): observers (observer
// slots held by a user), closed observer slots, and closed player and computer slots.
uint32_t CountAdvertisementSlots(const Net::AdvertisementInfo& advertisement, uint32_t& observers,
                                 uint32_t& closedObservers, uint32_t& closedOrComputers);
// The host's display name from the account service; a host it does not know (on the local
// network) by the name of the host's own slot.
void GetAdvertisementHostName(std::u16string& out, const Net::AdvertisementInfo& advertisement);
// The win condition of the advertisement's options text: its name and its two colours. An
// unreadable text traces (with the version, maximum players and options) and leaves `out`
// unchanged; an index the game mod lacks leaves the name empty and a colour unchanged.
void GetWinConditionName(LocString& out, const Net::AdvertisementInfo& advertisement);
void GetWinConditionPrimaryColour(uint32_t& out, const Net::AdvertisementInfo& advertisement);
void GetWinConditionSecondaryColour(uint32_t& out, const Net::AdvertisementInfo& advertisement);
// The order by the win-condition index of the options texts (0 for an unreadable one): with
// `ascending` whether a's is smaller, otherwise whether it is larger.
bool CompareAdvertisementWinConditions(bool ascending, const Net::AdvertisementInfo& a,
                                       const Net::AdvertisementInfo& b);
// The text of a failed join: the message of the failure code, the missing content's names
// joined by commas where the code names missing content.
void BuildJoinFailureText(int32_t code, const std::vector<std::u16string>& missingContent,
                          LocString& out);

// ---- The last used map of the current profile

// The map a new match starts with: the profile's last used map ("live", "LastUsedFFAMapName"
// for a free-for-all set-up, else "LastUsedMapName") in the mode's list (survival while the
// survival mode plays, else free-for-all, else player versus player), else the list's first
// map. The empty scenario without a profile or maps.
void GetDefaultHostMap(ScenarioInfo& out);
// Stores the map's file name as the profile's last used map of the current set-up (nothing
// without a profile).
void RememberLastUsedMap(const ScenarioInfo& scenario);
