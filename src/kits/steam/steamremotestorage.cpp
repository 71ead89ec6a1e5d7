#include "kits/steam/steamremotestorage.h"

#include <atomic>

#include "kits/steam/online/onlineservice.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamoffline.h"

namespace
{
std::atomic<ISteamRemoteStorage*> g_testStorage{nullptr};

SteamKit::OfflineRemoteStorage g_offlineStorage;
}  // namespace

ISteamRemoteStorage* SteamRemoteStorage()
{
    if (ISteamRemoteStorage* storage = g_testStorage.load())
    {
        return storage;
    }
    if (!SteamKit::IsClientRunning())
    {
        return nullptr;
    }
    if (ISteamRemoteStorage* online = SteamKit::Online::GetOnlineRemoteStorage())
    {
        return online;
    }
    return &g_offlineStorage;
}

namespace SteamKit
{
void SetRemoteStorageForTesting(ISteamRemoteStorage* storage)
{
    g_testStorage.store(storage);
}
}  // namespace SteamKit
