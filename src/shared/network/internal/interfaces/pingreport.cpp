/*
 * Writes and reads one ping entry as id, name, ping and flag, in an order both directions must
 * share; the smallest is 8+4+2+1=15 bytes.
 */
#include "shared/network/internal/interfaces/pingreport.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool PingReport::Write(MessageBuffer& out) const
{
    return out.WriteUInt64(id) && out.WritePrefixedWideString(name) && out.WriteUInt16(pingMS) &&
           out.WriteBool(flag);
}

bool PingReport::Read(MessageBuffer& in)
{
    return in.ReadUInt64(id) && in.ReadPrefixedWideString(name) && in.ReadUInt16(pingMS) &&
           in.ReadBool(flag);
}
}  // namespace Net
