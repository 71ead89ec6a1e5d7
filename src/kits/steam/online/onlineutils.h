#pragma once

// ISteamUtils of the online client: the country the service gave at login (kOfflineCountry
// before), the service's clock (moved on by the client's clock since the login answer; the
// machine's before), universe 1 while logged on; images, the notification corner, the warning
// hook and call results as the offline client's.

#include "kits/steam/steamoffline.h"

namespace SteamKit::Online
{
class OnlineClient;

class OnlineUtils : public OfflineUtils
{
public:
    explicit OnlineUtils(OnlineClient& client) : m_client(client) {}

    const char* GetIPCountry() override;
    uint32_t GetServerRealTime() override;
    int GetConnectedUniverse() override;
    AppId_t GetAppID() override;

private:
    OnlineClient& m_client;
};
}  // namespace SteamKit::Online
