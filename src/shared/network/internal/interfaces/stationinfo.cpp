/*
 * Writes a station to a message buffer and reads it back. Both methods chain the same fields in
 * the same order and stop at the first failure, so a field added to one must be added at the same
 * place in the other.
 */
#include "shared/network/internal/interfaces/stationinfo.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool StationInfo::Write(MessageBuffer& out) const
{
    return out.WriteUInt64(stationID) && out.WritePrefixedWideString(machineName) &&
           out.WriteList(players, [](MessageBuffer& buffer, const MatchPlayerInfo& player)
                         { return player.Write(buffer); }) &&
           compatibility.Write(out) && out.WriteUInt16(timePerFrameMS);
}

bool StationInfo::Read(MessageBuffer& in)
{
    // Fields read before a failure keep their new values, so the object is complete only when this
    // returns true.
    return in.ReadUInt64(stationID) && in.ReadPrefixedWideString(machineName) &&
           in.ReadList(players, MatchPlayerInfo::kMinWireBytes,
                       [](MessageBuffer& buffer, MatchPlayerInfo& player)
                       { return player.Read(buffer); }) &&
           compatibility.Read(in) && in.ReadUInt16(timePerFrameMS);
}
}  // namespace Net
