/*
 * Puts a join request's data on the wire and reads it back; both directions chain the fields with
 * &&, so their order must stay the same.
 */
#include "shared/network/internal/interfaces/party/partyjoindata.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool PartyJoinData::Write(MessageBuffer& out) const
{
    return station.Write(out) && out.WritePrefixedUInt64Array(groupUserIDs) &&
           compatibility.Write(out) && out.WriteBool(creatorFlag);
}

bool PartyJoinData::Read(MessageBuffer& in)
{
    return station.Read(in) && in.ReadPrefixedUInt64Array(groupUserIDs) && compatibility.Read(in) &&
           in.ReadBool(creatorFlag);
}
}  // namespace Net
