/*
 * Serialises one user's ratings, leaving the bytes of each list entry to StatsEntry, and formats a
 * short label for the user.
 */
#include "shared/network/internal/interfaces/userstatsrecord.h"

#include "shared/assist/messagebuffer.h"
#include "shared/assist/stringformat.h"

namespace Net
{
bool UserStatsRecord::Write(MessageBuffer& out) const
{
    return out.WriteUInt64(userID) && out.WritePrefixedWideString(name) &&
           out.WriteUInt8AsInt(state) &&
           out.WriteList(raceRecords, [](MessageBuffer& buffer, const StatsEntry& entry)
                         { return entry.Write(buffer); });
}

bool UserStatsRecord::Read(MessageBuffer& in)
{
    // The minimum entry size tells ReadList the least that one entry can take. On false, the
    // fields read before the failure keep their new values.
    return in.ReadUInt64(userID) && in.ReadPrefixedWideString(name) && in.ReadUInt8AsInt(state) &&
           in.ReadList(raceRecords, StatsEntry::kMinWireBytes,
                       [](MessageBuffer& buffer, StatsEntry& entry) { return entry.Read(buffer); });
}

std::string UserStatsRecord::Describe() const
{
    std::string text;
    // The id is split into 32-bit halves: 0x0000000100000002 starts the text with
    // "[00000001:00000002 ".
    ast::StringFormat(text, "[%08x:%08x %ws]", static_cast<uint32_t>(userID >> 32),
                      static_cast<uint32_t>(userID), name.c_str());
    return text;
}
}  // namespace Net
