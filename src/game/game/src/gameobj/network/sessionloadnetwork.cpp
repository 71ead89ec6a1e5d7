/*
 * Answers the load arbitrator's questions about players from the running match and sends its
 * payloads to the match. Searches by user fetch the player list afresh on each call, so the
 * answers follow the match as players come and go, while station lookups ask the match directly.
 * Without a match the list is empty, and without a message object nothing is sent.
 */
#include "game/game/src/gameobj/network/sessionloadnetwork.h"

#include <ctime>

#include "engine/platform/time.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/networkmessage.h"

namespace
{
// Adds only the channel to a plain message, so that each payload sent through SendToAll goes out
// on the arbitrator's channel.
class LoadMessage : public Net::NetworkMessage
{
public:
    explicit LoadMessage(const std::vector<uint8_t>& body) : Net::NetworkMessage(body) {}
    uint32_t GetChannel() const override { return LoadArbitrator::kChannel; }
};
}  // namespace

namespace
{
std::vector<Net::MatchPlayerInfo> Players(const ProgramMatch& match)
{
    std::vector<Net::MatchPlayerInfo> players;
    if (match.GetMatch() != nullptr)
    {
        match.GetMatch()->GetPlayers(players);
    }
    return players;
}
}  // namespace

SessionLoadNetwork::SessionLoadNetwork(const ProgramMatch& match) : m_match(match)
{
    // Stays false without a message object or when CreateChannel refuses, and the destructor then
    // leaves the channel alone.
    m_channelCreated = m_match.GetMessages() != nullptr &&
                       m_match.GetMessages()->CreateChannel(LoadArbitrator::kChannel, true, true);
}

SessionLoadNetwork::~SessionLoadNetwork()
{
    if (m_channelCreated)
    {
        m_match.GetMessages()->DestroyChannel(LoadArbitrator::kChannel);
    }
}

uint64_t SessionLoadNetwork::GetLocalUser()
{
    return GetUserOfStation(m_match.GetLocalStation());
}

bool SessionLoadNetwork::IsMember(uint64_t user)
{
    for (const Net::MatchPlayerInfo& member : Players(m_match))
    {
        // Id 0 is ruled out because GetUserOfStation returns it for an unknown station; a listed
        // player with id 0 would otherwise turn such a station into a member.
        if (member.userID == user && user != 0)
        {
            return true;
        }
    }
    return false;
}

size_t SessionLoadNetwork::GetMemberCount()
{
    return Players(m_match).size();
}

uint64_t SessionLoadNetwork::GetUserOfStation(uint64_t station)
{
    Net::MatchPlayerInfo member;
    return m_match.GetStationPlayer(station, member) ? member.userID : 0;
}

std::u16string SessionLoadNetwork::GetMemberName(uint64_t user)
{
    for (const Net::MatchPlayerInfo& member : Players(m_match))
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
    if (m_match.GetMessages() != nullptr)
    {
        m_match.GetMessages()->SendToMatch(LoadMessage(payload));
    }
}

uint32_t SessionLoadNetwork::GetTimeMilliseconds()
{
    return Plat::Time::GetTimeMilliseconds();
}

int64_t SessionLoadNetwork::GetTimeSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}
