#pragma once

// ISteamUser of the online client: logged on while the service has let the user in; the id the
// service gave (kept while the connection is gone, nil before the first login).

#include "kits/steam/steamuser.h"

namespace SteamKit::Online
{
class OnlineClient;

class OnlineUser : public ISteamUser
{
public:
    explicit OnlineUser(OnlineClient& client) : m_client(client) {}

    bool BLoggedOn() override;
    CSteamID GetSteamID() override;

private:
    OnlineClient& m_client;
};
}  // namespace SteamKit::Online
