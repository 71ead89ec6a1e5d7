/*
 * Answers each kick-vote query by looking the station up afresh, so no result is cached between
 * calls. Name and ping come from the program's match, while the lag time, complaint count and
 * ballots go through the session.
 */
#include "game/game/src/gameobj/kickvotesessionimpl.h"

#include <algorithm>
#include <cstdint>

#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/arbitrators/lagarbitrator.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"

bool KickVoteSessionImpl::GetStationInfo(uint64_t station, KickVoteStationInfo& out) const
{
    const ProgramMatch match = ProgramMatch::Get();
    Net::MatchPlayerInfo member;
    // A station that is not a member fails here, before `out` is touched.
    if (!match.GetStationPlayer(station, member))
    {
        return false;
    }
    out.name = member.name;
    // The ping field is 16 bits wide, so the round trip is capped before the cast: 70000 ms
    // becomes 65535, where a bare cast would wrap to 4464.
    out.pingMilliseconds =
        static_cast<uint16_t>(std::min<uint32_t>(match.GetRoundTripMs(station), UINT16_MAX));
    return true;
}

std::u16string KickVoteSessionImpl::GetStationPlayerName(uint64_t station) const
{
    const GameInfo::PlayerInfo* slot = m_session.GetMatchInfo().FindPlayerByAddress(station);
    if (slot == nullptr)
    {
        return {};
    }
    const World* world = m_session.GetWorld();
    // The id is tested as positive before the cast, since -1 would turn into 4294967295. Without a
    // world, a valid id or a player, the slot's own name is used.
    const Player* player = world != nullptr && slot->playerId > 0
                               ? world->GetPlayerFromID(static_cast<uint32_t>(slot->playerId))
                               : nullptr;
    return player != nullptr ? player->GetName().GetText() : slot->name;
}

int32_t KickVoteSessionImpl::GetStationLagTime(uint64_t station) const
{
    return m_session.GetLagSeconds(station);
}

int32_t KickVoteSessionImpl::GetStationComplaints(uint64_t station) const
{
    return m_session.GetLagReportCount(station);
}

void KickVoteSessionImpl::VoteToKickPlayer(uint64_t station, bool kick, bool initiate)
{
    // Without an arbitrator the vote is dropped silently.
    if (LagArbitrator* arbitrator = m_session.GetLagArbitrator())
    {
        arbitrator->VoteToKickPlayer(station, kick, initiate);
    }
}
