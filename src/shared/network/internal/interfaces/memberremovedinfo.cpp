/*
 * Carries a departure record through a MessageBuffer, with Write and Read chaining the same seven
 * fields in one order.
 */
#include "shared/network/internal/interfaces/memberremovedinfo.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool MemberRemovedInfo::Write(MessageBuffer& out) const
{
    return out.WriteNarrowString(stationText) && out.WriteUInt64(stationID) &&
           out.WriteUInt64(userID) && out.WritePrefixedWideString(name) &&
           out.WriteUInt8AsInt(reasonKind) && out.WriteUInt32(reasonCode) &&
           out.WriteNarrowString(reasonText);
}

bool MemberRemovedInfo::Read(MessageBuffer& in)
{
    // isLocal and isPartyMember are not read, so they keep whatever the record held; a reused
    // record needs Reset first to clear them.
    return in.ReadNarrowString(stationText) && in.ReadUInt64(stationID) && in.ReadUInt64(userID) &&
           in.ReadPrefixedWideString(name) && in.ReadUInt8AsInt(reasonKind) &&
           in.ReadUInt32(reasonCode) && in.ReadNarrowString(reasonText);
}
}  // namespace Net
