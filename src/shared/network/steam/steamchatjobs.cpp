/*
 * Runs the chat channel work that needs Steam lobbies: searching for channels, joining by id or by
 * name, leaving, and merging lobbies that stand for the same name and instance. The service
 * methods choose a job, and the join jobs are polled through an m_step that ends at kStepDone. The
 * jobs share the service's channel list and the known lobbies of SteamService, so a lobby that was
 * entered is added there before its join is reported. A finished search refreshes the list and
 * collects consolidation joins, which the same job then waits for and turns into leaves of the
 * duplicates.
 */
#include "shared/network/steam/steamchatjobs.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamchatneighbours.h"
#include "shared/network/steam/steamlobbyservice.h"
#include "shared/network/steam/steamnames.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
// All bits set means "no channel". It is the joined id of a failed join, and the requested id of
// joins nobody asked for by id.
constexpr uint64_t kNoChannel = ~uint64_t{0};
constexpr char kKeyInstance[] = "instance";
constexpr char kKeyKey[] = "key";
constexpr char kKeyClan[] = "clan";

std::string IDText(CSteamID id)
{
    return SteamService::SteamIDToString(id);
}

std::string Narrow(const std::u16string& text)
{
    return base::Utf16ToUtf8(text);
}

// Gives the exact type %llx expects, since uint64_t is unsigned long on some platforms.
unsigned long long Hex(uint64_t id)
{
    return static_cast<unsigned long long>(id);
}

void DeliverJoin(uint64_t requested, uint64_t joined, uint8_t flag, int32_t code)
{
    ListenerRegistry::Instance().DispatchEvent(JoinChannelEvent(requested, joined, flag, code));
}

// Marks the channel joined with its members and reports the join.
void CompleteJoin(SteamChatService& service, uint64_t requested, uint64_t joined, uint8_t flag)
{
    // The order matters: members are gathered first, then the chat is told, and the event goes out
    // last, so a listener that handles it finds the chat already informed. Without a chat the
    // event is still sent.
    std::vector<ChatMember> members;
    service.BuildChannelMembers(joined, members);
    if (ChatInternal* chat = service.GetChat())
    {
        chat->OnChannelJoined(joined, members);
    }
    DeliverJoin(requested, joined, flag, kJoinResultJoined);
}

bool IsKnownLobby(CSteamID lobby)
{
    // Without a SteamService no lobby counts as known, so callers take the path of a lobby the
    // user is not in.
    const SteamService* steam = SteamService::Get();
    return steam != nullptr && steam->IsKnownLobby(lobby);
}

void AddKnownChatLobby(CSteamID lobby)
{
    if (SteamService* steam = SteamService::Get())
    {
        steam->AddKnownLobby(lobby, SteamService::kKnownLobbyChat);
    }
}

void LeaveKnownLobby(CSteamID lobby)
{
    if (SteamService* steam = SteamService::Get())
    {
        steam->LeaveKnownLobby(lobby);
    }
}

std::string LocalAddressText()
{
    const SteamService* steam = SteamService::Get();
    return steam != nullptr ? steam->GetLocalAddress().ToString() : std::string();
}

// Asks Steam for a new chat lobby; the invalid handle when it could not be called.
SteamAPICall_t CallCreateLobby()
{
    // An invisible lobby is not shown to friends but still turns up in lobby searches, which is
    // how the searches of other users can find the channel.
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    return matchmaking != nullptr
               ? matchmaking->CreateLobby(k_ELobbyTypeInvisible, kChatLobbyMemberLimit)
               : k_uAPICallInvalid;
}

SteamAPICall_t CallJoinLobby(CSteamID lobby)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    return matchmaking != nullptr ? matchmaking->JoinLobby(lobby) : k_uAPICallInvalid;
}

// A consolidation join: the enter call and the lobby it enters (a time-out or failure leaves
// no result to read it from).
class ConsolidationJoin : public SafeSteamCall<LobbyEnter_t>
{
public:
    explicit ConsolidationJoin(CSteamID lobby) : m_lobby(lobby) {}
    // Every consolidation join is made here.
    static CSteamID LobbyOf(const SafeSteamCall<LobbyEnter_t>& call)
    {
        // The cast is not checked at run time, so each entry put into a list of consolidation
        // joins has to be a ConsolidationJoin.
        return static_cast<const ConsolidationJoin&>(call).m_lobby;
    }

private:
    CSteamID m_lobby;
};

// An enter call that timed out may still be answered: leaving now makes sure a late entry
// does not keep the user in a lobby no channel stands for.
void AbandonEntry(const SteamCallRecord& call, CSteamID lobby)
{
    // Only a time-out leaves the outcome open. A lobby that is known by now was entered through
    // another join, and leaving it here would take the user out of a channel in use.
    if (call.GetState() != kSteamCallTimedOut || IsKnownLobby(lobby))
    {
        return;
    }
    if (ISteamMatchmaking* matchmaking = SteamMatchmaking())
    {
        matchmaking->LeaveLobby(lobby);
    }
}

// The record of a lobby the local user has just created for the channel `name`.`instance`.
ChatLobbyRecord CreatedRecord(CSteamID lobby, uint64_t clan, const std::u16string& name,
                              int32_t instance)
{
    ChatLobbyRecord record;
    // For a lobby channel the channel id is the lobby's Steam id; an id of another kind is
    // recorded as the marker instead.
    record.id = SteamChatService::IsChatLobbyID(lobby) ? lobby.ToUint64() : kNoChannel;
    record.clan = clan;
    record.name = name;
    record.instance = instance;
    // The creator is the only member of a new lobby, so the count starts at 1 without asking
    // Steam.
    record.members = 1;
    record.url = LocalAddressText();
    return record;
}

// The lobby a finished create call of the job made: traced, made a known chat lobby and
// owned by the local user; false otherwise (a lobby the local user does not own is left).
bool TakeCreatedLobby(const SafeSteamCall<LobbyCreated_t>& call, const char* jobName,
                      CSteamID& lobby)
{
    if (!call.Succeeded())
    {
        return false;
    }
    const LobbyCreated_t& created = call.GetResult();
    // The out parameter is filled before the result is checked, so that the trace can name the
    // lobby. Callers may use it only after a true return.
    lobby = CSteamID(created.m_ulSteamIDLobby);
    const int32_t result = static_cast<int32_t>(created.m_eResult);
    dbTracef("%s::Process: CreateLobby returned %d/%s (%s)", jobName, result, EResultName(result),
             IDText(lobby).c_str());
    if (created.m_eResult != k_EResultOK)
    {
        return false;
    }
    // Made known before the owner check, so that the failing path can undo the creation through
    // LeaveKnownLobby.
    AddKnownChatLobby(lobby);
    if (!SteamLobbyService::RethinkLobbyOwner(lobby))
    {
        LeaveKnownLobby(lobby);
        return false;
    }
    return true;
}
}  // namespace

// ---- The service's slots and channel chores ----

OwnedJob SteamChatService::CreateChatChannelsAsync(OwnedRequest request)
{
    return SteamCacheAsyncJob::CreateFor<SteamGetChatChannelsAsync>(std::move(request), *this);
}

OwnedJob SteamChatService::JoinChannelByName(const std::u16string& name)
{
    // The match is on the display name, so the text shown for a listed channel picks that very
    // channel, instance included. Only the first match counts.
    for (const SteamChatChannel& channel : GetChannels())
    {
        if (!ChannelNamesEqual(channel.displayName, name))
        {
            continue;
        }
        // The job by id registers a lobby it creates with clan 0. A clan channel therefore goes
        // through the job by name, which carries the clan into the search and into a new lobby.
        if (GetChatChannelKind(channel.id) == kChatChannelClan)
        {
            return OwnedJob(new SteamJoinChannelByNameAsyncJob(*this, channel.name, channel.clan));
        }
        return OwnedJob(new SteamJoinChannelByIDAsyncJob(*this, channel.id, 0));
    }
    // A name that is not listed is searched for without a clan; the job creates a lobby if the
    // search finds none.
    return OwnedJob(new SteamJoinChannelByNameAsyncJob(*this, name, 0));
}

OwnedJob SteamChatService::JoinChannelByID(uint64_t channelID, uint8_t flag)
{
    if (GetChatChannelKind(channelID) == kChatChannelClan)
    {
        // A clan channel missing from the list falls through to the job by id, which looks the id
        // up again and fails the join if it is still unknown. The flag travels only with that job.
        if (const SteamChatChannel* channel = FindChannel(channelID))
        {
            return OwnedJob(
                new SteamJoinChannelByNameAsyncJob(*this, channel->name, channel->clan));
        }
    }
    return OwnedJob(new SteamJoinChannelByIDAsyncJob(*this, channelID, flag));
}

OwnedJob SteamChatService::JoinDefaultChannel()
{
    // Stays the marker when no channel fits, and the job's Start then fails the join without
    // calling Steam.
    uint64_t candidate = kNoChannel;
    const std::u16string& defaultName = GetDefaultChannelName();
    if (!defaultName.empty())
    {
        for (const SteamChatChannel& channel : GetChannels())
        {
            // Only numbered instances qualify: joins by name create instance 0, and built-in
            // channels are listed with -1.
            if (channel.instance <= 0 || !ChannelNamesEqual(channel.name, defaultName))
            {
                continue;
            }
            const int32_t kind = GetChatChannelKind(channel.id);
            if (kind == kChatChannelLobby)
            {
                // A later lobby replaces an earlier candidate, and a pending channel is taken only
                // while there is none. With pending 5, lobby 8 and known lobby 9 in the list, the
                // candidate goes 5, 8, 9 and the loop stops. Stopping at a known lobby makes the
                // job answer "already joined" rather than enter a second lobby of the same name.
                candidate = channel.id;
                if (IsKnownLobby(CSteamID(channel.id)))
                {
                    break;
                }
            }
            else if (kind == kChatChannelPending && candidate == kNoChannel)
            {
                candidate = channel.id;
            }
        }
    }
    return OwnedJob(new SteamJoinChannelByIDAsyncJob(*this, candidate, 0));
}

OwnedJob SteamChatService::LeaveChannel(uint64_t channelID)
{
    return OwnedJob(new SteamLeaveChannelAsyncJob(*this, channelID));
}

// Joins a built-in channel without entering a lobby. Unless the channel is routed through the
// session, it needs a lobby whose member count SteamService can already give, otherwise the join
// fails. This method only makes sure the channel is listed; the caller reports the result.
int32_t SteamChatService::JoinSpecialChannel(uint64_t channelID)
{
    ChatInternal* chat = GetChat();
    if (chat != nullptr && chat->IsChannelJoined(channelID))
    {
        return kJoinResultAlreadyJoined;
    }
    int32_t members = 0;
    if (!IsSessionRoutedChannel(channelID))
    {
        CSteamID lobby;
        const SteamService* steam = SteamService::Get();
        if (!GetChannelLobby(channelID, lobby) || steam == nullptr ||
            !steam->GetKnownLobbyMemberCount(lobby, members))
        {
            return kJoinResultFailed;
        }
    }
    // A channel that is listed already is left as it is, so a repeated join adds no second entry
    // and sends no change notice.
    if (FindChannel(channelID) == nullptr)
    {
        SteamChatChannel channel;
        channel.id = channelID;
        channel.clan = 0;
        channel.name = GetBuiltInChannelName(channelID);
        channel.instance = -1;
        // Clamped before the cast, because a count of -1 would otherwise become 4294967295
        // members.
        channel.members = static_cast<uint32_t>(std::max(members, 0));
        channel.displayName = FormatChannelName(channel.name, channel.instance);
        channel.seen = true;
        dbTracef(
            "SteamChatService::JoinSpecialChannel: adding special channel %llx as %s (%d "
            "members)",
            Hex(channelID), Narrow(channel.displayName).c_str(), members);
        // Comes after the trace, since the move takes the display name out of the local channel.
        GetChannels().push_back(std::move(channel));
        NotifyChannelsChanged();
    }
    return kJoinResultJoined;
}

// Takes a built-in channel off the list, provided it is joined and listed. The chat's joined state
// is not touched here: the leave job clears it after a true return.
bool SteamChatService::LeaveSpecialChannel(uint64_t channelID)
{
    ChatInternal* chat = GetChat();
    if (GetChatChannelKind(channelID) != kChatChannelBuiltIn || chat == nullptr ||
        !chat->IsChannelJoined(channelID))
    {
        return false;
    }
    const SteamChatChannel* channel = FindChannel(channelID);
    if (channel == nullptr)
    {
        return false;
    }
    dbTracef("SteamChatService::LeaveSpecialChannel: removing special channel %llx (%s)",
             Hex(channelID), Narrow(channel->displayName).c_str());
    // The trace comes first because it still needs the listed channel's display name.
    RemoveChannel(channelID);
    NotifyChannelsChanged();
    return true;
}

// Drops a channel from the list, as the join by id does when Steam says its lobby does not exist.
// An unknown id is ignored, so a second call changes nothing. Listeners of leave events hear
// nothing from here; only the list change is announced.
void SteamChatService::HandleChannelRemoved(uint64_t channelID)
{
    const SteamChatChannel* channel = FindChannel(channelID);
    if (channel == nullptr)
    {
        return;
    }
    dbTracef("SteamChatService::HandleChannelRemoved: removing channel %llx (%s)", Hex(channelID),
             Narrow(channel->displayName).c_str());
    RemoveChannel(channelID);
    NotifyChannelsChanged();
}

// First half of merging duplicates: finds for each lobby channel a keeper, the channel of the same
// name and instance with the lowest id, and starts joining it. The lowest id is a rule that
// separate users can apply to the same list and agree on. With ids 30, 10 and 20 of one name and
// instance, 30 and 20 both get keeper 10, and 10 itself has none.
void SteamChatService::RethinkDuplicateChannels(ConsolidationJoins& joins)
{
    if (SteamMatchmaking() == nullptr)
    {
        return;
    }
    std::vector<SteamChatChannel>& channels = GetChannels();
    for (size_t at = 0; at < channels.size();)
    {
        const SteamChatChannel& channel = channels[at];
        CSteamID lobby;
        // Instance 0, the number of channels created by name, is left out of merging, as are
        // channels that have no lobby.
        if (GetChatChannelKind(channel.id) != kChatChannelLobby || channel.instance == 0 ||
            !GetChannelLobby(channel.id, lobby))
        {
            ++at;
            continue;
        }
        const SteamChatChannel* keeper = nullptr;
        for (const SteamChatChannel& other : channels)
        {
            // Demanding a lower id than the channel's own also keeps a channel from becoming its
            // own keeper.
            if (other.id < channel.id && (keeper == nullptr || other.id < keeper->id) &&
                GetChatChannelKind(other.id) == kChatChannelLobby &&
                other.instance == channel.instance && ChannelNamesEqual(other.name, channel.name))
            {
                keeper = &other;
            }
        }
        CSteamID keeperLobby;
        if (keeper == nullptr || !GetChannelLobby(keeper->id, keeperLobby))
        {
            ++at;
            continue;
        }
        if (!IsKnownLobby(lobby))
        {
            // Somebody else's duplicate: its members come over to the keeper by themselves.
            channels.erase(channels.begin() + static_cast<std::ptrdiff_t>(at));
            // The index stays, because the erase moved the next channel into this place. The
            // references to the channel and its keeper are invalid from the erase on and must not
            // be used here.
            continue;
        }
        dbTracef(
            "SteamChatService::RethinkDuplicateChannels: found duplicate for %s.%u - will "
            "join %s (channel %llx) and leave %s (channel %llx)",
            Narrow(channel.name).c_str(), static_cast<unsigned>(channel.instance),
            IDText(keeperLobby).c_str(), Hex(keeper->id), IDText(lobby).c_str(), Hex(channel.id));
        // The keeper is joined before the duplicate is left. Leaving waits for
        // ConsolidateDuplicateChannels, so if the join is refused the user is still in the old
        // lobby.
        const SteamAPICall_t call = CallJoinLobby(keeperLobby);
        if (call != k_uAPICallInvalid)
        {
            auto join = std::make_unique<ConsolidationJoin>(keeperLobby);
            join->SetTimeout(kChatCallTimeoutSeconds);
            join->Start(call);
            joins.push_back(std::move(join));
        }
        // The duplicate stays listed for now. If the call could not be started, a later run of
        // this method finds the pair again and retries.
        ++at;
    }
}

// Second half of merging, run once the keeper's lobby has been entered: reports the keeper as
// joined, then leaves each known lobby with the same name and instance. Nothing happens if the
// keeper is no longer listed, apart from its lobby being made known.
void SteamChatService::ConsolidateDuplicateChannels(CSteamID keeperLobby)
{
    if (SteamMatchmaking() == nullptr || !IsChatLobbyID(keeperLobby))
    {
        return;
    }
    AddKnownChatLobby(keeperLobby);
    const SteamChatChannel* keeper = FindChannel(keeperLobby.ToUint64());
    if (keeper == nullptr)
    {
        return;
    }
    // Copied, because CompleteJoin and the events below call into the chat and its listeners,
    // which may change the channel list and leave the keeper pointer dangling.
    const std::u16string name = keeper->name;
    const int32_t instance = keeper->instance;
    const uint64_t keeperID = keeper->id;
    // The marker as requested id tells listeners that this join answers no request of theirs.
    CompleteJoin(*this, kNoChannel, keeperID, 0);

    // The ids are collected before anything is left, since leaving lobbies and sending events may
    // alter the list this loop walks.
    std::vector<uint64_t> duplicates;
    for (const SteamChatChannel& channel : GetChannels())
    {
        CSteamID lobby;
        // Only lobbies the user is in are collected; there is nothing to leave in the others.
        if (channel.id != keeperID && GetChatChannelKind(channel.id) == kChatChannelLobby &&
            channel.instance == instance && ChannelNamesEqual(channel.name, name) &&
            GetChannelLobby(channel.id, lobby) && IsKnownLobby(lobby))
        {
            duplicates.push_back(channel.id);
        }
    }
    for (uint64_t duplicate : duplicates)
    {
        const CSteamID lobby(duplicate);
        dbTracef(
            "SteamChatService::ConsolidateDuplicateChannels: leaving %s (channel %llx) to "
            "consolidate %s on %s (as channel %llx)",
            IDText(lobby).c_str(), Hex(duplicate),
            Narrow(FormatChannelName(name, instance)).c_str(), IDText(keeperLobby).c_str(),
            Hex(keeperID));
        LeaveKnownLobby(lobby);
        // The chat is told only if it had the channel as joined, while the leave event below goes
        // out for each duplicate.
        if (ChatInternal* chat = GetChat(); chat != nullptr && chat->IsChannelJoined(duplicate))
        {
            chat->OnChannelLeft(duplicate);
        }
        ListenerRegistry::Instance().DispatchEvent(LeaveChannelEvent(true, duplicate));
    }
}

// ---- The channel search ----

SteamGetChatChannelsAsync::SteamGetChatChannelsAsync(CacheFetchRequest& request,
                                                     SteamChatService& service)
    : SteamRequestLobbyListAsync(kName, request), m_service(service)
{
    // Only the first key is used, since one entry takes the whole channel list. The entry stays
    // null when there are no keys or the entry is of another type; the search then runs all the
    // same.
    if (!GetKeys().empty())
    {
        m_entry = dynamic_cast<ChatChannelCache::Entry*>(GetKeys().begin()->second);
    }
}

SteamGetChatChannelsAsync::~SteamGetChatChannelsAsync() = default;

// Keeps searches kSearchSpacingSeconds apart, measured from the start of the last one. A join by
// name marks a search as started too, so it also holds back the next channel search.
bool SteamGetChatChannelsAsync::IsWaiting(float* secondsLeft)
{
    if (!m_service.HasSearchStarted())
    {
        return false;
    }
    const int64_t waited = NetworkClock::CalendarNow() - m_service.GetLastSearchTime();
    // A negative value means the calendar clock was set back. It counts as long enough, as the
    // wait would otherwise last until the clock had caught up.
    if (waited >= kSearchSpacingSeconds || waited < 0)
    {
        return false;
    }
    if (secondsLeft != nullptr)
    {
        *secondsLeft = static_cast<float>(kSearchSpacingSeconds - waited);
    }
    return true;
}

// Each pass asks for instances from m_lowestInstance upwards. EndRequest raises that bound and
// returns true when another pass is needed, so a list longer than one reply is read in slices.
bool SteamGetChatChannelsAsync::StartRequest(uint32_t pass)
{
    // Only the first pass resets anything: later passes add to the same entry and the same seen
    // flags, and clearing them again would lose the earlier slices.
    if (pass == 0)
    {
        m_lowestInstance = 1;
        m_service.MarkSearchStarted();
        m_service.ClearSeenFlags();
        if (m_entry != nullptr)
        {
            m_entry->channels.clear();
        }
    }
    // Checked after the reset, so a user without chat rights still uses up the search spacing and
    // gets an empty channel list.
    if (!m_service.IsChatAllowed())
    {
        return false;
    }
    m_count = 0;
    // With these start values the first usable lobby sets both bounds: an instance of 7 makes them
    // 7 and 7. If no lobby is usable the smallest stays above the largest, which EndRequest treats
    // like a reply without any spread.
    m_smallestInstance = INT32_MAX;
    m_largestInstance = 0;
    m_description.clear();
    AddBaseFilter(m_description, kLobbyKindChat, kResultCount, k_ELobbyDistanceFilterWorldwide);
    AddNumericalFilter(m_description, kKeyInstance, m_lowestInstance,
                       k_ELobbyComparisonEqualToOrGreaterThan);
    // Sorts the reply by closeness to the lowest instance, so that a cut-off reply loses the
    // highest instances and the next pass can continue from there.
    AddNearFilter(m_description, kKeyInstance, m_lowestInstance);
    dbTracef("SteamGetChatChannelsAsync::StartRequest: calling RequestLobbyList (iteration:%d, %s)",
             static_cast<int>(pass), m_description.c_str());
    return true;
}

void SteamGetChatChannelsAsync::OnLobby(CSteamID lobby)
{
    // Counts lobbies that AddLobbyChannel turns down as well, because EndRequest needs the size of
    // Steam's reply to tell whether it was cut off.
    ++m_count;
    int32_t instance = 0;
    if (m_service.AddLobbyChannel(lobby, instance))
    {
        m_smallestInstance = std::min(m_smallestInstance, instance);
        m_largestInstance = std::max(m_largestInstance, instance);
    }
}

bool SteamGetChatChannelsAsync::EndRequest()
{
    // A reply of full size may have been cut off, so another pass follows; a shorter one was the
    // last.
    if (m_count >= static_cast<uint32_t>(kResultCount))
    {
        // The largest instance is asked for again, since some of its lobbies may have been cut
        // off: a reply holding 3 to 9 continues at 9, not 10. If all lobbies share one instance,
        // say 5 with the bound at 5, asking again would bring the same reply, so the search moves
        // on to 6.
        const int32_t next =
            m_smallestInstance < m_largestInstance ? m_largestInstance : m_lowestInstance + 1;
        // Never back: a lobby whose data changed under the search must not start it over.
        m_lowestInstance = next < m_lowestInstance ? m_lowestInstance + 1 : next;
        return true;
    }
    // Without an entry the refresh still has to run, because it also fills m_joins with the
    // consolidation joins.
    std::vector<ChatChannelEntry> scratch;
    m_service.RefreshChannelList(m_entry != nullptr ? m_entry->channels : scratch, m_joins);
    if (m_entry != nullptr)
    {
        // The key leaves the job's set before the cache is told of the success; a key still in the
        // set at the end would be completed a second time, without data.
        GetKeys().erase(m_entry->GetKey());
        ChatChannelCache::Entry* entry = std::exchange(m_entry, nullptr);
        GetCache().OnFetchSucceeded(entry);
    }
    return false;
}

// Runs after the last pass and keeps the job alive until each consolidation join has ended, since
// this loop is what handles their results.
bool SteamGetChatChannelsAsync::IsFinished()
{
    for (size_t at = 0; at < m_joins.size();)
    {
        if (!m_joins[at]->UpdateAndCheckDone())
        {
            ++at;
            continue;
        }
        // Moved out of the list first, so the call lives on here while its result is handled. The
        // index is not raised, because the next join slides into the freed place.
        const std::unique_ptr<SafeSteamCall<LobbyEnter_t>> ended = std::move(m_joins[at]);
        m_joins.erase(m_joins.begin() + static_cast<std::ptrdiff_t>(at));
        const CSteamID lobby = ConsolidationJoin::LobbyOf(*ended);
        // A call without a result reads as 0. Steam's enter responses start at 1, which is
        // success, so 0 takes the failure path.
        const uint32_t response =
            ended->Succeeded() ? ended->GetResult().m_EChatRoomEnterResponse : 0;
        if (response == k_EChatRoomEnterResponseSuccess)
        {
            AddKnownChatLobby(lobby);
            m_service.ConsolidateDuplicateChannels(lobby);
            continue;
        }
        dbTracef(
            "SteamGetChannelsAsync::HandleCleanup: failed to join %s for consolidation "
            "(%d/%s)",
            IDText(lobby).c_str(), static_cast<int>(response),
            response <= 9 ? ChatRoomEnterResponseName(response) : "?");
        // Takes effect only if the call timed out; after a refusal there is no entry to undo.
        AbandonEntry(*ended, lobby);
    }
    return m_joins.empty();
}

// ---- Join by id ----

SteamJoinChannelByIDAsyncJob::SteamJoinChannelByIDAsyncJob(SteamChatService& service,
                                                           uint64_t channelID, uint8_t flag)
    : JoinChannelAsyncJob(kName, channelID, flag), m_service(service), m_triedID(channelID)
{
    m_create.SetTimeout(kChatCallTimeoutSeconds);
    m_enter.SetTimeout(kChatCallTimeoutSeconds);
}

// Start chooses a path, and the creating and entering steps then poll one Steam call each. The
// steps do not only run forward: OnEntered can go on to another lobby or to creating a new one, so
// either call may be started again within one job.
JobState SteamJoinChannelByIDAsyncJob::Process()
{
    if (SteamMatchmaking() == nullptr)
    {
        m_step = kStepDone;
        return kJobFinished;
    }
    switch (m_step)
    {
        case kStepStart:
            Start();
            break;
        case kStepCreating:
            if (m_create.UpdateAndCheckDone())
            {
                OnCreated();
            }
            break;
        case kStepEntering:
            if (m_enter.UpdateAndCheckDone())
            {
                OnEntered();
            }
            break;
        case kStepDone:
            break;
    }
    return m_step == kStepDone ? kJobFinished : kJobWaiting;
}

void SteamJoinChannelByIDAsyncJob::Start()
{
    const uint64_t requested = GetRequestedID();
    if (requested == kNoChannel)
    {
        Fail(kJoinResultFailed);
        return;
    }
    // The neighbours' driver is asked first; the job's own serves only when they have none.
    AsyncJobDriver* driver = m_service.GetNeighbours().GetJobDriver();
    if (driver == nullptr)
    {
        driver = GetDriver();
    }
    if (driver != nullptr)
    {
        AsyncJobDriver::JobList joins;
        driver->CollectJobs(joins, kName);
        for (const AsyncJobDriver::JobEntry& entry : joins)
        {
            const auto* other = dynamic_cast<const JoinChannelAsyncJob*>(entry.job);
            // Two joins by id for the same channel must not run side by side, so the later one
            // gives up as busy. This job may itself be among those collected, hence the comparison
            // with this.
            if (other != nullptr && other != this && other->GetRequestedID() == requested)
            {
                Fail(kJoinResultBusy);
                return;
            }
        }
    }
    // Built-in channels need no Steam call, so they complete or fail within this step.
    if (GetChatChannelKind(requested) == kChatChannelBuiltIn)
    {
        const int32_t result = m_service.JoinSpecialChannel(requested);
        if (result != kJoinResultJoined)
        {
            Fail(result);
            return;
        }
        Complete(requested);
        return;
    }
    const SteamChatChannel* channel = GetChatChannelKind(requested) != kChatChannelNone
                                          ? m_service.FindChannel(requested)
                                          : nullptr;
    if (channel == nullptr)
    {
        dbTracef("SteamJoinChannelByIDAsyncJob::Process: unknown channel %llx", Hex(requested));
        Fail(kJoinResultFailed);
        return;
    }
    // Copied, because the channel may leave the list while a Steam call is pending. A replacement
    // lobby is later searched for or created from these two values.
    m_name = channel->name;
    m_instance = channel->instance;
    if (!m_service.IsChatAllowed())
    {
        dbTracef(
            "SteamJoinChannelByIDAsyncJob::Process: unable to join channel %llx - chat "
            "restricted",
            Hex(requested));
        Fail(kJoinResultFailed);
        return;
    }
    CSteamID lobby;
    if (m_service.GetChannelLobby(requested, lobby))
    {
        // Being in the lobby already is reported through Fail with a code of its own, so no second
        // enter call is made.
        if (IsKnownLobby(lobby))
        {
            dbTracef("SteamJoinChannelByIDAsyncJob::Process: already joined to channel %llx (%s)",
                     Hex(requested), Narrow(channel->displayName).c_str());
            Fail(kJoinResultAlreadyJoined);
            return;
        }
        dbTracef("SteamJoinChannelByIDAsyncJob::Process: joining channel %llx (%s): %s",
                 Hex(requested), Narrow(channel->displayName).c_str(), IDText(lobby).c_str());
        Enter(lobby);
        return;
    }
    dbTracef("SteamJoinChannelByIDAsyncJob::Process: creating channel %llx (%s)", Hex(requested),
             Narrow(channel->displayName).c_str());
    // A channel that is listed but has no lobby gets one now, under the listed name and instance.
    Create();
}

void SteamJoinChannelByIDAsyncJob::Enter(CSteamID lobby)
{
    const SteamAPICall_t call = CallJoinLobby(lobby);
    if (call == k_uAPICallInvalid)
    {
        dbTracef("SteamJoinChannelByIDAsyncJob::Process: JoinLobby could not be called (%s)",
                 IDText(lobby).c_str());
        Fail(kJoinResultFailed);
        return;
    }
    // Remembered here because a call that times out brings no result, and OnEntered must still
    // know which lobby to abandon. The step changes only once the call is under way, so Process
    // does not poll a call that was never started.
    m_enterLobby = lobby;
    m_enter.Start(call);
    m_step = kStepEntering;
}

// Expects m_name and m_instance to hold the wanted channel, because OnCreated registers the new
// lobby under them.
void SteamJoinChannelByIDAsyncJob::Create()
{
    const SteamAPICall_t call = CallCreateLobby();
    if (call == k_uAPICallInvalid)
    {
        dbTracef("SteamJoinChannelByIDAsyncJob::Process: CreateLobby could not be called");
        Fail(kJoinResultFailed);
        return;
    }
    m_create.Start(call);
    m_step = kStepCreating;
}

void SteamJoinChannelByIDAsyncJob::OnCreated()
{
    CSteamID lobby;
    if (!TakeCreatedLobby(m_create, "SteamJoinChannelByIDAsyncJob", lobby))
    {
        Fail(kJoinResultFailed);
        return;
    }
    if (m_service.RegisterLobby(CreatedRecord(lobby, 0, m_name, m_instance)))
    {
        // The joined id is that of the new lobby, which differs from the requested id when that
        // one stood for a channel without a lobby or for a lobby that was given up.
        Complete(lobby.ToUint64());
        return;
    }
    // A lobby no channel stands for is of no use to anybody.
    LeaveKnownLobby(lobby);
    Fail(kJoinResultFailed);
}

void SteamJoinChannelByIDAsyncJob::OnEntered()
{
    if (!m_enter.Succeeded())
    {
        AbandonEntry(m_enter, m_enterLobby);
        Fail(kJoinResultFailed);
        return;
    }
    const uint32_t response = m_enter.GetResult().m_EChatRoomEnterResponse;
    dbTracef("SteamJoinChannelByIDAsyncJob::Process: JoinLobby returned %u/%s (%s)", response,
             ChatRoomEnterResponseName(response), IDText(m_enterLobby).c_str());
    switch (response)
    {
        case k_EChatRoomEnterResponseSuccess:
            AddKnownChatLobby(m_enterLobby);
            Complete(m_triedID);
            return;
        case k_EChatRoomEnterResponseDoesntExist:
            // The lobby is gone, so its channel leaves the list. A numbered instance is then
            // created anew under the same name and number, while for instance 0 the join fails.
            if (GetChatChannelKind(m_triedID) == kChatChannelLobby)
            {
                m_service.HandleChannelRemoved(m_triedID);
            }
            if (m_instance != 0)
            {
                m_triedID = kNoChannel;
                Create();
                return;
            }
            Fail(kJoinResultFailed);
            return;
        case k_EChatRoomEnterResponseNotAllowed:
        case k_EChatRoomEnterResponseFull:
            // Numbered instances of a name are interchangeable, so a full or closed one leads to
            // the next. A channel of instance 0 has no such substitute.
            if (m_instance == 0)
            {
                Fail(kJoinResultFailed);
                return;
            }
            TryNextLobby();
            return;
        default:
            Fail(kJoinResultFailed);
            return;
    }
}

// Looks for another lobby of the same name, and creates one under a free instance number when
// there is none left to try.
void SteamJoinChannelByIDAsyncJob::TryNextLobby()
{
    const SteamChatChannel* next = nullptr;
    for (const SteamChatChannel& channel : m_service.GetChannels())
    {
        // Picks the lowest id above the one tried last. With 10, 20, 35 and 50 listed and 20
        // refused, the next are 35 and then 50; 10 is not visited. As the id rises each time, no
        // lobby is tried twice and the walk comes to an end.
        if (channel.id > m_triedID && (next == nullptr || channel.id < next->id) &&
            SteamChatService::ChannelNamesEqual(channel.name, m_name))
        {
            next = &channel;
        }
    }
    CSteamID lobby;
    // A next channel that has no lobby also ends the walk and leads to the creation below.
    if (next != nullptr && m_service.GetChannelLobby(next->id, lobby))
    {
        m_triedID = next->id;
        Enter(lobby);
        return;
    }
    // Takes the lowest number not used by a lobby channel of this name: with 1, 2 and 4 taken the
    // new lobby becomes instance 3. Listed channels of another kind do not block their number.
    for (int32_t instance = 1; instance <= SteamChatService::kMaxInstance; ++instance)
    {
        const bool taken =
            std::any_of(m_service.GetChannels().begin(), m_service.GetChannels().end(),
                        [&](const SteamChatChannel& channel)
                        {
                            return GetChatChannelKind(channel.id) == kChatChannelLobby &&
                                   channel.instance == instance &&
                                   SteamChatService::ChannelNamesEqual(channel.name, m_name);
                        });
        if (!taken)
        {
            m_instance = instance;
            m_triedID = kNoChannel;
            Create();
            return;
        }
    }
    dbTracef("SteamJoinChannelByIDAsyncJob::Process: unable to find free instance number for %s",
             Narrow(m_name).c_str());
    Fail(kJoinResultFailed);
}

// The joined id can differ from the requested one after a change of lobby; the requested id
// reaches CompleteChannelJoin through the job itself.
void SteamJoinChannelByIDAsyncJob::Complete(uint64_t joinedID)
{
    m_step = kStepDone;
    std::vector<ChatMember> members;
    m_service.BuildChannelMembers(joinedID, members);
    CompleteChannelJoin(m_service.GetChat(), kJoinResultJoined, *this, joinedID, members);
}

// Ends the job with the marker as joined id and no members, so the code is all that tells the
// failures apart.
void SteamJoinChannelByIDAsyncJob::Fail(int32_t code)
{
    m_step = kStepDone;
    CompleteChannelJoin(m_service.GetChat(), code, *this, kNoChannel, {});
}

// ---- Join by name ----

namespace
{
// A cache nobody asks: the join by name answers no cache entry.
class NoEntriesCache : public Cache
{
public:
    NoEntriesCache() : Cache("ChatNameSearchCache", 0, 0, 0) {}

protected:
    CacheEntry* CreateEntry(uint64_t) override { return nullptr; }
    CacheAsync* CreateFetchJob(CacheKeyMap) override { return nullptr; }
    const char* GetFetchJobName() const override { return ""; }
};
}  // namespace

// The search base class wants a fetch request, and a request wants a cache, so this pair supplies
// both with an empty key set. The request is built from the cache, which requires m_cache to be
// declared before m_request.
ChatNameSearchCache::ChatNameSearchCache()
    : m_cache(new NoEntriesCache()), m_request(new CacheFetchRequest(*m_cache, {}))
{
}

ChatNameSearchCache::~ChatNameSearchCache() = default;

SteamJoinChannelByNameAsyncJob::SteamJoinChannelByNameAsyncJob(SteamChatService& service,
                                                               const std::u16string& name,
                                                               uint64_t clan)
    : SteamRequestLobbyListAsync(kName, GetRequest()),
      m_service(service),
      m_name(name),
      m_clan(clan)
{
    // The search is part of the join: it ends unanswered as the create and enter calls do.
    GetListCall().SetTimeout(kChatCallTimeoutSeconds);
    m_create.SetTimeout(kChatCallTimeoutSeconds);
    m_enter.SetTimeout(kChatCallTimeoutSeconds);
}

bool SteamJoinChannelByNameAsyncJob::StartRequest(uint32_t pass)
{
    // One pass is enough, as the filters ask for an exact key and instance 0. A job that is
    // already done must not search again.
    if (pass != 0 || m_step == kStepDone)
    {
        return false;
    }
    std::u16string base;
    int32_t instance = 0;
    ParseChannelName(m_name, base, instance);
    // A name that parses to an instance number is refused, because this job searches for and
    // creates instance 0 only.
    if (instance != 0 || !m_service.IsValidChannelName(m_name))
    {
        Fail(kJoinResultBadName);
        return false;
    }
    m_service.MarkSearchStarted();
    m_description.clear();
    AddBaseFilter(m_description, kLobbyKindChat, kResultCount, k_ELobbyDistanceFilterWorldwide);
    std::string key;
    LobbyData::FormatWide(SteamChatService::ChatLobbyKey(m_name), key);
    AddStringFilter(m_description, kKeyKey, key.c_str(), k_ELobbyComparisonEqual);
    AddNumericalFilter(m_description, kKeyInstance, 0, k_ELobbyComparisonEqual);
    // Clan 0 is not a valid id, so a plain name is searched without this filter, and the reply may
    // then include a clan's lobby.
    if (CSteamID(m_clan).IsValid())
    {
        AddStringFilter(m_description, kKeyClan, LobbyData::FormatID(m_clan).c_str(),
                        k_ELobbyComparisonEqual);
    }
    dbTracef("SteamJoinChannelByNameAsyncJob::StartRequest: calling RequestLobbyList (%s)",
             m_description.c_str());
    return true;
}

void SteamJoinChannelByNameAsyncJob::OnLobby(CSteamID lobby)
{
    // The first lobby that fits is kept and the rest of the reply is ignored.
    if (m_found.IsValid())
    {
        return;
    }
    ChatLobbyRecord record;
    // The clan is compared again on the data read from the lobby, in addition to the search
    // filter. A lobby that cannot be read is passed over, so a later one can still be taken.
    if (!SteamChatService::ReadChatLobby(lobby, record) ||
        (CSteamID(m_clan).IsValid() && record.clan != m_clan))
    {
        return;
    }
    m_record = std::move(record);
    m_found = lobby;
}

void SteamJoinChannelByNameAsyncJob::OnRequestFailed()
{
    // If StartRequest has already failed the job with its own code, such as a bad name, a second
    // event would contradict the first.
    if (m_step != kStepDone)
    {
        Fail(kJoinResultFailed);
    }
}

// Drives the part after the search: Decide starts an enter or a create call, which later calls of
// this method poll. Each path through Decide leaves kStepDecide, so it runs only once.
bool SteamJoinChannelByNameAsyncJob::IsFinished()
{
    switch (m_step)
    {
        case kStepDecide:
            Decide();
            break;
        case kStepCreating:
            if (m_create.UpdateAndCheckDone())
            {
                OnCreated();
            }
            break;
        case kStepEntering:
            if (m_enter.UpdateAndCheckDone())
            {
                OnEntered();
            }
            break;
        case kStepDone:
            break;
    }
    return m_step == kStepDone;
}

void SteamJoinChannelByNameAsyncJob::Decide()
{
    if (SteamMatchmaking() == nullptr)
    {
        m_step = kStepDone;
        return;
    }
    if (m_found.IsValid())
    {
        if (IsKnownLobby(m_found))
        {
            dbTracef("SteamJoinChannelByNameAsyncJob::Process: already joined to channel %llx",
                     Hex(m_found.ToUint64()));
            Fail(kJoinResultAlreadyJoined);
            return;
        }
        const CSteamID clan(m_record.clan);
        // Tests the clan stored with the lobby, not the clan asked for, because a search by plain
        // name can find a lobby that belongs to a clan.
        if (clan.IsValid() && !SteamService::IsLocalUserClan(clan))
        {
            dbTracef(
                "SteamJoinChannelByNameAsyncJob::Process: unable to join channel %llx - not "
                "a member of %s",
                Hex(m_found.ToUint64()), IDText(clan).c_str());
            Fail(kJoinResultNotInGroup);
            return;
        }
        dbTracef("SteamJoinChannelByNameAsyncJob::Process: found named lobby (%s) - joining %s",
                 Narrow(m_name).c_str(), IDText(m_found).c_str());
        const SteamAPICall_t call = CallJoinLobby(m_found);
        if (call == k_uAPICallInvalid)
        {
            Fail(kJoinResultFailed);
            return;
        }
        m_enter.Start(call);
        m_step = kStepEntering;
        return;
    }
    dbTracef(
        "SteamJoinChannelByNameAsyncJob::Process: no named lobby found (%s) - creating new "
        "lobby",
        Narrow(m_name).c_str());
    // Reached only when the search ran and brought no fitting lobby; a failed search ends in
    // OnRequestFailed instead.
    const SteamAPICall_t call = CallCreateLobby();
    if (call == k_uAPICallInvalid)
    {
        Fail(kJoinResultFailed);
        return;
    }
    m_create.Start(call);
    m_step = kStepCreating;
}

void SteamJoinChannelByNameAsyncJob::OnCreated()
{
    CSteamID lobby;
    if (!TakeCreatedLobby(m_create, "SteamJoinChannelByNameAsyncJob", lobby))
    {
        Fail(kJoinResultFailed);
        return;
    }
    // Instance 0 is the number the search filter asks for, so the new lobby matches a later search
    // for this name.
    m_record = CreatedRecord(lobby, m_clan, m_name, 0);
    Register();
}

void SteamJoinChannelByNameAsyncJob::OnEntered()
{
    if (!m_enter.Succeeded())
    {
        AbandonEntry(m_enter, m_found);
        Fail(kJoinResultFailed);
        return;
    }
    const uint32_t response = m_enter.GetResult().m_EChatRoomEnterResponse;
    dbTracef("SteamJoinChannelByNameAsyncJob::Process: JoinLobby returned %u/%s (%s)", response,
             ChatRoomEnterResponseName(response), IDText(m_found).c_str());
    // Unlike the join by id, a refusal ends the job here: there is no move to another lobby.
    if (response != k_EChatRoomEnterResponseSuccess)
    {
        Fail(kJoinResultFailed);
        return;
    }
    AddKnownChatLobby(m_found);
    Register();
}

// The entering and the creating path meet here. m_record holds either the data OnLobby read or the
// record OnCreated made, and its id becomes the joined id.
void SteamJoinChannelByNameAsyncJob::Register()
{
    m_step = kStepDone;
    if (m_service.RegisterLobby(m_record))
    {
        Complete(m_record.id);
    }
}

void SteamJoinChannelByNameAsyncJob::Complete(uint64_t joinedID)
{
    m_step = kStepDone;
    CompleteJoin(m_service, kNoChannel, joinedID, 0);
}

// Both ids are the marker, since a join by name has no requested id and a failed one has no joined
// id; listeners have only the code to go by.
void SteamJoinChannelByNameAsyncJob::Fail(int32_t code)
{
    m_step = kStepDone;
    DeliverJoin(kNoChannel, kNoChannel, 0, code);
}

// ---- Leave ----

SteamLeaveChannelAsyncJob::SteamLeaveChannelAsyncJob(SteamChatService& service, uint64_t channelID)
    : LeaveChannelAsyncJob(kName, channelID), m_service(service)
{
}

// Leaves in a single step, because Steam sends no reply to wait for when a lobby is left. Built-in
// channels go through LeaveSpecialChannel, and others need a listed channel whose lobby the user
// is in.
JobState SteamLeaveChannelAsyncJob::Process()
{
    if (SteamMatchmaking() == nullptr)
    {
        return kJobFinished;
    }
    const uint64_t channelID = GetChannelID();
    bool success = false;
    if (GetChatChannelKind(channelID) == kChatChannelBuiltIn)
    {
        success = m_service.LeaveSpecialChannel(channelID);
    }
    else if (m_service.FindChannel(channelID) != nullptr)
    {
        CSteamID lobby;
        // Being listed is not enough: a channel found by a search may have a lobby the user never
        // entered, and leaving that one counts as a failure.
        if (m_service.GetChannelLobby(channelID, lobby) && IsKnownLobby(lobby))
        {
            dbTracef("SteamLeaveChannelAsyncJob::Process: leaving %s (channel %llx)",
                     IDText(lobby).c_str(), Hex(channelID));
            LeaveKnownLobby(lobby);
            success = true;
        }
        else
        {
            dbTracef("SteamLeaveChannelAsyncJob::Process: unable to leave channel %llx (%s)",
                     Hex(channelID), IDText(lobby).c_str());
        }
    }
    else
    {
        dbTracef("SteamLeaveChannelAsyncJob::Process: unknown channel %llx", Hex(channelID));
    }
    if (success)
    {
        // The chat drops the channel before the event goes out, so a listener does not find it
        // still joined.
        if (ChatInternal* chat = m_service.GetChat())
        {
            chat->OnChannelLeft(channelID);
        }
    }
    // Sent for a failed leave as well, with success false, so that the requester gets an answer.
    // Only a real leave is followed by the list change notice.
    ListenerRegistry::Instance().DispatchEvent(LeaveChannelEvent(success, channelID));
    if (success)
    {
        m_service.NotifyChannelsChanged();
    }
    return kJobFinished;
}
}  // namespace Net
