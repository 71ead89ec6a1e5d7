#include "kits/steam/steamapps.h"

#include <atomic>

#include "kits/steam/steamclient.h"

namespace
{
std::atomic<ISteamApps*> g_testApps{nullptr};

// The offline client's answers: it knows no user choice of language and no bans.
class OfflineApps final : public ISteamApps
{
public:
    bool BIsVACBanned() override { return false; }
    const char* GetCurrentGameLanguage() override { return SteamKit::kOfflineLanguage; }
};

OfflineApps g_offlineApps;
}  // namespace

ISteamApps* SteamApps()
{
    if (ISteamApps* apps = g_testApps.load())
    {
        return apps;
    }
    return SteamKit::IsClientRunning() ? &g_offlineApps : nullptr;
}

namespace SteamKit
{
void SetAppsForTesting(ISteamApps* apps)
{
    g_testApps.store(apps);
}
}  // namespace SteamKit
