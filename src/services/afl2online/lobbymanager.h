#pragma once

// The lobbies of the online service, in memory. Every operation acts for `user`, the user of
// the connection that asked (never a user a request names), answers what the call answers,
// and appends the notices it makes to `out`: each lobby change goes to the lobby's members
// only. Members are kept in join order; when the owner goes, the member who joined next
// after it becomes the owner. An empty lobby ends.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "kits/steam/protocol/calls.h"

namespace Afl2Online
{
// One notice for one user.
struct Delivery
{
    uint64_t userId = 0;
    std::vector<uint8_t> body;  // a Notice frame's body
};
using Deliveries = std::vector<Delivery>;

class LobbyManager
{
public:
    // Whether two users are friends (friends-only lobbies), and whether a lobby owned by
    // `owner` lies within a searching user's distance.
    using FriendCheck = std::function<bool(uint64_t user, uint64_t other)>;
    using DistanceCheck = std::function<bool(uint64_t searcher, uint64_t owner,
                                             SteamKit::Protocol::LobbyDistance distance)>;

    LobbyManager(FriendCheck areFriends, DistanceCheck withinDistance);

    SteamKit::Protocol::LobbyAnswer Create(uint64_t user,
                                           const SteamKit::Protocol::CreateLobbyRequest& request);
    SteamKit::Protocol::JoinLobbyAnswer Join(uint64_t user, uint64_t lobbyId, Deliveries& out);
    SteamKit::Protocol::CallResult Leave(uint64_t user, uint64_t lobbyId, Deliveries& out);
    // The user is gone (logged off, dropped, logged in elsewhere): it leaves every lobby, its
    // members told it disconnected.
    void LeaveAll(uint64_t user, Deliveries& out);
    SteamKit::Protocol::RequestLobbyDataAnswer Data(uint64_t user, uint64_t lobbyId) const;
    // The body of a list's answer (a RequestLobbyListAnswer), appended to `out`: the lobbies
    // found in order, as many as fit one frame.
    void List(uint64_t user, const SteamKit::Protocol::RequestLobbyListRequest& request,
              std::vector<uint8_t>& out) const;

    SteamKit::Protocol::CallResult SetData(uint64_t user,
                                           const SteamKit::Protocol::SetLobbyDataRequest& request,
                                           Deliveries& out);
    SteamKit::Protocol::CallResult SetMemberData(
        uint64_t user, const SteamKit::Protocol::SetLobbyDataRequest& request, Deliveries& out);
    SteamKit::Protocol::CallResult SetOwner(uint64_t user, uint64_t lobbyId, uint64_t newOwner,
                                            Deliveries& out);
    SteamKit::Protocol::CallResult SetMemberLimit(uint64_t user, uint64_t lobbyId, uint32_t limit,
                                                  Deliveries& out);
    SteamKit::Protocol::CallResult SetType(uint64_t user, uint64_t lobbyId,
                                           SteamKit::Protocol::LobbyType type, Deliveries& out);
    SteamKit::Protocol::CallResult SetJoinable(uint64_t user, uint64_t lobbyId, bool joinable,
                                               Deliveries& out);
    SteamKit::Protocol::CallResult SendChat(uint64_t user, uint64_t lobbyId,
                                            const std::string& message, Deliveries& out);
    SteamKit::Protocol::CallResult Invite(uint64_t user, uint64_t lobbyId, uint64_t invitee,
                                          Deliveries& out);

    size_t GetLobbyCount() const { return m_lobbies.size(); }
    // Whether `user` and `other` are members of one lobby (who may open a peer session).
    bool ShareLobby(uint64_t user, uint64_t other) const;

private:
    struct Lobby
    {
        SteamKit::Protocol::LobbyState state;
        std::set<uint64_t> invited;
        uint64_t created = 0;  // creation order, the list's order without near filters
        // The lobby as lists carry it, written when it is first listed; FindLobby, which hands
        // the lobby out to be changed, drops it (empty: not written).
        mutable std::vector<uint8_t> listed;
    };

    Lobby* FindLobby(uint64_t lobbyId);
    // The lobby when `user` is a member of it.
    Lobby* FindMembership(uint64_t user, uint64_t lobbyId);
    Lobby* FindOwned(uint64_t user, uint64_t lobbyId, SteamKit::Protocol::CallResult& result);
    // Takes `user` out; hands ownership on and ends an empty lobby.
    void RemoveMember(Lobby& lobby, uint64_t user, uint32_t stateBits, Deliveries& out);
    void NotifyData(const Lobby& lobby, uint64_t memberId, Deliveries& out) const;
    void NotifyOwner(const Lobby& lobby, uint64_t previous, Deliveries& out) const;
    template <typename Notice>
    void NotifyMembers(const Lobby& lobby, const Notice& notice, Deliveries& out) const;

    FriendCheck m_areFriends;
    DistanceCheck m_withinDistance;
    std::map<uint64_t, Lobby> m_lobbies;
    uint32_t m_nextLobbyNumber = 1;
};
}  // namespace Afl2Online
