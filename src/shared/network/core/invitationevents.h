#pragma once

// The invitation events (listener kind 11). Each carries the invitation (its details and, for
// the listeners' filter, its type: 1 match, 2 party, 3 a request to be invited, 4 a chat
// channel):
//   0 ExtendInvitationEvent          an invitation the local user sent went out (or not);
//   1 CancelInvitationEvent          an invitation was withdrawn (or could not be);
//   2 ReplyToInvitationEvent         the local user's answer went out (or not);
//   3 ExtendInvitationReceivedEvent  an invitation arrived (failed: one that cannot be used);
//   4 CancelInvitationReceivedEvent  the sender withdrew an invitation.
// Answers: 1 accepts, 8 refuses (no match to be invited into), 0 refuses.

#include <cstdint>
#include <string>

#include "shared/network/core/event.h"
#include "shared/network/internal/interfaces/invitationdetails.h"

namespace Net
{
// Invitation answers.
inline constexpr int32_t kInvitationAccept = 1;
inline constexpr int32_t kInvitationRefuseNoMatch = 8;

class ExtendInvitationEvent : public InvitationEvent
{
public:
    static constexpr int32_t kType = 0;

    ExtendInvitationEvent(const InvitationDetails& invitation, bool sent)
        : InvitationEvent(kType, sent, invitation)
    {
    }
};

class CancelInvitationEvent : public InvitationEvent
{
public:
    static constexpr int32_t kType = 1;

    CancelInvitationEvent(const InvitationDetails& invitation, bool cancelled)
        : InvitationEvent(kType, cancelled, invitation)
    {
    }

    // For the player told why a followed invitation ended: two counts and a third value.
    int32_t counts[3] = {0, 0, 0};
};

// Type 2: the answer to an invitation; `answer` 0 refuses.
class ReplyToInvitationEvent : public InvitationEvent
{
public:
    static constexpr int32_t kType = 2;

    ReplyToInvitationEvent(int32_t invitation, int32_t replyAnswer)
        : InvitationEvent(kType, 1, invitation), answer(replyAnswer)
    {
    }
    ReplyToInvitationEvent(const InvitationDetails& invitation, int32_t replyAnswer, bool sent)
        : InvitationEvent(kType, sent, invitation), answer(replyAnswer), groupId(invitation.group)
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
    // `arrivalAnswer` is the answer given with the arrival (1: the user already chose to
    // follow it); a failed one could not be used.
    ExtendInvitationReceivedEvent(const InvitationDetails& invitation, int32_t arrivalAnswer,
                                  bool usable)
        : InvitationEvent(kType, usable, invitation),
          answer(arrivalAnswer),
          groupId(invitation.group),
          valid(true),
          failed(!usable)
    {
    }

    int32_t answer = 0;
    uint64_t groupId = 0;
    bool valid = false;
    bool failed = false;
    int32_t entryCount = 0;
    int32_t counts[3] = {0, 0, 0};
};

class CancelInvitationReceivedEvent : public InvitationEvent
{
public:
    static constexpr int32_t kType = 4;

    explicit CancelInvitationReceivedEvent(const InvitationDetails& invitation)
        : InvitationEvent(kType, true, invitation)
    {
    }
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
