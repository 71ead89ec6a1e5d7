/*
 * Turns a match description into message bytes and back, and finds the station a user plays from.
 * Write and Read run one && chain over the same fields in the same order, base class part first,
 * so a field added to one belongs at the same place in the other. The password is in neither
 * chain.
 */
#include "shared/network/internal/interfaces/matchinfo.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool MatchInfo::Write(MessageBuffer& out) const
{
    return AdvertisementInfo::Write(out) &&
           out.WriteList(stations, [](MessageBuffer& buffer, const StationInfo& station)
                         { return station.Write(buffer); }) &&
           out.WriteInt32(changeNumber) && out.WriteUInt32(matchTypeID) &&
           out.WriteList(departures, [](MessageBuffer& buffer, const DepartedPlayerInfo& player)
                         { return player.Write(buffer); }) &&
           out.WriteBool(isRanked);
}

bool MatchInfo::Read(MessageBuffer& in)
{
    // A failed read ends the chain: earlier fields already hold new values, later ones keep what
    // they had.
    return AdvertisementInfo::Read(in) &&
           in.ReadList(stations, StationInfo::kMinWireBytes,
                       [](MessageBuffer& buffer, StationInfo& station)
                       { return station.Read(buffer); }) &&
           in.ReadInt32(changeNumber) && in.ReadUInt32(matchTypeID) &&
           in.ReadList(departures, DepartedPlayerInfo::kMinWireBytes,
                       [](MessageBuffer& buffer, DepartedPlayerInfo& player)
                       { return player.Read(buffer); }) &&
           in.ReadBool(isRanked);
}

// Scans in list order, so a user listed twice gives the earlier station.
uint64_t MatchInfo::FindStationOfUser(uint64_t userID) const
{
    for (const StationInfo& station : stations)
    {
        for (const MatchPlayerInfo& player : station.players)
        {
            if (player.userID == userID)
            {
                return station.stationID;
            }
        }
    }
    return ~uint64_t{0};
}
}  // namespace Net
