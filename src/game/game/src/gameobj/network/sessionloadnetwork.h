#pragma once

// The load arbitrator's network in the program: the running match session's members and its
// message service, with the channel "GOBJ" registered while the object exists.

#include "game/game/src/gameobj/network/loadarbitrator.h"

namespace Net
{
class NetworkSession;
}

class SessionLoadNetwork : public LoadArbitrator::Network
{
public:
    explicit SessionLoadNetwork(Net::NetworkSession& session);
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
    Net::NetworkSession& m_session;
    bool m_channelCreated = false;
};
