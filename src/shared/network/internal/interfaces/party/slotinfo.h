#pragma once

// One slot of a party (also the value the party lobby publishes for the slot). Its number is
// its place in the slot list and does not travel.

#include <cstddef>
#include <cstdint>
#include <string>

class MessageBuffer;

namespace Net
{
class SlotInfo
{
public:
    // The status byte, two 64-bit ids, an empty name, the team, two timings, the ready flag and
    // empty meta data.
    static constexpr size_t kMinWireBytes = 31;

    void Reset() { *this = SlotInfo(); }
    // The wire order: status, userID, name, reservedByUserID, teamID, timePerFrameMS,
    // pingToHostMS, isReady, metaData (the frame time before the ping). False at the first
    // field that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    // Kept here only
    int32_t slotIndex = -1;
    bool isLocal = false;
    int64_t lastPingTime = 0;  // calendar seconds of the last ping measurement

    // On the wire
    int32_t status = 0;  // one byte on the wire
    uint64_t userID = 0;
    std::u16string name;
    uint64_t reservedByUserID = 0;
    uint8_t teamID = 255;
    uint16_t pingToHostMS = 0;
    uint16_t timePerFrameMS = 0;
    bool isReady = false;
    std::string metaData;  // opaque bytes
};
}  // namespace Net
