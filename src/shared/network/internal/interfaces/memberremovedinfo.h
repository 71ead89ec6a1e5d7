#pragma once

// A player who left a match or a party, or was removed from it: the match description and the
// party description each carry the ones since their last distribution.

#include <cstddef>
#include <cstdint>
#include <string>

class MessageBuffer;

namespace Net
{
class MemberRemovedInfo
{
public:
    // Why the player went.
    enum ReasonKind : int32_t
    {
        kReasonNone = 0,
        kReasonLeft = 1,    // the station left or dropped
        kReasonNoSlot = 2,  // no slot was free
        kReasonKicked = 3,  // kicked by the host
    };

    // Two empty counted texts, two 64-bit ids, an empty name, the kind and the code.
    static constexpr size_t kMinWireBytes = 33;

    void Reset() { *this = MemberRemovedInfo(); }
    // Field by field in the order below (isLocal stays behind); false at the first field that
    // fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    bool operator==(const MemberRemovedInfo&) const = default;

    // On the wire
    std::string stationText;  // the station's address text in a match; empty in a party
    uint64_t stationID = ~uint64_t{0};
    uint64_t userID = 0;
    std::u16string name;
    int32_t reasonKind = kReasonNone;  // one byte on the wire
    uint32_t reasonCode = 0;           // the session's code; minus 1000 for a kick
    std::string reasonText;

    // Kept here only
    bool isLocal = false;
    bool isPartyMember = false;  // the first of the station's players the local party flags
};

// The name the party description uses for its departures.
using DepartedPlayerInfo = MemberRemovedInfo;
}  // namespace Net
