#pragma once

// A request, relayed by the party host to the occupant of the wanted slot, to swap the slots of
// two users.

#include <cstddef>
#include <cstdint>
#include <string>

class MessageBuffer;

namespace Net
{
class PartySwapRequest
{
public:
    // Two slots, two ids, two empty names and the request number.
    static constexpr size_t kMinWireBytes = 36;

    void Reset() { *this = PartySwapRequest(); }
    // requestID, requesterSlot, requesterUserID, requesterName, targetSlot, targetUserID,
    // targetName; false at the first field that fails. The creation time stays behind.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    uint32_t requestID = 0;  // the host's running number
    uint32_t requesterSlot = 0;
    uint64_t requesterUserID = 0;
    std::u16string requesterName;
    uint32_t targetSlot = 0;
    uint64_t targetUserID = 0;
    std::u16string targetName;
    uint32_t createdMs = 0;  // kept here only
};

// The name the party code uses for it.
using PartySwapSlotRequest = PartySwapRequest;
}  // namespace Net
