#pragma once

// The Steam advertisement service's match jobs: hosting a match as a lobby (or a local-network
// game without one), entering an advertised match lobby, leaving it, publishing the host's
// description and its match state. Each step answers waiting or finished; the Steam calls are
// polled, never waited for, and carry no time-out of their own. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "kits/steam/steamid.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/core/onlineadvertisementjobs.h"
#include "shared/network/steam/safesteamcall.h"

namespace Net
{
class SteamAdvertisementService;

// Creates the lobby, private or public with room for the host only (the first lobby data write
// sets the real member limit), records it as known (an automatch lobby for a ranked match),
// and on confirmed ownership writes the lobby id, the local user's match address and the
// lobby's "type". Any other answer leaves the description without lobby and address; a call
// that failed leaves it as it was. A local-network description gets the local socket's
// address and its IPv4 address as lobby id instead.
class SteamHostAsync : public OnlineHostAsync
{
public:
    SteamHostAsync(MatchInfo& match, SteamAdvertisementService& service);
    JobState Process() override;

private:
    enum Step : int32_t
    {
        kStepStart = 0,
        kStepWait = 1,
    };
    JobState HostLocalNetwork(MatchInfo& match);
    void OnCreated(MatchInfo& match);

    SteamAdvertisementService& m_service;
    SafeSteamCall<LobbyCreated_t> m_call;
    Step m_step = kStepStart;
};

// Takes a lobby just created for the job named `job` (which leads its trace): on a lobby the
// local user owns it records the lobby as known with `kind`, writes its id into `lobbyID`, the
// local user's address on `channel` into `url` and the lobby's "type", and answers true. Any
// other answer empties `url`, sets `lobbyID` to all ones and answers false.
bool TakeCreatedLobby(const char* job, const LobbyCreated_t& created, int32_t kind,
                      uint32_t channel, uint64_t& lobbyID, std::string& url);

// Settles an answered lobby entry for the join job named `job` (which leads its traces) and
// gives the join result (the codes of OnlineJoinAsync): Steam's answer mapped to a code; a lobby
// entered whose kind `accepted` refuses, or that the job no longer waits for (`cancelled`), is
// left again; a lobby kept is recorded as known with its kind.
int32_t SettleLobbyEntry(const char* job, const LobbyEnter_t& entered, CSteamID requested,
                         const std::string& url, bool (*accepted)(int32_t kind), bool cancelled);

// Enters the advertisement's lobby and maps Steam's answer to the result code; a lobby entered
// that is not a match or automatch lobby (or that nobody waits for any more) is left again.
// A local-network advertisement joins at once.
class SteamJoinAsync : public OnlineJoinAsync
{
public:
    // The result starts as failed and the address as the advertisement's.
    SteamJoinAsync(const AdvertisementInfo& advertisement, bool hasPassword,
                   const std::u16string& password, int32_t& result, std::string& url,
                   std::vector<PeerPingInfo>& pings, SteamAdvertisementService& service);
    JobState Process() override;

private:
    enum Step : int32_t
    {
        kStepStart = 0,
        kStepWait = 1,
    };
    void OnEntered(const LobbyEnter_t& entered);

    SteamAdvertisementService& m_service;
    SafeSteamCall<LobbyEnter_t> m_call;
    CSteamID m_lobby;
    Step m_step = kStepStart;
};

// Leaves and forgets the lobby (handing ownership on) in one step; nothing for a local-network
// game.
class SteamLeaveAsync : public OnlineLeaveAdvertisementAsync
{
public:
    explicit SteamLeaveAsync(const AdvertisementInfo& advertisement);
    JobState Process() override;

private:
    uint64_t m_lobby;
    uint32_t m_matchState;
    uint32_t m_serviceType;
};

// One step: while the local machine hosts the match and still owns its lobby, the lobby data
// writer runs on the description. Nothing for a local-network game.
class SteamUpdateAdvertisementAsync : public OnlineUpdateAdvertisementAsync
{
public:
    SteamUpdateAdvertisementAsync(MatchInfo& match, SteamAdvertisementService& service);
    JobState Process() override;

private:
    SteamAdvertisementService& m_service;
};

// One step: a hosting machine rethinks its lobby's ownership; once the match started, every
// other player seated (statuses 0, 3, 4 and 5) with a valid user id is recorded as played with.
class SteamUpdateStateAsync : public OnlineUpdateStateAsync
{
public:
    SteamUpdateStateAsync(MatchInfo& match, SteamAdvertisementService& service);
    JobState Process() override;

private:
    SteamAdvertisementService& m_service;
};
}  // namespace Net
