#pragma once

// A request, relayed by the match host to the occupant of the wanted slot, to swap the slots of
// two players: who asks from which slot with which choices, and which slot and occupant it
// wants.

#include <cstddef>
#include <cstdint>
#include <string>

class MessageBuffer;

namespace Net
{
class SwapSlotRequest
{
public:
    // Three 32-bit values, two 64-bit ids, two empty names, three bytes and empty meta data.
    static constexpr size_t kMinWireBytes = 43;

    void Reset() { *this = SwapSlotRequest(); }
    // requestID, requesterSlot, requesterUserID, requesterName, teamID, factionID, raceID,
    // metaData, targetSlot, targetUserID, targetName; creationTime stays behind. False at the
    // first field that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    bool operator==(const SwapSlotRequest&) const = default;

    // On the wire
    uint32_t requestID = 0;  // the host's running number, from 1
    int32_t requesterSlot = -1;
    uint64_t requesterUserID = 0;
    std::u16string requesterName;
    // The requester's choices for the wanted slot; 255 keeps the slot's.
    uint8_t teamID = 255;
    uint8_t factionID = 255;
    uint8_t raceID = 255;
    std::string metaData;
    int32_t targetSlot = -1;
    uint64_t targetUserID = 0;  // the wanted slot's occupant
    std::u16string targetName;

    // Kept here only
    int64_t creationTime = 0;
};
}  // namespace Net
