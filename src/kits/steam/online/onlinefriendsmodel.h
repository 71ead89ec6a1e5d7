#pragma once

// What the online client knows of the local user's friends, clans and other users.

#include "kits/steam/online/onlinebodies.h"

namespace SteamKit::Online
{
class OnlineClient;

class OnlineFriendsModel
{
public:
    explicit OnlineFriendsModel(OnlineClient& client) : m_client(client) {}

    // Logged on: asks for the friends and reports the game played.
    void OnLoggedOn();
    // The connection went: every friend counts as offline until the next answer.
    void OnLoggedOff();
    // A notice about users; false when it is not one.
    bool OnNotice(const Bodies::Notice& notice);

private:
    OnlineClient& m_client;
};
}  // namespace SteamKit::Online
