/*
 * Carries a swap request over the wire; the two chains mirror each other, so a field added to one
 * needs the same place in the other.
 */
#include "shared/network/internal/interfaces/swapslotrequest.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool SwapSlotRequest::Write(MessageBuffer& out) const
{
    // With empty texts this comes to 12 bytes for the 32-bit values, 16 for the ids, 3 for the
    // choices and 4 for each text's count: 43.
    return out.WriteUInt32(requestID) && out.WriteInt32(requesterSlot) &&
           out.WriteUInt64(requesterUserID) && out.WritePrefixedWideString(requesterName) &&
           out.WriteUInt8(teamID) && out.WriteUInt8(factionID) && out.WriteUInt8(raceID) &&
           out.WriteByteArray(metaData) && out.WriteInt32(targetSlot) &&
           out.WriteUInt64(targetUserID) && out.WritePrefixedWideString(targetName);
}

bool SwapSlotRequest::Read(MessageBuffer& in)
{
    // creationTime is not touched and keeps its earlier value.
    return in.ReadUInt32(requestID) && in.ReadInt32(requesterSlot) &&
           in.ReadUInt64(requesterUserID) && in.ReadPrefixedWideString(requesterName) &&
           in.ReadUInt8(teamID) && in.ReadUInt8(factionID) && in.ReadUInt8(raceID) &&
           in.ReadByteArray(metaData) && in.ReadInt32(targetSlot) && in.ReadUInt64(targetUserID) &&
           in.ReadPrefixedWideString(targetName);
}
}  // namespace Net
