#pragma once

// The network manager's service objects as the lobby screens reach them: each null without a
// manager or when the manager has none. Main thread.

#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace FEHelper
{
inline Net::PartyInterface* GetPartyInterface()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetPartyInterface() : nullptr;
}
inline Net::MatchInterface* GetMatchInterface()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetMatchInterface() : nullptr;
}
inline Net::QuickMatchInterface* GetQuickMatchInterface()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetQuickMatchInterface() : nullptr;
}
inline Net::VoiceInterface* GetVoiceInterface()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetVoiceInterface() : nullptr;
}
inline Net::AccountInterface* GetAccountInterfaceOrNull()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetAccountInterface() : nullptr;
}
// The local user's id; 0 without a user service.
inline uint64_t GetLocalUserID()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::UserService* users = network != nullptr ? network->GetUserService() : nullptr;
    return users != nullptr ? users->GetLocalUserID() : 0;
}
// The local profile (profile 0); false, `out` reset, without one.
inline bool GetLocalProfile(Net::ProfileInfo& out)
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::AccountInterface* account =
        network != nullptr ? network->GetAccountInterface() : nullptr;
    out = Net::ProfileInfo();
    return account != nullptr && account->GetProfileInfo(0, out);
}
}  // namespace FEHelper
