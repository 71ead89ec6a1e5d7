/*
 * Carries a player's thirteen wire fields through a MessageBuffer and builds a short identity text
 * for it. Write and Read chain the fields in the same order, so a change to one needs the same
 * change in the other.
 */
#include "shared/network/internal/interfaces/matchplayerinfo.h"

#include <cstdio>

#include "engine/base/utf.h"
#include "shared/assist/messagebuffer.h"

namespace Net
{
bool MatchPlayerInfo::Write(MessageBuffer& out) const
{
    return out.WriteUInt64(userID) && out.WriteUInt64(stationID) &&
           out.WritePrefixedWideString(name) && out.WriteUInt32(rating) &&
           out.WriteFloat(reliability) && out.WriteUInt32(displayRating) &&
           out.WriteInt32(streak) && out.WriteUInt32(restPoints) && out.WriteInt32(requestedSlot) &&
           out.WriteUInt8(requestedTeamID) && out.WriteUInt8(requestedFactionID) &&
           out.WriteUInt8(requestedRaceID) && out.WriteByteArray(requestedMetaData);
}

bool MatchPlayerInfo::Read(MessageBuffer& in)
{
    // The chain stops at the first failure: fields before it are already overwritten, later ones
    // keep their old values.
    return in.ReadUInt64(userID) && in.ReadUInt64(stationID) && in.ReadPrefixedWideString(name) &&
           in.ReadUInt32(rating) && in.ReadFloat(reliability) && in.ReadUInt32(displayRating) &&
           in.ReadInt32(streak) && in.ReadUInt32(restPoints) && in.ReadInt32(requestedSlot) &&
           in.ReadUInt8(requestedTeamID) && in.ReadUInt8(requestedFactionID) &&
           in.ReadUInt8(requestedRaceID) && in.ReadByteArray(requestedMetaData);
}

std::string MatchPlayerInfo::ToText() const
{
    char ids[64];
    // The longest result is 51 characters plus the terminator, so 64 bytes suffice; a userID of
    // 4294967301 prints as 1:5.
    std::snprintf(ids, sizeof(ids), "[sid %08x:%08x, pid %u:%u, ",
                  static_cast<unsigned>(stationID >> 32), static_cast<unsigned>(stationID),
                  static_cast<unsigned>(userID >> 32), static_cast<unsigned>(userID));
    return ids + base::Utf16ToUtf8(name) + "]";
}
}  // namespace Net
