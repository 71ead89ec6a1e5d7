#pragma once

// The Steam client's user interface: whether the client is logged on to the online service
// and who the local user is. Null while no Steam client runs (steamclient.h). Offline (no
// service, or the service out of reach) the client is not logged on and the id is the nil id.

#include "kits/steam/steamtypes.h"

class ISteamUser
{
public:
    virtual ~ISteamUser() = default;

    virtual bool BLoggedOn() = 0;
    // The local user; the nil id before the first login.
    virtual CSteamID GetSteamID() = 0;
};

ISteamUser* SteamUser();

namespace SteamKit
{
// Tests: answer with this interface (not owned); null removes it again.
void SetUserForTesting(ISteamUser* user);
}  // namespace SteamKit
