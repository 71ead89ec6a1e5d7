/*
 * Writes one statistics entry to a message buffer and reads it back, as 4 + 1 + 8 * 4 = 37 bytes
 * with no count ahead of the values, so both sides must agree on kValueCount.
 */
#include "shared/network/internal/interfaces/statsentry.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool StatsEntry::Write(MessageBuffer& out) const
{
    if (!out.WriteUInt32(leadValue) || !out.WriteUInt8(raceID))
    {
        return false;
    }
    for (const uint32_t value : values)
    {
        if (!out.WriteUInt32(value))
        {
            return false;
        }
    }
    return true;
}

bool StatsEntry::Read(MessageBuffer& in)
{
    if (!in.ReadUInt32(leadValue) || !in.ReadUInt8(raceID))
    {
        return false;
    }
    for (uint32_t& value : values)
    {
        if (!in.ReadUInt32(value))
        {
            return false;
        }
    }
    return true;
}
}  // namespace Net
