#include "kits/steam/steamnetworking.h"

#include <atomic>

#include "kits/steam/online/onlinenetworking.h"
#include "kits/steam/online/onlineservice.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamoffline.h"

namespace
{
std::atomic<ISteamNetworking*> g_testNetworking{nullptr};

SteamKit::OfflineNetworking g_offlineNetworking;
}  // namespace

ISteamNetworking* SteamNetworking()
{
    if (ISteamNetworking* networking = g_testNetworking.load())
    {
        return networking;
    }
    if (ISteamNetworking* online = SteamKit::Online::GetOnlineNetworking())
    {
        return online;
    }
    return SteamKit::IsClientRunning() ? &g_offlineNetworking : nullptr;
}

namespace SteamKit
{
void SetNetworkingForTesting(ISteamNetworking* networking)
{
    g_testNetworking.store(networking);
}
}  // namespace SteamKit
