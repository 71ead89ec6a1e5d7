/*
 * Drives the lobby's list of match slots: it draws the slot rows and voice states, opens a popup
 * menu for a clicked slot and turns the chosen entry into requests to the match layer. Reads start
 * from a fresh Net::MatchInfo snapshot, and slot pointers lead into that snapshot. ShowSlotPopup
 * stores the clicked slot in m_selectedSlot, the menu builders attach the entry handlers, and
 * those handlers act on the stored slot later. Changes come back through OnMatchEvent, while
 * OnUpdate repeats a full refresh on a timer. Swap requests run beside this path through one
 * message box, tracked by m_swapQuestion and m_swapRequest.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/playerlistpanel.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/popuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/heroselection.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/onlinehelpers.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
constexpr int32_t kClickSound = 2;
constexpr int32_t kToggleOffSound = 4;
constexpr int32_t kToggleOnSound = 5;
// Swap answers of the match layer.
constexpr uint32_t kSwapAccepted = 1;
constexpr uint32_t kSwapRefused = 2;
constexpr uint32_t kSwapBusy = 3;
constexpr uint8_t kKeep = 255;  // team, hero or race left as the slot has it
// The ready button's colours on the panel's screen.
constexpr uint32_t kReadyColour = 0xFF2E8B3Au;
constexpr uint32_t kNotReadyColour = 0xFF5A5A5Au;
constexpr uint32_t kReadyRowText = 555020;
constexpr uint32_t kNotReadyRowText = 555021;

// The interface is fetched anew on each call and may be null, so callers test it before use.
Net::MatchInterface* Match()
{
    return FEHelper::GetMatchInterface();
}

// An id of 0 stands for no user: FindUserSlot, SetLocalReadyState and OnSwapWithComputerItem turn
// it away.
uint64_t LocalUserId()
{
    return FEHelper::GetLocalUserID();
}

// Fills out with a snapshot of the match. False means there is no match or it gave no description,
// and then out must not be read. The snapshot does not follow later changes, so code that needs
// the effect of a request reads again, as PlaceUserInSlot does.
bool ReadMatch(Net::MatchInfo& out)
{
    const Net::MatchInterface* match = Match();
    return match != nullptr && match->GetMatchInfo(out);
}

// The slot of the user in the match; null when he holds none.
const Net::MatchSlotInfo* FindUserSlot(const Net::MatchInfo& info, uint64_t user)
{
    // An open slot also carries user id 0, so a search for 0 would hand back an open slot as if it
    // were the user's seat.
    if (user == 0)
    {
        return nullptr;
    }
    const auto found =
        std::find_if(info.slots.begin(), info.slots.end(),
                     [user](const Net::MatchSlotInfo& s) { return s.userID == user; });
    // The pointer leads into info.slots, so it is valid only while the caller's snapshot lives
    // unchanged.
    return found != info.slots.end() ? &*found : nullptr;
}

// The slot of that index; null outside the slot list.
const Net::MatchSlotInfo* SlotAt(const Net::MatchInfo& info, int32_t slotIndex)
{
    // The value -1, which m_selectedSlot holds when no slot is chosen, gives null, so handlers can
    // pass the stored index without testing it first. With 8 slots, 7 gives the last one and 8
    // gives null.
    return slotIndex >= 0 && static_cast<size_t>(slotIndex) < info.slots.size()
               ? &info.slots[static_cast<size_t>(slotIndex)]
               : nullptr;
}

// Sets a slot through the match layer (null metadata keeps the slot's). The answer is the
// slot's resulting status: another one than asked means the match refused the change (a
// client, the last open slot, a slot out of range), which is traced. True when it was taken.
bool ChangeSlot(Net::MatchInterface& match, const char* caller, int32_t slotIndex, int32_t status,
                uint8_t team, uint8_t hero, uint8_t race, uint8_t difficulty,
                const std::vector<uint8_t>* metaData)
{
    const int32_t result =
        match.SetSlot(slotIndex, status, team, hero, race, difficulty, metaData, false, false);
    if (result != status)
    {
        dbTracef("PlayerListPanel::%s - the match refused status %d for slot %d (it stays %d)",
                 caller, status, slotIndex, result);
        return false;
    }
    return true;
}

// Asks the match to seat the user in the slot with those choices. The host's own request is
// handled at once, so on the host the slot is read back and a refusal traced; a client's
// request goes to the host and comes back with the match's update.
void PlaceUserInSlot(Net::MatchInterface& match, const char* caller, uint64_t user,
                     int32_t slotIndex, uint8_t team, uint8_t hero, uint8_t race,
                     const std::vector<uint8_t>& metaData)
{
    match.RequestSlot(user, slotIndex, team, hero, race, metaData);
    if (!match.IsHost())
    {
        return;
    }
    Net::MatchInfo after;
    // The caller's snapshot was taken before the request, so the check needs a new one. An
    // unreadable match, a missing slot or another user in the seat all count as a refusal.
    const Net::MatchSlotInfo* seat = match.GetMatchInfo(after) ? SlotAt(after, slotIndex) : nullptr;
    if (seat == nullptr || seat->userID != user)
    {
        dbTracef("PlayerListPanel::%s - the match refused to seat the local player in slot %d",
                 caller, slotIndex);
    }
}

// The slot index of a clip event: its leading decimal number.
bool ParseSlotIndex(const char* text, int32_t& out)
{
    return FEOverlayLayout::ReadInteger(text, out);
}

// Covers the open and the closed kind of observer slot, whether or not somebody sits there.
bool IsObserverStatus(int32_t status)
{
    return status == Net::kSlotObserver || status == Net::kSlotClosedObserver;
}

LocString Text(uint32_t id)
{
    return Localizer::GetString(id);
}

// The computer difficulty of a difficulty item, from its place among the items of texts
// 555026 to 555029.
struct DifficultyItemData : PopupMenuInfo::ItemData
{
    explicit DifficultyItemData(int32_t value) : difficulty(value) {}
    // Holds 0 to 2 for the entries built here; level 3 has its own handler and needs no item data.
    int32_t difficulty;
};

int64_t CalendarSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Life

PlayerListPanel::PlayerListPanel(SFMovie* movie)
    : BaseForm(movie), m_lastRefresh(CalendarSeconds()), m_clock(&CalendarSeconds)
{
}

PlayerListPanel::~PlayerListPanel() = default;

// An empty function brings back the calendar clock, so m_clock can be called without a test. The
// wait for the next full refresh restarts at the new clock's time, because a time taken from the
// old clock cannot be compared with it.
void PlayerListPanel::SetClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(&CalendarSeconds);
    m_lastRefresh = Now();
}

int64_t PlayerListPanel::Now() const
{
    return m_clock();
}

// A manager set on this panel goes before the front end's shared one. The result can be null,
// which the callers test.
PopupMenuManager* PlayerListPanel::PopupManager() const
{
    return m_popupManager != nullptr ? m_popupManager : FEHelper::GetPopupMenuManager();
}

// An index outside 0 to kSlotCount - 1 reads as false instead of reaching past the array.
bool PlayerListPanel::GetSlotFlag(int32_t slotIndex) const
{
    return slotIndex >= 0 && slotIndex < kSlotCount && m_slotFlags[static_cast<size_t>(slotIndex)];
}

// Indices out of range are ignored, so a caller may pass one that was checked against the match's
// slot list but not against kSlotCount.
void PlayerListPanel::ClearSlotFlag(int32_t slotIndex)
{
    if (slotIndex >= 0 && slotIndex < kSlotCount)
    {
        m_slotFlags[static_cast<size_t>(slotIndex)] = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Hooks

void PlayerListPanel::BindEvents()
{
    struct Binding
    {
        const char* event;
        void (PlayerListPanel::*handler)(const char*);
    };
    // Ordinary and observer slots share one click handler: the slot's status, not the event's
    // name, decides later which menu appears.
    static constexpr Binding kBindings[] = {
        {"OnItemClick", &PlayerListPanel::OnSlotClicked},
        {"OnObserverItemClick", &PlayerListPanel::OnSlotClicked},
        {"OnReadyClick", &PlayerListPanel::OnReadyClicked},
        {"OnHeroClick", &PlayerListPanel::OnHeroClicked},
        {"OnRefereeClick", &PlayerListPanel::OnRefereeClicked},
    };
    for (const Binding& binding : kBindings)
    {
        // Each handler is attached twice, to the form and to the panel's own screen, so a click
        // from either source ends in the same method.
        RegisterHandler(binding.event, EventDelegate(this, binding.handler));
        m_screen.Bind(binding.event, fastdelegate::MakeDelegate(this, binding.handler));
    }
}

void PlayerListPanel::Initialize(const ChildRequest& /*request*/)
{
    // The handlers are in place before the screen is shown. The full refresh at the end covers the
    // first interval, since OnUpdate measures from the time stored at construction or in SetClock.
    BindEvents();
    m_screen.Show();
    RefreshAll();
}

void PlayerListPanel::OnUnload()
{
    // OnUpdate may have hidden this movie for an open popup. No later update of this panel would
    // bring it back, so it is returned visible and with pointer input.
    if (SFMovie* movie = FindPanelMovie(kPopupHiddenPanelSlot))
    {
        movie->SetVisible(true);
        movie->SetPointerInputEnabled(true);
    }
    m_screen.Release();
}

void PlayerListPanel::OnUpdate(float /*seconds*/)
{
    // The voice states are refreshed in all three branches, as RefreshAll includes them; only the
    // full refresh waits for kFullRefreshSeconds. With the last refresh at 1000 and the clock now
    // at 400, the wait restarts at 400 instead of lasting 600 seconds longer.
    const int64_t now = Now();
    if (now < m_lastRefresh)
    {
        // A clock set back would hold the next full refresh until it caught up: the wait
        // starts again from now.
        m_lastRefresh = now;
        RefreshVoice();
    }
    else if (now - m_lastRefresh < kFullRefreshSeconds)
    {
        RefreshVoice();
    }
    else
    {
        RefreshAll();
        // Stores the time read before the refresh, so the duration of the refresh does not
        // lengthen the interval. A refresh caused by a match event does not move this mark.
        m_lastRefresh = now;
    }

    if (SFMovie* movie = FindPanelMovie(kPopupHiddenPanelSlot))
    {
        // The movie's state is derived from the popup's on every update, so it comes back after
        // the popup closes without a close callback. With no popup manager the movie stays
        // visible.
        const PopupMenuManager* popup = PopupManager();
        const bool popupShown = popup != nullptr && popup->IsShown();
        movie->SetVisible(!popupShown);
        movie->SetPointerInputEnabled(!popupShown);
    }
}

void PlayerListPanel::OnMatchEvent(const Net::MatchEvent& event)
{
    switch (event.type)
    {
        case Net::kMatchEventSwapSlotRequest:
            OnSwapRequest(event);
            break;
        case Net::kMatchEventMatchInfoUpdated:
        {
            // The game options panel refreshes the list on its own update; only this panel's
            // screen rows (which mirror that list) follow the new description.
            const FormManager* forms = FormManager::GetFrontEndInstance();
            if (forms != nullptr && forms->FindForm(kOptionsPanelFormId) != nullptr)
            {
                Net::MatchInfo info;
                if (ReadMatch(info))
                {
                    ShowRows(info);
                }
                break;
            }
            RefreshAll();
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Refreshes

void PlayerListPanel::RefreshAll()
{
    // The lobby helper runs whether or not a match can be read, and RefreshVoice makes its own
    // test. Only the rows need the snapshot below, so without one they keep what they last showed.
    FEHelpers::RefreshLobbyModeAndPlayers(*this);
    RefreshVoice();
    Net::MatchInfo info;
    if (ReadMatch(info))
    {
        ShowRows(info);
    }
}

void PlayerListPanel::RefreshVoice()
{
    Net::MatchInterface* match = Match();
    Net::MatchInfo info;
    if (match == nullptr || !match->GetMatchInfo(info))
    {
        return;
    }
    Net::VoiceInterface* voice = FEHelper::GetVoiceInterface();
    std::vector<Net::MatchPlayerInfo> players;
    match->GetPlayers(players);
    for (const Net::MatchPlayerInfo& player : players)
    {
        const Net::MatchSlotInfo* slot = FindUserSlot(info, player.userID);
        if (slot == nullptr)
        {
            continue;  // not seated yet
        }
        // Without a voice interface a state is still sent, as kTalkerNoVoice, so that a state
        // shown earlier is overwritten.
        const int32_t state = voice != nullptr ? voice->GetTalkerState(player.userID)
                                               : Net::VoiceInterface::kTalkerNoVoice;
        UpdateVoice(slot->slotIndex, slot->status == Net::kSlotObserver, state);
    }
}

void PlayerListPanel::ShowRows(const Net::MatchInfo& info)
{
    FormScreenMovie* movie = m_screen.GetMovie();
    if (movie == nullptr)
    {
        return;
    }
    const uint64_t localUser = LocalUserId();
    // Runs over the screen's fixed kSlotCount rows rather than the match's slots, so rows left
    // from a larger match are emptied. With 6 slots, rows 0 to 5 are filled and those from 6 on
    // get empty texts and a final false. Slots past kSlotCount are not drawn.
    for (int32_t index = 0; index < kSlotCount; ++index)
    {
        // The row number is part of the function's name: row 2 calls Receive_ShowSlot2. Both calls
        // below must pass the same five arguments in the same order: name, hero, ready text,
        // colour and whether the match has the slot.
        const std::string function = "Receive_ShowSlot" + std::to_string(index);
        if (static_cast<size_t>(index) >= info.slots.size())
        {
            SFCallInvoke(
                movie, function.c_str(),
                {GFxValue::MakeStringW(u""), GFxValue::MakeStringW(u""), GFxValue::MakeStringW(u""),
                 GFxValue::MakeNumber(kNotReadyColour), GFxValue::MakeBool(false)});
            continue;
        }
        const Net::MatchSlotInfo& slot = info.slots[static_cast<size_t>(index)];
        // An open slot has the player status with user id 0, so the status alone would give it a
        // hero and a ready text. A computer counts as seated without a user id; for open, closed
        // and observer slots both texts stay empty.
        const bool seated = (slot.status == Net::kSlotPlayer && slot.userID != 0) ||
                            slot.status == Net::kSlotComputer;
        const std::u16string name = FEHelpers::GetSlotDisplayName(slot, localUser);
        std::u16string hero;
        std::u16string ready;
        bool isReady = false;
        if (seated)
        {
            const FEHelpers::SlotHeroDisplay display =
                FEHelpers::GetSlotHeroDisplay(slot.raceID, slot.factionID);
            hero = display.raceText + u" - " + display.heroText;
            // A computer player is shown as ready whatever its isReady field says.
            isReady = slot.isReady || slot.status == Net::kSlotComputer;
            ready = Text(isReady ? kReadyRowText : kNotReadyRowText).GetText();
        }
        SFCallInvoke(movie, function.c_str(),
                     {GFxValue::MakeStringW(name.c_str()), GFxValue::MakeStringW(hero.c_str()),
                      GFxValue::MakeStringW(ready.c_str()),
                      GFxValue::MakeNumber(isReady ? kReadyColour : kNotReadyColour),
                      GFxValue::MakeBool(true)});
    }
}

// ---------------------------------------------------------------------------------------------
// Clip events

void PlayerListPanel::OnSlotClicked(const char* text)
{
    // Text without a leading number opens no menu, but the click sound plays either way.
    int32_t slot = 0;
    if (ParseSlotIndex(text, slot))
    {
        ShowSlotPopup(slot);
    }
    PlayFrontEndSound(kClickSound);
}

void PlayerListPanel::OnReadyClicked(const char* text)
{
    int32_t slot = 0;
    if (!ParseSlotIndex(text, slot))
    {
        return;
    }
    Net::MatchInfo info;
    // The parsed number only shows that the event is well formed. The state that gets toggled is
    // the local player's own, whichever slot the text names.
    const Net::MatchSlotInfo* local = ReadMatch(info) ? FindUserSlot(info, LocalUserId()) : nullptr;
    if (local == nullptr)
    {
        return;
    }
    const bool ready = !local->isReady;
    // The source kReadySourceOther lets the host through as well; from the popup menu
    // SetLocalReadyState would turn him away.
    SetLocalReadyState(kReadySourceOther, ready);
    PlayFrontEndSound(ready ? kToggleOnSound : kToggleOffSound);
}

void PlayerListPanel::OnHeroClicked(const char* text)
{
    int32_t slot = 0;
    // The hero selection opens on the parent form, so a panel without a parent ignores the click.
    if (!ParseSlotIndex(text, slot) || GetParent() == nullptr)
    {
        return;
    }
    FEHelpers::OpenHeroSelectionForSlot(*GetParent(), slot, FEHelpers::HeroSelection::kNoRace,
                                        FEHelpers::HeroSelectionPanelAccess::Delegate());
}

void PlayerListPanel::OnRefereeClicked(const char* text)
{
    // The span lends the panel's own flag array, so the helper can change m_slotFlags in place and
    // GetSlotFlag sees the result. The text is handed over unparsed.
    FEHelper::Receive_SetReferee(*this, std::span<bool>(m_slotFlags), text);
}

// ---------------------------------------------------------------------------------------------
// Slot swaps

void PlayerListPanel::OnSwapRequest(const Net::MatchEvent& event)
{
    // The cast tests the event's real class. An event with the swap type but another class gives
    // null and is dropped without a reply.
    const auto* swap = dynamic_cast<const Net::SwapSlotRequestEvent*>(&event);
    Net::MatchInterface* match = Match();
    if (swap == nullptr || match == nullptr)
    {
        return;
    }
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    const bool heroSelectShown =
        GetParent() != nullptr && FEHelpers::IsHeroSelectionShown(*GetParent());
    // One question at a time: m_swapQuestion and m_swapRequest have room for one box and one
    // request. A second request, one that arrives during hero selection or one without a message
    // box manager is answered as busy at once, so the requester gets an answer rather than
    // silence.
    if (heroSelectShown || m_swapQuestion != -1 || boxes == nullptr)
    {
        match->ReplySwapSlot(swap->request.requestID, kSwapBusy);
        return;
    }
    LocString question;
    Localizer::FormatText(question, kSwapText, swap->request.requesterName);
    // The answer handler receives just the box id and the result, so the request's id is kept here
    // until OnSwapAnswer replies to it.
    m_swapRequest = static_cast<int32_t>(swap->request.requestID);
    m_swapQuestion = boxes->CreateMessageBox(
        Text(kSwapTitle), question, 1, 2,
        fastdelegate::MakeDelegate(this, &PlayerListPanel::OnSwapAnswer), nullptr);
}

void PlayerListPanel::OnSwapAnswer(int32_t /*boxId*/, int32_t result)
{
    Net::MatchInterface* match = Match();
    const auto request = static_cast<uint32_t>(m_swapRequest);
    if (match != nullptr && m_swapRequest != -1)
    {
        Net::MatchInfo info;
        // Result 1 accepts. Accepting also needs the local player's slot, because his hero, race
        // and metadata go out with the reply. If the match cannot be read or he holds no slot any
        // more, the request is refused instead.
        const Net::MatchSlotInfo* local =
            result == 1 && ReadMatch(info) ? FindUserSlot(info, LocalUserId()) : nullptr;
        if (local != nullptr)
        {
            match->ReplySwapSlotEx(request, kSwapAccepted, kKeep, local->factionID, local->raceID,
                                   local->metaData);
        }
        else
        {
            match->ReplySwapSlotEx(request, kSwapRefused, kKeep, kKeep, kKeep, {});
        }
    }
    // Reset even when no reply was sent. If the match ended while the question was open, a
    // leftover m_swapQuestion would make OnSwapRequest answer busy from then on.
    m_swapQuestion = -1;
    m_swapRequest = -1;
}

// Popups

void PlayerListPanel::ShowSlotPopup(int32_t slotIndex)
{
    Net::MatchInterface* match = Match();
    Net::MatchInfo info;
    if (match == nullptr || !match->GetMatchInfo(info) || slotIndex < 0 ||
        static_cast<size_t>(slotIndex) >= info.slots.size())
    {
        return;
    }
    const Net::MatchSlotInfo& slot = info.slots[static_cast<size_t>(slotIndex)];
    const bool host = match->IsHost();
    const bool observer = IsObserverStatus(slot.status);
    // The slot is stored before its menu is built, because the entries carry no slot index and
    // their handlers read m_selectedSlot. A status outside these cases opens no menu and leaves
    // the earlier selection as it was.
    switch (slot.status)
    {
        case Net::kSlotPlayer:
        case Net::kSlotObserver:
            m_selectedSlot = slotIndex;
            // A player or observer status with user id 0 is an empty seat, so the same status
            // leads to two different menus.
            if (slot.userID != 0)
            {
                Net::StationInfo station;
                // The player's station decides whether he is local. The user ids are compared only
                // when the match finds no station for him.
                const bool local = match->GetStationOfPlayer(slot.userID, station)
                                       ? station.isLocal
                                       : slot.userID == LocalUserId();
                BuildPlayerSlotPopup(host, observer, local, slot.name, slot.userID);
            }
            else
            {
                BuildOpenSlotMenu(host, slot.status == Net::kSlotObserver);
            }
            break;
        case Net::kSlotClosed:
        case Net::kSlotClosedObserver:
            m_selectedSlot = slotIndex;
            // A client gets no menu for a closed or a computer slot: the entries there change
            // slots, which the match refuses from a client.
            if (host)
            {
                BuildClosedSlotPopup(observer);
            }
            break;
        case Net::kSlotComputer:
            m_selectedSlot = slotIndex;
            if (host)
            {
                BuildComputerSlotPopup(slot.raceStat1);
            }
            break;
        default:
            break;
    }
}

namespace
{
using Item = FEHelpers::PopupMenuItem;

template <typename Handler>
PopupMenuInfo::ItemDelegate Action(PlayerListPanel* panel, Handler handler)
{
    return PopupMenuInfo::ItemDelegate(panel, handler);
}

// The match's connection kind is online (through the service's lobbies), not the local
// network.
bool IsOnlineMatch()
{
    // Also false without a readable match, so the invite, gamer card and player statistics entries
    // are then left out of the menus.
    Net::MatchInfo info;
    return ReadMatch(info) && info.serviceType == Net::AdvertisementInfo::kServiceLobby;
}
}  // namespace

// Adds four entries for the levels 0 to 3. The first three share OnDifficultyItem and carry their
// level as item data; the fourth has a handler that passes 3 itself. The place in kTexts gives the
// level: kHardText at index 2 carries 2, so moving a text changes what its entry sets.
void PlayerListPanel::AddDifficultyItems(PopupMenuInfo& menu)
{
    constexpr uint32_t kTexts[] = {kEasyText, kNormalText, kHardText};
    for (int32_t difficulty = 0; difficulty < 3; ++difficulty)
    {
        FEHelpers::AppendPopupItem(
            menu, Item(Text(kTexts[difficulty]), Action(this, &PlayerListPanel::OnDifficultyItem),
                       std::make_unique<DifficultyItemData>(difficulty)));
    }
    FEHelpers::AppendPopupItem(
        menu, Item(Text(kExpertText), Action(this, &PlayerListPanel::OnDifficulty3Item)));
}

// Menu of an empty seat. Anyone may ask for the seat; the host can also close it or, unless it is
// an observer seat, fill it with a computer. For a host in an online match, a player seat gives
// seven entries: invite, four levels, take and close.
void PlayerListPanel::BuildOpenSlotMenu(bool host, bool observer)
{
    FEHelpers::PopupMenuShower shower(m_popupManager);
    PopupMenuInfo& popup = shower.GetPopup();
    if (IsOnlineMatch())
    {
        FEHelpers::AppendPopupItem(
            popup, Item(Text(kInviteText), Action(this, &PlayerListPanel::OnInviteItem)));
    }
    if (host && !observer)
    {
        AddDifficultyItems(popup);
    }
    FEHelpers::AppendPopupItem(
        popup, Item(Text(kTakeSlotText), Action(this, &PlayerListPanel::OnMoveHereItem)));
    if (host)
    {
        // The observer flag travels with the entry, so that OnCloseSlotItem closes an observer
        // seat as kSlotClosedObserver and it can later be opened as the same kind.
        FEHelpers::AppendPopupItem(
            popup, Item(Text(kCloseSlotText), Action(this, &PlayerListPanel::OnCloseSlotItem),
                        std::make_unique<FEHelpers::ObserverSlotItemData>(observer)));
    }
}

// ShowSlotPopup calls this for the host alone. A closed observer seat offers to open every closed
// observer slot of the match or just the selected one; a closed player seat offers the four
// computer levels or opening it.
void PlayerListPanel::BuildClosedSlotPopup(bool observer)
{
    FEHelpers::PopupMenuShower shower(m_popupManager);
    PopupMenuInfo& popup = shower.GetPopup();
    if (observer)
    {
        FEHelpers::AppendPopupItem(popup,
                                   Item(Text(kOpenObserverSlotsText),
                                        Action(this, &PlayerListPanel::OnOpenObserverSlotsItem)));
    }
    else
    {
        AddDifficultyItems(popup);
    }
    FEHelpers::AppendPopupItem(
        popup, Item(Text(kOpenSlotText), Action(this, &PlayerListPanel::OnOpenSlotItem),
                    std::make_unique<FEHelpers::ObserverSlotItemData>(observer)));
}

// The difficulty comes from the slot's raceStat1, the same field that OnSwapWithComputerItem
// passes on as the level when it moves the computer.
void PlayerListPanel::BuildComputerSlotPopup(int32_t difficulty)
{
    PopupMenuInfo popup;
    // One unit longer than the longest title, to hold the terminator; GetComputerPlayerName cuts a
    // longer name to kMaxTitleLength units.
    char16_t title[kMaxTitleLength + 1];
    popup.title = LocString(GetComputerPlayerName(difficulty, title, std::size(title)));
    if (IsOnlineMatch())
    {
        FEHelpers::AppendPopupItem(
            popup, Item(Text(kInviteText), Action(this, &PlayerListPanel::OnInviteItem)));
    }
    AddDifficultyItems(popup);
    // Taking a computer's slot is an exchange in which the computer moves to the player's old
    // seat, so this entry has another handler than the take entry of an open slot.
    FEHelpers::AppendPopupItem(
        popup, Item(Text(kTakeSlotText), Action(this, &PlayerListPanel::OnSwapWithComputerItem)));
    // The data is false here and in the close entry below, because the slot of a computer is
    // reopened or closed as a player seat.
    FEHelpers::AppendPopupItem(
        popup, Item(Text(kOpenSlotText), Action(this, &PlayerListPanel::OnOpenSlotItem),
                    std::make_unique<FEHelpers::ObserverSlotItemData>(false)));
    FEHelpers::AppendPopupItem(
        popup, Item(Text(kCloseSlotText), Action(this, &PlayerListPanel::OnCloseSlotItem),
                    std::make_unique<FEHelpers::ObserverSlotItemData>(false)));
    if (PopupMenuManager* manager = PopupManager())
    {
        manager->Show(popup);
    }
}

// For another player the menu offers a friend entry and a move request, and to the host also
// closing the slot and kicking. The local player gets a ready entry unless he is the host, who
// sees no entries on his own slot but the online ones.
void PlayerListPanel::BuildPlayerSlotPopup(bool host, bool observer, bool local,
                                           const std::u16string& name, uint64_t userId)
{
    FEHelpers::PopupMenuShower shower(m_popupManager);
    PopupMenuInfo& popup = shower.GetPopup();
    popup.title = LocString(name);
    if (IsOnlineMatch())
    {
        FEHelpers::AddGamerCardItem(popup, userId);
        FEHelpers::PopupMenuHelper::AddPlayerStatsItem(popup, *this, userId, -1);
    }
    if (!local)
    {
        FEHelpers::AddFriendItem(popup, userId);
        // Uses the handler of the take entry: it asks for the selected slot in the same way, only
        // this time the seat has an owner.
        FEHelpers::AppendPopupItem(
            popup, Item(Text(kMoveRequestText), Action(this, &PlayerListPanel::OnMoveHereItem)));
        if (host)
        {
            FEHelpers::AppendPopupItem(
                popup, Item(Text(kCloseSlotText), Action(this, &PlayerListPanel::OnCloseSlotItem),
                            std::make_unique<FEHelpers::ObserverSlotItemData>(observer)));
            FEHelpers::AppendPopupItem(
                popup, Item(Text(kKickText), Action(this, &PlayerListPanel::OnKickPlayer)));
        }
    }
    else if (!host)
    {
        Net::MatchInfo info;
        const Net::MatchSlotInfo* slot = ReadMatch(info) ? FindUserSlot(info, userId) : nullptr;
        // The entry stores the state to set, not a toggle: a player who is ready now gets
        // kNotReadyText together with false. If his state changes while the menu is open, the
        // entry still does what its text says.
        const bool ready = slot != nullptr && slot->isReady;
        FEHelpers::AppendPopupItem(popup,
                                   Item(Text(ready ? kNotReadyText : kReadyText),
                                        Action(this, &PlayerListPanel::OnReadyStateItem),
                                        std::make_unique<FEHelpers::ReadyStateItemData>(!ready)));
    }
}

// ---------------------------------------------------------------------------------------------
// Host operations

void PlayerListPanel::SetSlotStatus(int32_t slotIndex, int32_t status)
{
    Net::MatchInterface* match = Match();
    Net::MatchInfo info;
    if (match == nullptr || !match->GetMatchInfo(info) || SlotAt(info, slotIndex) == nullptr)
    {
        return;
    }
    // These three statuses leave no human player in the slot, so the panel's flag for it is
    // cleared. Opening a slot as kSlotPlayer or kSlotObserver leaves the flag alone.
    if (status == Net::kSlotClosed || status == Net::kSlotComputer ||
        status == Net::kSlotClosedObserver)
    {
        ClearSlotFlag(slotIndex);
    }
    // With kKeep for team, hero and race and null metadata, the request keeps what the slot has
    // there and sets the new status with level 0.
    ChangeSlot(*match, "SetSlotStatus", slotIndex, status, kKeep, kKeep, kKeep, 0, nullptr);
}

void PlayerListPanel::SetComputerSlot(int32_t slotIndex, int32_t difficulty)
{
    Net::MatchInterface* match = Match();
    Net::MatchInfo info;
    const Net::MatchSlotInfo* slot =
        match != nullptr && match->GetMatchInfo(info) ? SlotAt(info, slotIndex) : nullptr;
    if (slot == nullptr)
    {
        return;
    }
    ClearSlotFlag(slotIndex);
    // Clamped before the cast: 7 becomes 3, and -1 becomes 0 instead of wrapping to 255.
    const auto level = static_cast<uint8_t>(std::clamp(difficulty, 0, 3));
    // An open slot has no race: its computer player plays a drawn one, as a random slot's does.
    if (slot->raceID == Net::kRandomRace || slot->raceID == Net::kNoRace)
    {
        std::vector<uint8_t> metaData;
        // Metadata is built anew for the random race. If that fails, the match's slot is
        // unchanged, as no request has been sent yet.
        if (!MatchSetupHelpers::BuildSlotMetaData(
                {&metaData, Net::kRandomRace, Net::kSlotComputer, -1}))
        {
            dbTracef("PlayerListPanel::SetComputerSlot - no race to draw for slot %d", slotIndex);
            return;
        }
        ChangeSlot(*match, "SetComputerSlot", slotIndex, Net::kSlotComputer, slot->teamID,
                   slot->factionID, Net::kRandomRace, level, &metaData);
        return;
    }
    // The slot keeps its race here, so null metadata keeps the data that goes with it; team and
    // hero are passed back as they were.
    ChangeSlot(*match, "SetComputerSlot", slotIndex, Net::kSlotComputer, slot->teamID,
               slot->factionID, slot->raceID, level, nullptr);
}

void PlayerListPanel::MoveLocalPlayerToSelectedSlot()
{
    Net::MatchInterface* match = Match();
    const uint64_t user = LocalUserId();
    Net::MatchInfo info;
    const Net::MatchSlotInfo* local =
        match != nullptr && match->GetMatchInfo(info) ? FindUserSlot(info, user) : nullptr;
    if (local != nullptr && m_selectedSlot >= 0)
    {
        // kKeep leaves the team as the target slot has it, while hero, race and metadata come
        // along from the player's present slot.
        PlaceUserInSlot(*match, "MoveLocalPlayerToSelectedSlot", user, m_selectedSlot, kKeep,
                        local->factionID, local->raceID, local->metaData);
    }
    // Cleared even when nothing was requested, so that a later handler cannot act on an old click.
    m_selectedSlot = -1;
}

void OpenObserverSlots()
{
    Net::MatchInterface* match = Match();
    Net::MatchInfo info;
    if (match == nullptr || !match->GetMatchInfo(info))
    {
        return;
    }
    // An empty list differs from null in ChangeSlot: null would keep the slot's metadata.
    const std::vector<uint8_t> noExtraData;
    for (size_t index = 0; index < info.slots.size(); ++index)
    {
        const Net::MatchSlotInfo& slot = info.slots[index];
        // The loop reads the snapshot taken before the first change, so opening one slot does not
        // affect which others are found. If slots 8 and 9 are closed observer slots and the match
        // refuses 8, that is traced and 9 is still tried.
        if (slot.status == Net::kSlotClosedObserver)
        {
            ChangeSlot(*match, "OpenObserverSlots", static_cast<int32_t>(index), Net::kSlotObserver,
                       slot.teamID, slot.factionID, slot.raceID, 0, &noExtraData);
        }
    }
}

bool SetLocalReadyState(int32_t source, bool ready)
{
    Net::MatchInterface* match = Match();
    const uint64_t user = LocalUserId();
    Net::MatchPlayerInfo player;
    if (match == nullptr || user == 0 || !match->GetPlayer(user, player))
    {
        dbTracef("SetLocalReadyState - the local player is in no match");
        return false;
    }
    // Matches the popup menu, where the ready entry is added just for a local player who is not
    // the host. Other sources may set the host's state too.
    if (match->IsHost() && source == kReadySourcePopupMenu)
    {
        return false;
    }
    match->SetPlayerReady(player.userID, ready);
    return true;
}

char16_t* GetComputerPlayerName(int32_t difficulty, char16_t* buffer, size_t size)
{
    // Size 0 has to stop here: there would be no room for the terminator, and size - 1 below would
    // wrap to the largest size_t.
    if (buffer == nullptr || size == 0)
    {
        return buffer;
    }
    std::u16string name;
    if (difficulty >= 0 && difficulty <= 3)
    {
        // The names have consecutive text ids, so level 2 reads kFirstDifficultyName + 2. A level
        // outside 0 to 3 skips this and yields an empty string.
        name = Text(PlayerListPanel::kFirstDifficultyName + static_cast<uint32_t>(difficulty))
                   .GetText();
    }
    // copy writes no terminator and returns the number of units it copied. With size 4 and a name
    // of six units, three are copied and the terminator goes to index 3.
    const size_t length = name.copy(buffer, size - 1);
    buffer[length] = u'\0';
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// Entry results

int32_t PlayerListPanel::ChooseDifficulty(int32_t difficulty)
{
    // The stored slot is used before it is reset. If it is -1, SetComputerSlot finds no slot and
    // sends nothing.
    SetComputerSlot(m_selectedSlot, difficulty);
    m_selectedSlot = -1;
    PlayFrontEndSound(kClickSound);
    return 1;
}

int32_t PlayerListPanel::OnDifficultyItem(int32_t /*index*/, PopupMenuInfo::ItemData* data)
{
    // Null data or data of another class gives null, and the entry then returns 0 with the
    // selection still stored.
    const auto* item = dynamic_cast<const DifficultyItemData*>(data);
    return item != nullptr ? ChooseDifficulty(item->difficulty) : 0;
}

int32_t PlayerListPanel::OnDifficulty3Item(int32_t /*index*/, PopupMenuInfo::ItemData* /*data*/)
{
    return ChooseDifficulty(3);
}

int32_t PlayerListPanel::OnMoveHereItem(int32_t /*index*/, PopupMenuInfo::ItemData* /*data*/)
{
    MoveLocalPlayerToSelectedSlot();
    return 1;
}

int32_t PlayerListPanel::OnInviteItem(int32_t /*index*/, PopupMenuInfo::ItemData* /*data*/)
{
    Net::MatchInfo info;
    const Net::MatchSlotInfo* slot = ReadMatch(info) ? SlotAt(info, m_selectedSlot) : nullptr;
    // An invited player needs a seat, so a computer slot is turned into an open player slot before
    // the overlay appears. A slot that is already open stays as it is.
    if (slot != nullptr && slot->status == Net::kSlotComputer)
    {
        SetSlotStatus(m_selectedSlot, Net::kSlotPlayer);
    }
    m_selectedSlot = -1;
    Net::OpenInviteOverlay(1, 0);  // the current match's lobby
    return 1;
}

int32_t PlayerListPanel::OnOpenSlotItem(int32_t /*index*/, PopupMenuInfo::ItemData* data)
{
    const auto* item = dynamic_cast<const FEHelpers::ObserverSlotItemData*>(data);
    // Shared by the menus of closed and computer slots. The entry's data tells the kind of seat,
    // and missing data counts as a player seat.
    SetSlotStatus(m_selectedSlot,
                  item != nullptr && item->observer ? Net::kSlotObserver : Net::kSlotPlayer);
    m_selectedSlot = -1;
    PlayFrontEndSound(kClickSound);
    return 1;
}

int32_t PlayerListPanel::OnCloseSlotItem(int32_t /*index*/, PopupMenuInfo::ItemData* data)
{
    const auto* item = dynamic_cast<const FEHelpers::ObserverSlotItemData*>(data);
    // The host's menus attach this to open, computer and occupied slots alike. The match has the
    // last word, and ChangeSlot traces a refusal.
    SetSlotStatus(m_selectedSlot,
                  item != nullptr && item->observer ? Net::kSlotClosedObserver : Net::kSlotClosed);
    m_selectedSlot = -1;
    PlayFrontEndSound(kClickSound);
    return 1;
}

int32_t PlayerListPanel::OnKickPlayer(int32_t /*index*/, PopupMenuInfo::ItemData* /*data*/)
{
    Net::MatchInterface* match = Match();
    Net::MatchInfo info;
    const Net::MatchSlotInfo* slot =
        match != nullptr && match->GetMatchInfo(info) ? SlotAt(info, m_selectedSlot) : nullptr;
    if (slot == nullptr)
    {
        return 0;  // the slot is gone: nothing to do, the slot stays remembered
    }
    // Removal works by station, not by user: the slot's user is looked up first and KickMember
    // gets his station's id. Both kinds of failure are traced but count as handled, so the
    // selection is cleared and the result is 1.
    Net::StationInfo station;
    if (!match->GetStationOfPlayer(slot->userID, station))
    {
        dbTracef("PlayerListPanel::OnKickPlayer - slot %d holds no player of a station",
                 m_selectedSlot);
    }
    else if (!match->KickMember(station.stationID, kKickReason))
    {
        dbTracef(
            "PlayerListPanel::OnKickPlayer - the match refused to remove the station of "
            "slot %d",
            m_selectedSlot);
    }
    m_selectedSlot = -1;
    return 1;
}

int32_t PlayerListPanel::OnOpenObserverSlotsItem(int32_t /*index*/,
                                                 PopupMenuInfo::ItemData* /*data*/)
{
    OpenObserverSlots();
    m_selectedSlot = -1;
    PlayFrontEndSound(kClickSound);
    return 1;
}

int32_t PlayerListPanel::OnReadyStateItem(int32_t /*index*/, PopupMenuInfo::ItemData* data)
{
    const auto* item = dynamic_cast<const FEHelpers::ReadyStateItemData*>(data);
    if (item == nullptr)
    {
        return 0;
    }
    SetLocalReadyState(kReadySourcePopupMenu, item->ready);
    PlayFrontEndSound(item->ready ? kToggleOnSound : kToggleOffSound);
    return 1;
}

int32_t PlayerListPanel::OnSwapWithComputerItem(int32_t /*index*/,
                                                PopupMenuInfo::ItemData* /*data*/)
{
    Net::MatchInterface* match = Match();
    const uint64_t user = LocalUserId();
    Net::MatchInfo info;
    if (match == nullptr || user == 0 || !match->GetMatchInfo(info))
    {
        return 0;
    }
    const Net::MatchSlotInfo* ownSlot = FindUserSlot(info, user);
    const Net::MatchSlotInfo* computerSlot = SlotAt(info, m_selectedSlot);
    if (ownSlot == nullptr || computerSlot == nullptr)
    {
        dbTracef("PlayerListPanel::OnSwapWithComputerItem - no own slot or no slot %d",
                 m_selectedSlot);
        m_selectedSlot = -1;
        return 0;
    }
    // Copies: the records are read from a description the changes below make stale.
    const Net::MatchSlotInfo own = *ownSlot;
    const Net::MatchSlotInfo computer = *computerSlot;
    // The position in the snapshot serves as the slot index: a pointer to the element at index 3
    // gives 3.
    const auto ownIndex = static_cast<int32_t>(ownSlot - info.slots.data());
    const int32_t computerIndex = m_selectedSlot;
    const std::vector<uint8_t> noExtraData;

    ClearSlotFlag(ownIndex);
    // The order matters: the computer's slot is opened first so that there is an empty seat to ask
    // for, and the user's old slot is filled last because he holds it until he has moved. With the
    // user in slot 1 and the computer in slot 4, he takes slot 4 with that slot's team and his own
    // hero and race; slot 1 keeps its team and gets the computer's hero, race, level and metadata.
    ChangeSlot(*match, "OnSwapWithComputerItem", computerIndex, Net::kSlotPlayer, kKeep, kKeep,
               kKeep, 0, &noExtraData);
    PlaceUserInSlot(*match, "OnSwapWithComputerItem", user, computerIndex, computer.teamID,
                    own.factionID, own.raceID, own.metaData);
    // An observer leaves an empty observer slot behind; a player's slot gets the computer.
    const int32_t formerStatus =
        own.status == Net::kSlotObserver ? Net::kSlotObserver : Net::kSlotComputer;
    ChangeSlot(*match, "OnSwapWithComputerItem", ownIndex, formerStatus, own.teamID,
               computer.factionID, computer.raceID, computer.raceStat1, &computer.metaData);
    m_selectedSlot = -1;
    return 1;
}
