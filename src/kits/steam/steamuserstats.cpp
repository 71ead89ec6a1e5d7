#include "kits/steam/steamuserstats.h"

#include <atomic>

#include "kits/steam/online/onlineservice.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamoffline.h"

namespace
{
std::atomic<ISteamUserStats*> g_testStats{nullptr};

SteamKit::OfflineUserStats g_offlineStats;
}  // namespace

ISteamUserStats* SteamUserStats()
{
    if (ISteamUserStats* stats = g_testStats.load())
    {
        return stats;
    }
    if (!SteamKit::IsClientRunning())
    {
        return nullptr;
    }
    if (ISteamUserStats* online = SteamKit::Online::GetOnlineUserStats())
    {
        return online;
    }
    return &g_offlineStats;
}

namespace SteamKit
{
void SetUserStatsForTesting(ISteamUserStats* stats)
{
    g_testStats.store(stats);
}
}  // namespace SteamKit
