#pragma once

// The invitation events the program raises today (listener kind 11): the answer to an
// invitation the local user sent, an invitation that arrived, and an invitation the local user
// answered. Their invitation type is 1 for a match, 2 for a party.

#include <cstdint>
#include <string>

#include "shared/network/core/event.h"

namespace Net
{
// Type 2: the answer to an invitation; `answer` 0 refuses.
class ReplyToInvitationEvent : public InvitationEvent
{
public:
    static constexpr int32_t kType = 2;

    ReplyToInvitationEvent(int32_t invitation, int32_t replyAnswer)
        : InvitationEvent(kType, 1, invitation), answer(replyAnswer)
    {
    }

    int32_t answer;
    uint64_t groupId = 0;  // the match or party the invitation was to
};

// Type 3: an invitation to a group arrived. `valid` is false for an event that carries no
// invitation; a failed invitation lists its entries and three counts for the player.
class ExtendInvitationReceivedEvent : public InvitationEvent
{
public:
    static constexpr int32_t kType = 3;

    ExtendInvitationReceivedEvent() : InvitationEvent(kType, 1) {}

    uint64_t groupId = 0;
    bool valid = false;
    bool failed = false;
    int32_t entryCount = 0;
    int32_t counts[3] = {0, 0, 0};
};

// Type 3: an invitation the local user answered (succeeded: it could be followed).
class InvitationAnswerEvent : public InvitationEvent
{
public:
    static constexpr int32_t kType = 3;

    InvitationAnswerEvent() : InvitationEvent(kType, 0) {}

    bool answered = false;
    uint64_t invitationId = 0;
    std::u16string inviterName;
};
}  // namespace Net
