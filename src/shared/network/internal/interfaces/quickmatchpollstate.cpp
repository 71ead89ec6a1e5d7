/*
 * Puts the poll state on the wire and takes it back, field by field in one order that Write and
 * Read must share.
 */
#include "shared/network/internal/interfaces/quickmatchpollstate.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool QuickMatchPollState::Write(MessageBuffer& out) const
{
    return out.WriteUInt32(advertisementsFound) && out.WriteUInt32(candidates) &&
           out.WriteUInt32(playersInMatch) && out.WriteUInt32(playersWanted) &&
           out.WriteUInt8AsInt(state) && out.WriteBool(starting);
}

bool QuickMatchPollState::Read(MessageBuffer& in)
{
    // Fields read before a failure keep their new values, so the object is only meaningful after
    // true.
    return in.ReadUInt32(advertisementsFound) && in.ReadUInt32(candidates) &&
           in.ReadUInt32(playersInMatch) && in.ReadUInt32(playersWanted) &&
           in.ReadUInt8AsInt(state) && in.ReadBool(starting);
}
}  // namespace Net
