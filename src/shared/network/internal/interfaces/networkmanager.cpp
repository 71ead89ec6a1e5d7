#include "shared/network/internal/interfaces/networkmanager.h"

namespace Net
{
namespace
{
NetworkManager* g_networkManager = nullptr;
}  // namespace

NetworkManager* NetworkManager::Instance()
{
    return g_networkManager;
}

void NetworkManager::SetInstance(NetworkManager* manager)
{
    g_networkManager = manager;
}
}  // namespace Net
