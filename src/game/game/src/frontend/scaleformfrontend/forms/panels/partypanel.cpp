/*
 * Turns the state of the party and match interfaces into the panel's rows, sends them to the
 * movie, and answers the movie's clicks with a popup, a kick, a mute or an invitation. Party and
 * match events, mode changes and the timer in OnUpdate lead to a rebuild of m_list, whose callback
 * runs BuildEntries and converts the rows with ToSentEntry. A click on a row builds the rows once
 * more, in the layout of one row per player, and finds its target by slotIndex. User id 0 stands
 * for nobody: it matches no slot, has no voice state and gets no popup.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/partypanel.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/time.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/popuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/matchmakingform.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "game/scaleform/sfcalls.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/onlinehelpers.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
constexpr uint64_t kParty = Net::PartyInterface::kPartyID;
constexpr const char* kKickReason = "PartyPanel::OnKickPlayer";

using FEHelper::GetMatchInterface;
using FEHelper::GetPartyInterface;
using FEHelper::GetQuickMatchInterface;

// The user id of the local profile (profile 0); 0 without one.
uint64_t LocalUserID()
{
    Net::ProfileInfo profile;
    return FEHelper::GetLocalProfile(profile) ? profile.userID : 0;
}

// 0 also covers a missing voice interface and user id 0, so callers can pass the id of an empty
// place without a check.
int32_t VoiceState(uint64_t userID)
{
    Net::VoiceInterface* voice = FEHelper::GetVoiceInterface();
    return voice != nullptr && userID != 0 ? voice->GetTalkerState(userID) : 0;
}

std::u16string RankText(uint32_t rankValue)
{
    LocString text;
    Localizer::FormatText(text, PartyPanel::kRankText, rankValue);
    return text.GetText();
}

// Race, hero and picture of the entry for a race and hero byte.
void FillHero(PartyPanelEntry& entry, uint8_t race, uint8_t hero)
{
    const FEHelpers::SlotHeroDisplay display = FEHelpers::GetSlotHeroDisplay(race, hero);
    entry.raceName = display.raceText;
    entry.heroName = display.heroText;
    entry.heroIcon = display.imagePath;
}

// The position found is also the member's row in the panel. With slot users 7, 0 and 9, id 9 gives
// index 2, while id 0 or 5 gives null and index -1. The pointer points into `info`, so it is good
// only while that object lives and its slots stay unchanged.
const Net::SlotInfo* FindPartySlot(const Net::PartyInfo& info, uint64_t userID, int32_t& index)
{
    const std::vector<Net::SlotInfo>& slots = info.advertisement.slots;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        // Free slots can carry user id 0, so a member without an id must not match one of them.
        if (userID != 0 && slots[i].userID == userID)
        {
            index = static_cast<int32_t>(i);
            return &slots[i];
        }
    }
    index = -1;
    return nullptr;
}

// 1 for the host's station in the list, 0 for another or an unlisted station (the last entry
// of the id wins).
int32_t StationValue(const std::vector<Net::PartyStationInfo>& stations, uint64_t stationID)
{
    int32_t value = 0;
    for (const Net::PartyStationInfo& station : stations)
    {
        if (station.stationID == stationID)
        {
            value = station.isHost ? 1 : 0;
        }
    }
    return value;
}

// Null for user id 0 or a user without a slot; otherwise a pointer into `info`, which has to
// outlive it.
const Net::MatchSlotInfo* MatchSlotOf(const Net::MatchInfo& info, uint64_t userID)
{
    for (const Net::MatchSlotInfo& slot : info.slots)
    {
        if (userID != 0 && slot.userID == userID)
        {
            return &slot;
        }
    }
    return nullptr;
}

// Layout 1: the rows of the three places, then whoever has none in the unknown-member row.
class RowLayout
{
public:
    RowLayout()
    {
        // Start with placeholders everywhere; Place replaces those that get a player, and the rest
        // stay visible as empty places.
        m_rows.resize(PartyPanel::kRowCount);
        for (int32_t i = 0; i < PartyPanel::kRowCount; ++i)
        {
            PartyPanel::MakeEmptySlotEntry(m_rows[static_cast<size_t>(i)], i);
        }
    }
    // Into the row of `position` when it is a free row; otherwise the player is counted for the
    // unknown-member row.
    void Place(int32_t position, const PartyPanelEntry& entry)
    {
        // isPlaceholder doubles as the mark of a free row. The range check comes first because a
        // member without a slot arrives with position -1, and a fourth teammate with position 3.
        if (position >= 0 && position < PartyPanel::kRowCount &&
            m_rows[static_cast<size_t>(position)].isPlaceholder)
        {
            m_rows[static_cast<size_t>(position)] = entry;
            return;
        }
        // A flag is enough, since one extra row stands for all the unplaced: three placed players
        // and two unplaced ones give four rows, not five.
        m_unplaced = true;
    }
    // Appends to `out` without clearing it. The extra row is added to m_rows itself, so call this
    // once per layout.
    void TakeInto(std::vector<PartyPanelEntry>& out)
    {
        if (m_unplaced)
        {
            PartyPanelEntry unknown;
            PartyPanel::MakeUnknownMemberEntry(unknown);
            m_rows.push_back(unknown);
        }
        out.insert(out.end(), m_rows.begin(), m_rows.end());
    }

private:
    std::vector<PartyPanelEntry> m_rows;
    bool m_unplaced = false;
};

// The owning matchmaking form, when the panel has one.
MatchMakingForm* OwningForm(const BaseForm& panel)
{
    // The cast gives null both without a parent and with a parent of another form type; callers
    // have to check.
    return dynamic_cast<MatchMakingForm*>(panel.GetParent());
}
}  // namespace

// ---- The panel ------------------------------------------------------------------------------

PartyPanel::PartyPanel(SFMovie* movie)
    : BaseForm(movie),
      m_list(*this,
             [this](int32_t mode, std::vector<FEHelpers::PartyPanelEntry>& out)
             {
                 // The callback works on the panel's own entry type first, because slotIndex and
                 // userID are needed inside the panel but are not sent. The mode argument is not
                 // needed: BuildEntries asks GetMode itself.
                 std::vector<PartyPanelEntry> entries;
                 BuildEntries(entries, kLayoutRows);
                 static_cast<void>(mode);
                 for (const PartyPanelEntry& entry : entries)
                 {
                     out.push_back(ToSentEntry(entry));
                 }
             })
{
    // The movie is fetched through m_screen at each call, not stored, so the list does not hold on
    // to a pointer from before the screen was shown.
    m_list.SetScreen([this] { return static_cast<SFMovie*>(m_screen.GetMovie()); });
    // m_clock is still empty here, so this is the platform clock's time; SetClock takes the time
    // again for a replaced clock.
    m_lastRefresh = Now();
}

PartyPanel::~PartyPanel() = default;

void PartyPanel::Initialize(const ChildRequest& /*request*/)
{
    // Bound before Show, so that an event raised as the movie comes up finds its handler. The
    // delegates hold a plain pointer to this panel.
    m_screen.Bind("OnItemClick", fastdelegate::MakeDelegate(this, &PartyPanel::OnItemClick));
    m_screen.Bind("OnHeroClick", fastdelegate::MakeDelegate(this, &PartyPanel::OnHeroClick));
    m_screen.Show();
    m_lastRefresh = Now();
    Refresh();
}

void PartyPanel::OnUpdate(float /*seconds*/)
{
    const int64_t now = Now();
    // With the last refresh at 100, an update at 101 does nothing here and one at 102 rebuilds and
    // stores 102. Rebuilds caused by events or SetMode leave m_lastRefresh alone, so they do not
    // delay the timed one.
    if (now >= m_lastRefresh + kRefreshSeconds)
    {
        Refresh();
        m_lastRefresh = now;
    }
    // Runs on every update, not just every two seconds, so the talking indicators do not wait for
    // a list rebuild.
    RefreshVoice();
}

void PartyPanel::OnPartyEvent(const Net::PartyEvent& event)
{
    // In match mode the rows come from the match, so a party change is left to the next timed
    // rebuild.
    if (GetMode() != kModeParty)
    {
        return;
    }
    switch (event.type)
    {
        case Net::PET_PartyMemberAdded:
        case Net::PET_PartyMemberRemoved:
        case Net::PET_PartyInfoUpdated:
            Refresh();
            break;
        default:
            break;
    }
}

void PartyPanel::OnMatchEvent(const Net::MatchEvent& /*event*/)
{
    if (GetMode() == kModeMatch)
    {
        Refresh();
    }
}

void PartyPanel::SetMode(int32_t mode)
{
    m_list.SetMode(mode);
}

void PartyPanel::Refresh()
{
    m_list.Rebuild();
}

void PartyPanel::BuildEntries(std::vector<PartyPanelEntry>& out, int32_t layout) const
{
    // The two builders only append, so clearing has to happen here. It also makes any other mode
    // give an empty list, without even the placeholder rows.
    out.clear();
    if (GetMode() == kModeParty)
    {
        BuildPartyEntries(out, layout);
    }
    else if (GetMode() == kModeMatch)
    {
        BuildMatchEntries(out, layout);
    }
}

void PartyPanel::FillMemberEntry(PartyPanelEntry& entry, uint8_t& localRace,
                                 const Net::PartyMemberInfo& member, const Net::PartyInfo& session)
{
    // Writes entry.slotIndex as well, -1 when the member has no slot; BuildPartyEntries uses that
    // value as the row.
    const Net::SlotInfo* slot = FindPartySlot(session, member.userID, entry.slotIndex);
    entry.stationValue = StationValue(session.stations, member.stationID);
    entry.name = member.name;
    PartySearchInfo metadata;
    // The null test has to come first, as the metadata is read through the slot. A member who has
    // a slot but fewer than 8 metadata bytes keeps his slotIndex and so still appears in his own
    // row, as unknown.
    if (slot == nullptr || !ReadMemberMetadata(slot->metaData, metadata))
    {
        MakeUnknownMemberEntry(entry);
        return;
    }
    entry.isLocal = member.userID != 0 && Net::IsLocalUserID(member.userID);
    if (entry.isLocal)
    {
        localRace = metadata.raceID;
    }
    FillHero(entry, metadata.raceID, metadata.heroIndex);
    entry.rankText = RankText(metadata.rankValue);
    entry.voiceState = VoiceState(member.userID);
    entry.isPlaceholder = false;
    // The ping comes from the slot, while the frame time is what the member published himself.
    entry.pingMS = slot->pingToHostMS;
    entry.frameTimeMS = metadata.maxFrameTimeMS;
    // Set only on this path: an unknown member keeps id 0, and that is what stops ShowMemberPopup
    // from offering actions on him.
    entry.userID = slot->userID;
}

void PartyPanel::BuildPartyEntries(std::vector<PartyPanelEntry>& out, int32_t layout) const
{
    RowLayout rows;
    Net::PartyInterface* parties = GetPartyInterface();
    std::vector<Net::PartyMemberInfo> members;
    Net::PartyInfo info;
    // Both calls must succeed, since the members supply the names and the party info their slots.
    // Otherwise the loop is skipped, leaving three empty places in layout kLayoutRows and no
    // entries in kLayoutPlayers.
    const bool known = parties != nullptr && parties->GetMembers(kParty, members) &&
                       parties->GetPartyInfo(kParty, info);
    uint8_t localRace = Net::kNoRace;
    for (size_t i = 0; known && i < members.size(); ++i)
    {
        PartyPanelEntry entry;
        FillMemberEntry(entry, localRace, members[i], info);
        if (layout == kLayoutRows)
        {
            // The row is the slot index, not the position in the member list: a member in slot 2
            // stays in the third row even when slot 1 is free.
            rows.Place(entry.slotIndex, entry);
        }
        else
        {
            out.push_back(entry);
        }
    }
    if (layout == kLayoutRows)
    {
        rows.TakeInto(out);
    }
}

void PartyPanel::FillMatchPlayerEntry(PartyPanelEntry& entry, const Net::MatchPlayerInfo& player,
                                      const Net::MatchPlayerInfo& localPlayer,
                                      const Net::MatchInfo& match, int32_t slotIndex)
{
    // Here slotIndex is the running number within the local team, not a party slot. The kick item,
    // which reads it as a party slot, is therefore not offered in match mode.
    entry.slotIndex = slotIndex;
    entry.stationValue = 0;
    for (const Net::StationInfo& station : match.stations)
    {
        if (station.stationID == player.stationID)
        {
            entry.stationValue = station.isHost ? 1 : 0;
        }
    }
    entry.name = player.name;
    entry.userID = player.userID;
    entry.isLocal = player.userID != 0 && player.userID == localPlayer.userID;
    entry.isPlaceholder = false;
    entry.voiceState = VoiceState(player.userID);
    // Without a match slot the race, hero and ping keep the entry's defaults; the player still
    // gets a row with his name.
    if (const Net::MatchSlotInfo* slot = MatchSlotOf(match, player.userID))
    {
        // The match slot's factionID takes the place that heroIndex has in the party metadata.
        FillHero(entry, slot->raceID, slot->factionID);
        entry.pingMS = slot->pingToHostMS;
        entry.frameTimeMS = slot->timePerFrameMS;
    }
    // Rank and frame time as the player published them in the party, when he is a member.
    Net::PartyInterface* parties = GetPartyInterface();
    Net::PartyMemberInfo member;
    PartySearchInfo metadata;
    // Readable party metadata replaces the frame time taken from the match slot above. For a
    // player outside the party the rank text stays empty and the slot's frame time stands.
    if (parties != nullptr && parties->GetMember(kParty, player.userID, member) &&
        ReadMemberMetadata(member.preferences.metaData, metadata))
    {
        entry.rankText = RankText(metadata.rankValue);
        entry.frameTimeMS = metadata.maxFrameTimeMS;
    }
}

void PartyPanel::BuildMatchEntries(std::vector<PartyPanelEntry>& out, int32_t layout) const
{
    RowLayout rows;
    Net::MatchInterface* match = GetMatchInterface();
    Net::MatchInfo info;
    Net::StationInfo local;
    std::vector<Net::MatchPlayerInfo> players;
    // The emptiness test guards the front() call below. If any part fails, `players` stays empty
    // and the result is the same as for a team without players.
    const bool known = match != nullptr && match->CopyMatchInfo(info) &&
                       match->GetLocalStation(local) && !local.players.empty();
    if (known)
    {
        match->GetPlayers(players);
    }
    // The local team is the team of the local station's first player.
    const Net::MatchPlayerInfo localPlayer = known ? local.players.front() : Net::MatchPlayerInfo();
    const Net::MatchSlotInfo* localSlot = MatchSlotOf(info, localPlayer.userID);
    // The match's slot list is asked first, then the slot stored with the local player. 255 is
    // just a filler for a station without players: the player list is empty then, so it is not
    // compared with anything.
    const uint8_t localTeam = localSlot != nullptr    ? localSlot->teamID
                              : local.players.empty() ? uint8_t{255}
                                                      : local.players.front().slot.teamID;
    int32_t row = 0;
    for (const Net::MatchPlayerInfo& player : players)
    {
        const Net::MatchSlotInfo* slot = MatchSlotOf(info, player.userID);
        // The same order of sources as for the local team, so that both sides of the comparison
        // follow one rule.
        const uint8_t team = slot != nullptr ? slot->teamID : player.slot.teamID;
        if (team != localTeam)
        {
            continue;
        }
        PartyPanelEntry entry;
        FillMatchPlayerEntry(entry, player, localPlayer, info, row);
        if (layout == kLayoutRows)
        {
            rows.Place(row, entry);
        }
        else
        {
            out.push_back(entry);
        }
        // Counts teammates only. With local team 0 and players of teams 0, 1 and 0, the first and
        // third player get rows 0 and 1. A fourth teammate gets 3, which RowLayout turns into the
        // unknown-member row.
        ++row;
    }
    if (layout == kLayoutRows)
    {
        rows.TakeInto(out);
    }
}

// Race, hero and rank texts are not reset, so pass a fresh entry.
void PartyPanel::MakeEmptySlotEntry(PartyPanelEntry& entry, int32_t slotIndex)
{
    entry.name = Localizer::GetString(kEmptySlotText).GetText();
    entry.voiceState = 0;
    entry.isLocal = false;
    entry.pingMS = 0;
    entry.frameTimeMS = 0;
    entry.userID = 0;
    entry.stationValue = 0;
    entry.isPlaceholder = true;
    entry.slotIndex = slotIndex;
}

// Leaves slotIndex, station value, ping and frame time as they are; slotIndex must survive so that
// the row can still be placed.
void PartyPanel::MakeUnknownMemberEntry(PartyPanelEntry& entry)
{
    entry.name = Localizer::GetString(kUnknownMemberText).GetText();
    entry.voiceState = 0;
    entry.isLocal = false;
    entry.userID = 0;
    entry.isPlaceholder = true;
}

// The sent fields are named differently from what they carry: `id` holds the player's name, `name`
// the race and `secondText` the hero. The player name and rank are converted to UTF-8; race and
// hero are passed on as they are.
FEHelpers::PartyPanelEntry PartyPanel::ToSentEntry(const PartyPanelEntry& entry)
{
    FEHelpers::PartyPanelEntry sent;
    sent.id = base::Utf16ToUtf8(entry.name);
    sent.name = entry.raceName;
    sent.secondText = entry.heroName;
    sent.image = entry.heroIcon;
    sent.detail = base::Utf16ToUtf8(entry.rankText);
    sent.number = entry.voiceState;
    sent.firstFlag = entry.isLocal;
    sent.secondFlag = entry.isPlaceholder;
    sent.value = entry.pingMS;
    sent.rating = entry.frameTimeMS;
    return sent;
}

void PartyPanel::RefreshVoice()
{
    Net::PartyInterface* parties = GetPartyInterface();
    std::vector<Net::PartyMemberInfo> members;
    // Does not look at the mode, so the indicators are also sent during a match as long as the
    // party is connected. On failure the movie simply gets no call.
    if (parties == nullptr || !parties->IsConnected(kParty) ||
        !parties->GetMembers(kParty, members))
    {
        return;
    }
    SFMovie* movie = m_screen.GetMovie();
    for (size_t i = 0; i < members.size(); ++i)
    {
        const bool observer = members[i].preferences.status == kObserverStatus;
        SFCallInvoke(movie, "Receive_UpdateVoice",
                     {GFxValue::MakeNumber(static_cast<double>(i)), GFxValue::MakeBool(observer),
                      GFxValue::MakeNumber(VoiceState(members[i].userID))});
    }
}

void PartyPanel::OnItemClick(const char* args)
{
    const std::string_view text(args != nullptr ? args : "");
    int32_t slot = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), slot);
    // The whole text has to be the number: "2" is accepted, while "", "2x", " 2" and a value too
    // large for int32_t are refused. "-1" parses and is dropped by ShowMemberPopup.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
    {
        dbTracef("PartyPanel::OnItemClick - not a slot index: \"%.32s\"", text.data());
        return;
    }
    ShowMemberPopup(slot);
}

void PartyPanel::OnHeroClick(const char* args)
{
    // The movie names the row; the hero selection is the same for every row, but a text
    // without a number is no click.
    const std::string_view text(args != nullptr ? args : "");
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    // Unlike in OnItemClick, text after the number is allowed: " +2x" counts as a click.
    const size_t start = text.find_first_not_of(" \t\n\r\f\v");
    int32_t row = 0;
    // A text of blanks alone gives an empty range, which from_chars reports as an error.
    const char* first =
        start == std::string_view::npos ? text.data() + text.size() : text.data() + start;
    if (first != text.data() + text.size() && *first == '+')
    {
        ++first;
    }
    if (std::from_chars(first, text.data() + text.size(), row).ec != std::errc())
    {
        return;
    }
    if (MatchMakingForm* form = OwningForm(*this))
    {
        OpenHeroSelectFromParty(*form);
    }
}

void PartyPanel::ShowMemberPopup(int32_t slotIndex)
{
    if (slotIndex < 0)
    {
        return;
    }
    std::vector<PartyPanelEntry> entries;
    // This layout has no placeholder rows for empty places, so a slot index that matches no entry
    // below means an empty place.
    BuildEntries(entries, kLayoutPlayers);
    const Net::QuickMatchInterface* quickMatch = GetQuickMatchInterface();
    const bool searching = quickMatch != nullptr && quickMatch->IsPolling();
    for (const PartyPanelEntry& entry : entries)
    {
        if (entry.slotIndex != slotIndex)
        {
            continue;
        }
        if (entry.userID == 0)
        {
            return;  // an unknown member: nobody to act on
        }
        FEHelpers::PopupMenuShower shower;
        PopupMenuInfo& menu = shower.GetPopup();
        menu.title = LocString(std::u16string_view(entry.name));
        FEHelpers::AddGamerCardItem(menu, entry.userID);
        BaseForm* owner = GetParent() != nullptr ? GetParent() : this;
        FEHelpers::PopupMenuHelper::AddPlayerStatsItem(menu, *owner, entry.userID, -1);
        // Without a local profile this is 0, which differs from any id that got this far, so every
        // player then counts as somebody else.
        const uint64_t localUser = LocalUserID();
        if (entry.userID != localUser)
        {
            FEHelpers::AddFriendItem(menu, entry.userID);
        }
        AddVoiceMenuItem(menu, entry.userID);
        const bool leader = quickMatch != nullptr && quickMatch->IsPartyLeader();
        // The kick is offered to the leader alone, about others, and neither during a search nor
        // in match mode.
        if (leader && entry.userID != localUser && !searching && GetMode() != kModeMatch)
        {
            // The item carries the slot index, not the user; OnKickPlayer looks up the user and
            // his station when the item is chosen.
            FEHelpers::AppendPopupItem(
                menu, FEHelpers::PopupMenuItem(
                          Localizer::GetString(kKickItemText),
                          fastdelegate::MakeDelegate(this, &PartyPanel::OnKickPlayer),
                          std::make_unique<SlotIndexItemData>(slotIndex)));
        }
        // The menu must be complete by now. Cancel drops the default route, so that a replaced one
        // does not lead to the menu being shown twice.
        if (m_showPopup)
        {
            m_showPopup(menu);
            shower.Cancel();
        }
        return;
    }
    // An empty place: invite friends, unless that cannot lead anywhere now.
    if (searching || GetMode() == kModeMatch)
    {
        if (FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager())
        {
            boxes->CreateSimpleMessageBox(Localizer::GetString(kBusyTitle),
                                          Localizer::GetString(kBusyText), 3, 0);
        }
        return;
    }
    if (m_inviteOverlay)
    {
        m_inviteOverlay();
        return;
    }
    Net::OpenInviteOverlay(2, Net::PartyInterface::kInvalidID);
}

int32_t PartyPanel::OnKickPlayer(int32_t /*index*/, PopupMenuInfo::ItemData* data)
{
    // Null data and data of another item type both come out as null and end in the return of 0
    // below.
    const auto* slot = dynamic_cast<const SlotIndexItemData*>(data);
    Net::PartyInterface* parties = GetPartyInterface();
    Net::PartyInfo info;
    if (slot == nullptr || parties == nullptr || !parties->GetPartyInfo(kParty, info))
    {
        return 0;
    }
    const std::vector<Net::SlotInfo>& slots = info.advertisement.slots;
    // The party info is read afresh, so its slot list may be shorter than when the menu was built.
    if (slot->slotIndex < 0 || static_cast<size_t>(slot->slotIndex) >= slots.size())
    {
        return 0;
    }
    const uint64_t userID = slots[static_cast<size_t>(slot->slotIndex)].userID;
    Net::PartyStationInfo station;
    // The party interface kicks by station, hence the step from user to station. A slot that is
    // free has user id 0 and ends here.
    if (userID == 0 || !parties->GetStationOfUser(kParty, userID, station))
    {
        return 0;
    }
    parties->KickStation(kParty, station.stationID, 0, kKickReason);
    return 1;
}

void PartyPanel::AddVoiceMenuItem(PopupMenuInfo& menu, uint64_t userID)
{
    Net::VoiceInterface* voice = FEHelper::GetVoiceInterface();
    if (voice == nullptr || userID == 0 || Net::IsLocalUserID(userID))
    {
        return;
    }
    // Any state but kNotMuted counts as muted, so a menu gets exactly one of the two items.
    const bool muted = voice->GetMuteState(userID) != Net::VoiceInterface::kNotMuted;
    FEHelpers::AppendPopupItem(
        menu, FEHelpers::PopupMenuItem(
                  Localizer::GetString(muted ? kUnmuteItemText : kMuteItemText),
                  fastdelegate::MakeDelegate(
                      this, muted ? &PartyPanel::OnUnmutePlayer : &PartyPanel::OnMutePlayer),
                  std::make_unique<FEHelpers::PopupMenuHelper::UserIDItemData>(userID)));
}

namespace
{
// The user's own mute of the item's user on or off; nothing over a system mute.
int32_t SetPlayerMute(PopupMenuInfo::ItemData* data, bool muted)
{
    const auto* user = dynamic_cast<const FEHelpers::PopupMenuHelper::UserIDItemData*>(data);
    Net::VoiceInterface* voice = FEHelper::GetVoiceInterface();
    // The mute state is asked again because it may have changed since the menu was built.
    if (user == nullptr || voice == nullptr ||
        voice->GetMuteState(user->userId) == Net::VoiceInterface::kSystemMute)
    {
        return 0;
    }
    // Touches the player mute alone; 1 tells the caller that a change was requested, 0 above that
    // nothing was done.
    voice->SetMuted(user->userId, Net::VoiceInterface::kPlayerMute, muted);
    return 1;
}
}  // namespace

int32_t PartyPanel::OnMutePlayer(int32_t /*index*/, PopupMenuInfo::ItemData* data)
{
    return SetPlayerMute(data, true);
}

int32_t PartyPanel::OnUnmutePlayer(int32_t /*index*/, PopupMenuInfo::ItemData* data)
{
    return SetPlayerMute(data, false);
}

void PartyPanel::SetClock(Clock clock)
{
    m_clock = std::move(clock);
    // The old time came from another clock and cannot be compared with the new one: with 5000
    // stored and a new clock starting at 0, OnUpdate would not rebuild until 5002.
    m_lastRefresh = Now();
}

int64_t PartyPanel::Now() const
{
    // An empty std::function must not be called, so setting an empty clock goes back to the
    // platform's.
    return m_clock ? m_clock() : Plat::Time::GetClock().CalendarSeconds();
}
