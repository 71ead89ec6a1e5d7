#pragma once

// The online client's copies of the lobbies it knows: those it is a member of and those it
// found in a list or asked about.

#include "kits/steam/online/onlinebodies.h"

namespace SteamKit::Online
{
class OnlineClient;

class OnlineLobbyModel
{
public:
    explicit OnlineLobbyModel(OnlineClient& client) : m_client(client) {}

    // Forgets every copy; `disconnected`: queues a LobbyKicked_t (disconnect) for each lobby
    // the user was a member of.
    void Forget(bool disconnected);
    // A notice about lobbies; false when it is not one.
    bool OnNotice(const Bodies::Notice& notice);

private:
    OnlineClient& m_client;
};
}  // namespace SteamKit::Online
