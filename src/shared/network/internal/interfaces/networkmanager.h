#pragma once

// The network manager as the game reaches it: one object, null before the network start-up
// created it and after it is destroyed; the services it hands out live as long as it does.

#include <cstdint>

#include "shared/network/internal/interfaces/matchservice.h"

namespace Net
{
// The account side of the network manager.
class UserService
{
public:
    virtual ~UserService() = default;
    // The signed-in local user's online id, 0 when nobody is signed in.
    virtual uint64_t GetLocalUserID() const = 0;
};

class AccountInterface;
class LeaderboardInterface;

class NetworkManager
{
public:
    virtual ~NetworkManager() = default;

    static NetworkManager* Instance();
    // Installs the network manager (null removes it); it stays owned by the caller.
    static void SetInstance(NetworkManager* manager);

    virtual MatchService* GetMatchService() = 0;
    virtual UserService* GetUserService() = 0;
    // The account service; null (the default) leaves the offline account in use.
    virtual AccountInterface* GetAccountInterface() { return nullptr; }
    // The statistics and leaderboard service; null when there is none.
    virtual LeaderboardInterface* GetLeaderboardInterface() { return nullptr; }
};
}  // namespace Net
