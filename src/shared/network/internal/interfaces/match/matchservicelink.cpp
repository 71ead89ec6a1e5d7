/*
 * Turns the match's notices into calls on the session manager, the session and the match service.
 * Attach and SetPlatform supply these, and until then the notices do nothing and the rating
 * look-up returns false. Peers coming and going add and remove voice recipients in pairs, with the
 * same user, session and station. Both host moves share one helper and commit the description
 * after it.
 */
#include "shared/network/internal/interfaces/match/matchservicelink.h"

#include "engine/debug/trace.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"

namespace Net
{
namespace
{
// The session follows the new host; the description names its address.
void MoveSession(MatchInternal& match, const std::string& newAddress,
                 const SessionPeerInfo& newHost)
{
    Session* session = match.GetSession();
    MatchInfo* info = match.GetMatchInfo();
    // A move without a session or description is skipped silently; the callers still go on to
    // their commit.
    if (session == nullptr || info == nullptr)
    {
        return;
    }
    session->Migrate(newAddress, newHost.id);
    info->url = newAddress;
}
}  // namespace

void MatchServiceLink::OnPeerAdded(uint64_t, const PeerAddInfo& peer)
{
    // Local players are left out, here and in the removal, so the two stay matched.
    if (m_sessions == nullptr || m_session == nullptr || peer.station.isLocal)
    {
        return;
    }
    for (const MatchPlayerInfo& player : peer.station.players)
    {
        m_sessions->AddVoiceRecipient(m_session, player.userID, peer.station.stationID);
    }
}

void MatchServiceLink::OnPeerRemoved(uint64_t, const PeerAddInfo& peer)
{
    if (m_sessions == nullptr || m_session == nullptr || peer.station.isLocal)
    {
        return;
    }
    for (const MatchPlayerInfo& player : peer.station.players)
    {
        m_sessions->RemoveVoiceRecipient(player.userID, m_session, peer.station.stationID);
    }
}

void MatchServiceLink::OnMatchInfoChanged(const MatchInfo&)
{
    if (m_platform != nullptr)
    {
        m_platform->BuildTeamRatings();
    }
}

bool MatchServiceLink::GetUserRating(uint64_t, MatchPlayerInfo& player)
{
    RatingRecord rating;
    // `player` is written only after a successful look-up. The user ID is not used: the rating is
    // the local user's.
    if (m_platform == nullptr || !m_platform->GetLocalUserRating(rating))
    {
        return false;
    }
    player.rating = rating.rating;
    player.reliability = rating.reliability;
    player.displayRating = rating.displayRating;
    player.streak = rating.streak;
    player.restPoints = rating.restPoints;
    return true;
}

void MatchServiceLink::OnPeerVoice(uint64_t, const std::vector<uint8_t>&) {}

void MatchServiceLink::MoveMatchToNewHost(MatchInternal& match, const std::string& newAddress,
                                          const SessionPeerInfo& newHost)
{
    dbTracef("MatchServiceLink - moving the match to the new host at %s", newAddress.c_str());
    // The url must change before the commit, and the completion notice goes out last.
    MoveSession(match, newAddress, newHost);
    match.UpdateMatchInfo();
    match.SendHostMigrationComplete(newAddress);
}

void MatchServiceLink::MigrateSession(MatchInternal& match, const std::string& newAddress,
                                      const SessionPeerInfo& newHost)
{
    MoveSession(match, newAddress, newHost);
    match.UpdateMatchInfo();
}
}  // namespace Net
