#include "kits/steam/online/onlineservice.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "kits/steam/online/onlineclient.h"
#include "kits/steam/online/onlinefriends.h"
#include "kits/steam/online/onlinematchmaking.h"
#include "kits/steam/online/onlinenetworking.h"
#include "kits/steam/online/onlineremotestorage.h"
#include "kits/steam/online/onlineuser.h"
#include "kits/steam/online/onlineuserstats.h"
#include "kits/steam/online/onlineutils.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamclient.h"

namespace
{
struct ServiceConfig
{
    std::string host;
    uint16_t port = 0;
    std::string userName;
};

std::mutex g_configMutex;  // guards g_config and g_waitHook
ServiceConfig g_config;
std::function<void()> g_waitHook;
std::atomic<SteamKit::Clock*> g_testClock{nullptr};

// The running client and its interfaces; made and dropped by StartClient and StopClient on the
// thread that starts and stops the client.
struct RunningClient
{
    explicit RunningClient(const ServiceConfig& config)
        : client(config.host, config.port, config.userName, SteamKit::GetAppID()),
          user(client),
          friends(client),
          matchmaking(client),
          networking(client),
          storage(client),
          utils(client),
          userStats(client)
    {
    }

    SteamKit::Online::OnlineClient client;
    SteamKit::Online::OnlineUser user;
    SteamKit::Online::OnlineFriends friends;
    SteamKit::Online::OnlineMatchmaking matchmaking;
    SteamKit::Online::OnlineNetworking networking;
    SteamKit::Online::OnlineRemoteStorage storage;
    SteamKit::Online::OnlineUtils utils;
    SteamKit::Online::OnlineUserStats userStats;
};
std::unique_ptr<RunningClient> g_running;
}  // namespace

namespace SteamKit
{
void SetOnlineService(const std::string& host, uint16_t port, const std::string& userName)
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    g_config.host = host;
    g_config.port = port;
    g_config.userName = userName;
}

bool IsOnlineServiceConfigured()
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    return !g_config.host.empty() && !g_config.userName.empty();
}

bool IsOnline()
{
    return g_running != nullptr && g_running->client.IsLoggedOn();
}

void SetClockForTesting(Clock* clock)
{
    g_testClock.store(clock);
}

int64_t NowMs()
{
    if (Clock* clock = g_testClock.load())
    {
        return clock->NowMs();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetOnlineWaitHookForTesting(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    g_waitHook = std::move(hook);
}
}  // namespace SteamKit

namespace SteamKit::Online
{
OnlineClient* GetClient()
{
    return g_running != nullptr ? &g_running->client : nullptr;
}

void StartClient()
{
    ServiceConfig config;
    {
        std::lock_guard<std::mutex> lock(g_configMutex);
        config = g_config;
    }
    if (config.host.empty() || config.userName.empty())
    {
        return;
    }
    g_running = std::make_unique<RunningClient>(config);
    g_running->client.Start();
}

void StopClient()
{
    if (g_running != nullptr)
    {
        // Calls still pending end as the client's stop, not as a lost connection.
        ClientCallResults().FailAll(k_ESteamAPICallFailureSteamGone);
        g_running->client.Stop();
        g_running.reset();
    }
}

void PumpClient()
{
    if (g_running != nullptr)
    {
        g_running->client.Pump();
        g_running->networking.Pump();
    }
}

bool RunOnlineWaitHook()
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(g_configMutex);
        hook = g_waitHook;
    }
    if (!hook)
    {
        return false;
    }
    hook();
    return true;
}

ISteamUser* GetOnlineUser()
{
    return g_running != nullptr ? &g_running->user : nullptr;
}

ISteamFriends* GetOnlineFriends()
{
    return g_running != nullptr ? &g_running->friends : nullptr;
}

ISteamMatchmaking* GetOnlineMatchmaking()
{
    return g_running != nullptr ? &g_running->matchmaking : nullptr;
}

SteamKit::Online::OnlineNetworking* GetOnlineNetworking()
{
    return g_running != nullptr ? &g_running->networking : nullptr;
}

ISteamRemoteStorage* GetOnlineRemoteStorage()
{
    return g_running != nullptr ? &g_running->storage : nullptr;
}

ISteamUtils* GetOnlineUtils()
{
    return g_running != nullptr ? &g_running->utils : nullptr;
}
ISteamUserStats* GetOnlineUserStats()
{
    return g_running != nullptr ? &g_running->userStats : nullptr;
}

bool GetServiceHttpEndpoint(std::string& host, uint16_t& port)
{
    host.clear();
    port = 0;
    const OnlineClient* client = GetClient();
    if (client == nullptr || !client->IsLoggedOn() || client->GetIdentity().httpPort == 0)
    {
        return false;
    }
    host = client->GetHost();
    port = client->GetIdentity().httpPort;
    return true;
}
}  // namespace SteamKit::Online
