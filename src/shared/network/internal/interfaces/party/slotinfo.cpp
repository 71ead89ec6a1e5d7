/*
 * Serializes one party slot for the wire, with status narrowed from 32 bits to one byte.
 */
#include "shared/network/internal/interfaces/party/slotinfo.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool SlotInfo::Write(MessageBuffer& out) const
{
    return out.WriteUInt8AsInt(status) && out.WriteUInt64(userID) &&
           out.WritePrefixedWideString(name) && out.WriteUInt64(reservedByUserID) &&
           out.WriteUInt8(teamID) && out.WriteUInt16(timePerFrameMS) &&
           out.WriteUInt16(pingToHostMS) && out.WriteBool(isReady) && out.WriteByteArray(metaData);
}

bool SlotInfo::Read(MessageBuffer& in)
{
    // The slot number, isLocal and lastPingTime are not touched here, so whoever reads a slot list
    // has to set the number from the slot's place in it.
    return in.ReadUInt8AsInt(status) && in.ReadUInt64(userID) && in.ReadPrefixedWideString(name) &&
           in.ReadUInt64(reservedByUserID) && in.ReadUInt8(teamID) &&
           in.ReadUInt16(timePerFrameMS) && in.ReadUInt16(pingToHostMS) && in.ReadBool(isReady) &&
           in.ReadByteArray(metaData);
}
}  // namespace Net
