/*
 * Turns a host's published match description into bytes and back. Write and Read walk the same
 * fields in the same order, so a field added, moved or retyped in one must change in the other as
 * well.
 */
#include "shared/network/internal/interfaces/advertisementinfo.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool AdvertisementInfo::Write(MessageBuffer& out) const
{
    // The service type and match state codes defined for this class run from 0 to 2, so one byte
    // holds them.
    return out.WriteUInt32(version) && out.WriteUInt64(matchID) && out.WriteUInt64(hostUserID) &&
           out.WriteNarrowString(url) && out.WriteBool(isPrivate) && out.WriteBool(isJoinable) &&
           out.WriteBool(isVisible) && out.WriteByteArray(serviceBlob) &&
           out.WriteUInt32(hostSetting) && out.WritePrefixedWideString(sessionName) &&
           out.WritePrefixedWideString(mapName) && out.WriteUInt32(maxPlayerCount) &&
           out.WriteNarrowString(options) && out.WriteBool(hasPassword) &&
           out.WriteUInt8AsInt(static_cast<int32_t>(serviceType)) && WriteMatchSlots(out, slots) &&
           compatibility.Write(out) && out.WriteUInt8AsInt(static_cast<int32_t>(matchState)) &&
           out.WriteInt32(matchType);
}

bool AdvertisementInfo::Read(MessageBuffer& in)
{
    // Values go straight into the members: after a failure the fields before it are new and the
    // rest old. The version is read but not compared with kVersion.
    return in.ReadUInt32(version) && in.ReadUInt64(matchID) && in.ReadUInt64(hostUserID) &&
           in.ReadNarrowString(url) && in.ReadBool(isPrivate) && in.ReadBool(isJoinable) &&
           in.ReadBool(isVisible) && in.ReadByteArray(serviceBlob) && in.ReadUInt32(hostSetting) &&
           in.ReadPrefixedWideString(sessionName) && in.ReadPrefixedWideString(mapName) &&
           in.ReadUInt32(maxPlayerCount) && in.ReadNarrowString(options) &&
           in.ReadBool(hasPassword) && in.ReadUInt8AsInt(serviceType) &&
           ReadMatchSlots(in, slots) && compatibility.Read(in) && in.ReadUInt8AsInt(matchState) &&
           in.ReadInt32(matchType);
}
}  // namespace Net
