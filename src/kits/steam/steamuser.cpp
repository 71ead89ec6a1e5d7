#include "kits/steam/steamuser.h"

#include <atomic>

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
    return SteamKit::IsClientRunning() ? &g_offlineUser : nullptr;
}

namespace SteamKit
{
void SetUserForTesting(ISteamUser* user)
{
    g_testUser.store(user);
}
}  // namespace SteamKit
