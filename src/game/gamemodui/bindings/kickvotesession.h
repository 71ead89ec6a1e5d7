#pragma once

// What the kick-vote bindings need of the running network match: its stations (the match's
// members), the names the match description gives them, the lag the session's lag arbitrator
// has counted, and the local player's ballots. The game session installs its implementation
// for the life of its UI interface; without one the match has no stations and ballots go
// nowhere. Tests hand the bindings their own. Main thread.

#include <cstdint>
#include <string>

// A station of the match as its member record shows it.
struct KickVoteStationInfo
{
    std::u16string name;
    uint16_t pingMilliseconds = 0;  // 0: not measured
};

class KickVoteSession
{
public:
    virtual ~KickVoteSession() = default;

    // The installed session; null when none is.
    static KickVoteSession* Instance();
    static void SetInstance(KickVoteSession* session);

    // The member record of the station; false when the match has no such station.
    virtual bool GetStationInfo(uint64_t station, KickVoteStationInfo& out) const = 0;
    // The name of the player whose id the station's slot of the match description holds, else
    // the name stored in the slot; empty without a slot.
    virtual std::u16string GetStationPlayerName(uint64_t station) const = 0;
    // The lag seconds counted for the station's slot, and the complaints about it in the last
    // 120 seconds; 0 each without a lag arbitrator.
    virtual int32_t GetStationLagTime(uint64_t station) const = 0;
    virtual int32_t GetStationComplaints(uint64_t station) const = 0;
    // The local player's ballot: `kick` to kick the station, else against kicking it;
    // `initiate` starts a kick vote. Nothing without a lag arbitrator.
    virtual void VoteToKickPlayer(uint64_t station, bool kick, bool initiate) = 0;
};
