#pragma once

// The kick-vote bindings' view of the running network match: the stations are the members of
// the program's match session, the names come from the match description and the world, the
// pings are the round trips the session's transport measures, the lag and the ballots are the
// session's lag arbitrator's. The session's UI interface installs
// one for its life. Main thread.

#include "game/gamemodui/bindings/kickvotesession.h"

class GameObj;

class KickVoteSessionImpl : public KickVoteSession
{
public:
    explicit KickVoteSessionImpl(GameObj& session) : m_session(session) {}

    // KickVoteSession. A station's ping is the round trip the match session's transport
    // measures (0, not shown, where it measures none).
    bool GetStationInfo(uint64_t station, KickVoteStationInfo& out) const override;
    std::u16string GetStationPlayerName(uint64_t station) const override;
    int32_t GetStationLagTime(uint64_t station) const override;
    int32_t GetStationComplaints(uint64_t station) const override;
    void VoteToKickPlayer(uint64_t station, bool kick, bool initiate) override;

private:
    GameObj& m_session;
};
