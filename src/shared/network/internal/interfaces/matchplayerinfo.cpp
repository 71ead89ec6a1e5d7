#include "shared/network/internal/interfaces/matchplayerinfo.h"

#include <cstdio>
#include <string_view>

#include "engine/base/utf.h"
#include "shared/assist/messagebuffer.h"

namespace Net
{
bool MatchPlayerInfo::Write(MessageBuffer& out) const
{
    const std::string_view data(reinterpret_cast<const char*>(requestedMetaData.data()),
                                requestedMetaData.size());
    return out.WriteUInt64(userID) && out.WriteUInt64(stationID) &&
           out.WritePrefixedWideString(name) && out.WriteUInt32(rating) &&
           out.WriteFloat(reliability) && out.WriteUInt32(displayRating) &&
           out.WriteUInt32(static_cast<uint32_t>(streak)) && out.WriteUInt32(restPoints) &&
           out.WriteUInt32(static_cast<uint32_t>(requestedSlot)) &&
           out.WriteUInt8(requestedTeamID) && out.WriteUInt8(requestedFactionID) &&
           out.WriteUInt8(requestedRaceID) && out.WriteByteArray(data);
}

bool MatchPlayerInfo::Read(MessageBuffer& in)
{
    // Signed fields travel as their bits; each is set as soon as it was read.
    const auto readSigned = [&in](int32_t& value)
    {
        uint32_t bits = 0;
        if (!in.ReadUInt32(bits))
        {
            return false;
        }
        value = static_cast<int32_t>(bits);
        return true;
    };
    std::string data;
    if (!(in.ReadUInt64(userID) && in.ReadUInt64(stationID) && in.ReadPrefixedWideString(name) &&
          in.ReadUInt32(rating) && in.ReadFloat(reliability) && in.ReadUInt32(displayRating) &&
          readSigned(streak) && in.ReadUInt32(restPoints) && readSigned(requestedSlot) &&
          in.ReadUInt8(requestedTeamID) && in.ReadUInt8(requestedFactionID) &&
          in.ReadUInt8(requestedRaceID) && in.ReadByteArray(data)))
    {
        return false;
    }
    requestedMetaData.assign(data.begin(), data.end());
    return true;
}

std::string MatchPlayerInfo::ToText() const
{
    char ids[64];
    std::snprintf(ids, sizeof(ids), "[sid %08x:%08x, pid %u:%u, ",
                  static_cast<unsigned>(stationID >> 32), static_cast<unsigned>(stationID),
                  static_cast<unsigned>(userID >> 32), static_cast<unsigned>(userID));
    return ids + base::Utf16ToUtf8(name) + "]";
}
}  // namespace Net
