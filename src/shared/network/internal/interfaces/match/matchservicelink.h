#pragma once

// What the match object asks of the match service: a peer came or left, the description
// changed, a local user's rating block, a peer's voice, and moving the match's session to a new
// host. A remote peer's players become voice recipients of the match's session while the peer
// is in (through the session manager); the description notice and the rating look-up go to the
// service set's match service when one is given (it rebuilds its team ratings and answers the
// local user's rating), and answer nothing otherwise; a remote peer's voice has no player to go
// to; the moves really move the session and commit the new address. A match service derives
// from it and keeps these calls.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/peeraddinfo.h"
#include "shared/network/session/sessionevent.h"

namespace Net
{
class MatchInternal;
class MatchService;

class SessionManager;
class Session;

class MatchServiceLink
{
public:
    virtual ~MatchServiceLink() = default;

    // The match's session and the manager that owns it (either may be null); set by the match.
    void Attach(SessionManager* sessions, Session* session)
    {
        m_sessions = sessions;
        m_session = session;
    }

    // The service set's match service (null: none): the description's changes rebuild its team
    // ratings, and the local users' rating blocks are its.
    void SetPlatform(MatchService* platform) { m_platform = platform; }

    virtual void OnPeerAdded(uint64_t matchID, const PeerAddInfo& peer);
    virtual void OnPeerRemoved(uint64_t matchID, const PeerAddInfo& peer);
    virtual void OnMatchInfoChanged(const MatchInfo& info);
    // The user's rating block into `player`; false when there is none.
    virtual bool GetUserRating(uint64_t userID, MatchPlayerInfo& player);
    virtual void OnPeerVoice(uint64_t userID, const std::vector<uint8_t>& data);

    // This machine became the host: the session moves to `newAddress`, which becomes the
    // description's url, and the description is committed again.
    virtual void MoveMatchToNewHost(MatchInternal& match, const std::string& newAddress,
                                    const SessionPeerInfo& newHost);
    // A client follows the host to `newAddress` (the host's peer `newHost`): the same move.
    virtual void MigrateSession(MatchInternal& match, const std::string& newAddress,
                                const SessionPeerInfo& newHost);

protected:
    SessionManager* m_sessions = nullptr;
    Session* m_session = nullptr;
    MatchService* m_platform = nullptr;
};
}  // namespace Net
