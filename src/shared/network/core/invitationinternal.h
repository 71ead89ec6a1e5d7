#pragma once

// The network manager's invitation object. It checks an invitation the local user sends
// against the match or party before the platform's invitation service sends it, keeps the
// invitations sent and received, answers a request to be invited when it can, and withdraws
// a sent invitation that is 30 seconds old. Every outcome is an invitation event.
//
// A sent invitation leaves the list when it is withdrawn, answered (its recipient joined the
// match, or invited the local user in answer to a request) or 30 seconds old; the list holds
// at most kMaxSentInvitations, further invitations fail. Its job part is stepped by the
// service driver; its jobs go to the network job driver. Main thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/invitationcontext.h"
#include "shared/network/internal/interfaces/invitationdetails.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AccountInterface;
class AsyncJobDriver;
class Event;
class InvitationService;

class InvitationInternal : public InvitationInterface, public AsyncJob
{
public:
    static constexpr int64_t kExpirySeconds = 30;
    static constexpr size_t kMaxSentInvitations = 64;

    // Where the events go; empty: the listener registry.
    using Sink = std::function<void(const Event&)>;

    // Any pointer may be null: without a driver no job runs, without the platform service
    // nothing is sent, without an account the sender is unknown. The platform service is
    // told of its invitation object.
    InvitationInternal(AsyncJobDriver* jobs, InvitationService* platform, AccountInterface* account,
                       std::unique_ptr<InvitationContext> context, Sink sink = {});
    ~InvitationInternal() override;

    // InvitationInterface
    void ExtendInvitation(int32_t type, uint64_t group, uint64_t recipient,
                          const std::u16string& message) override;
    void CancelInvitation(int32_t type, uint64_t recipient) override;
    void ReplyToInvitation(int32_t type, uint64_t group, int32_t answer) override;
    bool GetSentInvitations(int32_t unused, int32_t index,
                            std::vector<InvitationDetails>& out) const override;
    bool GetReceivedInvitations(int32_t unused, int32_t index,
                                std::vector<InvitationDetails>& out) const override;

    // Withdraws every sent invitation of that type (the match leaving: 1, the party: 1, the
    // automatch: 2).
    void CancelInvitationsOfType(int32_t type);
    // An extension ended (the platform's job, or the check that refused it); `sent` tells
    // whether it went out.
    void OnExtendComplete(const InvitationDetails& details, bool sent);
    // An invitation arrived; `answer` is the one given with it (1: already accepted).
    void OnInvitationReceived(const InvitationDetails& details, int32_t answer);
    // The sender withdrew the invitation of that type into that group.
    void OnCancelInvitationNotification(int32_t type, uint64_t group);

    // Withdraws the sent invitations that are 30 seconds old and forgets the answered ones;
    // always waits.
    JobState Process() override;

    // For the checks and the platform's jobs.
    AsyncJobDriver* GetJobDriver() const { return m_jobs; }
    InvitationService* GetPlatform() const { return m_platform; }
    InvitationContext* GetContext() const { return m_context.get(); }
    bool HasSentInvitation(int32_t type, uint64_t recipient) const;
    bool IsSentListFull() const { return m_sent.size() >= kMaxSentInvitations; }
    // Delivers an invitation event.
    void Dispatch(const Event& event) const;
    // Adds a job to the driver (deleted when there is none); null does nothing.
    void AddJob(AsyncJob* job);

private:
    // Forgets the sent match invitations whose recipient is now a player of the match.
    void ForgetAnsweredMatchInvitations();

    AsyncJobDriver* m_jobs;
    InvitationService* m_platform;
    AccountInterface* m_account;
    std::unique_ptr<InvitationContext> m_context;
    Sink m_sink;
    std::vector<InvitationDetails> m_sent;
    std::vector<InvitationDetails> m_received;
};
}  // namespace Net
