/*
 * Runs the Steam side of hosting, joining, leaving and republishing a party as jobs whose Process
 * is called again for as long as it answers kJobWaiting. Hosting and joining start one
 * asynchronous Steam call in their first step, hold it in m_call and settle the outcome in a later
 * step; leaving and publishing finish in a single call. The lobby ID in the party's advertisement
 * links them: hosting obtains it, and publishing uses it to find the lobby again.
 */
#include "shared/network/steam/steampartyjobs.h"

#include <cstdint>
#include <string>

#include "engine/debug/trace.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamaddress.h"
#include "shared/network/steam/steamadvertisementjobs.h"
#include "shared/network/steam/steamlobbyservice.h"
#include "shared/network/steam/steampartyservice.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
// The text is a temporary: its c_str() is good only within the statement that calls this, as in
// the traces below.
std::string IDText(CSteamID id)
{
    return SteamService::SteamIDToString(id);
}
}  // namespace

// ---- Hosting ----

SteamHostPartyAsync::SteamHostPartyAsync(PartyInfo& party, bool& success,
                                         SteamPartyService& service)
    : ServiceHostPartyAsync(party, success), m_service(service)
{
    m_call.SetTimeout(kCreateTimeoutSeconds);
}

JobState SteamHostPartyAsync::Process()
{
    PartyInfo* party = GetParty();
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    // Both are fetched anew on each call, since the job spans several. This exit touches neither
    // the description nor the success flag.
    if (party == nullptr || matchmaking == nullptr)
    {
        return kJobFinished;
    }
    switch (m_step)
    {
        case kStepStart:
        {
            const SteamAPICall_t call = matchmaking->CreateLobby(
                k_ELobbyTypePrivate, static_cast<int>(party->advertisement.maxPlayerCount));
            if (call == k_uAPICallInvalid)
            {
                // No call was made, so no lobby will ever come.
                dbTracef("SteamHostPartyAsync::Process: CreateLobby could not be called");
                Fail(*party);
                return kJobFinished;
            }
            m_call.Start(call);
            // The step moves on only once a call is running, so the next Process polls it instead
            // of creating a second lobby.
            m_step = kStepWait;
            return kJobWaiting;
        }
        case kStepWait:
            if (!m_call.UpdateAndCheckDone())
            {
                return kJobWaiting;
            }
            // Done means only that the wait is over; OnCreated sorts success from failure.
            OnCreated(*party);
            return kJobFinished;
    }
    return kJobFinished;
}

void SteamHostPartyAsync::OnCreated(PartyInfo& party)
{
    if (!m_call.Succeeded())
    {
        Fail(party);
        return;
    }
    PartyAdvertisement& advertisement = party.advertisement;
    // Must run before SetLobbyData: it fills in the lobby ID and the address, and SetLobbyData
    // picks the lobby by that ID and publishes that address.
    if (!TakeCreatedLobby("SteamHostPartyAsync", m_call.GetResult(), kLobbyKindParty,
                          SteamAddress::kChannelParty, advertisement.advertisementID,
                          advertisement.url))
    {
        SetSuccess(false);
        return;
    }
    // The answer is not used: hosting counts as successful once the lobby is taken over.
    m_service.SetLobbyData(party);
    SetSuccess(true);
}

void SteamHostPartyAsync::Fail(PartyInfo& party)
{
    party.advertisement.url.clear();
    // All ones stands for "no lobby", the same mark SteamPartyService::GetLobbyData leaves when it
    // rejects a lobby without slots.
    party.advertisement.advertisementID = ~uint64_t{0};
    SetSuccess(false);
}

// ---- Joining ----

SteamJoinPartyAsync::SteamJoinPartyAsync(const PartyAdvertisement& target, int32_t& result)
    : ServiceJoinPartyAsync(target, result)
{
    // Preset because several exits of Process set no result: no matchmaking interface, a JoinLobby
    // that could not be called, and a call that failed.
    result = kFailed;
}

JobState SteamJoinPartyAsync::Process()
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (matchmaking == nullptr)
    {
        return kJobFinished;
    }
    switch (m_step)
    {
        case kStepStart:
        {
            // The party is joined at its host: only an address that names a peer will do.
            const SteamAddress host(GetUrl());
            if (!host.IsValid())
            {
                SetResult(kRefused);
                return kJobFinished;
            }
            // Kept in a member because Steam's answer arrives in a later Process call, where
            // OnEntered still needs to know which lobby was asked for.
            m_lobby = CSteamID(GetLobbyID());
            const SteamAPICall_t call = matchmaking->JoinLobby(m_lobby);
            if (call == k_uAPICallInvalid)
            {
                dbTracef(
                    "SteamJoinPartyAsync::Process: JoinLobby could not be called (url=%s, "
                    "lobby=%s)",
                    GetUrl().c_str(), IDText(m_lobby).c_str());
                return kJobFinished;
            }
            m_call.Start(call);
            m_step = kStepWait;
            return kJobWaiting;
        }
        case kStepWait:
            // Cancelling does not cut the polling short: Steam may still put the user into the
            // lobby, and only OnEntered can then settle that entry.
            if (!m_call.UpdateAndCheckDone())
            {
                return kJobWaiting;
            }
            if (m_call.Succeeded())
            {
                OnEntered(m_call.GetResult());
            }
            return kJobFinished;
    }
    return kJobFinished;
}

void SteamJoinPartyAsync::OnEntered(const LobbyEnter_t& entered)
{
    // The code from SettleLobbyEntry goes into SetResult without translation, so both classes must
    // number their results alike; renumbering one of them stops the build here.
    static_assert(kJoined == OnlineJoinAsync::kJoined && kGone == OnlineJoinAsync::kGone &&
                  kFailed == OnlineJoinAsync::kFailed && kRefused == OnlineJoinAsync::kRefused &&
                  kFull == OnlineJoinAsync::kFull);
    SetResult(SettleLobbyEntry(
        "SteamJoinPartyAsync", entered, m_lobby, GetUrl(),
        [](int32_t kind) { return kind == kLobbyKindParty; }, IsCancelled()));
}

// ---- Leaving ----

SteamLeavePartyAsync::SteamLeavePartyAsync(uint64_t partyID, uint64_t lobbyID)
    : ServiceLeavePartyAsync(partyID, lobbyID)
{
}

// The party ID serves only the trace; the lobby ID alone decides what is left. Without a
// SteamService nothing is left, and the job still finishes.
JobState SteamLeavePartyAsync::Process()
{
    const CSteamID lobby(GetLobbyID());
    dbTracef("SteamLeavePartyAsync::Process: leaving party %llu (%s)",
             static_cast<unsigned long long>(GetPartyID()), IDText(lobby).c_str());
    if (SteamService* steam = SteamService::Get())
    {
        steam->LeaveKnownLobby(lobby);
    }
    return kJobFinished;
}

// ---- Publishing ----

SteamUpdatePartyAdvertisementAsync::SteamUpdatePartyAdvertisementAsync(PartyInfo& party,
                                                                       SteamPartyService& service)
    : UpdatePartyAdvertisementAsync(party), m_service(service)
{
}

JobState SteamUpdatePartyAdvertisementAsync::Process()
{
    const PartyInfo* party = GetParty();
    if (IsCancelled() || party == nullptr)
    {
        return kJobFinished;
    }
    // Steam accepts lobby data only from the lobby's owner, so once ownership has passed to
    // another member this job writes nothing and just ends.
    if (SteamLobbyService::RethinkLobbyOwner(CSteamID(party->advertisement.advertisementID)))
    {
        m_service.SetLobbyData(*party);
    }
    return kJobFinished;
}
}  // namespace Net
