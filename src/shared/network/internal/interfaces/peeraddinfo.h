#pragma once

// What a machine joining a match hands the host with its join request: its station with its
// players and build, the password it presents, its users' and team's statistics, the pings it
// measured, the users joining with it, a flag and the game's own bytes. The host checks it
// before admitting the machine.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/partystatsrecord.h"
#include "shared/network/internal/interfaces/pingreport.h"
#include "shared/network/internal/interfaces/stationinfo.h"
#include "shared/network/internal/interfaces/userstatsrecord.h"

class MessageBuffer;

namespace Net
{
class PeerAddInfo
{
public:
    // An empty station, password, three lists and id array, the flag and two byte arrays.
    static constexpr size_t kMinWireBytes = StationInfo::kMinWireBytes + 29;

    void Reset() { *this = PeerAddInfo(); }
    // station, password, ratings, partyStats, pings, groupUserIDs, stationFlag, customData,
    // extraCustomData; customValue stays behind. False at the first field that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    // On the wire
    StationInfo station;                       // the joining machine with one player per local user
    std::u16string password;                   // compared with the match's password
    std::vector<UserStatsRecord> ratings;      // one per local user
    std::vector<PartyStatsRecord> partyStats;  // the local user's automatch team, if any
    std::vector<PeerPingInfo> pings;
    std::vector<uint64_t> groupUserIDs;  // the group the joiner leads, the leader first
    bool stationFlag = false;            // given by the caller of the join
    std::string customData;              // the game's bytes, handed back to the game on the host
    std::string extraCustomData;         // a second block of the game's bytes

    // Kept here only
    uint32_t customValue = 0;  // passed with the custom data
};
}  // namespace Net
