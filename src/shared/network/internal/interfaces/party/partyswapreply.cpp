/*
 * Carries the answer to a slot swap, narrowing reply to one byte and appending the whole request
 * through its own serializer.
 */
#include "shared/network/internal/interfaces/party/partyswapreply.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool PartySwapReply::Write(MessageBuffer& out) const
{
    return out.WriteUInt32(requestID) && out.WriteUInt8AsInt(reply) && request.Write(out);
}

bool PartySwapReply::Read(MessageBuffer& in)
{
    return in.ReadUInt32(requestID) && in.ReadUInt8AsInt(reply) && request.Read(in);
}
}  // namespace Net
