#pragma once

// The player list of the game set-up form ("player_list_panel"): the eight slots of the
// current match with their players, computer players, observers and ready states, kept
// current by the match's updates and by its own frame (a full refresh at most every two
// seconds, the voice indicators in between). A click on a slot opens its popup menu: the host
// opens and closes slots, adds computer players and makes observer slots; every player may
// move to a free slot, open another player's profile and toggle his own ready state. Slot
// changes go through the match layer, which applies them on the host only. Main thread.
//
// The panel's clip raises "OnItemClick" and "OnObserverItemClick" (slot index), "OnReadyClick"
// (slot index), "OnHeroClick" (slot index) and "OnRefereeClick" (slot index); they are bound
// on the form's clip and on the panel's own screen movie (the front end's movie
// "player_list_panel"), which shows one row per slot.

#include <array>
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

class PlayerListPanel : public BaseForm, public Net::MatchListener
{
public:
    static constexpr const char* kFormId = "player_list_panel";
    static constexpr int32_t kSlotCount = 8;
    // A full refresh comes at most this often (seconds of calendar time).
    static constexpr int64_t kFullRefreshSeconds = 2;
    // The panel movie hidden (input off) while a popup menu shows.
    static constexpr int32_t kPopupHiddenPanelSlot = 18;

    // Popup texts.
    static constexpr uint32_t kEasyText = 555026;  // the four computer difficulties in order
    static constexpr uint32_t kNormalText = 555027;
    static constexpr uint32_t kHardText = 555028;
    static constexpr uint32_t kExpertText = 555029;
    static constexpr uint32_t kOpenSlotText = 555003;
    static constexpr uint32_t kCloseSlotText = 555004;
    static constexpr uint32_t kMakeObserverSlotText = 555005;
    static constexpr uint32_t kMoveHereText = 555006;
    static constexpr uint32_t kReadyText = 555020;
    static constexpr uint32_t kNotReadyText = 555021;
    static constexpr uint32_t kInviteText = 9066537;
    static constexpr uint32_t kKickText = 9073920;
    static constexpr uint32_t kMakePlayerSlotText = 9113992;
    static constexpr uint32_t kSwapTitle = 555015;
    static constexpr uint32_t kSwapText = 555016;             // "%1%": the asking player's name
    static constexpr uint32_t kFirstDifficultyName = 555035;  // the popup title, difficulties 0-3
    static constexpr size_t kMaxTitleLength = 260;

    // Calendar time in seconds (tests set their own).
    using Clock = std::function<int64_t()>;

    explicit PlayerListPanel(SFMovie* movie);
    ~PlayerListPanel() override;

    // ---- Form hooks
    // Binds the clip's events, shows the panel's screen and refreshes the whole list.
    void Initialize(const ChildRequest& request) override;
    // Shows the movie of panel slot 18 again (input on) and releases the screen.
    void OnUnload() override;
    // The refresh of the list (full at most every 2 s, else the voice indicators) and the
    // movie of panel slot 18 hidden while a popup menu shows.
    void OnUpdate(float seconds) override;
    // Swap requests (the question box, or refusal with answer 3 while the hero selection
    // shows or a box is open) and match-information updates (a full refresh).
    void OnMatchEvent(const Net::MatchEvent& event) override;

    // ---- Refreshes
    // The free-for-all flags, the player list and the voice indicators.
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

    // ---- Popups
    void ShowSlotPopup(int32_t slotIndex);
    void BuildEmptySlotPopup(bool host, bool observer);
    void BuildClosedSlotPopup(bool observer);
    void BuildComputerSlotPopup(int32_t difficulty);
    void BuildPlayerSlotPopup(bool host, bool observer, bool local, const std::u16string& name,
                              uint64_t userId);

    // ---- Host operations behind the items (the match layer ignores them elsewhere)
    void SetSlotStatus(int32_t slotIndex, int32_t status);
    void SetComputerSlot(int32_t slotIndex, int32_t difficulty);
    // Sends the player-settings request that moves the local player to the selected slot.
    void MoveLocalPlayerToSelectedSlot();

    // ---- State
    int32_t GetSelectedSlot() const { return m_selectedSlot; }
    int32_t GetSwapQuestion() const { return m_swapQuestion; }
    int32_t GetSwapRequest() const { return m_swapRequest; }
    int64_t GetLastRefresh() const { return m_lastRefresh; }
    // The per-slot flags (the referee flags the referee toggle keeps); cleared for a slot
    // that is closed or given to a computer player.
    bool GetSlotFlag(int32_t slotIndex) const;

    // The popup-menu manager the popups go to (null: the front end's) and the clock.
    void SetPopupMenuManager(PopupMenuManager* manager) { m_popupManager = manager; }
    void SetClock(Clock clock);

private:
    // Popup item actions.
    int32_t OnDifficultyItem(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnMoveHereItem(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnOpenSlotItem(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnCloseSlotItem(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnMakeObserverSlotItem(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnMakePlayerSlotItem(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnKickItem(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnInviteItem(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnReadyItem(int32_t index, PopupMenuInfo::ItemData* data);

    void OnSwapRequest(const Net::MatchEvent& event);
    void SendReady(bool ready);
    void ClearSlotFlag(int32_t slotIndex);
    // The rows of the panel's screen movie.
    void ShowRows(const Net::MatchInfo& info);
    PopupMenuManager* PopupManager() const;
    int64_t Now() const;
    void BindEvents();

    int32_t m_selectedSlot = -1;
    int32_t m_swapQuestion = -1;  // the open swap question box
    int32_t m_swapRequest = -1;   // the swap request it answers
    int64_t m_lastRefresh = 0;
    std::array<bool, kSlotCount> m_slotFlags{};  // the ready cache
    Clock m_clock;
    PopupMenuManager* m_popupManager = nullptr;
    FormScreen m_screen{kFormId};
};
