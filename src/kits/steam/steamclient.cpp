#include "kits/steam/steamclient.h"

#include <atomic>
#include <mutex>

#include "engine/debug/trace.h"
#include "kits/steam/online/onlineservice.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steamutils.h"

namespace
{
std::mutex g_mutex;  // guards starting and stopping
std::atomic<bool> g_running{false};
std::atomic<int> g_initCount{0};
std::atomic<int> g_shutdownCount{0};
std::atomic<AppId_t> g_appID{SteamKit::kDefaultAppID};
}  // namespace

bool SteamAPI_Init()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_running.load())
    {
        return true;
    }
    SteamKit::ResetOfflineUtils();
    SteamKit::ResetOfflineFriends();
    SteamKit::ClearQueuedCallbacks();
    SteamKit::ClientCallResults().Clear();
    g_running.store(true);
    g_initCount.fetch_add(1);
    if (SteamKit::IsOnlineServiceConfigured())
    {
        dbTracef("STEAM -- client started; connecting to the online service");
        SteamKit::Online::StartClient();
        return true;
    }
    dbTracef("STEAM -- offline client started (language '%s', country '%s')",
             SteamKit::kOfflineLanguage, SteamKit::kOfflineCountry);
    return true;
}

void SteamAPI_Shutdown()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_running.load())
    {
        return;
    }
    SteamKit::Online::StopClient();
    g_running.store(false);
    SteamKit::ClearQueuedCallbacks();
    SteamKit::ClientCallResults().FailAll(k_ESteamAPICallFailureSteamGone);
    g_shutdownCount.fetch_add(1);
    dbTracef("STEAM -- client stopped");
}

namespace SteamKit
{
bool IsClientRunning()
{
    return g_running.load();
}

void SetAppID(AppId_t appID)
{
    g_appID.store(appID);
}

AppId_t GetAppID()
{
    return g_appID.load();
}

int GetInitCount()
{
    return g_initCount.load();
}

int GetShutdownCount()
{
    return g_shutdownCount.load();
}
}  // namespace SteamKit
