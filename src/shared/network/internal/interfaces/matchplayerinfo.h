#pragma once

// One player of a match station: who it is, its rating record (filled by the match service from
// the statistics) and the slot choices it asks for. The slot it holds is filled in by look-ups
// and does not travel.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/matchslotinfo.h"

class MessageBuffer;

namespace Net
{
class MatchPlayerInfo
{
public:
    // Two 64-bit ids, an empty name, six 32-bit values, three bytes and empty data.
    static constexpr size_t kMinWireBytes = 51;

    void Reset() { *this = MatchPlayerInfo(); }
    // The fields below in their order, the held slot left behind; false at the first field that
    // fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);
    // "[sid %08x:%08x, pid %u:%u, name]": each id high word first, the name as UTF-8.
    std::string ToText() const;

    bool operator==(const MatchPlayerInfo&) const = default;

    // On the wire
    uint64_t userID = 0;
    uint64_t stationID = ~uint64_t{0};
    std::u16string name;
    // The rating record.
    uint32_t rating = 0;
    float reliability = 0.0f;
    uint32_t displayRating = 0;
    int32_t streak = 0;
    uint32_t restPoints = 0;
    // The slot choices asked for; -1 and 255 are no preference.
    int32_t requestedSlot = -1;
    uint8_t requestedTeamID = 255;
    uint8_t requestedFactionID = 255;
    uint8_t requestedRaceID = 255;
    std::vector<uint8_t> requestedMetaData{};

    // Kept here only
    MatchSlotInfo slot{};  // the slot the player holds
};
}  // namespace Net
