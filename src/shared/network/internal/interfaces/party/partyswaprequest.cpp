/*
 * Carries a slot swap request between stations, the requester's slot, id and name before the
 * target's, in the same order both ways.
 */
#include "shared/network/internal/interfaces/party/partyswaprequest.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool PartySwapRequest::Write(MessageBuffer& out) const
{
    return out.WriteUInt32(requestID) && out.WriteUInt32(requesterSlot) &&
           out.WriteUInt64(requesterUserID) && out.WritePrefixedWideString(requesterName) &&
           out.WriteUInt32(targetSlot) && out.WriteUInt64(targetUserID) &&
           out.WritePrefixedWideString(targetName);
}

bool PartySwapRequest::Read(MessageBuffer& in)
{
    // Fields are filled as they are read, so a false return can leave new requester values beside
    // old target ones.
    return in.ReadUInt32(requestID) && in.ReadUInt32(requesterSlot) &&
           in.ReadUInt64(requesterUserID) && in.ReadPrefixedWideString(requesterName) &&
           in.ReadUInt32(targetSlot) && in.ReadUInt64(targetUserID) &&
           in.ReadPrefixedWideString(targetName);
}
}  // namespace Net
