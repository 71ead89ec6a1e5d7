#include "kits/steam/steamutils.h"

#include <atomic>
#include <ctime>

#include "kits/steam/online/onlineservice.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamoffline.h"

namespace
{
std::atomic<ISteamUtils*> g_testUtils{nullptr};
std::atomic<SteamNotificationPosition> g_notificationPosition{SteamNotificationPosition::TopLeft};
std::atomic<SteamAPIWarningMessageHook_t> g_warningHook{nullptr};

SteamKit::OfflineUtils g_offlineUtils;
}  // namespace

namespace SteamKit
{
const char* OfflineUtils::GetIPCountry()
{
    return kOfflineCountry;
}

uint32_t OfflineUtils::GetServerRealTime()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

int OfflineUtils::GetConnectedUniverse()
{
    return 0;
}

AppId_t OfflineUtils::GetAppID()
{
    return SteamKit::GetAppID();
}

bool OfflineUtils::GetImageSize(int, uint32_t* width, uint32_t* height)
{
    if (width != nullptr)
    {
        *width = 0;
    }
    if (height != nullptr)
    {
        *height = 0;
    }
    return false;
}

bool OfflineUtils::GetImageRGBA(int, uint8_t*, int)
{
    return false;
}

void OfflineUtils::SetOverlayNotificationPosition(SteamNotificationPosition position)
{
    g_notificationPosition.store(position);
}

void OfflineUtils::SetWarningMessageHook(SteamAPIWarningMessageHook_t hook)
{
    g_warningHook.store(hook);
}

bool OfflineUtils::GetAPICallResult(SteamAPICall_t call, void* callback, int callbackSize,
                                    int callbackExpected, bool* failed)
{
    bool callFailed = false;
    const bool done = callbackSize >= 0 &&
                      ClientCallResults().Poll(call, callback, static_cast<size_t>(callbackSize),
                                               callbackExpected, callFailed);
    if (failed != nullptr)
    {
        *failed = callFailed;
    }
    return done;
}

ESteamAPICallFailure OfflineUtils::GetAPICallFailureReason(SteamAPICall_t call)
{
    return ClientCallResults().GetFailureReason(call);
}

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
    g_warningHook.store(nullptr);
}
}  // namespace SteamKit

ISteamUtils* SteamUtils()
{
    if (ISteamUtils* utils = g_testUtils.load())
    {
        return utils;
    }
    if (!SteamKit::IsClientRunning())
    {
        return nullptr;
    }
    if (ISteamUtils* online = SteamKit::Online::GetOnlineUtils())
    {
        return online;
    }
    return &g_offlineUtils;
}
