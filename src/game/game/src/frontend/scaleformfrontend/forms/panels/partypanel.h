#pragma once

// The matchmaking screen's party panel ("party_panel"): the members of the player's party
// (mode 0, from the party 'PRTY'), or once a match was found the players of the local team
// (mode 1, from the match). Every row shows a name, the race and hero with the hero's small
// picture, the rank, the voice state, the ping and a grade of the frame time. Clicking a row
// opens the member's popup (gamer card, statistics, friend item, mute or unmute item and, for
// the party leader about another member while no search runs, the kick item); clicking an
// empty place invites friends, or explains why not while a search runs or a match is set up.
// Any mode other than 0 and 1 lists nobody.
//
// The list is rebuilt every two seconds, on the party events that change the members (in mode
// 0) and on every match event (in mode 1). The screen's list has three rows, one for each of
// the party slots 0 to 2 (the matchmaking types take at most three players a team and parties
// of at most three). Whoever has no row there (a member that holds no slot yet, a player beyond
// the third) is shown by one more row, the unknown-member placeholder, so nobody vanishes
// from the list without a sign.
//
// The member metadata is what a member publishes in his party slot about his army; it comes
// from other machines and is read through the byte cursor, all eight bytes or nothing.
//
// Main thread; presentation only: the kick goes through the party interface.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/partypanellists.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "shared/network/core/listener.h"

class MessageBuffer;

namespace Net
{
class MatchInfo;
class MatchPlayerInfo;
class PartyInfo;
class PartyMemberInfo;
}  // namespace Net

// What a party member publishes about his army: 8 bytes, little-endian, no padding.
struct PartySearchInfo
{
    static constexpr size_t kWireBytes = 8;

    bool operator==(const PartySearchInfo&) const = default;
    // The bytes as the party slot carries them.
    std::string ToBytes() const;

    uint8_t raceID = 255;  // 255 none, 254 random
    uint8_t heroIndex = 0;
    uint32_t rankValue = 1;
    uint16_t maxFrameTimeMS = 0;
};

// Race, hero, rank value and frame time in this order. The length is checked first: fewer than
// 8 bytes left read nothing (false; `out` and the position untouched).
bool ReadMemberMetadata(MessageBuffer& reader, PartySearchInfo& out);
// The same over a slot's metadata bytes.
bool ReadMemberMetadata(const std::string& bytes, PartySearchInfo& out);

// One row of the party panel's list. The movie gets all but the user id, the slot index and the
// station value.
struct PartyPanelEntry
{
    std::u16string name;
    std::u16string raceName;
    std::u16string heroName;
    std::string heroIcon;
    std::u16string rankText;
    int32_t voiceState = 0;
    bool isLocal = false;
    bool isPlaceholder = false;
    uint16_t pingMS = 0;  // the slot's value after its team
    uint16_t frameTimeMS = 0;
    uint64_t userID = 0;
    int32_t slotIndex = -1;
    int32_t stationValue = 0;  // 1 for the host's station, 0 for others and unlisted ones
};

class PartyPanel : public BaseForm, public Net::PartyListener, public Net::MatchListener
{
public:
    static constexpr const char* kFormId = "party_panel";
    // The panel's movie: what it calls and what it raises.
    static constexpr const char* kMovieCalls[] = {"Receive_PopulateList", "Receive_UpdateVoice"};
    static constexpr const char* kMovieEvents[] = {"OnItemClick", "OnHeroClick"};

    // The modes and the list layouts.
    static constexpr int32_t kModeParty = 0;
    static constexpr int32_t kModeMatch = 1;
    static constexpr int32_t kLayoutPlayers = 0;  // one row per player
    // kRowCount rows, the empty ones placeholders, and the unknown-member row when needed.
    static constexpr int32_t kLayoutRows = 1;
    static constexpr int32_t kRowCount = 3;
    static constexpr int64_t kRefreshSeconds = 2;

    // Texts
    static constexpr uint32_t kEmptySlotText = 9066537;
    static constexpr uint32_t kUnknownMemberText = 9105361;
    static constexpr uint32_t kRankText = 9109788;
    static constexpr uint32_t kKickItemText = 9073920;
    static constexpr uint32_t kBusyTitle = 9105756;
    static constexpr uint32_t kBusyText = 9105757;
    static constexpr uint32_t kMuteItemText = 9066538;
    static constexpr uint32_t kUnmuteItemText = 9066539;
    // The slot status of an observer, for the voice indicators.
    static constexpr int32_t kObserverStatus = 5;

    // The kick item's data: the party slot of the member.
    struct SlotIndexItemData : PopupMenuInfo::ItemData
    {
        explicit SlotIndexItemData(int32_t slot) : slotIndex(slot) {}
        int32_t slotIndex;
    };

    explicit PartyPanel(SFMovie* movie);
    ~PartyPanel() override;

    // Shows the panel's movie, binds its events, stores the time as the last refresh and sends
    // the list.
    void Initialize(const ChildRequest& request) override;
    // The timed rebuild and the voice indicators.
    void OnUpdate(float seconds) override;
    void OnPartyEvent(const Net::PartyEvent& event) override;
    void OnMatchEvent(const Net::MatchEvent& event) override;

    // ---- The list
    int32_t GetMode() const { return m_list.GetMode(); }
    // Stores the mode (the list source), then rebuilds and sends the list.
    void SetMode(int32_t mode);
    // Rebuilds the list in layout kLayoutRows and sends it.
    void Refresh();
    // The rows of the current mode: party members (0), the team's match players (1), none for
    // any other mode.
    void BuildEntries(std::vector<PartyPanelEntry>& out, int32_t layout) const;
    void BuildPartyEntries(std::vector<PartyPanelEntry>& out, int32_t layout) const;
    void BuildMatchEntries(std::vector<PartyPanelEntry>& out, int32_t layout) const;
    // A party member's row from his slot in `session` (matched by user id) and the metadata
    // he published there; `localRace` gets his race when he is the local user. Without a slot
    // or without readable metadata the row is the cleared unknown-member row.
    static void FillMemberEntry(PartyPanelEntry& entry, uint8_t& localRace,
                                const Net::PartyMemberInfo& member, const Net::PartyInfo& session);
    // A match player's row at `slotIndex`: race and hero from his slot in `match`, rank and
    // frame time from his party metadata when he is a member.
    static void FillMatchPlayerEntry(PartyPanelEntry& entry, const Net::MatchPlayerInfo& player,
                                     const Net::MatchPlayerInfo& localPlayer,
                                     const Net::MatchInfo& match, int32_t slotIndex);
    static void MakeEmptySlotEntry(PartyPanelEntry& entry, int32_t slotIndex);
    static void MakeUnknownMemberEntry(PartyPanelEntry& entry);
    // The row as the movie gets it.
    static FEHelpers::PartyPanelEntry ToSentEntry(const PartyPanelEntry& entry);
    // One "Receive_UpdateVoice" per party member while connected to the party.
    void RefreshVoice();

    // ---- The movie's events
    // The slot index in decimal.
    void OnItemClick(const char* args);
    // Opens the owning matchmaking form's hero selection.
    void OnHeroClick(const char* args);
    void ShowMemberPopup(int32_t slotIndex);
    // The kick item's action: the member of the slot leaves the party.
    int32_t OnKickPlayer(int32_t index, PopupMenuInfo::ItemData* data);
    // The mute item (not muted) or the unmute item (muted in any way) of another user.
    void AddVoiceMenuItem(PopupMenuInfo& menu, uint64_t userID);
    // Set or clear the user's own mute of that user; a system mute is never overridden.
    int32_t OnMutePlayer(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnUnmutePlayer(int32_t index, PopupMenuInfo::ItemData* data);

    // ---- What the panel reaches (tests replace them)
    // Calendar seconds (the platform clock's by default).
    using Clock = std::function<int64_t()>;
    void SetClock(Clock clock);
    // Where a menu goes (the front end's popup menu, through PopupMenuShower, by default).
    using PopupShower = std::function<void(const PopupMenuInfo& menu)>;
    void SetPopupShower(PopupShower shower) { m_showPopup = std::move(shower); }
    // The friend-invite overlay of the party (the platform's by default).
    using InviteOverlay = std::function<void()>;
    void SetInviteOverlay(InviteOverlay overlay) { m_inviteOverlay = std::move(overlay); }
    int64_t GetLastRefresh() const { return m_lastRefresh; }

private:
    int64_t Now() const;

    FormScreen m_screen{kFormId};  // the panel's own movie
    FEHelpers::PartyPanelList m_list;
    int64_t m_lastRefresh = 0;
    Clock m_clock;
    PopupShower m_showPopup;
    InviteOverlay m_inviteOverlay;
};
