/*
 * Answers the HUD's questions from the live network match and the session's match description. The
 * HUD names people by user id, and FindMember turns that into the member's station record, on
 * which membership and ping both rest.
 */
#include "game/game/src/gameobj/network/gameobjhudsession.h"

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjhost.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"

namespace
{
// User id 0 and a missing match both count as not a member, so callers need no check of their own.
bool FindMember(uint64_t userId, Net::StationInfo& peer)
{
    const ProgramMatch match = ProgramMatch::Get();
    return userId != 0 && match.GetMatch() != nullptr &&
           match.GetMatch()->GetPeerInfo(userId, peer);
}
}  // namespace

bool GameObjHUDSession::IsMember(uint64_t userId) const
{
    Net::StationInfo peer;
    return FindMember(userId, peer);
}

uint32_t GameObjHUDSession::GetPingMs(uint64_t userId) const
{
    Net::StationInfo peer;
    // A result of 0 therefore also stands for somebody who is not a member.
    if (!FindMember(userId, peer))
    {
        return 0;
    }
    return ProgramMatch::Get().GetRoundTripMs(peer.stationID);
}

std::vector<HUDMatchObserver> GameObjHUDSession::GetObservers() const
{
    std::vector<HUDMatchObserver> observers;
    const GameInfo& info = m_session.GetMatchInfo();
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
        // The match description may still list an observer who has left, so the slot kind alone is
        // not enough. The result follows slot order.
        if ((slot.kind != GameInfo::LocalObserver && slot.kind != GameInfo::RemoteObserver) ||
            !IsMember(slot.userId))
        {
            continue;
        }
        HUDMatchObserver observer;
        observer.userId = slot.userId;
        observer.name = slot.name;
        observer.pingMs = GetPingMs(slot.userId);
        observers.push_back(std::move(observer));
    }
    return observers;
}

bool GameObjHUDSession::IsPushToTalkHeld() const
{
    const GameObjHost* host = m_session.GetHost();
    // Without a host the key counts as not held.
    return host != nullptr && host->IsPushToTalkHeld();
}
