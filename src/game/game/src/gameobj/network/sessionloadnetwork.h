#pragma once

// The load arbitrator's network in the program: the running match's players and its message
// object, with the channel "GOBJ" registered while the object exists.

#include "game/game/src/gameobj/network/loadarbitrator.h"
#include "game/game/src/gameobj/network/programmatch.h"

class SessionLoadNetwork : public LoadArbitrator::Network
{
public:
    explicit SessionLoadNetwork(const ProgramMatch& match);
    ~SessionLoadNetwork() override;
    SessionLoadNetwork(const SessionLoadNetwork&) = delete;
    SessionLoadNetwork& operator=(const SessionLoadNetwork&) = delete;

    uint64_t GetLocalUser() override;
    bool IsMember(uint64_t user) override;
    size_t GetMemberCount() override;
    uint64_t GetUserOfStation(uint64_t station) override;
    std::u16string GetMemberName(uint64_t user) override;
    void SendToAll(const std::vector<uint8_t>& payload) override;
    uint32_t GetTimeMilliseconds() override;
    int64_t GetTimeSeconds() override;

private:
    ProgramMatch m_match;
    bool m_channelCreated = false;
};
