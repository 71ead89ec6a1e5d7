#pragma once

// The Steam party service's jobs: creating the party's private lobby, entering an advertised
// party's lobby, leaving it and publishing the host's party description into it. Each step
// answers waiting or finished; the Steam calls are polled, never waited for. Main thread.

#include <cstdint>

#include "kits/steam/steamid.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/core/partyservicejobs.h"
#include "shared/network/steam/safesteamcall.h"

namespace Net
{
class SteamPartyService;

// Creates a private lobby with the party's player count as member limit and waits at most
// kCreateTimeoutSeconds for it. On a lobby the local user owns it records the lobby as a known
// party lobby, writes the lobby id and the local user's party address into the description,
// sets "type" and the party's lobby data, and reports success. Every other outcome leaves the
// description without lobby and address and reports failure. Without the matchmaking interface
// the job ends at once and reports nothing.
class SteamHostPartyAsync : public ServiceHostPartyAsync
{
public:
    static constexpr int32_t kCreateTimeoutSeconds = 10;

    SteamHostPartyAsync(PartyInfo& party, bool& success, SteamPartyService& service);
    JobState Process() override;

private:
    enum Step : int32_t
    {
        kStepStart = 0,
        kStepWait = 1,
    };
    void OnCreated(PartyInfo& party);
    void Fail(PartyInfo& party);

    SteamPartyService& m_service;
    SafeSteamCall<LobbyCreated_t> m_call;
    Step m_step = kStepStart;
};

// Enters the advertised party's lobby when its address names a Steam peer (else refused with
// no Steam call) and maps Steam's answer to the result code (failed until an answer came); a
// lobby entered that is not a party lobby, or that nobody waits for any more, is left again.
// The call has no time-out: the job waits as long as Steam does not answer.
class SteamJoinPartyAsync : public ServiceJoinPartyAsync
{
public:
    SteamJoinPartyAsync(const PartyAdvertisement& target, int32_t& result);
    JobState Process() override;

private:
    enum Step : int32_t
    {
        kStepStart = 0,
        kStepWait = 1,
    };
    void OnEntered(const LobbyEnter_t& entered);

    SafeSteamCall<LobbyEnter_t> m_call;
    CSteamID m_lobby;
    Step m_step = kStepStart;
};

// Leaves and forgets the party's lobby (handing ownership on) in one step.
class SteamLeavePartyAsync : public ServiceLeavePartyAsync
{
public:
    SteamLeavePartyAsync(uint64_t partyID, uint64_t lobbyID);
    JobState Process() override;
};

// One step: unless cancelled, the party lobby writer runs on the description while the local
// user still owns its lobby.
class SteamUpdatePartyAdvertisementAsync : public UpdatePartyAdvertisementAsync
{
public:
    SteamUpdatePartyAdvertisementAsync(PartyInfo& party, SteamPartyService& service);
    JobState Process() override;

private:
    SteamPartyService& m_service;
};
}  // namespace Net
