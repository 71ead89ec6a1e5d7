#pragma once

// One user of a party station.

#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/network/internal/interfaces/party/slotinfo.h"

class MessageBuffer;

namespace Net
{
class PartyMemberInfo
{
public:
    // Two 64-bit ids and an empty name.
    static constexpr size_t kMinWireBytes = 20;

    void Reset() { *this = PartyMemberInfo(); }
    // userID, stationID, name; false at the first field that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    // On the wire
    uint64_t userID = 0;
    uint64_t stationID = ~uint64_t{0};
    std::u16string name;

    // Kept here only: the user's wished team and meta data.
    SlotInfo preferences;
};

// The name the party station's player list uses.
using PartyPlayerInfo = PartyMemberInfo;
}  // namespace Net
