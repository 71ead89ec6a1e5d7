/*
 * Drops a moved player's choices so that PutPlayerInSlot leaves the new slot's team, faction and
 * race as they are.
 */
#include "shared/network/internal/interfaces/moveslotbehavior.h"

namespace Net
{
void DefaultMoveSlotBehavior::Move(int32_t /*slot*/, MatchPlayerInfo& player,
                                   const MatchSlotInfo& /*previous*/)
{
    player.requestedTeamID = 255;
    player.requestedFactionID = 255;
    player.requestedRaceID = 255;
    player.requestedMetaData.clear();
}
}  // namespace Net
