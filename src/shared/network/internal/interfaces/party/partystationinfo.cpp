/*
 * Writes and reads a party machine with its users, each member going through its own Write and
 * Read between the machine name and the frame time.
 */
#include "shared/network/internal/interfaces/party/partystationinfo.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool PartyStationInfo::Write(MessageBuffer& out) const
{
    return out.WriteUInt64(stationID) && out.WritePrefixedWideString(machineName) &&
           out.WriteList(members, [](MessageBuffer& buffer, const PartyMemberInfo& member)
                         { return member.Write(buffer); }) &&
           out.WriteUInt16(timePerFrameMS);
}

bool PartyStationInfo::Read(MessageBuffer& in)
{
    // Fields kept only here, such as isHost and acknowledgedChangeNumber, survive a Read unchanged
    // unless Reset runs first.
    return in.ReadUInt64(stationID) && in.ReadPrefixedWideString(machineName) &&
           in.ReadList(members, PartyMemberInfo::kMinWireBytes,
                       [](MessageBuffer& buffer, PartyMemberInfo& member)
                       { return member.Read(buffer); }) &&
           in.ReadUInt16(timePerFrameMS);
}
}  // namespace Net
