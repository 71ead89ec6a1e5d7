/*
 * Moves a slot request to and from a message buffer, with the team as one byte and the meta data
 * as raw bytes; Read must take the fields in Write's order.
 */
#include "shared/network/internal/interfaces/party/partyslotrequestinfo.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool PartySlotRequestInfo::Write(MessageBuffer& out) const
{
    return out.WriteUInt64(userID) && out.WritePrefixedWideString(name) && out.WriteUInt32(slot) &&
           out.WriteUInt8(teamID) && out.WriteByteArray(metaData);
}

bool PartySlotRequestInfo::Read(MessageBuffer& in)
{
    return in.ReadUInt64(userID) && in.ReadPrefixedWideString(name) && in.ReadUInt32(slot) &&
           in.ReadUInt8(teamID) && in.ReadByteArray(metaData);
}
}  // namespace Net
