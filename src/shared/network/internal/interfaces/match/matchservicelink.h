#pragma once

// What the match object asks of the match service: a peer came or left, the description
// changed, a local user's rating block, a peer's voice, and moving the match's session to a new
// host. This is the least form the match needs: a remote peer's players become voice recipients
// of the match's session while the peer is in (through the session manager), the description
// notice and the rating look-up answer nothing yet (no match service keeps ratings), a remote
// peer's voice has no player to go to, and the moves really move the session and commit the
// new address. A match service derives from it and keeps these calls.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/peeraddinfo.h"
#include "shared/network/session/sessionevent.h"

namespace Net
{
class MatchInternal;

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
};
}  // namespace Net
