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
void FillHero(PartyPanel::ListEntry& entry, uint8_t race, uint8_t hero)
{
    const FEHelpers::SlotHeroDisplay display = FEHelpers::GetSlotHeroDisplay(race, hero);
    entry.raceName = display.raceText;
    entry.heroName = display.heroText;
    entry.heroIcon = display.imagePath;
}

// The army a member published in his slot: race, hero, rank and frame time. False (entry
// untouched) when the bytes do not read.
bool FillFromMetadata(PartyPanel::ListEntry& entry, const std::string& metaData)
{
    PartySearchInfo metadata;
    if (!ReadMemberMetadata(metaData, metadata))
    {
        return false;
    }
    FillHero(entry, metadata.raceID, metadata.heroIndex);
    entry.rankText = RankText(metadata.rankValue);
    entry.frameTimeMS = metadata.maxFrameTimeMS;
    return true;
}

const Net::SlotInfo* FindPartySlot(const Net::PartyInfo& info, uint64_t userID, int32_t& index)
{
    const std::vector<Net::SlotInfo>& slots = info.advertisement.slots;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (userID != 0 && slots[i].userID == userID)
        {
            index = static_cast<int32_t>(i);
            return &slots[i];
        }
    }
    index = -1;
    return nullptr;
}

bool IsHostStation(const Net::PartyInfo& info, uint64_t stationID)
{
    for (const Net::PartyStationInfo& station : info.stations)
    {
        if (station.stationID == stationID)
        {
            return station.isHost;
        }
    }
    return false;
}

// Layout 1: the rows of the three places, then whoever has none in the unknown-member row.
class RowLayout
{
public:
    RowLayout()
    {
        m_rows.resize(PartyPanel::kRowCount);
        for (int32_t i = 0; i < PartyPanel::kRowCount; ++i)
        {
            PartyPanel::MakeEmptySlotEntry(m_rows[static_cast<size_t>(i)], i);
        }
    }
    // Into the row of `position` when it is a free row; otherwise the player is counted for the
    // unknown-member row.
    void Place(int32_t position, const PartyPanel::ListEntry& entry)
    {
        if (position >= 0 && position < PartyPanel::kRowCount &&
            m_rows[static_cast<size_t>(position)].isPlaceholder)
        {
            m_rows[static_cast<size_t>(position)] = entry;
            return;
        }
        m_unplaced = true;
    }
    void TakeInto(std::vector<PartyPanel::ListEntry>& out)
    {
        if (m_unplaced)
        {
            PartyPanel::ListEntry unknown;
            PartyPanel::MakeUnknownMemberEntry(unknown);
            m_rows.push_back(unknown);
        }
        out.insert(out.end(), m_rows.begin(), m_rows.end());
    }

private:
    std::vector<PartyPanel::ListEntry> m_rows;
    bool m_unplaced = false;
};

// The owning matchmaking form, when the panel has one.
MatchMakingForm* OwningForm(const BaseForm& panel)
{
    return dynamic_cast<MatchMakingForm*>(panel.GetParent());
}
}  // namespace

// ---- The panel ------------------------------------------------------------------------------

PartyPanel::PartyPanel(SFMovie* movie)
    : BaseForm(movie),
      m_list(*this,
             [this](int32_t mode, std::vector<FEHelpers::PartyPanelEntry>& out)
             {
                 std::vector<ListEntry> entries;
                 BuildEntries(entries, kLayoutRows);
                 static_cast<void>(mode);
                 for (const ListEntry& entry : entries)
                 {
                     out.push_back(ToSentEntry(entry));
                 }
             })
{
    m_list.SetScreen([this] { return static_cast<SFMovie*>(m_screen.GetMovie()); });
    m_lastRefresh = Now();
}

PartyPanel::~PartyPanel() = default;

void PartyPanel::Initialize(const ChildRequest& /*request*/)
{
    m_screen.Bind("OnItemClick", fastdelegate::MakeDelegate(this, &PartyPanel::OnItemClick));
    m_screen.Bind("OnHeroClick", fastdelegate::MakeDelegate(this, &PartyPanel::OnHeroClick));
    m_screen.Show();
    m_lastRefresh = Now();
    RefreshList();
}

void PartyPanel::OnUpdate(float /*seconds*/)
{
    const int64_t now = Now();
    if (now >= m_lastRefresh + kRefreshSeconds)
    {
        RefreshList();
        m_lastRefresh = now;
    }
    RefreshVoice();
}

void PartyPanel::OnPartyEvent(const Net::PartyEvent& event)
{
    if (GetMode() != kModeParty)
    {
        return;
    }
    switch (event.type)
    {
        case Net::PET_PartyMemberAdded:
        case Net::PET_PartyMemberRemoved:
        case Net::PET_PartyInfoUpdated:
            RefreshList();
            break;
        default:
            break;
    }
}

void PartyPanel::OnMatchEvent(const Net::MatchEvent& /*event*/)
{
    if (GetMode() == kModeMatch)
    {
        RefreshList();
    }
}

void PartyPanel::SetMode(int32_t mode)
{
    m_list.SetMode(mode);
}

void PartyPanel::RefreshList()
{
    m_list.Rebuild();
}

void PartyPanel::BuildEntries(std::vector<ListEntry>& out, int32_t layout) const
{
    out.clear();
    if (GetMode() == kModeMatch)
    {
        BuildMatchEntries(out, layout);
    }
    else
    {
        BuildPartyEntries(out, layout);
    }
}

void PartyPanel::BuildPartyEntries(std::vector<ListEntry>& out, int32_t layout) const
{
    RowLayout rows;
    Net::PartyInterface* parties = GetPartyInterface();
    std::vector<Net::PartyMemberInfo> members;
    Net::PartyInfo info;
    const bool known = parties != nullptr && parties->GetMembers(kParty, members) &&
                       parties->GetPartyInfo(kParty, info);
    const uint64_t localUser = LocalUserID();
    for (size_t i = 0; known && i < members.size(); ++i)
    {
        const Net::PartyMemberInfo& member = members[i];
        ListEntry entry;
        entry.name = member.name;
        entry.isHost = IsHostStation(info, member.stationID);
        const Net::SlotInfo* slot = FindPartySlot(info, member.userID, entry.slotIndex);
        if (slot != nullptr)
        {
            entry.userID = slot->userID;
            entry.pingMS = slot->pingToHostMS;
        }
        if (slot == nullptr || !FillFromMetadata(entry, slot->metaData))
        {
            MakeUnknownMemberEntry(entry);
        }
        else
        {
            entry.voiceState = VoiceState(member.userID);
            entry.isLocal = member.userID == localUser;
        }
        if (layout == kLayoutRows)
        {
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

void PartyPanel::BuildMatchEntries(std::vector<ListEntry>& out, int32_t layout) const
{
    RowLayout rows;
    Net::MatchInterface* match = GetMatchInterface();
    Net::MatchInfo info;
    Net::StationInfo local;
    std::vector<Net::MatchPlayerInfo> players;
    const bool known = match != nullptr && match->CopyMatchInfo(info) &&
                       match->GetLocalStation(local) && !local.players.empty();
    if (known)
    {
        match->GetPlayers(players);
    }
    // The local team is the team of the local station's first player.
    const auto slotOf = [&info](uint64_t userID) -> const Net::MatchSlotInfo*
    {
        for (const Net::MatchSlotInfo& slot : info.slots)
        {
            if (userID != 0 && slot.userID == userID)
            {
                return &slot;
            }
        }
        return nullptr;
    };
    const uint64_t localUser = known ? local.players.front().userID : 0;
    const Net::MatchSlotInfo* localSlot = slotOf(localUser);
    const uint8_t localTeam = localSlot != nullptr    ? localSlot->teamID
                              : local.players.empty() ? uint8_t{255}
                                                      : local.players.front().slot.teamID;
    Net::PartyInterface* parties = GetPartyInterface();
    int32_t row = 0;
    for (const Net::MatchPlayerInfo& player : players)
    {
        const Net::MatchSlotInfo* slot = slotOf(player.userID);
        const uint8_t team = slot != nullptr ? slot->teamID : player.slot.teamID;
        if (team != localTeam)
        {
            continue;
        }
        ListEntry entry;
        entry.name = player.name;
        entry.userID = player.userID;
        entry.slotIndex = row;
        entry.isLocal = player.userID == localUser;
        entry.voiceState = VoiceState(player.userID);
        for (const Net::StationInfo& station : info.stations)
        {
            if (station.stationID == player.stationID)
            {
                entry.isHost = station.isHost;
            }
        }
        if (slot != nullptr)
        {
            FillHero(entry, slot->raceID, slot->factionID);
            entry.pingMS = slot->pingToHostMS;
            entry.frameTimeMS = slot->timePerFrameMS;
        }
        // Rank and frame time as the player published them in the party, when he is a member.
        Net::PartyMemberInfo member;
        PartySearchInfo metadata;
        if (parties != nullptr && parties->GetMember(kParty, player.userID, member) &&
            ReadMemberMetadata(member.preferences.metaData, metadata))
        {
            entry.rankText = RankText(metadata.rankValue);
            entry.frameTimeMS = metadata.maxFrameTimeMS;
        }
        if (layout == kLayoutRows)
        {
            rows.Place(row, entry);
        }
        else
        {
            out.push_back(entry);
        }
        ++row;
    }
    if (layout == kLayoutRows)
    {
        rows.TakeInto(out);
    }
}

void PartyPanel::MakeEmptySlotEntry(ListEntry& entry, int32_t slotIndex)
{
    entry.name = Localizer::GetString(kEmptySlotText).GetText();
    entry.voiceState = 0;
    entry.isLocal = false;
    entry.pingMS = 0;
    entry.frameTimeMS = 0;
    entry.userID = 0;
    entry.isHost = false;
    entry.isPlaceholder = true;
    entry.slotIndex = slotIndex;
}

void PartyPanel::MakeUnknownMemberEntry(ListEntry& entry)
{
    entry.name = Localizer::GetString(kUnknownMemberText).GetText();
    entry.voiceState = 0;
    entry.isLocal = false;
    entry.userID = 0;
    entry.isPlaceholder = true;
}

FEHelpers::PartyPanelEntry PartyPanel::ToSentEntry(const ListEntry& entry)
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
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
    {
        dbTracef("PartyPanel::OnItemClick - not a slot index: \"%.32s\"", text.data());
        return;
    }
    ShowMemberPopup(slot);
}

void PartyPanel::OnHeroClick(const char* /*args*/)
{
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
    std::vector<ListEntry> entries;
    BuildEntries(entries, kLayoutPlayers);
    const Net::QuickMatchInterface* quickMatch = GetQuickMatchInterface();
    const bool searching = quickMatch != nullptr && quickMatch->IsPolling();
    for (const ListEntry& entry : entries)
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
        const uint64_t localUser = LocalUserID();
        if (entry.userID != localUser)
        {
            FEHelpers::AddFriendItem(menu, entry.userID);
        }
        const bool leader = quickMatch != nullptr && quickMatch->IsPartyLeader();
        if (leader && entry.userID != localUser && !searching && GetMode() != kModeMatch)
        {
            FEHelpers::AppendPopupItem(
                menu,
                FEHelpers::PopupMenuItem(Localizer::GetString(kKickItemText),
                                         fastdelegate::MakeDelegate(this, &PartyPanel::OnKickItem),
                                         std::make_unique<SlotIndexItemData>(slotIndex)));
        }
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

int32_t PartyPanel::OnKickItem(int32_t /*index*/, PopupMenuInfo::ItemData* data)
{
    const auto* slot = dynamic_cast<const SlotIndexItemData*>(data);
    Net::PartyInterface* parties = GetPartyInterface();
    Net::PartyInfo info;
    if (slot == nullptr || parties == nullptr || !parties->GetPartyInfo(kParty, info))
    {
        return 0;
    }
    const std::vector<Net::SlotInfo>& slots = info.advertisement.slots;
    if (slot->slotIndex < 0 || static_cast<size_t>(slot->slotIndex) >= slots.size())
    {
        return 0;
    }
    const uint64_t userID = slots[static_cast<size_t>(slot->slotIndex)].userID;
    Net::PartyStationInfo station;
    if (userID == 0 || !parties->GetStationOfUser(kParty, userID, station))
    {
        return 0;
    }
    parties->KickStation(kParty, station.stationID, 0, kKickReason);
    return 1;
}

void PartyPanel::SetClock(Clock clock)
{
    m_clock = std::move(clock);
    m_lastRefresh = Now();
}

int64_t PartyPanel::Now() const
{
    return m_clock ? m_clock() : Plat::Time::GetClock().CalendarSeconds();
}
