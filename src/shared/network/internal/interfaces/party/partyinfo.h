#pragma once

// The full party description the party host distributes: the advertisement, the stations, and
// what changed since the last distribution.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/network/internal/interfaces/memberremovedinfo.h"
#include "shared/network/internal/interfaces/party/partyadvertisement.h"
#include "shared/network/internal/interfaces/party/partystationinfo.h"

class MessageBuffer;

namespace Net
{
class PartyInfo
{
public:
    // The advertisement, three empty lists and the change number.
    static constexpr size_t kMinWireBytes = PartyAdvertisement::kMinWireBytes + 16;

    void Reset() { *this = PartyInfo(); }
    // Field by field in the order below; false at the first field that fails, a list element
    // included.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    PartyAdvertisement advertisement;
    std::vector<PartyStationInfo> stations;
    uint32_t changeNumber = 1;                      // acknowledged by the members
    std::vector<PartyStationInfo> addedStations;    // since the last distribution
    std::vector<MemberRemovedInfo> removedMembers;  // since the last distribution
};
}  // namespace Net
