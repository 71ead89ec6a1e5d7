#pragma once

// The party host's answer to the requester of a slot swap, with the request it answers.

#include <cstddef>
#include <cstdint>

#include "shared/network/internal/interfaces/party/partyswaprequest.h"

class MessageBuffer;

namespace Net
{
class PartySwapReply
{
public:
    enum Reply : int32_t
    {
        kReplyNone = 0,
        kReplyAccepted = 1,
        kReplyRejected = 2,
    };

    static constexpr size_t kMinWireBytes = 5 + PartySwapRequest::kMinWireBytes;

    void Reset() { *this = PartySwapReply(); }
    // requestID, reply, request; false at the first field that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    uint32_t requestID = 0;
    int32_t reply = kReplyNone;  // one byte on the wire
    PartySwapRequest request;
};

// The name the party code uses for it.
using PartySwapSlotReply = PartySwapReply;
}  // namespace Net
