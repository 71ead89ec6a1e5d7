/*
 * Replies pile up in a public list in call order for a test to read afterwards; every other
 * override does nothing or returns false.
 */
#pragma once

// An invitation interface that records the answers given to received invitations and has
// nothing sent or received.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace testsupport
{
class InvitationRecorder : public Net::InvitationInterface
{
public:
    void ExtendInvitation(int32_t, uint64_t, uint64_t, const std::u16string&) override {}
    void CancelInvitation(int32_t, uint64_t) override {}
    void ReplyToInvitation(int32_t type, uint64_t group, int32_t answer) override
    {
        // Nothing is checked or merged: two replies for one group leave two entries.
        answers.push_back({type, group, answer});
    }
    bool GetSentInvitations(int32_t, int32_t, std::vector<Net::InvitationDetails>&) const override
    {
        // The caller's vector is left as it was.
        return false;
    }
    bool GetReceivedInvitations(int32_t, int32_t,
                                std::vector<Net::InvitationDetails>&) const override
    {
        return false;
    }

    struct Answer
    {
        bool operator==(const Answer&) const = default;
        // ReplyToInvitation fills these by position; swapping type and answer, both int32_t, would
        // still compile.
        int32_t type = 0;
        uint64_t group = 0;
        int32_t answer = 0;
    };
    std::vector<Answer> answers;
};
}  // namespace testsupport
