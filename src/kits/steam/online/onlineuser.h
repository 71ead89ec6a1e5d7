#pragma once

// ISteamUser of the online client: logged on while the service has let the user in; the id the
// service gave (kept while the connection is gone, nil before the first login). Voice is the
// client's own (steamvoice.h): it travels in the program's sessions, not through the service.

#include "kits/steam/steamvoice.h"

namespace SteamKit::Online
{
class OnlineClient;

class OnlineUser : public VoiceUser
{
public:
    explicit OnlineUser(OnlineClient& client) : m_client(client) {}

    bool BLoggedOn() override;
    CSteamID GetSteamID() override;

private:
    OnlineClient& m_client;
};
}  // namespace SteamKit::Online
