#include "kits/steam/online/onlineutils.h"

#include "kits/steam/online/onlineclient.h"
#include "kits/steam/steamclient.h"

namespace SteamKit::Online
{
const char* OnlineUtils::GetIPCountry()
{
    const std::string& country = m_client.GetIdentity().country;
    return country.empty() ? kOfflineCountry : country.c_str();
}

uint32_t OnlineUtils::GetServerRealTime()
{
    const OnlineIdentity& identity = m_client.GetIdentity();
    if (identity.serverTime == 0)
    {
        return OfflineUtils::GetServerRealTime();
    }
    const int64_t elapsedMs = NowMs() - identity.serverTimeAtMs;
    return static_cast<uint32_t>(identity.serverTime +
                                 static_cast<uint64_t>(elapsedMs > 0 ? elapsedMs / 1000 : 0));
}

int OnlineUtils::GetConnectedUniverse()
{
    return m_client.IsLoggedOn() ? static_cast<int>(CSteamID::kUniversePublic) : 0;
}

AppId_t OnlineUtils::GetAppID()
{
    return m_client.GetAppID();
}
}  // namespace SteamKit::Online
