/*
 * Holds the one manager pointer that Get answers; Publish and InstallForTests both overwrite it
 * without deleting the previous manager.
 */
#include "shared/network/internal/interfaces/networkmanager.h"

namespace Net
{
namespace
{
NetworkManager* g_networkManager = nullptr;
}  // namespace

NetworkManager* NetworkManager::Get()
{
    return g_networkManager;
}

void NetworkManager::InstallForTests(NetworkManager* manager)
{
    g_networkManager = manager;
}

void NetworkManager::Publish(NetworkManager* manager)
{
    g_networkManager = manager;
}
}  // namespace Net
