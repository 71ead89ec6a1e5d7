#include "game/game/src/gameobj/network/sessionloadnetwork.h"

#include <ctime>

#include "engine/platform/time.h"
#include "shared/network/session/matchsession.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/networkmessage.h"
#include "shared/network/session/networksession.h"

namespace
{
class LoadMessage : public Net::NetworkMessage
{
public:
    explicit LoadMessage(const std::vector<uint8_t>& body) : Net::NetworkMessage(body) {}
    uint32_t GetChannel() const override { return LoadArbitrator::kChannel; }
};
}  // namespace

SessionLoadNetwork::SessionLoadNetwork(Net::NetworkSession& session) : m_session(session)
{
    m_channelCreated = m_session.GetMessages().CreateChannel(LoadArbitrator::kChannel, true, true);
}

SessionLoadNetwork::~SessionLoadNetwork()
{
    if (m_channelCreated)
    {
        m_session.GetMessages().DestroyChannel(LoadArbitrator::kChannel);
    }
}

uint64_t SessionLoadNetwork::GetLocalUser()
{
    return GetUserOfStation(m_session.GetLocalStation());
}

bool SessionLoadNetwork::IsMember(uint64_t user)
{
    std::vector<Net::MatchPlayerInfo> members;
    m_session.GetMatch().GetMembers(members);
    for (const Net::MatchPlayerInfo& member : members)
    {
        if (member.userID == user && user != 0)
        {
            return true;
        }
    }
    return false;
}

size_t SessionLoadNetwork::GetMemberCount()
{
    std::vector<Net::MatchPlayerInfo> members;
    m_session.GetMatch().GetMembers(members);
    return members.size();
}

uint64_t SessionLoadNetwork::GetUserOfStation(uint64_t station)
{
    Net::MatchPlayerInfo member;
    return m_session.GetMatch().GetPeerInfoByStation(station, member) ? member.userID : 0;
}

std::u16string SessionLoadNetwork::GetMemberName(uint64_t user)
{
    std::vector<Net::MatchPlayerInfo> members;
    m_session.GetMatch().GetMembers(members);
    for (const Net::MatchPlayerInfo& member : members)
    {
        if (member.userID == user)
        {
            return member.name;
        }
    }
    return u"";
}

void SessionLoadNetwork::SendToAll(const std::vector<uint8_t>& payload)
{
    m_session.GetMessages().SendToMatch(LoadMessage(payload));
}

uint32_t SessionLoadNetwork::GetTimeMilliseconds()
{
    return Plat::Time::GetTimeMilliseconds();
}

int64_t SessionLoadNetwork::GetTimeSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}
