#include "shared/network/internal/interfaces/swapslotrequest.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
namespace
{
bool ReadSigned(MessageBuffer& in, int32_t& value)
{
    uint32_t bits = 0;
    if (!in.ReadUInt32(bits))
    {
        return false;
    }
    value = static_cast<int32_t>(bits);
    return true;
}
}  // namespace

bool SwapSlotRequest::Write(MessageBuffer& out) const
{
    return out.WriteUInt32(requestID) && out.WriteUInt32(static_cast<uint32_t>(requesterSlot)) &&
           out.WriteUInt64(requesterUserID) && out.WritePrefixedWideString(requesterName) &&
           out.WriteUInt8(teamID) && out.WriteUInt8(factionID) && out.WriteUInt8(raceID) &&
           out.WriteByteArray(metaData) && out.WriteUInt32(static_cast<uint32_t>(targetSlot)) &&
           out.WriteUInt64(targetUserID) && out.WritePrefixedWideString(targetName);
}

bool SwapSlotRequest::Read(MessageBuffer& in)
{
    return in.ReadUInt32(requestID) && ReadSigned(in, requesterSlot) &&
           in.ReadUInt64(requesterUserID) && in.ReadPrefixedWideString(requesterName) &&
           in.ReadUInt8(teamID) && in.ReadUInt8(factionID) && in.ReadUInt8(raceID) &&
           in.ReadByteArray(metaData) && ReadSigned(in, targetSlot) &&
           in.ReadUInt64(targetUserID) && in.ReadPrefixedWideString(targetName);
}
}  // namespace Net
