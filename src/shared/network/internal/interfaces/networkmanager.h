#pragma once

// The network manager as the game reaches it: one object, null before the network start-up
// created it and after it is destroyed; the services it hands out live as long as it does.

#include <cstdint>

#include "shared/network/internal/interfaces/matchinterface.h"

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

// The online service's relationships between users.
class RelationshipInterface
{
public:
    static constexpr int32_t kFriends = 1;
    // The notification that offers a user friendship.
    static constexpr int32_t kNotifyFriendship = 3;

    virtual ~RelationshipInterface() = default;
    // The local user's relationship to the user (kFriends, 0 for none).
    virtual int32_t GetRelationship(uint64_t userID) const = 0;
    // Sends the user a notification of `kind`; what `flag` means depends on the kind (for
    // kNotifyFriendship: there is no relationship yet).
    virtual void SendNotification(uint64_t userID, int32_t kind, bool flag) = 0;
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

    virtual MatchInterface* GetMatchInterface() = 0;
    virtual UserService* GetUserService() = 0;
    // The account service; null (the default) leaves the offline account in use.
    virtual AccountInterface* GetAccountInterface() { return nullptr; }
    // The statistics and leaderboard service; null when there is none.
    virtual LeaderboardInterface* GetLeaderboardInterface() { return nullptr; }
    // The relationship service; null (the default) when there is none (offline).
    virtual RelationshipInterface* GetRelationshipInterface() { return nullptr; }
};
}  // namespace Net
