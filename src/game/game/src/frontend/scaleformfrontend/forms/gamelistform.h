#pragma once

// The game list ("game_list_movie"): the matches advertised online, or on the local network,
// one row each, from which the player joins one (a row's double click, or a click then the
// join button) or hosts a new one under a name typed into the front end's input box. Online,
// the name first passes the account's word filter; a name the filter changed is asked for
// again. A join or host shows the joining box (550001/550002, no buttons) until the
// advertisement service answers: success opens "game_setup_movie", failure closes the box and
// says so. Back returns to the main menu. The list is sorted by the column last clicked
// (the match name ignoring case, or the player places), clicking it again turns the order.
// Every button handler refuses while a front-end message box is open. The list stands over
// the transition form's 3D background, without its unit. Main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"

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
    // The main menu's init data on the way back.
    static constexpr int32_t kBackMenuState = 1;

    // The joining box (no buttons) and the box that reports a failed join or host.
    static constexpr uint32_t kJoiningTitle = 550001;
    static constexpr uint32_t kJoiningText = 550002;
    static constexpr uint32_t kFailureTitle = 559095;
    static constexpr uint32_t kFailureText = 559096;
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
    // The sortable columns ("OnClickColumn" with the number).
    enum Column : int32_t
    {
        Column_Name = 0,
        Column_Players = 1,
    };

    // How the list is opened: with the local network's list (1) or the online list (0).
    class InitData : public BaseForm::InitInfoData
    {
    public:
        explicit InitData(uint8_t localNetwork = 0) : localNetwork(localNetwork) {}
        uint8_t localNetwork;
    };

    // The places of one row.
    struct RowCounts
    {
        // Player slots held by a user, closed player slots and computer slots.
        uint32_t players = 0;
        // Observer slots held by a user.
        uint32_t observers = 0;
        // 8 minus the closed observer slots minus the scenario's players, as an unsigned
        // number (a negative difference wraps).
        uint32_t freeObserverPlaces = 0;
    };

    explicit GameListForm(SFMovie* movie);
    // CancelConnection, then the boxes it opened are closed.
    ~GameListForm() override;

    // Show: the init data's local-network flag, the six events bound, the advertisements
    // asked for, the sort shown, the list filled, the host button enabled and the chat lobby
    // shown (unless "nochatlobby").
    void Initialize(const ChildRequest& request) override;
    // CancelConnection, then the screen movie hidden.
    void OnUnload() override;
    // The advertisement service's update: the lists asked for again every kRefreshSeconds,
    // and the service's current list taken; the rows are sent again when it changed.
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
    // Disables the host button and asks for the match's name.
    void OnClickHost(const char* args);
    // "<column>": sorts by that column, ascending first, then turning the order.
    void OnClickColumn(const char* args);

    // The host-name input box's reply.
    void OnHostNameEntered(int32_t accepted, const LocString& text);

    // ---- Network events
    // Join (0) and host (1) answers while the joining box is up; new lists (2).
    void OnAdvertisementEvent(const Net::AdvertisementEvent& event) override;
    // The word filter's answer (13) for the pending host name.
    void OnAccountEvent(const Net::AccountEvent& event) override;

    // ---- Operations
    // Stores the index, plays the click and joins it.
    void SelectAndJoin(int32_t index);
    // Joins the selected entry when it is in the list and its network kind allows (see the
    // join tests); the joining box goes up. Silently nothing otherwise.
    void JoinSelected();
    // Hosts a match of that name (online, or on the local network) and shows the joining
    // box.
    void HostMatch(const std::u16string& name);
    // Sorts the kept list by the column and order and sends the rows.
    void SortList(int32_t column, bool ascending);
    // "Receive_PopulateGameList": the selected index, the list title, then eleven values per
    // advertisement (see RowCounts and the source for their order).
    void PopulateGameList();
    // "Receive_PopulateGameDetails" of a row; nothing for an index outside the list.
    void PopulateGameDetails(int32_t index);
    // Stops a join under way, closes the joining box and forgets a pending host name.
    void CancelConnection();
    // Prepares the match this machine hosts (slots reset, default options published) and
    // moves to "game_setup_movie" with the set-up form's init data.
    void OpenGameSetupForm(bool populateComputers, bool demo, const char* returnForm,
                           int32_t returnData);

    // ---- Row helpers
    // One decimal number ("%d"); false (index 0) otherwise.
    static bool ParseEntryIndex(const char* text, int32_t& index);
    static RowCounts CountPlaces(const Net::AdvertisementInfo& advertisement,
                                 uint32_t scenarioMaxPlayers);
    // The victory condition of the advertisement's options text: its name and its two
    // colours. An unreadable text traces (the secondary colour's trace names the version,
    // maximum players and options) and gives an empty name and colour 0.
    static std::u16string GetWinConditionName(const Net::AdvertisementInfo& advertisement);
    static void GetWinConditionPrimaryColour(uint32_t& out,
                                             const Net::AdvertisementInfo& advertisement);
    static void GetWinConditionSecondaryColour(uint32_t& out,
                                               const Net::AdvertisementInfo& advertisement);
    // The sort orders: match names ignoring case; maximum players, then user-held player
    // slots.
    static bool CompareByName(const Net::AdvertisementInfo& a, const Net::AdvertisementInfo& b,
                              bool ascending);
    static bool CompareByPlayers(const Net::AdvertisementInfo& a, const Net::AdvertisementInfo& b,
                                 bool ascending);

    // ---- State
    int32_t GetSelectedEntry() const { return m_selected; }
    const std::vector<Net::AdvertisementInfo>& GetAdvertisements() const
    {
        return m_advertisements;
    }
    int32_t GetJoiningBoxId() const { return m_joiningBox; }
    bool IsJoining() const { return m_joining; }
    bool IsLocalNetwork() const { return m_localNetwork != 0; }
    const std::u16string& GetHostName() const { return m_hostName; }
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
    // How a named match is hosted (local network or online); by default the front end's
    // host of a network match. Its answer comes as an advertisement host event; false when
    // it was refused at once.
    using HostFunction = std::function<bool(bool localNetwork, const std::u16string& name)>;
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
    // The join tests of the network kinds.
    bool CanJoinOnline() const;
    bool CanJoinLocalNetwork() const;
    bool IsMatchIdle() const;
    // Reads the service's list into m_advertisements (sorted); whether it changed.
    bool RefreshList();
    void ShowHostNameBox(uint32_t text);
    void ShowJoiningBox();
    void CloseJoiningBox();
    void ShowChatLobby();

    FormScreen m_screen{kFormId};
    int32_t m_selected = 0;
    std::vector<Net::AdvertisementInfo> m_advertisements;
    int32_t m_joiningBox = -1;
    bool m_joining = false;
    uint8_t m_localNetwork = 0;
    std::u16string m_hostName;
    bool m_verifyPending = false;
    float m_sinceRefresh = 0.0f;
    int32_t m_sortColumn = Column_Name;
    bool m_sortAscending = true;

    Net::AdvertisementInterface* m_advertisementService = nullptr;
    Net::AccountInterface* m_account = nullptr;
    Net::MatchInterface* m_match = nullptr;
    Net::AutomatchInterface* m_automatch = nullptr;
    HostFunction m_host;
    JoinFunction m_join;
};
