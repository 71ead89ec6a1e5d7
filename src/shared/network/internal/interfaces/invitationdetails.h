#pragma once

// One invitation as the invitation object keeps it: who invites whom into which match or
// party. A sent invitation is told apart by type and recipient, a received one by type and
// group.

#include <cstdint>
#include <string>

namespace Net
{
struct InvitationDetails
{
    // Invitation types.
    static constexpr int32_t kTypeMatch = 1;
    static constexpr int32_t kTypeParty = 2;
    // A request to be invited into the recipient's match.
    static constexpr int32_t kTypeRequest = 3;
    // A chat channel (the Steam invitation service's own type).
    static constexpr int32_t kTypeChat = 4;
    // The group of a request, and of a party that is none.
    static constexpr uint64_t kNoGroup = ~uint64_t{0};

    bool operator==(const InvitationDetails&) const = default;

    uint64_t sender = 0;  // user id of the inviting user; 0 unknown
    std::u16string senderName;
    uint64_t recipient = 0;  // user id of the invited user; 0 is invalid
    std::u16string recipientName;
    int32_t type = 0;
    int32_t value = 0;          // carried unchanged (the platform's subtype)
    uint64_t group = kNoGroup;  // the match id (type 1) or the party id (type 2)
    std::u16string message;     // for a match invitation the match's password
    int64_t time = 0;           // seconds since 1970: sent or last re-cancelled
    int32_t flag = 0;           // carried unchanged
};
}  // namespace Net
