#include "kits/steam/steamuser.h"

#include <atomic>

#include "kits/steam/online/onlineservice.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamoffline.h"

namespace
{
std::atomic<ISteamUser*> g_testUser{nullptr};

SteamKit::OfflineUser g_offlineUser;
}  // namespace

ISteamUser* SteamUser()
{
    if (ISteamUser* user = g_testUser.load())
    {
        return user;
    }
    if (!SteamKit::IsClientRunning())
    {
        return nullptr;
    }
    if (ISteamUser* online = SteamKit::Online::GetOnlineUser())
    {
        return online;
    }
    return &g_offlineUser;
}

namespace SteamKit
{
void SetUserForTesting(ISteamUser* user)
{
    g_testUser.store(user);
}
}  // namespace SteamKit
