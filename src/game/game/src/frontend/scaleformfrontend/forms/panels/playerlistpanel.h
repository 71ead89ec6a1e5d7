#pragma once

// The player list of the game set-up form ("player_list_panel"): the eight slots of the
// current match with their players, computer players, observers and ready states, kept
// current by the match's updates and by its own frame (a full refresh at most every two
// seconds, the voice indicators in between). A click on a slot opens its popup menu: the host
// opens and closes slots, adds computer players, opens the observer slots, kicks players and
// swaps places with a computer player; every player may invite a friend (online), move to a
// free slot, ask another player to swap, open his profile and toggle his own ready state. Slot
// changes go through the match layer, which applies them on the host only; a request the
// match layer refuses is traced and the menu goes on as if it had been taken (the match's next
// update shows the slots as they are). Main thread.
//
// The panel's clip raises "OnItemClick" and "OnObserverItemClick" (slot index), "OnReadyClick"
// (slot index), "OnHeroClick" (slot index) and "OnRefereeClick" (slot index); they are bound
// on the form's clip and on the panel's own screen movie (the front end's movie
// "player_list_panel"), which shows one row per slot.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "shared/network/core/listener.h"

namespace Net
{
class MatchInfo;
class MatchSlotInfo;
}  // namespace Net

// The name of a computer player of that difficulty (0 to 3: strings 555035 to 555038) copied
// into `buffer` (cut to `size` - 1 characters and ended); any other difficulty gives an empty
// text. Returns `buffer`; nothing is written when `size` is 0.
char16_t* GetComputerPlayerName(int32_t difficulty, char16_t* buffer, size_t size);

// Turns every closed observer slot (status 6) of the current match into an open observer slot
// (status 5), in slot order, keeping its team, hero and race, with difficulty 0, no user and
// empty extra data. Host only (the match layer refuses it elsewhere; each refusal is traced).
void OpenObserverSlots();

// Where a change of the local player's ready state comes from: 1 the popup menu's ready
// entry (never changes the host's own state), 0 the other callers.
constexpr int32_t kReadySourceOther = 0;
constexpr int32_t kReadySourcePopupMenu = 1;
// Asks the match to set the local profile's player ready or not ready, unless the local user
// hosts the match and the source is the popup menu. False when nothing was asked (no match,
// no local player in it, or the host's popup entry).
bool SetLocalReadyState(int32_t source, bool ready);

class PlayerListPanel : public BaseForm, public Net::MatchListener
{
public:
    static constexpr const char* kFormId = "player_list_panel";
    static constexpr int32_t kSlotCount = 8;
    // A full refresh comes at most this often (seconds of calendar time).
    static constexpr int64_t kFullRefreshSeconds = 2;
    // The panel movie hidden (input off) while a popup menu shows.
    static constexpr int32_t kPopupHiddenPanelSlot = 18;
    // The form whose match updates refresh this list in place of its own refresh.
    static constexpr const char* kOptionsPanelFormId = "game_options_panel";

    // Popup texts.
    static constexpr uint32_t kEasyText = 555026;  // the four computer difficulties in order
    static constexpr uint32_t kNormalText = 555027;
    static constexpr uint32_t kHardText = 555028;
    static constexpr uint32_t kExpertText = 555029;
    static constexpr uint32_t kOpenSlotText = 555003;
    static constexpr uint32_t kCloseSlotText = 555004;
    // An empty slot's "move here" and a computer slot's "swap with the computer player".
    static constexpr uint32_t kTakeSlotText = 555005;
    static constexpr uint32_t kMoveRequestText = 555006;  // another player's slot
    static constexpr uint32_t kReadyText = 555020;
    static constexpr uint32_t kNotReadyText = 555021;
    static constexpr uint32_t kInviteText = 9066537;
    static constexpr uint32_t kKickText = 9073920;
    static constexpr uint32_t kOpenObserverSlotsText = 9113992;
    static constexpr uint32_t kSwapTitle = 555015;
    static constexpr uint32_t kSwapText = 555016;             // "%1%": the asking player's name
    static constexpr uint32_t kFirstDifficultyName = 555035;  // difficulties 0-3
    // The computer slot menu's title (its computer player's name) keeps at most this much.
    static constexpr size_t kMaxTitleLength = 260;
    // The reason text of a kick from the menu.
    static constexpr const char* kKickReason = "PlayerListPanel::OnKickPlayer";

    // Calendar time in seconds (tests set their own).
    using Clock = std::function<int64_t()>;

    explicit PlayerListPanel(SFMovie* movie);
    ~PlayerListPanel() override;

    // ---- Form hooks
    // Binds the clip's events, shows the panel's screen and refreshes the whole list.
    void Initialize(const ChildRequest& request) override;
    // The closing hook: shows the movie of panel slot 18 again (input on) and releases the
    // screen.
    void OnUnload() override;
    // The refresh of the list (full at most every 2 s, else the voice indicators) and the
    // movie of panel slot 18 hidden while a popup menu shows.
    void OnUpdate(float seconds) override;
    // Swap requests (the question box; refused with answer 3 while the hero selection shows or
    // the swap box is open) and match-information updates (a full refresh, unless the front
    // end holds the game options panel, which refreshes the list itself).
    void OnMatchEvent(const Net::MatchEvent& event) override;

    // ---- Refreshes
    // The free-for-all flags, the player list, the voice indicators and the screen's rows.
    void RefreshAll();
    // One "Receive_UpdateVoice" per match player: slot index, observer slot, voice state.
    void RefreshVoice();

    // ---- Clip events (the text is the slot index in decimal)
    void OnSlotClicked(const char* text);
    void OnReadyClicked(const char* text);
    void OnHeroClicked(const char* text);
    void OnRefereeClicked(const char* text);
    // The reply of the swap question box.
    void OnSwapAnswer(int32_t boxId, int32_t result);

    // ---- Menus (each remembers nothing itself: ShowSlotPopup remembers the slot)
    void ShowSlotPopup(int32_t slotIndex);
    // A slot of status 0 or 5 without a user; `observer`: the slot's status is 5.
    void BuildOpenSlotMenu(bool host, bool observer);
    void BuildClosedSlotPopup(bool observer);
    void BuildComputerSlotPopup(int32_t difficulty);
    void BuildPlayerSlotPopup(bool host, bool observer, bool local, const std::u16string& name,
                              uint64_t userId);
    // Appends the entries 555026 to 555029: the remembered slot becomes a computer player of
    // difficulty 0 to 3.
    void AddDifficultyItems(PopupMenuInfo& menu);

    // ---- Entry results (each gets the chosen entry's index and data; 1 when it acted)
    int32_t OnInviteItem(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnOpenSlotItem(int32_t index, PopupMenuInfo::ItemData* data);   // ObserverSlotItemData
    int32_t OnCloseSlotItem(int32_t index, PopupMenuInfo::ItemData* data);  // ObserverSlotItemData
    int32_t OnKickPlayer(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnOpenObserverSlotsItem(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnReadyStateItem(int32_t index, PopupMenuInfo::ItemData* data);  // ReadyStateItemData
    int32_t OnSwapWithComputerItem(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnDifficulty3Item(int32_t index, PopupMenuInfo::ItemData* data);

    // ---- Host operations behind the entries (the match layer refuses them elsewhere)
    void SetSlotStatus(int32_t slotIndex, int32_t status);
    // Keeps the slot's team, hero and race; a random race gets fresh metadata with a drawn
    // race and hero.
    void SetComputerSlot(int32_t slotIndex, int32_t difficulty);
    // Sends the player-settings request that moves the local player to the remembered slot.
    void MoveLocalPlayerToSelectedSlot();

    // ---- State
    // The slot the open menu acts on; -1 none.
    int32_t GetSelectedSlot() const { return m_selectedSlot; }
    int32_t GetSwapQuestion() const { return m_swapQuestion; }
    int32_t GetSwapRequest() const { return m_swapRequest; }
    int64_t GetLastRefresh() const { return m_lastRefresh; }
    // The referee marks (the referee toggle keeps them); cleared for a slot that is closed or
    // given to a computer player, and for the host's own slot when he swaps with a computer.
    bool GetSlotFlag(int32_t slotIndex) const;

    // The popup-menu manager the popups go to (null: the front end's) and the clock.
    void SetPopupMenuManager(PopupMenuManager* manager) { m_popupManager = manager; }
    void SetClock(Clock clock);

private:
    // The results of the difficulty entries 0 to 2 (the entry's data holds the difficulty)
    // and the one all four share.
    int32_t OnDifficultyItem(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t ChooseDifficulty(int32_t difficulty);
    int32_t OnMoveHereItem(int32_t index, PopupMenuInfo::ItemData* data);

    void OnSwapRequest(const Net::MatchEvent& event);
    void ClearSlotFlag(int32_t slotIndex);
    // The rows of the panel's screen movie.
    void ShowRows(const Net::MatchInfo& info);
    PopupMenuManager* PopupManager() const;
    int64_t Now() const;
    void BindEvents();

    int32_t m_selectedSlot = -1;
    int32_t m_swapQuestion = -1;                 // the open swap question box
    int32_t m_swapRequest = -1;                  // the swap request it answers
    int64_t m_lastRefresh = 0;                   // set at construction, then by each full refresh
    std::array<bool, kSlotCount> m_slotFlags{};  // the referee marks
    Clock m_clock;
    PopupMenuManager* m_popupManager = nullptr;
    FormScreen m_screen{kFormId};
};
