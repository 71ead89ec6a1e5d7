#include "kits/steam/steamapps.h"

#include <atomic>

namespace
{
std::atomic<ISteamApps*> g_apps{nullptr};
}  // namespace

ISteamApps* SteamApps()
{
    return g_apps.load();
}

namespace SteamKit
{
void SetAppsForTesting(ISteamApps* apps)
{
    g_apps.store(apps);
}
}  // namespace SteamKit
