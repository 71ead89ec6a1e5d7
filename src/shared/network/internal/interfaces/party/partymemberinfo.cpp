/*
 * Carries a party user over the wire as two ids and a name; preferences do not travel, and Read
 * leaves them as they were.
 */
#include "shared/network/internal/interfaces/party/partymemberinfo.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool PartyMemberInfo::Write(MessageBuffer& out) const
{
    return out.WriteUInt64(userID) && out.WriteUInt64(stationID) &&
           out.WritePrefixedWideString(name);
}

bool PartyMemberInfo::Read(MessageBuffer& in)
{
    return in.ReadUInt64(userID) && in.ReadUInt64(stationID) && in.ReadPrefixedWideString(name);
}
}  // namespace Net
