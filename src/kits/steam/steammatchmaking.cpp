#include "kits/steam/steammatchmaking.h"

#include <atomic>

#include "kits/steam/online/onlineservice.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamoffline.h"

namespace
{
std::atomic<ISteamMatchmaking*> g_testMatchmaking{nullptr};

SteamKit::OfflineMatchmaking g_offlineMatchmaking;
}  // namespace

ISteamMatchmaking* SteamMatchmaking()
{
    if (ISteamMatchmaking* matchmaking = g_testMatchmaking.load())
    {
        return matchmaking;
    }
    if (!SteamKit::IsClientRunning())
    {
        return nullptr;
    }
    if (ISteamMatchmaking* online = SteamKit::Online::GetOnlineMatchmaking())
    {
        return online;
    }
    return &g_offlineMatchmaking;
}

namespace SteamKit
{
void SetMatchmakingForTesting(ISteamMatchmaking* matchmaking)
{
    g_testMatchmaking.store(matchmaking);
}
}  // namespace SteamKit
