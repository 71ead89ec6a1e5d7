#include "shared/network/steam/steamchatservice.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steammatchmaking.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamuserstats.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/chatchannelinternal.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamchatneighbours.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
constexpr char kKeyName[] = "name";
constexpr char kKeyInstance[] = "instance";
constexpr char kKeyMembers[] = "members";
constexpr char kKeyClan[] = "clan";
constexpr char kKeyKey[] = "key";
constexpr char kJoinJobName[] = "JoinChannelAsyncJob";

// Case folding of UTF-16 units as the channel names use it: ASCII and Latin-1 letters (the
// rest of a name compares as it is), the same on every machine whatever the locale.
char16_t FoldLower(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    {
        return static_cast<char16_t>(c + 0x20);
    }
    return c;
}

char16_t FoldUpper(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
    {
        return static_cast<char16_t>(c - 0x20);
    }
    return c;
}

int CompareNoCase(const std::u16string& a, const std::u16string& b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
    {
        const char16_t x = FoldLower(a[i]);
        const char16_t y = FoldLower(b[i]);
        if (x != y)
        {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::u16string UpperCase(const std::u16string& text)
{
    std::u16string upper = text;
    for (char16_t& c : upper)
    {
        c = FoldUpper(c);
    }
    return upper;
}

// White space and unprintable units, without the locale: the C0 and C1 controls, DEL, the
// Unicode spaces and the two non-characters at the end of the plane.
bool IsSpaceUnit(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool IsUnprintableUnit(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF;
}

// The leading decimal number of a text (spaces, a sign, digits up to the first other unit),
// clamped to 32 bits; 0 without digits.
int32_t ReadDecimal(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsSpaceUnit(text[i]))
    {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
    {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    {
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t{INT32_MAX} + 1);
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::u16string Decimal(uint64_t value)
{
    return base::Utf8ToUtf16(std::to_string(value));
}

std::string Narrow(const std::u16string& text)
{
    return base::Utf16ToUtf8(text);
}

std::string IDText(CSteamID id)
{
    return SteamService::SteamIDToString(id);
}

// A Steam group id of a local user's group list: a valid clan id of instance 0.
bool IsValidClanID(CSteamID id)
{
    const uint32_t universe = id.GetUniverse();
    return id.GetAccountType() == CSteamID::kAccountTypeClan && id.GetAccountInstance() == 0 &&
           id.GetAccountID() != 0 && universe >= 1 && universe <= 5;
}

void Dispatch(const Event& event)
{
    ListenerRegistry::Instance().DispatchEvent(event);
}
}  // namespace

// ---- Channel ids and names --------------------------------------------------------------------

int32_t GetChatChannelKind(uint64_t channelID)
{
    const CSteamID id(channelID);
    if (channelID == SteamChatService::kNoChannel)
    {
        return kChatChannelNone;
    }
    if (SteamChatService::IsChatLobbyID(id))
    {
        return kChatChannelLobby;
    }
    const uint32_t high = static_cast<uint32_t>(channelID >> 32);
    const uint32_t low = static_cast<uint32_t>(channelID);
    if (high == 1)
    {
        return low >= 1 && low <= 4 ? kChatChannelBuiltIn : kChatChannelPending;
    }
    if (id.IsValid() && id.GetAccountType() == CSteamID::kAccountTypeClan)
    {
        return kChatChannelClan;
    }
    return kChatChannelNone;
}

std::u16string FormatChannelName(const std::u16string& name, int32_t instance)
{
    return instance > 0 ? name + u"." + Decimal(static_cast<uint64_t>(instance)) : name;
}

void ParseChannelName(const std::u16string& text, std::u16string& name, int32_t& instance)
{
    const size_t dot = text.rfind(u'.');
    if (dot != std::u16string::npos)
    {
        const int32_t number = ReadDecimal(std::u16string_view(text).substr(dot + 1));
        if (number >= 1 && number < SteamChatService::kMaxInstance)
        {
            name = text.substr(0, dot);
            instance = number;
            return;
        }
    }
    name = text;
    instance = 0;
}

const char16_t* SteamChatService::GetBuiltInChannelName(uint64_t channelID)
{
    switch (channelID)
    {
        case kMatchChannel:
            return u"#Match";
        case kPartyChannel:
            return u"#Party";
        case kTeamChannel:
            return u"#Team";
        case kBannedChannel:
            return u"#Banned";
        default:
            return u"";
    }
}

bool SteamChatService::IsValidChannelName(const std::u16string& name) const
{
    if (name.empty() || name.size() > kMaxChannelNameLength || name[0] == u'#' || name[0] == u'.')
    {
        return false;
    }
    for (const char16_t c : name)
    {
        if (c == u'&' || c == u'/' || c == u'<' || c == u'>' || c == u'\\' || IsSpaceUnit(c) ||
            IsUnprintableUnit(c))
        {
            return false;
        }
    }
    return std::none_of(m_publicNames.begin(), m_publicNames.end(),
                        [&](const std::u16string& publicName)
                        { return EqualsNoCase(publicName, name); });
}

std::u16string SteamChatService::GetChatDisplayName(const std::u16string& name,
                                                    uint64_t userID) const
{
    if (!m_neighbours->HasOption(kShowSteamIDsOption))
    {
        return name;
    }
    return Decimal(userID & 0xFFFFFFFFu) + u" " + name;
}

// ---- The service --------------------------------------------------------------------------------

class SteamChatService::Callbacks
{
public:
    explicit Callbacks(SteamChatService& service) : m_service(service) {}

private:
    void OnChatMessage(LobbyChatMsg_t* record) { m_service.OnLobbyChatMessage(record); }
    void OnPersonaChange(PersonaStateChange_t* record) { m_service.OnPersonaStateChange(record); }

    SteamChatService& m_service;
    CCallback<Callbacks, LobbyChatMsg_t> m_chatMessage{this, &Callbacks::OnChatMessage};
    CCallback<Callbacks, PersonaStateChange_t> m_personaChange{this, &Callbacks::OnPersonaChange};
};

SteamChatService::SteamChatService(SteamChatNeighbours* neighbours)
    : m_ownNeighbours(neighbours == nullptr ? std::make_unique<SteamChatNeighbours>() : nullptr),
      m_neighbours(neighbours != nullptr ? neighbours : m_ownNeighbours.get()),
      m_lastSearchTime(NetworkClock::CalendarNow()),
      m_callbacks(std::make_unique<Callbacks>(*this))
{
    m_banList = std::make_unique<SteamChatLeaderboardAsync>(*this);
    m_playerCount = std::make_unique<SteamGetNumberOfCurrentPlayersAsync>(*m_neighbours);
    if (AsyncJobDriver* driver = m_neighbours->GetPermanentJobDriver())
    {
        driver->RegisterJob(m_banList.get());
        driver->RegisterJob(m_playerCount.get());
    }
}

SteamChatService::~SteamChatService()
{
    m_callbacks.reset();
    m_playerCount.reset();  // a job leaves its driver as it goes
    m_banList.reset();
    m_channels.clear();
    m_publicNames.clear();
}

ChatInternal* SteamChatService::GetChat() const
{
    return m_neighbours->GetChat();
}

void SteamChatService::SortChannels(std::vector<ChatChannelEntry>& channels)
{
    const auto key = [this](const ChatChannelEntry& entry, std::u16string& name, int32_t& instance)
    {
        if (const SteamChatChannel* channel = FindChannel(entry.channelID))
        {
            name = channel->name;
            instance = channel->instance;
            return true;
        }
        ParseChannelName(entry.name, name, instance);
        return false;
    };
    std::stable_sort(channels.begin(), channels.end(),
                     [&](const ChatChannelEntry& a, const ChatChannelEntry& b)
                     {
                         if (a.channelType != b.channelType)
                         {
                             return a.channelType < b.channelType;
                         }
                         std::u16string nameA;
                         std::u16string nameB;
                         int32_t instanceA = 0;
                         int32_t instanceB = 0;
                         const bool listedA = key(a, nameA, instanceA);
                         const bool listedB = key(b, nameB, instanceB);
                         if (listedA != listedB)
                         {
                             // Both by their display names when either is not listed.
                             ParseChannelName(a.name, nameA, instanceA);
                             ParseChannelName(b.name, nameB, instanceB);
                         }
                         const int order = CompareNoCase(nameA, nameB);
                         return order != 0 ? order < 0 : instanceA < instanceB;
                     });
}

void SteamChatService::SetPublicChannels(const std::vector<std::u16string>& names)
{
    m_publicNames = names;
    m_defaultChannelName = names.empty() ? std::u16string() : names.front();
}

OwnedJob SteamChatService::SendWhisper(uint64_t /*userID*/, const std::u16string& /*name*/,
                                       const std::u16string& /*text*/,
                                       const std::u16string& /*tag*/)
{
    return nullptr;
}

void SteamChatService::BanUser(uint64_t userID, uint32_t durationSeconds)
{
    if (m_banList != nullptr)
    {
        m_banList->BanUser(userID, durationSeconds);
    }
}

void SteamChatService::UnbanUser(uint64_t userID)
{
    if (m_banList != nullptr)
    {
        m_banList->UnbanUser(userID);
    }
}

void SteamChatService::GetBanList(std::vector<ChatBanListEntry>& out)
{
    out.clear();
    if (m_banList != nullptr)
    {
        m_banList->GetBanList(out);
    }
}

int32_t SteamChatService::GetRestrictedState() const
{
    return m_banList != nullptr ? m_banList->GetRestricted() : -1;
}

bool SteamChatService::IsBannedAnywhere(uint32_t accountID, uint32_t serverTime) const
{
    return m_banList != nullptr && m_banList->IsBannedAnywhere(accountID, serverTime);
}

void SteamChatService::LookUpChannelCacheEntry()
{
    if (ChatInternal* chat = GetChat())
    {
        chat->GetChannelCache().Find();
    }
}

void SteamChatService::OnBanRefreshMessage(CSteamID sender, const std::vector<uint32_t>& banned,
                                           const std::vector<uint32_t>& unbanned)
{
    if (m_banList != nullptr)
    {
        m_banList->OnBanRefresh(sender.ToUint64(), banned, true);
        m_banList->OnBanRefresh(sender.ToUint64(), unbanned, false);
    }
}

bool SteamChatService::GetNumberOfPlayers(int64_t& count)
{
    if (m_playerCount == nullptr)
    {
        return false;
    }
    count = m_playerCount->GetLastCount();
    return m_playerCount->GetLastSuccess();
}

// ---- The channel list ---------------------------------------------------------------------------

SteamChatChannel* SteamChatService::FindChannel(uint64_t channelID)
{
    for (SteamChatChannel& channel : m_channels)
    {
        if (channel.id == channelID)
        {
            return &channel;
        }
    }
    return nullptr;
}

const SteamChatChannel* SteamChatService::FindChannel(uint64_t channelID) const
{
    return const_cast<SteamChatService*>(this)->FindChannel(channelID);  // NOLINT
}

bool SteamChatService::RemoveChannel(uint64_t channelID)
{
    const auto found = std::find_if(m_channels.begin(), m_channels.end(),
                                    [&](const SteamChatChannel& c) { return c.id == channelID; });
    if (found == m_channels.end())
    {
        return false;
    }
    m_channels.erase(found);
    return true;
}

uint64_t SteamChatService::NewPendingChannelID() const
{
    uint64_t highest = 0;
    for (const SteamChatChannel& channel : m_channels)
    {
        if (GetChatChannelKind(channel.id) == kChatChannelPending)
        {
            highest = std::max(highest, channel.id);
        }
    }
    return highest == 0 ? kFirstPendingChannel : highest + 1;
}

ChatChannelInfo SteamChatService::ToChannelInfo(const SteamChatChannel& channel) const
{
    ChatChannelInfo info;
    info.channelID = channel.id;
    info.name = channel.displayName;
    switch (GetChatChannelKind(channel.id))
    {
        case kChatChannelLobby:
            info.channelType = CSteamID(channel.clan).IsValid() ? kChatInfoClan
                               : channel.instance != 0          ? kChatInfoNumbered
                                                                : kChatInfoNamed;
            break;
        case kChatChannelBuiltIn:
            info.channelType = kChatInfoBuiltIn;
            break;
        case kChatChannelPending:
            info.channelType = kChatInfoNumbered;
            break;
        case kChatChannelClan:
            info.channelType = kChatInfoClan;
            break;
        default:
            info.channelType = 0;
            break;
    }
    const SteamService* steam = SteamService::Get();
    CSteamID lobby;
    int32_t count = 0;
    if (steam != nullptr && GetChannelLobby(channel.id, lobby) && steam->IsKnownLobby(lobby) &&
        steam->GetKnownLobbyMemberCount(lobby, count))
    {
        info.joined = true;
        info.memberCount = count;
    }
    else
    {
        info.joined = IsSessionRoutedChannel(channel.id);
        info.memberCount = static_cast<int32_t>(channel.members);
    }
    return info;
}

void SteamChatService::MarkSearchStarted()
{
    m_lastSearchTime = NetworkClock::CalendarNow();
    m_searchStarted = true;
}

void SteamChatService::ClearSeenFlags()
{
    for (SteamChatChannel& channel : m_channels)
    {
        channel.seen = false;
    }
}

// ---- Routing ----------------------------------------------------------------------------------

bool SteamChatService::GetActiveParty(uint64_t& partyID) const
{
    uint64_t first = PartyInterface::kInvalidID;
    if (!m_neighbours->GetFirstPartyID(first) || first == PartyInterface::kInvalidID ||
        !m_neighbours->IsPartyConnected(first))
    {
        return false;
    }
    partyID = first;
    return true;
}

uint8_t SteamChatService::GetLocalTeam() const
{
    MatchInfo info;
    if (!m_neighbours->IsInConnectedMatch() || !m_neighbours->GetMatchInfo(info))
    {
        return kNoTeam;
    }
    const uint64_t local = SteamService::GetLocalSteamID().ToUint64();
    for (const MatchSlotInfo& slot : info.slots)
    {
        if (local != 0 && slot.userID == local)
        {
            return slot.teamID;
        }
    }
    return kNoTeam;
}

uint64_t SteamChatService::GetCurrentBuiltInChannel() const
{
    const bool inMatch = m_neighbours->IsInConnectedMatch() && m_neighbours->IsQuickMatchIdle();
    MatchInfo info;
    const bool started = inMatch && m_neighbours->GetMatchInfo(info) &&
                         info.matchState == AdvertisementInfo::kStateInGame;
    uint64_t party = 0;
    const bool inParty = GetActiveParty(party);
    if (inMatch && (!inParty || started))
    {
        return kMatchChannel;
    }
    const uint8_t team = inMatch ? GetLocalTeam() : kNoTeam;
    if (inParty && (!inMatch || team == kNoTeam))
    {
        return kPartyChannel;
    }
    if (inMatch && inParty)
    {
        return kTeamChannel;
    }
    return GetRestrictedState() == 1 ? kBannedChannel : kNoChannel;
}

bool SteamChatService::IsSessionRoutedChannel(uint64_t channelID) const
{
    switch (channelID)
    {
        case kMatchChannel:
        {
            MatchInfo info;
            return GetCurrentBuiltInChannel() == kMatchChannel &&
                   m_neighbours->GetMatchInfo(info) &&
                   info.serviceType == AdvertisementInfo::kServiceLocalNetwork;
        }
        case kTeamChannel:
        case kBannedChannel:
            return GetCurrentBuiltInChannel() == channelID;
        default:
            return false;
    }
}

bool SteamChatService::GetChannelLobby(uint64_t channelID, CSteamID& lobby) const
{
    lobby = CSteamID();
    switch (channelID)
    {
        case kMatchChannel:
        {
            MatchInfo info;
            if (GetCurrentBuiltInChannel() == kMatchChannel && m_neighbours->GetMatchInfo(info) &&
                info.serviceType == AdvertisementInfo::kServiceLobby)
            {
                lobby = CSteamID(info.matchID);
            }
            break;
        }
        case kPartyChannel:
        {
            uint64_t party = 0;
            uint64_t partyLobby = 0;
            if (GetCurrentBuiltInChannel() == kPartyChannel && GetActiveParty(party) &&
                m_neighbours->GetPartyLobby(party, partyLobby))
            {
                lobby = CSteamID(partyLobby);
            }
            break;
        }
        case kTeamChannel:
            break;
        default:
            lobby = CSteamID(channelID);
            break;
    }
    return IsChatLobbyID(lobby);
}

bool SteamChatService::FindLobbyChannel(CSteamID lobby, uint64_t& channelID) const
{
    // Match and party lobbies stand for their built-in channels; any other lobby is a channel
    // of the list.
    if (GetLobbyChannel(lobby, channelID) && GetChatChannelKind(channelID) == kChatChannelBuiltIn)
    {
        return true;
    }
    channelID = lobby.ToUint64();
    return FindChannel(channelID) != nullptr;
}

bool SteamChatService::GetLobbyChannel(CSteamID lobby, uint64_t& channelID)
{
    const SteamService* service = SteamService::Get();
    switch (service != nullptr ? service->GetKnownLobbyKind(lobby) : SteamService::kKnownLobbyNone)
    {
        case SteamService::kKnownLobbyMatch:
        case SteamService::kKnownLobbyAutomatch:
            channelID = kMatchChannel;
            return true;
        case SteamService::kKnownLobbyParty:
            channelID = kPartyChannel;
            return true;
        case SteamService::kKnownLobbyChat:
            channelID = lobby.ToUint64();
            return true;
        default:
            return false;
    }
}

// ---- Chat lobby data ----------------------------------------------------------------------------

bool SteamChatService::ChannelNamesEqual(const std::u16string& a, const std::u16string& b)
{
    return EqualsNoCase(a, b);
}

std::u16string SteamChatService::ChatLobbyKey(const std::u16string& name)
{
    return UpperCase(name);
}

bool SteamChatService::IsChatLobbyID(CSteamID lobby)
{
    return lobby.IsValid() && lobby.GetAccountType() == CSteamID::kAccountTypeChat &&
           (lobby.GetAccountInstance() & CSteamID::kChatInstanceFlagLobby) != 0;
}

bool SteamChatService::ReadChatLobby(CSteamID lobby, ChatLobbyRecord& record)
{
    int32_t kind = kLobbyKindNone;
    if (SteamMatchmaking() == nullptr || !GetAdvertisementType(lobby, kind) ||
        kind != kLobbyKindChat || !IsChatLobbyID(lobby))
    {
        return false;
    }
    record.id = lobby.ToUint64();
    LobbyData::ReadWide(lobby, kKeyName, record.name);
    LobbyData::ReadInt(lobby, kKeyInstance, record.instance);
    int32_t members = 0;
    LobbyData::ReadInt(lobby, kKeyMembers, members);
    record.members = static_cast<uint32_t>(std::max(members, 0));
    LobbyData::ReadID(lobby, kKeyClan, record.clan);
    LobbyData::ReadString(lobby, LobbyData::kKeyUrl, record.url);
    return true;
}

bool SteamChatService::WriteChatLobby(const SteamChatChannel& channel) const
{
    CSteamID lobby;
    if (GetChatChannelKind(channel.id) != kChatChannelLobby ||
        !GetChannelLobby(channel.id, lobby) || SteamMatchmaking() == nullptr)
    {
        return false;
    }
    bool written =
        LobbyData::SetString(lobby, LobbyData::kKeyType, LobbyData::KindText(kLobbyKindChat));
    written = LobbyData::SetWide(lobby, kKeyName, channel.name) || written;
    written = LobbyData::SetInt(lobby, kKeyInstance, channel.instance) || written;
    written =
        LobbyData::SetInt(lobby, kKeyMembers, static_cast<int32_t>(channel.members)) || written;
    written =
        LobbyData::SetID(lobby, kKeyClan, CSteamID(channel.clan).IsValid() ? channel.clan : 0) ||
        written;
    if (channel.instance == 0)
    {
        written = LobbyData::SetWide(lobby, kKeyKey, UpperCase(channel.name)) || written;
    }
    return written;
}

// ---- Channel list upkeep ------------------------------------------------------------------------

bool SteamChatService::AddLobbyChannel(CSteamID lobby, int32_t& instance)
{
    instance = 0;
    if (!IsChatLobbyID(lobby))
    {
        return false;
    }
    if (SteamChatChannel* channel = FindChannel(lobby.ToUint64()))
    {
        ReadChatLobby(lobby, *channel);
        channel->displayName = FormatChannelName(channel->name, channel->instance);
        channel->seen = true;
        instance = channel->instance;
        return true;
    }
    SteamChatChannel channel;
    if (!ReadChatLobby(lobby, channel))
    {
        return false;
    }
    channel.displayName = FormatChannelName(channel.name, channel.instance);
    channel.seen = true;
    m_channels.push_back(std::move(channel));
    return true;
}

bool SteamChatService::RegisterLobby(const ChatLobbyRecord& record)
{
    CSteamID lobby;
    SteamService* steam = SteamService::Get();
    if (!GetChannelLobby(record.id, lobby) || steam == nullptr)
    {
        return false;
    }
    steam->UpdateKnownLobby(lobby);
    CSteamID owner;
    steam->GetKnownLobbyOwner(lobby, owner);
    int32_t count = 0;
    steam->GetKnownLobbyMemberCount(lobby, count);
    const uint32_t members = static_cast<uint32_t>(std::max(count, 0));
    const bool owned = SteamService::IsLocalSteamID(owner);

    bool matched = false;
    bool changed = false;
    for (size_t i = 0; i < m_channels.size();)
    {
        SteamChatChannel& channel = m_channels[i];
        if (channel.id == record.id)
        {
            channel.members = members;
            dbTracef(
                "SteamChatService::RegisterLobby: matched lobby %s to existing channel (%llx: "
                "%s): members=%u",
                IDText(lobby).c_str(), static_cast<unsigned long long>(channel.id),
                Narrow(channel.displayName).c_str(), members);
            if (owned)
            {
                WriteChatLobby(channel);
            }
            matched = true;
        }
        else if (EqualsNoCase(channel.name, record.name) &&
                 (GetChatChannelKind(channel.id) == kChatChannelPending ||
                  GetChatChannelKind(channel.id) == kChatChannelClan))
        {
            m_channels.erase(m_channels.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            continue;
        }
        ++i;
    }
    if (!matched)
    {
        SteamChatChannel channel;
        static_cast<ChatLobbyRecord&>(channel) = record;
        channel.members = members;
        channel.displayName = FormatChannelName(channel.name, channel.instance);
        channel.seen = true;
        dbTracef(
            "SteamChatService::RegisterLobby: added lobby %s as new channel (%llx: %s): "
            "members=%u, url=%s, clan=%s",
            IDText(lobby).c_str(), static_cast<unsigned long long>(channel.id),
            Narrow(channel.displayName).c_str(), members, channel.url.c_str(),
            IDText(CSteamID(channel.clan)).c_str());
        if (owned)
        {
            WriteChatLobby(channel);
        }
        m_channels.push_back(std::move(channel));
        changed = true;
    }
    if (changed)
    {
        NotifyChannelsChanged();
    }
    return true;
}

void SteamChatService::NotifyChannelsChanged()
{
    std::vector<ChatChannelInfo> infos;
    infos.reserve(m_channels.size());
    for (const SteamChatChannel& channel : m_channels)
    {
        infos.push_back(ToChannelInfo(channel));
    }
    if (ChatInternal* chat = GetChat())
    {
        chat->UpdateChannels(infos);
    }
    LookUpChannelCacheEntry();
}

void SteamChatService::RefreshChannelList(std::vector<ChatChannelEntry>& entryChannels,
                                          ConsolidationJoins& joins)
{
    if (SteamMatchmaking() == nullptr)
    {
        return;
    }
    RethinkDuplicateChannels(joins);

    // Lobbies the local user sits in; a user not known to be clean keeps only named ones.
    SteamService* steam = SteamService::Get();
    const int32_t restricted = GetRestrictedState();
    for (SteamChatChannel& channel : m_channels)
    {
        CSteamID lobby;
        if (steam != nullptr && GetChatChannelKind(channel.id) == kChatChannelLobby &&
            GetChannelLobby(channel.id, lobby) && steam->IsKnownLobby(lobby))
        {
            steam->UpdateKnownLobby(lobby);
            if (restricted == 0 || channel.instance == 0)
            {
                channel.seen = true;
            }
        }
    }
    RefreshMemberCounts();
    UpdateBuiltInChannels();

    ISteamFriends* friends = SteamFriends();
    ISteamUser* user = SteamUser();
    if (friends != nullptr && user != nullptr && user->BLoggedOn())
    {
        const auto find = [this](const std::u16string& name, int32_t kind) -> SteamChatChannel*
        {
            for (SteamChatChannel& channel : m_channels)
            {
                if (GetChatChannelKind(channel.id) == kind && EqualsNoCase(channel.name, name))
                {
                    return &channel;
                }
            }
            return nullptr;
        };
        if (restricted == 0)
        {
            for (const std::u16string& name : m_publicNames)
            {
                if (find(name, kChatChannelLobby) != nullptr)
                {
                    continue;
                }
                if (SteamChatChannel* pending = find(name, kChatChannelPending))
                {
                    pending->seen = true;
                    continue;
                }
                SteamChatChannel channel;
                channel.id = NewPendingChannelID();
                channel.name = name;
                channel.instance = 1;
                channel.displayName = FormatChannelName(name, 1);
                channel.seen = true;
                m_channels.push_back(std::move(channel));
            }
        }
        const int clans = friends->GetClanCount();
        for (int i = 0; i < clans; ++i)
        {
            const CSteamID clan = friends->GetClanByIndex(i);
            const char* tag = IsValidClanID(clan) ? friends->GetClanTag(clan) : nullptr;
            std::u16string name;
            if (tag == nullptr || !LobbyData::ParseWide(tag, name) || !IsValidChannelName(name))
            {
                continue;
            }
            if (find(name, kChatChannelLobby) != nullptr)
            {
                continue;
            }
            if (SteamChatChannel* known = find(name, kChatChannelClan))
            {
                known->seen = true;
                continue;
            }
            SteamChatChannel channel;
            channel.id = clan.ToUint64();
            channel.clan = clan.ToUint64();
            channel.name = name;
            channel.displayName = name;
            channel.seen = true;
            m_channels.push_back(std::move(channel));
        }
    }
    RemoveInactiveChannels();

    entryChannels.clear();
    for (const SteamChatChannel& channel : m_channels)
    {
        if (channel.seen)
        {
            entryChannels.push_back(ToChannelInfo(channel));
        }
    }
}

bool SteamChatService::IsJoinRunning(uint64_t channelID) const
{
    const AsyncJobDriver* driver = m_neighbours->GetJobDriver();
    if (driver == nullptr)
    {
        return false;
    }
    AsyncJobDriver::JobList jobs;
    driver->CollectJobs(jobs, kJoinJobName);
    return std::any_of(jobs.begin(), jobs.end(),
                       [&](const AsyncJobDriver::JobEntry& entry)
                       {
                           const auto* join = dynamic_cast<const JoinChannelAsyncJob*>(entry.job);
                           return join != nullptr && join->GetRequestedID() == channelID;
                       });
}

void SteamChatService::ReportChannelLeft(uint64_t channelID)
{
    ChatInternal* chat = GetChat();
    if (chat != nullptr && chat->IsChannelJoined(channelID))
    {
        chat->OnChannelLeft(channelID);
        Dispatch(LeaveChannelEvent(true, channelID));
    }
}

void SteamChatService::RemoveInactiveChannels()
{
    SteamService* steam = SteamService::Get();
    for (size_t i = 0; i < m_channels.size();)
    {
        const SteamChatChannel& channel = m_channels[i];
        if (channel.seen || IsJoinRunning(channel.id))
        {
            ++i;
            continue;
        }
        CSteamID lobby;
        if (steam != nullptr && GetChannelLobby(channel.id, lobby) && steam->IsKnownLobby(lobby))
        {
            if (GetChatChannelKind(channel.id) != kChatChannelLobby || channel.instance == 0)
            {
                ++i;
                continue;
            }
            dbTracef("SteamChatService::RemoveInactiveChannels: leaving %s (channel %llx: %s)",
                     IDText(lobby).c_str(), static_cast<unsigned long long>(channel.id),
                     Narrow(channel.displayName).c_str());
            steam->LeaveKnownLobby(lobby);
        }
        const uint64_t id = channel.id;
        ReportChannelLeft(id);
        RemoveChannel(id);
    }
}

bool SteamChatService::UpdateBuiltInChannels()
{
    const uint64_t current = GetCurrentBuiltInChannel();
    std::vector<MatchPlayerInfo> players;
    m_neighbours->GetMatchPlayers(players);
    const uint8_t team = GetLocalTeam();
    uint32_t matchCount = 0;
    uint32_t teamCount = 0;
    for (const MatchPlayerInfo& player : players)
    {
        if (player.userID != 0)
        {
            ++matchCount;
            teamCount += team != kNoTeam && player.slot.teamID == team ? 1 : 0;
        }
    }
    uint32_t partyCount = 0;
    uint64_t party = 0;
    std::vector<PartyMemberInfo> members;
    if (GetActiveParty(party) && m_neighbours->GetPartyMembers(party, members))
    {
        partyCount = static_cast<uint32_t>(members.size());
    }
    MatchInfo info;
    const bool joinable = !m_neighbours->GetMatchInfo(info) || info.isJoinable;
    const uint32_t matchMinimum = joinable ? 2 : 1;

    struct BuiltIn
    {
        uint64_t id;
        uint32_t members;
        uint32_t minimum;
    };
    const BuiltIn builtIns[] = {{kMatchChannel, matchCount, matchMinimum},
                                {kPartyChannel, partyCount, 2},
                                {kTeamChannel, teamCount, matchMinimum},
                                {kBannedChannel, 0, 0}};
    bool changed = false;
    for (const BuiltIn& builtIn : builtIns)
    {
        const bool active = builtIn.id == current;
        SteamChatChannel* channel = FindChannel(builtIn.id);
        if (channel != nullptr && active)
        {
            channel->members = builtIn.members;
            channel->seen = true;
        }
        else if (channel != nullptr)
        {
            if (!IsJoinRunning(builtIn.id))
            {
                ReportChannelLeft(builtIn.id);
                RemoveChannel(builtIn.id);
                changed = true;
            }
        }
        else if (active && builtIn.members >= builtIn.minimum)
        {
            SteamChatChannel added;
            added.id = builtIn.id;
            added.name = GetBuiltInChannelName(builtIn.id);
            added.displayName = added.name;
            added.instance = kBuiltInInstance;
            added.members = builtIn.members;
            added.seen = true;
            m_channels.push_back(std::move(added));
            changed = true;
        }
    }
    return changed;
}

void SteamChatService::RefreshMemberCounts()
{
    SteamService* steam = SteamService::Get();
    if (steam == nullptr)
    {
        return;
    }
    for (SteamChatChannel& channel : m_channels)
    {
        CSteamID lobby;
        int32_t count = 0;
        if (GetChatChannelKind(channel.id) != kChatChannelLobby ||
            !GetChannelLobby(channel.id, lobby) || !steam->GetKnownLobbyMemberCount(lobby, count) ||
            static_cast<uint32_t>(std::max(count, 0)) == channel.members)
        {
            continue;
        }
        channel.members = static_cast<uint32_t>(std::max(count, 0));
        CSteamID owner;
        if (steam->GetKnownLobbyOwner(lobby, owner) && SteamService::IsLocalSteamID(owner))
        {
            WriteChatLobby(channel);
        }
    }
}

void SteamChatService::LeaveAllLobbyChannels()
{
    SteamService* steam = SteamService::Get();
    for (size_t i = 0; i < m_channels.size();)
    {
        const uint64_t id = m_channels[i].id;
        CSteamID lobby;
        if (GetChatChannelKind(id) != kChatChannelLobby || !GetChannelLobby(id, lobby))
        {
            ++i;
            continue;
        }
        ReportChannelLeft(id);
        if (steam != nullptr)
        {
            steam->LeaveKnownLobby(lobby);
        }
        RemoveChannel(id);
    }
    NotifyChannelsChanged();
}

void SteamChatService::BuildChannelMembers(uint64_t channelID,
                                           std::vector<ChatMember>& members) const
{
    members.clear();
    SteamService* steam = SteamService::Get();
    const auto add = [&](uint64_t userID, const std::u16string& name) {
        members.push_back({userID, GetChatDisplayName(name, userID)});
    };
    if (GetChatChannelKind(channelID) == kChatChannelBuiltIn && IsSessionRoutedChannel(channelID))
    {
        switch (channelID)
        {
            case kMatchChannel:
            case kTeamChannel:
            {
                const uint8_t team = GetLocalTeam();
                std::vector<MatchPlayerInfo> players;
                m_neighbours->GetMatchPlayers(players);
                for (const MatchPlayerInfo& player : players)
                {
                    if (channelID == kMatchChannel || player.slot.teamID == team)
                    {
                        add(player.userID, player.name);
                    }
                }
                break;
            }
            case kPartyChannel:
            {
                uint64_t party = 0;
                std::vector<PartyMemberInfo> partyMembers;
                if (GetActiveParty(party) && m_neighbours->GetPartyMembers(party, partyMembers))
                {
                    for (const PartyMemberInfo& member : partyMembers)
                    {
                        add(member.userID, member.name);
                    }
                }
                break;
            }
            default:
            {
                const CSteamID local = SteamService::GetLocalSteamID();
                std::u16string name;
                if (steam != nullptr)
                {
                    steam->UpdateUserName(local, name);
                }
                add(local.ToUint64(), name);
                break;
            }
        }
        return;
    }
    CSteamID lobby;
    std::vector<CSteamID> lobbyMembers;
    if (steam == nullptr || !GetChannelLobby(channelID, lobby) ||
        !steam->GetKnownLobbyMembers(lobbyMembers, lobby))
    {
        return;
    }
    for (const CSteamID member : lobbyMembers)
    {
        std::u16string name;
        steam->UpdateUserName(member, name);
        add(member.ToUint64(), name);
    }
}

// ---- Members ------------------------------------------------------------------------------------

void SteamChatService::AddChannelMember(uint64_t channelID, uint64_t userID,
                                        const std::u16string& name)
{
    ChatInternal* chat = GetChat();
    if (chat == nullptr || !chat->IsChannelJoined(channelID) ||
        chat->IsUserInChannel(channelID, userID))
    {
        return;
    }
    chat->OnUserJoinedChannel(channelID, {userID, name});
    Dispatch(UserJoinedChannelEvent(channelID, userID, name));
}

void SteamChatService::RemoveChannelMember(uint64_t channelID, uint64_t userID,
                                           const std::u16string& name, int32_t reason)
{
    ChatInternal* chat = GetChat();
    if (chat != nullptr && chat->IsChannelJoined(channelID) &&
        chat->IsUserInChannel(channelID, userID))
    {
        chat->OnUserLeftChannel({userID, name}, channelID, reason);
    }
}

void SteamChatService::UpdateTeamMembers()
{
    const uint8_t team = GetLocalTeam();
    ChatInternal* chat = GetChat();
    if (team == kNoTeam || chat == nullptr || !chat->IsChannelJoined(kTeamChannel))
    {
        return;
    }
    std::vector<MatchPlayerInfo> players;
    m_neighbours->GetMatchPlayers(players);
    for (const MatchPlayerInfo& player : players)
    {
        if (player.userID == 0)
        {
            continue;
        }
        if (player.slot.teamID == team)
        {
            AddChannelMember(kTeamChannel, player.userID, player.name);
        }
        else
        {
            RemoveChannelMember(kTeamChannel, player.userID, player.name, kLeftTeam);
        }
    }
    const ChatChannelInternal* record = chat->FindChannel(kTeamChannel);
    const std::vector<ChatMember> members =
        record != nullptr ? record->members : std::vector<ChatMember>();
    for (const ChatMember& member : members)
    {
        const auto player =
            std::find_if(players.begin(), players.end(),
                         [&](const MatchPlayerInfo& p) { return p.userID == member.userID; });
        if (player == players.end() || player->slot.teamID != team)
        {
            RemoveChannelMember(kTeamChannel, member.userID, member.name, kLeftChannel);
        }
    }
}

void SteamChatService::OnLobbyMembersChanged(uint64_t lobbyID)
{
    const CSteamID lobby(lobbyID);
    SteamService* steam = SteamService::Get();
    ChatInternal* chat = GetChat();
    uint64_t channelID = kNoChannel;
    if (steam == nullptr || chat == nullptr || !FindLobbyChannel(lobby, channelID) ||
        IsSessionRoutedChannel(channelID))
    {
        return;
    }
    const ChatChannelInternal* record = chat->FindChannel(channelID);
    std::vector<CSteamID> lobbyMembers;
    if (record == nullptr || !steam->GetKnownLobbyMembers(lobbyMembers, lobby))
    {
        return;
    }
    const std::vector<ChatMember> members = record->members;
    for (const ChatMember& member : members)
    {
        if (std::find(lobbyMembers.begin(), lobbyMembers.end(), CSteamID(member.userID)) ==
            lobbyMembers.end())
        {
            RemoveChannelMember(channelID, member.userID, member.name, kLeftChannel);
        }
    }
    for (const CSteamID member : lobbyMembers)
    {
        if (!chat->IsUserInChannel(channelID, member.ToUint64()))
        {
            std::u16string name;
            steam->UpdateUserName(member, name);
            AddChannelMember(channelID, member.ToUint64(),
                             GetChatDisplayName(name, member.ToUint64()));
        }
    }
}

// ---- Listeners ----------------------------------------------------------------------------------

void SteamChatService::RethinkBuiltInChannels()
{
    if (UpdateBuiltInChannels())
    {
        NotifyChannelsChanged();
    }
    UpdateTeamMembers();
}

void SteamChatService::OnAdvertisementEvent(const AdvertisementEvent& event)
{
    if (event.succeeded != 0 && (event.kindType == 0 || event.kindType == 1))
    {
        RethinkBuiltInChannels();
    }
}

void SteamChatService::OnQuickMatchEvent(const QuickMatchEvent& event)
{
    if (event.succeeded != 0 && event.kindType >= 0 && event.kindType <= 2)
    {
        RethinkBuiltInChannels();
    }
}

void SteamChatService::OnPartyEvent(const PartyEvent& event)
{
    if (event.succeeded == 0)
    {
        return;
    }
    const uint64_t local = SteamService::GetLocalSteamID().ToUint64();
    bool rethink = false;
    switch (event.kindType)
    {
        case PET_HostParty:
        case PET_DestroyParty:
        case PET_JoinParty:
        case PET_PartyInfoUpdated:
            rethink = true;
            break;
        case PET_PartyMemberAdded:
        {
            const auto* added = EventAs<PartyMemberAddedEvent>(event);
            rethink = added != nullptr && added->member.userID == local;
            break;
        }
        case PET_PartyMemberRemoved:
        {
            const auto* removed = EventAs<PartyMemberRemovedEvent>(event);
            rethink = removed != nullptr && removed->member.userID == local;
            break;
        }
        default:
            break;
    }
    if (rethink)
    {
        RethinkBuiltInChannels();
    }
}

void SteamChatService::OnMatchEvent(const MatchEvent& event)
{
    if (event.succeeded == 0)
    {
        return;
    }
    const uint64_t local = SteamService::GetLocalSteamID().ToUint64();
    switch (event.kindType)
    {
        case kMatchEventMatchInfoUpdated:
            RethinkBuiltInChannels();
            break;
        case kMatchEventAddPlayer:
            if (const auto* added = EventAs<AddPlayerEvent>(event))
            {
                if (added->player.userID == local)
                {
                    RethinkBuiltInChannels();
                    break;
                }
                for (const uint64_t channel : {kMatchChannel, kTeamChannel})
                {
                    if (IsSessionRoutedChannel(channel))
                    {
                        AddChannelMember(channel, added->player.userID, added->player.name);
                    }
                }
            }
            break;
        case kMatchEventRemovePlayer:
            if (const auto* removed = EventAs<RemovePlayerEvent>(event))
            {
                const MemberRemovedInfo& departure = removed->departure;
                if (departure.userID == local)
                {
                    RethinkBuiltInChannels();
                    break;
                }
                const int32_t reason = departure.reasonKind == MemberRemovedInfo::kReasonLeft
                                           ? kLeftChannel
                                           : kLeftDropped;
                for (const uint64_t channel : {kMatchChannel, kTeamChannel})
                {
                    RemoveChannelMember(channel, departure.userID, departure.name, reason);
                }
            }
            break;
        default:
            break;
    }
}

void SteamChatService::OnChatEvent(const ChatEvent& event)
{
    if (const auto* line = EventAs<SessionChatMessageEvent>(event))
    {
        OnSessionChatMessage(*line);
    }
}

// ---- The player count ---------------------------------------------------------------------------

SteamGetNumberOfCurrentPlayersAsync::SteamGetNumberOfCurrentPlayersAsync(
    const SteamChatNeighbours& neighbours)
    : AsyncJob("SteamGetNumberOfCurrentPlayersAsync"),
      m_neighbours(neighbours),
      m_requestTime(NetworkClock::CalendarNow())
{
}

JobState SteamGetNumberOfCurrentPlayersAsync::Process()
{
    ISteamUserStats* stats = SteamUserStats();
    if (stats == nullptr)
    {
        return kJobWaiting;
    }
    switch (m_step)
    {
        case 0:
        {
            // Not before the log-on either: a request made then cannot go out, and its
            // failure would leave the figure unknown for a whole interval.
            ISteamUser* user = SteamUser();
            MatchInfo info;
            if (user == nullptr || !user->BLoggedOn() ||
                (m_neighbours.IsInConnectedMatch() && m_neighbours.GetMatchInfo(info) &&
                 info.matchState == AdvertisementInfo::kStateInGame))
            {
                break;
            }
            m_requestTime = NetworkClock::CalendarNow();
            m_call.Start(stats->GetNumberOfCurrentPlayers());
            m_step = 1;
            break;
        }
        case 1:
        {
            // A call that could not be made has no result to wait for.
            if (m_call.GetCallHandle() != k_uAPICallInvalid && !m_call.UpdateAndCheckDone())
            {
                break;
            }
            const bool success = m_call.GetCallHandle() != k_uAPICallInvalid &&
                                 m_call.Succeeded() && m_call.GetResult().m_bSuccess != 0;
            const int32_t count = success ? m_call.GetResult().m_cPlayers : 0;
            if (success != m_success || count != m_count)
            {
                m_success = success;
                m_count = count;
                Dispatch(UpdateNumberOfPlayersEvent(success, count));
            }
            m_step = 2;
            break;
        }
        default:
            if (NetworkClock::CalendarNow() - m_requestTime >= kIntervalSeconds)
            {
                m_step = 0;
            }
            break;
    }
    return kJobWaiting;
}
}  // namespace Net
