#include "shared/network/internal/interfaces/advertisementinfo.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
namespace
{
bool ReadLowByte(MessageBuffer& in, uint32_t& value)
{
    uint8_t byte = 0;
    if (!in.ReadUInt8(byte))
    {
        return false;
    }
    value = byte;
    return true;
}
}  // namespace

bool AdvertisementInfo::Write(MessageBuffer& out) const
{
    return out.WriteUInt32(version) && out.WriteUInt64(matchID) && out.WriteUInt64(hostUserID) &&
           out.WriteNarrowString(url) && out.WriteBool(isPrivate) && out.WriteBool(isJoinable) &&
           out.WriteBool(isVisible) && out.WriteByteArray(serviceBlob) &&
           out.WriteUInt32(hostSetting) && out.WritePrefixedWideString(sessionName) &&
           out.WritePrefixedWideString(mapName) && out.WriteUInt32(maxPlayerCount) &&
           out.WriteNarrowString(options) && out.WriteBool(hasPassword) &&
           out.WriteUInt8(static_cast<uint8_t>(serviceType)) && WriteMatchSlots(out, slots) &&
           compatibility.Write(out) && out.WriteUInt8(static_cast<uint8_t>(matchState)) &&
           out.WriteUInt32(static_cast<uint32_t>(matchType));
}

bool AdvertisementInfo::Read(MessageBuffer& in)
{
    uint32_t type = 0;
    if (!(in.ReadUInt32(version) && in.ReadUInt64(matchID) && in.ReadUInt64(hostUserID) &&
          in.ReadNarrowString(url) && in.ReadBool(isPrivate) && in.ReadBool(isJoinable) &&
          in.ReadBool(isVisible) && in.ReadByteArray(serviceBlob) && in.ReadUInt32(hostSetting) &&
          in.ReadPrefixedWideString(sessionName) && in.ReadPrefixedWideString(mapName) &&
          in.ReadUInt32(maxPlayerCount) && in.ReadNarrowString(options) &&
          in.ReadBool(hasPassword) && ReadLowByte(in, serviceType) && ReadMatchSlots(in, slots) &&
          compatibility.Read(in) && ReadLowByte(in, matchState) && in.ReadUInt32(type)))
    {
        return false;
    }
    matchType = static_cast<int32_t>(type);
    return true;
}
}  // namespace Net
