#pragma once

// The game session's answer to what the HUD asks of the network match: the members of the
// session's own member list, the round trips its transport measures, the observers of the
// match description who are members, and the host's push-to-talk key. Main thread.

#include <cstdint>
#include <vector>

#include "game/gamemodui/hudmatchsession.h"

class GameObj;

class GameObjHUDSession : public HUDMatchSession
{
public:
    explicit GameObjHUDSession(const GameObj& session) : m_session(session) {}

    bool IsMember(uint64_t userId) const override;
    uint32_t GetPingMs(uint64_t userId) const override;
    std::vector<HUDMatchObserver> GetObservers() const override;
    bool IsPushToTalkHeld() const override;

private:
    const GameObj& m_session;
};
