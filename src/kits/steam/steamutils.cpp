#include "kits/steam/steamutils.h"

#include <atomic>

#include "kits/steam/steamclient.h"

namespace
{
std::atomic<ISteamUtils*> g_testUtils{nullptr};
std::atomic<SteamNotificationPosition> g_notificationPosition{SteamNotificationPosition::TopLeft};

class OfflineUtils final : public ISteamUtils
{
public:
    const char* GetIPCountry() override { return SteamKit::kOfflineCountry; }
    void SetOverlayNotificationPosition(SteamNotificationPosition position) override
    {
        g_notificationPosition.store(position);
    }
};

OfflineUtils g_offlineUtils;
}  // namespace

ISteamUtils* SteamUtils()
{
    if (ISteamUtils* utils = g_testUtils.load())
    {
        return utils;
    }
    return SteamKit::IsClientRunning() ? &g_offlineUtils : nullptr;
}

namespace SteamKit
{
SteamNotificationPosition GetOfflineNotificationPosition()
{
    return g_notificationPosition.load();
}

void SetUtilsForTesting(ISteamUtils* utils)
{
    g_testUtils.store(utils);
}

void ResetOfflineUtils()
{
    g_notificationPosition.store(SteamNotificationPosition::TopLeft);
}
}  // namespace SteamKit
