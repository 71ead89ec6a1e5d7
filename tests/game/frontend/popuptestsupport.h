#pragma once

// The relationship service of the popup tests: one friend, and the friendships asked for and
// ended.

#include <cstdint>
#include <vector>

#include "shared/network/internal/interfaces/networkmanager.h"

namespace popuptest
{
class FakeFriends : public Net::RelationshipInterface
{
public:
    int32_t GetRelationship(uint64_t user) const override
    {
        return user == friendUser ? kFriends : 0;
    }
    void SendNotification(uint64_t, int32_t, bool) override {}
    void AddFriend(int32_t, uint64_t user) override { added.push_back(user); }
    void ClearRelationship(int32_t, uint64_t user) override { cleared.push_back(user); }
    uint64_t friendUser = 0;
    std::vector<uint64_t> added;
    std::vector<uint64_t> cleared;
};
}  // namespace popuptest
