#pragma once

// One machine of a party with its users.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/party/partymemberinfo.h"

class MessageBuffer;

namespace Net
{
class PartyStationInfo
{
public:
    // The id, an empty machine name, an empty member list and the frame time.
    static constexpr size_t kMinWireBytes = 18;

    void Reset() { *this = PartyStationInfo(); }
    // stationID, machineName, members, timePerFrameMS; false at the first field that fails
    // (a member list cut short keeps the members read, the rest reset).
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    // On the wire
    uint64_t stationID = ~uint64_t{0};
    std::u16string machineName;
    std::vector<PartyMemberInfo> members;
    uint16_t timePerFrameMS = 0;  // carried; the party does not use it

    // Kept here only
    std::string stationText;
    bool isHost = false;
    bool isLocal = false;
    uint32_t acknowledgedChangeNumber = 0;
};
}  // namespace Net
