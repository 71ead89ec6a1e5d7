#pragma once

// One machine of a network match; its id is the session peer id of that machine widened to 64
// bits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/stringtriple.h"

class MessageBuffer;

namespace Net
{
class StationInfo
{
public:
    // The id, an empty name, an empty player list, an empty build identity, the frame time.
    static constexpr size_t kMinWireBytes = 18 + StringTriple::kMinWireBytes;

    void Reset() { *this = StationInfo(); }
    // stationID, machineName, players, compatibility, timePerFrameMS; false at the first field
    // that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    bool operator==(const StationInfo&) const = default;

    // On the wire
    uint64_t stationID = ~uint64_t{0};
    std::u16string machineName;            // the machine's network host name
    std::vector<MatchPlayerInfo> players;  // a joining station brings exactly one
    StringTriple compatibility;            // the machine's build
    uint16_t timePerFrameMS = 0;           // as the station last reported it

    // Kept here only
    std::string stationText;  // a text the match keeps with the station (its address)
    bool isHost = false;
    bool isLocal = false;
    int64_t ackedChangeNumber = 0;  // the last match description the station acknowledged
    uint8_t stationFlag = 0;        // the byte the station gave with its join data
};
}  // namespace Net
