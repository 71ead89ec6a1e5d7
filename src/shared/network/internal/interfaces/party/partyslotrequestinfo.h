#pragma once

// A party member's request to the party host for a slot, with the team and meta data wanted.

#include <cstddef>
#include <cstdint>
#include <string>

class MessageBuffer;

namespace Net
{
class PartySlotRequestInfo
{
public:
    // The id, an empty name, the slot, the team and empty meta data.
    static constexpr size_t kMinWireBytes = 21;

    void Reset() { *this = PartySlotRequestInfo(); }
    // userID, name, slot, teamID, metaData; false at the first field that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    uint64_t userID = 0;
    std::u16string name;
    uint32_t slot = 0;
    uint8_t teamID = 255;
    std::string metaData;  // opaque bytes
};

// The name the party code uses for it.
using PartySlotRequest = PartySlotRequestInfo;
}  // namespace Net
