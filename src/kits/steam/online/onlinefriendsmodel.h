#pragma once

// What the online client knows of other users: the local user's friends and clans (asked for
// at each login), the users asked about with RequestUserInformation, and what the service's
// notices told of them since. Each change queues a PersonaStateChange_t.

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "kits/steam/protocol/calls.h"
#include "kits/steam/steamtypes.h"

namespace SteamKit::Online
{
class OnlineClient;

class OnlineFriendsModel
{
public:
    explicit OnlineFriendsModel(OnlineClient& client) : m_client(client) {}

    // Logged on: asks for the friends and clans.
    void OnLoggedOn();
    // The connection went: every user counts as offline until the service tells again.
    void OnLoggedOff();
    // A Notice body about users; false when it is not one or its reader refuses it (nothing
    // changed then).
    bool OnNotice(Protocol::NoticeType type, std::span<const uint8_t> body);

    // Asks the service about `user`; false when it is known already or cannot be asked.
    bool RequestUserInformation(CSteamID user);

    // Null for a user the client knows nothing of.
    const Protocol::FriendEntry* Find(CSteamID user) const;
    // The friends (users of any relationship but None), in id order.
    const std::vector<CSteamID>& GetFriends() const { return m_friends; }
    const std::vector<Protocol::ClanEntry>& GetClans() const { return m_clans; }

private:
    // Takes what the service says of a user and queues the change, if any (`flags`: what the
    // service says changed, added to what the client sees changed).
    void Learn(const Protocol::FriendEntry& entry, uint32_t flags);
    void RebuildFriendList();

    OnlineClient& m_client;
    std::map<uint64_t, Protocol::FriendEntry> m_users;
    std::vector<CSteamID> m_friends;
    std::vector<Protocol::ClanEntry> m_clans;
    std::set<uint64_t> m_asked;  // users asked about, whose answer is awaited
};
}  // namespace SteamKit::Online
