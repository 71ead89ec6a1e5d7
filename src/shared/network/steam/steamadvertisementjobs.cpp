/*
 * Runs the work of hosting, joining, leaving and publishing a match as jobs driven by repeated
 * Process calls. Hosting and joining start a Steam lobby call on one pass and poll it on later
 * passes; the other jobs finish in a single pass. TakeCreatedLobby and SettleLobbyEntry turn the
 * answers into a match id, url or join result, and register the lobby with SteamService.
 * Local-network matches have no lobby: hosting takes its url and id from the local socket, and
 * joining succeeds at once.
 */
#include "shared/network/steam/steamadvertisementjobs.h"

#include <cstdint>
#include <string>

#include "engine/debug/trace.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamaddress.h"
#include "shared/network/steam/steamadvertisementservice.h"
#include "shared/network/steam/steamnames.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
std::string IDText(CSteamID id)
{
    return SteamService::SteamIDToString(id);
}

int32_t KindOfMatch(const MatchInfo& match)
{
    // SteamJoinAsync::OnEntered accepts exactly these two kinds, so a further kind of match has to
    // be added there too.
    return match.isRanked ? kLobbyKindAutomatch : kLobbyKindMatch;
}

// The wait of a lobby call: waiting until it ends, then `succeeded` with its result when it
// succeeded; the job ends either way.
template <class T, class Succeeded>
JobState FinishCall(SafeSteamCall<T>& call, Succeeded succeeded)
{
    // A failed call ends the job without running the callback, so the outcome is whatever was set
    // before. A join keeps the kFailed from its constructor; a hosted match keeps its url and id
    // unchanged.
    if (!call.UpdateAndCheckDone())
    {
        return kJobWaiting;
    }
    if (call.Succeeded())
    {
        succeeded(call.GetResult());
    }
    return kJobFinished;
}
}  // namespace

// ---- Hosting ----

SteamHostAsync::SteamHostAsync(MatchInfo& match, SteamAdvertisementService& service)
    : OnlineHostAsync(match), m_service(service)
{
}

JobState SteamHostAsync::Process()
{
    MatchInfo* match = GetMatch();
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    // Tested on each pass, because a job can wait over several passes and both pointers are
    // fetched anew each time.
    if (match == nullptr || matchmaking == nullptr)
    {
        return kJobFinished;
    }
    switch (m_step)
    {
        case kStepStart:
            if (match->serviceType == AdvertisementInfo::kServiceLocalNetwork)
            {
                return HostLocalNetwork(*match);
            }
            {
                // The block around this keeps `call` out of the scope of the next case label,
                // which may not jump over its initialisation. The lobby is created with room for
                // one member.
                const SteamAPICall_t call = matchmaking->CreateLobby(
                    match->isPrivate ? k_ELobbyTypePrivate : k_ELobbyTypePublic, 1);
                if (call == k_uAPICallInvalid)
                {
                    // No call was made, so no answer will ever come: as a failed call.
                    dbTracef("SteamHostAsync::Process: CreateLobby could not be called");
                    return kJobFinished;
                }
                m_call.Start(call);
                // From here on Process polls the call; without this step change each pass would
                // create another lobby.
                m_step = kStepWait;
                return kJobWaiting;
            }
        case kStepWait:
            return FinishCall(m_call, [&](const LobbyCreated_t&) { OnCreated(*match); });
    }
    return kJobFinished;
}

void SteamHostAsync::OnCreated(MatchInfo& match)
{
    // The match's id and url are passed by reference and overwritten on success and on failure
    // alike.
    TakeCreatedLobby("SteamHostAsync", m_call.GetResult(), KindOfMatch(match),
                     SteamAddress::kChannelMatch, match.matchID, match.url);
}

// Returns true with lobbyID and url filled in, or false with an empty url and an id of all ones
// (18446744073709551615). Callers can thus tell a failed creation from the match data alone.
bool TakeCreatedLobby(const char* job, const LobbyCreated_t& created, int32_t kind,
                      uint32_t channel, uint64_t& lobbyID, std::string& url)
{
    const CSteamID lobby(created.m_ulSteamIDLobby);
    dbTracef("%s::Process: CreateLobby returned %d/%s (%s)", job,
             static_cast<int32_t>(created.m_eResult), EResultName(created.m_eResult),
             IDText(lobby).c_str());
    // Both tests are needed before the id is used: the result code tells whether the call worked,
    // and the id must name a real lobby.
    if (created.m_eResult == k_EResultOK && lobby.IsValid())
    {
        if (SteamService* steam = SteamService::Get())
        {
            steam->AddKnownLobby(lobby, kind);
        }
        // Set before ownership is settled; if RethinkLobbyOwner returns false, the code at the end
        // overwrites it with all ones.
        lobbyID = lobby.ToUint64();
        if (SteamLobbyService::RethinkLobbyOwner(lobby))
        {
            url = SteamAddress(SteamService::GetLocalSteamID(), channel).ToString();
            SteamLobbyService::SetAdvertisementType(lobby, kind);
            return true;
        }
    }
    url.clear();
    lobbyID = ~uint64_t{0};
    return false;
}

JobState SteamHostAsync::HostLocalNetwork(MatchInfo& match)
{
    SteamService* steam = SteamService::Get();
    // Each step passes a null on, so a single test of `local` covers a missing service, a missing
    // socket interface and a missing address.
    const SteamService::SocketInterface* sockets =
        steam != nullptr ? steam->GetSocketInterface() : nullptr;
    const SteamAddress* local = sockets != nullptr ? sockets->GetLocalAddress() : nullptr;
    if (local == nullptr)
    {
        // Without a local socket no one could reach the game.
        dbTracef("SteamHostAsync::Process: no local-network socket - cannot host LAN game");
        match.url.clear();
        match.matchID = ~uint64_t{0};
        return kJobFinished;
    }
    match.url = local->ToString();
    match.matchID = static_cast<uint64_t>(local->GetIdentifier());
    dbTracef("SteamHostAsync::Process: hosting LAN game (%s)", match.url.c_str());
    return kJobFinished;
}

// ---- Joining ----

SteamJoinAsync::SteamJoinAsync(const AdvertisementInfo& advertisement, bool hasPassword,
                               const std::u16string& password, int32_t& result, std::string& url,
                               std::vector<PeerPingInfo>& pings, SteamAdvertisementService& service)
    : OnlineJoinAsync(advertisement, hasPassword, password, result, url, pings), m_service(service)
{
    // Set at construction so that every path that ends the job early reports a failure without
    // setting a result itself.
    result = kFailed;
    url = advertisement.url;
}

JobState SteamJoinAsync::Process()
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (matchmaking == nullptr)
    {
        return kJobFinished;
    }
    switch (m_step)
    {
        case kStepStart:
            if (GetAdvertisement().serviceType == AdvertisementInfo::kServiceLocalNetwork)
            {
                // There is no lobby to enter, and the url was already copied in the constructor.
                Result() = kJoined;
                return kJobFinished;
            }
            {
                // Kept in a member because the answer arrives on a later pass, where the id is
                // needed for the trace messages.
                m_lobby = CSteamID(GetAdvertisement().matchID);
                const SteamAPICall_t call = matchmaking->JoinLobby(m_lobby);
                if (call == k_uAPICallInvalid)
                {
                    dbTracef(
                        "SteamJoinAsync::Process: JoinLobby could not be called (url=%s, "
                        "lobby=%s)",
                        GetAdvertisement().url.c_str(), IDText(m_lobby).c_str());
                    return kJobFinished;
                }
                m_call.Start(call);
                m_step = kStepWait;
                return kJobWaiting;
            }
        case kStepWait:
            return FinishCall(m_call, [&](const LobbyEnter_t& entered) { OnEntered(entered); });
    }
    return kJobFinished;
}

void SteamJoinAsync::OnEntered(const LobbyEnter_t& entered)
{
    // Cancellation is read here, once Steam has answered, because a join that succeeded has to be
    // undone by leaving the lobby. The lambda captures nothing, which lets it convert to the plain
    // function pointer.
    Result() = SettleLobbyEntry(
        "SteamJoinAsync", entered, m_lobby, GetAdvertisement().url,
        [](int32_t kind) { return kind == kLobbyKindMatch || kind == kLobbyKindAutomatch; },
        IsCancelled());
}

// Works in two stages: the response code is mapped to a join result, then a lobby that was really
// entered must pass three checks. Failing one of them changes the result and leaves the lobby
// again, so kJoined is returned only for a lobby that is kept.
int32_t SettleLobbyEntry(const char* job, const LobbyEnter_t& entered, CSteamID requested,
                         const std::string& url, bool (*accepted)(int32_t kind), bool cancelled)
{
    const uint32_t response = entered.m_EChatRoomEnterResponse;
    const CSteamID lobby(entered.m_ulSteamIDLobby);
    dbTracef("%s::OnComplete: JoinLobby returned %u/%s (url=%s, lobby=%s)", job, response,
             ChatRoomEnterResponseName(response), url.c_str(), IDText(requested).c_str());
    // The starting value also covers each response that the switch does not list.
    int32_t result = OnlineJoinAsync::kFailed;
    switch (response)
    {
        case k_EChatRoomEnterResponseSuccess:
            result = OnlineJoinAsync::kJoined;
            break;
        case k_EChatRoomEnterResponseDoesntExist:
            result = OnlineJoinAsync::kGone;
            break;
        case k_EChatRoomEnterResponseNotAllowed:
            result = OnlineJoinAsync::kRefused;
            break;
        case k_EChatRoomEnterResponseFull:
            result = OnlineJoinAsync::kFull;
            break;
        default:
            break;
    }
    if (result != OnlineJoinAsync::kJoined)
    {
        // Not in the lobby: nothing to leave.
        return result;
    }

    int32_t kind = kLobbyKindNone;
    // Must run before accepted(), since it supplies the kind. A lobby whose kind cannot be read is
    // reported as gone, although Steam let us in.
    if (!SteamLobbyService::GetAdvertisementType(lobby, kind))
    {
        dbTracef(
            "%s::Process: unable to determine advertised lobby type (url=%s, lobby=%s) - "
            "join failed",
            job, url.c_str(), IDText(lobby).c_str());
        result = OnlineJoinAsync::kGone;
    }
    else if (!accepted(kind))
    {
        dbTracef("%s::Process: unexpected lobby type (url=%s, lobby=%s): %d/%s", job, url.c_str(),
                 IDText(lobby).c_str(), kind, LobbyData::KindText(kind));
        // An entered lobby of the wrong kind, such as a party lobby in a match join, counts as
        // refused. This is tested before cancellation, so a cancelled join of such a lobby reports
        // kRefused, not kFailed.
        result = OnlineJoinAsync::kRefused;
    }
    else if (cancelled)
    {
        // Nobody waits for this lobby any more: staying in it would keep a seat nobody uses.
        dbTracef("%s::Process: join was cancelled (url=%s, lobby=%s)", job, url.c_str(),
                 IDText(lobby).c_str());
        result = OnlineJoinAsync::kFailed;
    }

    if (result != OnlineJoinAsync::kJoined)
    {
        if (ISteamMatchmaking* matchmaking = SteamMatchmaking())
        {
            // Left directly through matchmaking, because this function has not registered the
            // lobby with SteamService at this point.
            matchmaking->LeaveLobby(lobby);
        }
        dbTracef("%s::Process: left lobby %s (url=%s)", job, IDText(lobby).c_str(), url.c_str());
    }
    else if (SteamService* steam = SteamService::Get())
    {
        // Registered after all the checks, so a rejected lobby is not added to the known ones
        // here.
        steam->AddKnownLobby(lobby, kind);
    }
    return result;
}

// ---- Leaving ----

SteamLeaveAsync::SteamLeaveAsync(const AdvertisementInfo& advertisement)
    : m_lobby(advertisement.matchID),
      m_matchState(advertisement.matchState),
      m_serviceType(advertisement.serviceType)
{
}

JobState SteamLeaveAsync::Process()
{
    // The id of a local-network match is an IPv4 address, so it must not reach the lobby code
    // below.
    if (SteamMatchmaking() == nullptr || m_serviceType == AdvertisementInfo::kServiceLocalNetwork)
    {
        return kJobFinished;
    }
    const CSteamID lobby(m_lobby);
    dbTracef("SteamLeaveAsync::Process: leaving lobby %s", IDText(lobby).c_str());
    if (SteamService* steam = SteamService::Get())
    {
        steam->LeaveKnownLobby(lobby);
    }
    return kJobFinished;
}

// ---- Publishing ----

SteamUpdateAdvertisementAsync::SteamUpdateAdvertisementAsync(MatchInfo& match,
                                                             SteamAdvertisementService& service)
    : OnlineUpdateAdvertisementAsync(match), m_service(service)
{
}

JobState SteamUpdateAdvertisementAsync::Process()
{
    const MatchInfo* match = GetMatch();
    // Lobby data is written by the match host alone. The null test must stay first, as the second
    // condition reads the match.
    if (match == nullptr || match->serviceType == AdvertisementInfo::kServiceLocalNetwork ||
        !m_service.GetNeighbours().IsMatchHost())
    {
        return kJobFinished;
    }
    // The data is written only if this returns true; otherwise the job finishes without publishing
    // anything.
    if (SteamLobbyService::RethinkLobbyOwner(CSteamID(match->matchID)))
    {
        m_service.SetLobbyData(*match);
    }
    return kJobFinished;
}

SteamUpdateStateAsync::SteamUpdateStateAsync(MatchInfo& match, SteamAdvertisementService& service)
    : OnlineUpdateStateAsync(match), m_service(service)
{
}

JobState SteamUpdateStateAsync::Process()
{
    const MatchInfo* match = GetMatch();
    ISteamFriends* friends = SteamFriends();
    if (match == nullptr || friends == nullptr)
    {
        return kJobFinished;
    }
    if (match->serviceType != AdvertisementInfo::kServiceLocalNetwork &&
        m_service.GetNeighbours().IsMatchHost())
    {
        // The return value is not needed, since this job writes no lobby data. The call comes
        // before the state test below, so it runs in every match state and not just in game.
        SteamLobbyService::RethinkLobbyOwner(CSteamID(match->matchID));
    }
    // Players are marked as played with only while the match is in game. Local-network matches get
    // this far too; they skip just the ownership step.
    if (match->matchState != AdvertisementInfo::kStateInGame)
    {
        return kJobFinished;
    }
    for (const MatchSlotInfo& slot : match->slots)
    {
        const CSteamID user(slot.userID);
        // Leaves out slots that are not a member's place, ids that are invalid or not an
        // individual account, and the local user.
        if (SteamAdvertisementService::IsMemberPlace(slot.status) && user.IsValid() &&
            user.GetAccountType() == CSteamID::kAccountTypeIndividual &&
            !SteamService::IsLocalSteamID(user))
        {
            friends->SetPlayedWith(user);
        }
    }
    return kJobFinished;
}
}  // namespace Net
