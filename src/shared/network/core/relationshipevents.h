#pragma once

// The friends events (listener kind 3): a user's relationship list arrived, or a friend
// request, answer, ignore or clear was sent about another user. No listener interface takes
// this kind; its events reach the listeners of every kind.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/event.h"

namespace Net
{
// One relationship between the owning user and another.
struct RelationshipRecord
{
    // The relationship statuses (the number of the list that holds the record), as the owner
    // sees them; 5 holds the owner's groups.
    enum Status : int32_t
    {
        kNone = 0,
        kRequestReceived = 1,  // the other user asked the owner
        kRequestSent = 2,      // the owner asked the other user
        kFriend = 3,
        kIgnored = 4,  // blocked or ignored
        kGroup = 5,
    };

    uint64_t userId = 0;
    uint64_t otherId = 0;
    int32_t status = kNone;
    int32_t onlineState = -1;  // -1 unknown, 0 offline, 1 online, 2 in this game, 3 in another
    bool changed = false;      // a request about this user is on its way
};

// A user's membership of a community group (a clan).
struct GroupMembershipRecord
{
    uint64_t userId = 0;
    uint64_t groupId = 0;
    uint32_t rank = 0;  // the group's rank of the member; 0 a plain member
};

// Type 0: the relationships of one user.
class GetRelationshipEvent : public RelationshipEvent
{
public:
    static constexpr int32_t kType = 0;

    GetRelationshipEvent() : RelationshipEvent(kType, 1) {}

    uint64_t userId = 0;
    // Every record, the lists in kind order (a record's status is its list).
    std::vector<RelationshipRecord> relationships;
};

// A request about another user was sent (or, succeeded 0, could not be).
class RelationshipNotificationSentEvent : public RelationshipEvent
{
public:
    uint64_t senderId = 0;
    uint64_t targetId = 0;
    std::u16string targetName;

protected:
    explicit RelationshipNotificationSentEvent(int32_t eventType) : RelationshipEvent(eventType, 0)
    {
    }
};

template <int32_t Type>
class RelationshipRequestEvent : public RelationshipNotificationSentEvent
{
public:
    static constexpr int32_t kType = Type;

    RelationshipRequestEvent() : RelationshipNotificationSentEvent(Type) {}
};

class AddFriendEvent : public RelationshipRequestEvent<2>
{
};
class AcceptFriendEvent : public RelationshipRequestEvent<3>
{
};
class DeclineFriendEvent : public RelationshipRequestEvent<4>
{
};
class IgnoreEvent : public RelationshipRequestEvent<5>
{
};
class ClearRelationshipEvent : public RelationshipRequestEvent<6>
{
};
// Type 1: relationship records changed (no payload).
inline constexpr int32_t kRelationshipEventChanged = 1;

// Types 16 and 17: a friend came online or went offline.
template <int32_t Type>
class FriendPresenceEvent : public RelationshipEvent
{
public:
    static constexpr int32_t kType = Type;

    explicit FriendPresenceEvent(uint64_t friendID) : RelationshipEvent(Type, 1), userID(friendID)
    {
    }

    uint64_t userID;
};
class FriendOnlineReceivedEvent : public FriendPresenceEvent<16>
{
public:
    using FriendPresenceEvent::FriendPresenceEvent;
};
class FriendOfflineReceivedEvent : public FriendPresenceEvent<17>
{
public:
    using FriendPresenceEvent::FriendPresenceEvent;
};
}  // namespace Net
