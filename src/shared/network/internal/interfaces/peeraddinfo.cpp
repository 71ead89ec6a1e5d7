/*
 * Carries a joining machine's request data to and from a message buffer. It leans on the nested
 * records' own Write and Read and stops at the first failure. Both directions must keep one field
 * order, because nothing in the stream names a field.
 */
#include "shared/network/internal/interfaces/peeraddinfo.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool PeerAddInfo::Write(MessageBuffer& out) const
{
    return station.Write(out) && out.WritePrefixedWideString(password) &&
           out.WriteList(ratings, [](MessageBuffer& buffer, const UserStatsRecord& record)
                         { return record.Write(buffer); }) &&
           out.WriteList(partyStats, [](MessageBuffer& buffer, const PartyStatsRecord& record)
                         { return record.Write(buffer); }) &&
           out.WriteList(pings, [](MessageBuffer& buffer, const PeerPingInfo& ping)
                         { return ping.Write(buffer); }) &&
           out.WritePrefixedUInt64Array(groupUserIDs) && out.WriteBool(stationFlag) &&
           out.WriteByteArray(customData) && out.WriteByteArray(extraCustomData);
}

bool PeerAddInfo::Read(MessageBuffer& in)
{
    // The nested records' kMinWireBytes go to ReadList, so they must follow any change to those
    // records' layout. The 29 bytes this class adds to the station are 4 for the password, 12 for
    // three lists, 4 for the ids, 1 for the flag and 8 for two byte arrays.
    return station.Read(in) && in.ReadPrefixedWideString(password) &&
           in.ReadList(ratings, UserStatsRecord::kMinWireBytes,
                       [](MessageBuffer& buffer, UserStatsRecord& record)
                       { return record.Read(buffer); }) &&
           in.ReadList(partyStats, PartyStatsRecord::kMinWireBytes,
                       [](MessageBuffer& buffer, PartyStatsRecord& record)
                       { return record.Read(buffer); }) &&
           in.ReadList(pings, PeerPingInfo::kMinWireBytes,
                       [](MessageBuffer& buffer, PeerPingInfo& ping)
                       { return ping.Read(buffer); }) &&
           in.ReadPrefixedUInt64Array(groupUserIDs) && in.ReadBool(stationFlag) &&
           in.ReadByteArray(customData) && in.ReadByteArray(extraCustomData);
}
}  // namespace Net
