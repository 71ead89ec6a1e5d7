#include "kits/steam/steamremotestorage.h"

#include <atomic>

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
    return SteamKit::IsClientRunning() ? &g_offlineStorage : nullptr;
}

namespace SteamKit
{
void SetRemoteStorageForTesting(ISteamRemoteStorage* storage)
{
    g_testStorage.store(storage);
}
}  // namespace SteamKit
