/*
 * Writes and reads the party host's full description as one && chain for each direction, so a
 * field added to one must be added at the same place in the other.
 */
#include "shared/network/internal/interfaces/party/partyinfo.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
namespace
{
// Used for stations and addedStations alike, so both lists share one form in the message.
bool WriteStation(MessageBuffer& out, const PartyStationInfo& station)
{
    return station.Write(out);
}

bool ReadStation(MessageBuffer& in, PartyStationInfo& station)
{
    return station.Read(in);
}
}  // namespace

bool PartyInfo::Write(MessageBuffer& out) const
{
    return advertisement.Write(out) && out.WriteList(stations, WriteStation) &&
           out.WriteUInt32(changeNumber) && out.WriteList(addedStations, WriteStation) &&
           out.WriteList(removedMembers, [](MessageBuffer& buffer, const MemberRemovedInfo& member)
                         { return member.Write(buffer); });
}

// Fills this record in place: a failure part way leaves the earlier fields changed, so a caller
// that has to keep its old record reads into a fresh one.
bool PartyInfo::Read(MessageBuffer& in)
{
    return advertisement.Read(in) &&
           in.ReadList(stations, PartyStationInfo::kMinWireBytes, ReadStation) &&
           in.ReadUInt32(changeNumber) &&
           in.ReadList(addedStations, PartyStationInfo::kMinWireBytes, ReadStation) &&
           in.ReadList(removedMembers, MemberRemovedInfo::kMinWireBytes,
                       [](MessageBuffer& buffer, MemberRemovedInfo& member)
                       { return member.Read(buffer); });
}
}  // namespace Net
