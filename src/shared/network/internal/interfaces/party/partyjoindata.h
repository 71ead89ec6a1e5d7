#pragma once

// What a machine joining a party hands the party host with its join request: the station with
// its users, the users joining together, and its build identity.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/network/internal/interfaces/party/partystationinfo.h"
#include "shared/network/internal/interfaces/stringtriple.h"

class MessageBuffer;

namespace Net
{
class PartyJoinData
{
public:
    static constexpr size_t kMinWireBytes =
        PartyStationInfo::kMinWireBytes + 4 + StringTriple::kMinWireBytes + 1;

    void Reset() { *this = PartyJoinData(); }
    // station, groupUserIDs, compatibility, creatorFlag; false at the first field that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    PartyStationInfo station;
    std::vector<uint64_t> groupUserIDs;  // users joining together
    StringTriple compatibility;          // compared by the party host
    bool creatorFlag = false;            // set when the host builds the record for itself
};

// The name the party code uses for it.
using PartyPeerAddInfo = PartyJoinData;
}  // namespace Net
