/*
 * Carries the old slot's faction, race and meta data over as requests, but requests team 255
 * instead of the old team.
 */
#include "game/game/src/gameobj/network/gamemoveslotbehavior.h"

void GameMoveSlotBehavior::Move(int32_t /*slot*/, Net::MatchPlayerInfo& player,
                                const Net::MatchSlotInfo& previous)
{
    player.requestedTeamID = 255;
    player.requestedFactionID = previous.factionID;
    player.requestedRaceID = previous.raceID;
    player.requestedMetaData = previous.metaData;
}
