/*
 * Keeps the lists of invitations sent and received and moves them along as the local user, the
 * platform and time act on them. ExtendInvitation queues a checking job, which either reports a
 * refusal to OnExtendComplete or starts the platform's job; an invitation enters the sent list
 * only in OnExtendComplete. Sent entries are found by type and recipient, received ones by type
 * and group. Process removes match invitations whose recipient has joined, then withdraws those
 * that have expired. Events leave through Dispatch. The jobs defined here refer back to this
 * object, so it must outlive them.
 */
#include "shared/network/core/invitationinternal.h"

#include <algorithm>
#include <utility>

#include "engine/debug/trace.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/matchinfo.h"

namespace Net
{
namespace
{
using Details = InvitationDetails;

// The cast fits the argument to %llx on platforms where uint64_t is unsigned long.
unsigned long long Hex(uint64_t value)
{
    return static_cast<unsigned long long>(value);
}

// Checks an invitation the local user sends; a refusal ends the extension at once, else the
// platform's extend job takes over.
class ValidateExtendInvitationAsync : public AsyncJob
{
public:
    ValidateExtendInvitationAsync(InvitationInternal& owner, const Details& details)
        : AsyncJob("ValidateExtendInvitationAsync"), m_owner(owner), m_details(details)
    {
    }

    JobState Process() override
    {
        // The check runs in the job's step, not in ExtendInvitation, so it judges the match, the
        // parties and the sent list as they are at that moment.
        if (!Holds())
        {
            m_owner.OnExtendComplete(m_details, false);
            return kJobFinished;
        }
        InvitationService* platform = m_owner.GetPlatform();
        OwnedJob job =
            platform != nullptr ? platform->Create_ExtendInvitationAsync(m_details) : nullptr;
        if (job != nullptr && GetDriver() != nullptr)
        {
            // From release() on the driver owns the job.
            GetDriver()->AddJob(job.release());
        }
        return kJobFinished;
    }

private:
    // Tests what the type demands first, then what holds for every type: no equal invitation out
    // and room in the list.
    bool Holds() const
    {
        if (m_details.recipient == 0)
        {
            return false;
        }
        const InvitationContext* context = m_owner.GetContext();
        switch (m_details.type)
        {
            // For a match the message is its password, and the context compares it with the one in
            // the match description.
            case Details::kTypeMatch:
                if (context == nullptr ||
                    !context->ValidateMatchInvitation(m_details.group, m_details.recipient,
                                                      m_details.message))
                {
                    return false;
                }
                break;
            case Details::kTypeParty:
                if (m_details.group == Details::kNoGroup)
                {
                    dbTracef("ValidateExtendAutomatchInvitation failed - partyID was invalid");
                    return false;
                }
                if (context == nullptr ||
                    !context->ValidateExtendAutomatchInvitation(m_details.group))
                {
                    return false;
                }
                break;
            // A request asks to be invited and so names no group; one that does is refused.
            case Details::kTypeRequest:
                if (m_details.group != Details::kNoGroup)
                {
                    return false;
                }
                break;
            default:
                return false;
        }
        // The group is not compared: while a match invitation to a user is out, a second one to
        // the same user is refused even if it is for another match.
        if (m_owner.HasSentInvitation(m_details.type, m_details.recipient))
        {
            return false;
        }
        // OnExtendComplete tests this again, since other invitations may fill the list while the
        // platform's job runs.
        if (m_owner.IsSentListFull())
        {
            dbTracef("ValidateExtendInvitationAsync - %zu invitations are out, not sending another",
                     InvitationInternal::kMaxSentInvitations);
            return false;
        }
        return true;
    }

    InvitationInternal& m_owner;
    Details m_details;
};

// A withdrawal of an invitation that was never sent: fails at its only step.
class CancelInvitationFailureAsync : public AsyncJob
{
public:
    // `details` holds only the type and the recipient, as there is no stored invitation to copy
    // from.
    CancelInvitationFailureAsync(const InvitationInternal& owner, const Details& details)
        : AsyncJob("CancelInvitationFailureAsync"), m_owner(owner), m_details(details)
    {
    }

    JobState Process() override
    {
        m_owner.Dispatch(CancelInvitationEvent(m_details, false));
        return kJobFinished;
    }

private:
    const InvitationInternal& m_owner;
    Details m_details;
};

// An answer to an invitation that never arrived: fails at its only step.
class ReplyToInvitationFailureAsync : public AsyncJob
{
public:
    ReplyToInvitationFailureAsync(const InvitationInternal& owner, const Details& details,
                                  int32_t answer)
        : AsyncJob("ReplyToInvitationFailureAsync"),
          m_owner(owner),
          m_details(details),
          m_answer(answer)
    {
    }

    JobState Process() override
    {
        m_owner.Dispatch(ReplyToInvitationEvent(m_details, m_answer, false));
        return kJobFinished;
    }

private:
    const InvitationInternal& m_owner;
    Details m_details;
    int32_t m_answer;
};

// Answers the list's end when nothing matches. The iterator is good only until the list changes,
// so callers copy the entry before erasing it.
template <class Match>
std::vector<Details>::iterator FindIn(std::vector<Details>& list, Match match)
{
    return std::find_if(list.begin(), list.end(), match);
}

// The lists are served as one page: page 0 is the whole list, any other is empty.
bool FirstPage(const std::vector<Details>& list, int32_t index, std::vector<Details>& out)
{
    // Emptied before the page is checked, so a caller asking for a later page does not keep the
    // entries of the one before.
    out.clear();
    if (index != 0)
    {
        return false;
    }
    out = list;
    return true;
}
}  // namespace

InvitationInternal::InvitationInternal(AsyncJobDriver* jobs, InvitationService* platform,
                                       AccountInterface* account,
                                       std::unique_ptr<InvitationContext> context, Sink sink)
    : AsyncJob("InvitationInternal"),
      m_jobs(jobs),
      m_platform(platform),
      m_account(account),
      m_context(std::move(context)),
      m_sink(std::move(sink))
{
    // The platform gets a pointer to this object; the destructor takes it back so that none to a
    // destroyed object stays behind.
    if (m_platform != nullptr)
    {
        m_platform->SetInvitationObject(this);
    }
}

InvitationInternal::~InvitationInternal()
{
    if (m_platform != nullptr)
    {
        m_platform->SetInvitationObject(nullptr);
    }
}

void InvitationInternal::Dispatch(const Event& event) const
{
    // A sink takes the place of the registered listeners: with one set, they get nothing from
    // here.
    if (m_sink)
    {
        m_sink(event);
    }
    else
    {
        ListenerRegistry::Dispatch(event);
    }
}

// Takes ownership of the job: without a driver it is deleted at once. Null is accepted, so callers
// may pass on what the platform creates without testing it.
void InvitationInternal::AddJob(AsyncJob* job)
{
    if (job == nullptr)
    {
        return;
    }
    if (m_jobs == nullptr)
    {
        delete job;
        return;
    }
    m_jobs->AddJob(job);
}

// The pair of type and recipient is the key of the sent list; OnExtendComplete uses this test to
// keep it unique.
bool InvitationInternal::HasSentInvitation(int32_t type, uint64_t recipient) const
{
    return std::any_of(m_sent.begin(), m_sent.end(),
                       [&](const Details& sent)
                       { return sent.type == type && sent.recipient == recipient; });
}

void InvitationInternal::ExtendInvitation(int32_t type, uint64_t group, uint64_t recipient,
                                          const std::u16string& message)
{
    Details details;
    details.type = type;
    details.group = group;
    details.recipient = recipient;
    details.message = message;
    // Process counts the expiry from this time.
    details.time = NetworkClock::CalendarNow();
    if (m_account != nullptr)
    {
        std::vector<ProfileInfo> profiles;
        // The first local profile is taken as the sender; without one the sender fields keep their
        // defaults.
        if (m_account->GetLocalProfiles(profiles) && !profiles.empty())
        {
            details.sender = profiles.front().userID;
            details.senderName = profiles.front().name;
        }
        m_account->GetUserNameByID(recipient, details.recipientName);
    }
    // Nothing is added to the sent list yet, so until OnExtendComplete runs CancelInvitation does
    // not find this invitation and reports a failure.
    AddJob(new ValidateExtendInvitationAsync(*this, details));
}

void InvitationInternal::CancelInvitation(int32_t type, uint64_t recipient)
{
    // Type and recipient are enough to find the entry, because the list holds at most one for each
    // such pair.
    const auto sent = FindIn(
        m_sent, [&](const Details& d) { return d.type == type && d.recipient == recipient; });
    if (sent == m_sent.end())
    {
        Details details;
        details.type = type;
        details.recipient = recipient;
        AddJob(new CancelInvitationFailureAsync(*this, details));
        return;
    }
    // Copied because erasing destroys the entry the job needs. It leaves the list now and not when
    // the job ends, so Process cannot withdraw it twice and the same user can be invited again.
    const Details details = *sent;
    m_sent.erase(sent);
    if (m_platform != nullptr)
    {
        AddJob(m_platform->Create_CancelInvitationAsync(details).release());
    }
}

void InvitationInternal::ReplyToInvitation(int32_t type, uint64_t group, int32_t answer)
{
    const auto received =
        FindIn(m_received, [&](const Details& d) { return d.type == type && d.group == group; });
    if (received == m_received.end())
    {
        Details details;
        details.type = type;
        details.group = group;
        AddJob(new ReplyToInvitationFailureAsync(*this, details, answer));
        return;
    }
    // The entry stays in the received list after the answer, so another reply to the same group
    // finds it again.
    if (m_platform != nullptr)
    {
        AddJob(m_platform->Create_ReplyToInvitationAsync(*received, answer).release());
    }
}

// The first parameter is ignored: the page holds sent invitations of every type, and the caller
// has to sort them out.
bool InvitationInternal::GetSentInvitations(int32_t, int32_t index,
                                            std::vector<InvitationDetails>& out) const
{
    return FirstPage(m_sent, index, out);
}

bool InvitationInternal::GetReceivedInvitations(int32_t, int32_t index,
                                                std::vector<InvitationDetails>& out) const
{
    return FirstPage(m_received, index, out);
}

void InvitationInternal::CancelInvitationsOfType(int32_t type)
{
    // CancelInvitation erases from the sent list, which would break a loop running over it, so the
    // recipients are gathered first.
    std::vector<uint64_t> recipients;
    for (const Details& sent : m_sent)
    {
        if (sent.type == type)
        {
            recipients.push_back(sent.recipient);
        }
    }
    for (uint64_t recipient : recipients)
    {
        CancelInvitation(type, recipient);
    }
}

void InvitationInternal::OnExtendComplete(const InvitationDetails& details, bool sent)
{
    bool kept = false;
    // Two invitations to one user can both pass the check while neither is in the list yet; the
    // second to complete is not added.
    if (sent && !HasSentInvitation(details.type, details.recipient))
    {
        if (IsSentListFull())
        {
            dbTracef(
                "InvitationInternal::OnExtendComplete - %zu invitations are out, not keeping "
                "another",
                kMaxSentInvitations);
        }
        else
        {
            m_sent.push_back(details);
            kept = true;
        }
    }
    // The event reports whether the invitation was kept, not just what the caller passed: with
    // `sent` true but the list full or an equal entry present, it carries false.
    Dispatch(ExtendInvitationEvent(details, kept));
}

void InvitationInternal::OnInvitationReceived(const InvitationDetails& details, int32_t answer)
{
    if (std::any_of(m_received.begin(), m_received.end(),
                    [&](const Details& d)
                    { return d.type == details.type && d.group == details.group; }))
    {
        // A newer invitation to the same group replaces the old one: listeners first hear that the
        // old one was withdrawn, then of the new one. This keeps type and group unique in the
        // list, which the lookups rely on.
        OnCancelInvitationNotification(details.type, details.group);
    }
    // Must come before the replies below, since ReplyToInvitation looks the invitation up in this
    // list and would otherwise report a failure.
    m_received.push_back(details);
    if (details.type == Details::kTypeMatch)
    {
        // A match invitation from someone asked for one answers that request.
        const auto request =
            FindIn(m_sent, [&](const Details& d)
                   { return d.type == Details::kTypeRequest && d.recipient == details.sender; });
        if (request != m_sent.end())
        {
            // The request has done its work; left in the list, it would later expire and be
            // withdrawn, and it would block a new request to the same user.
            m_sent.erase(request);
        }
    }
    if (details.type == Details::kTypeRequest)
    {
        if (m_context == nullptr || !m_context->IsMatchConnected())
        {
            // With no match to offer, the request is refused without asking the local user, and no
            // arrival event is sent.
            ReplyToInvitation(Details::kTypeRequest, details.group, kInvitationRefuseNoMatch);
            return;
        }
        MatchInfo match;
        // A match without a password is open, so the asker is invited and the request accepted at
        // once. With a password the code goes on to the event, which leaves the decision to the
        // listeners.
        if (m_context->CopyMatchInfo(match) && match.password.empty())
        {
            // The empty password goes along as the message, because the check compares the message
            // with the password of the match.
            ExtendInvitation(Details::kTypeMatch, match.matchID, details.sender, match.password);
            ReplyToInvitation(Details::kTypeRequest, details.group, kInvitationAccept);
            return;
        }
    }
    Dispatch(ExtendInvitationReceivedEvent(details, answer, true));
}

// Serves both a withdrawal by the sender and the replacement in OnInvitationReceived. One that
// matches no entry is traced and sends no event.
void InvitationInternal::OnCancelInvitationNotification(int32_t type, uint64_t group)
{
    const auto received =
        FindIn(m_received, [&](const Details& d) { return d.type == type && d.group == group; });
    if (received == m_received.end())
    {
        dbTracef(
            "OnCancelInvitationNotification - received unmatched cancel invitation with "
            "details type:%d group:%lld",
            type, static_cast<long long>(group));
        return;
    }
    // Copied for the event, which goes out after the entry is erased, so a listener that reads the
    // list no longer finds it.
    const Details details = *received;
    m_received.erase(received);
    Dispatch(CancelInvitationReceivedEvent(details));
}

void InvitationInternal::ForgetAnsweredMatchInvitations()
{
    // Process comes here at each step, so the match description is copied only when a match
    // invitation is out.
    if (m_context == nullptr ||
        std::none_of(m_sent.begin(), m_sent.end(),
                     [](const Details& d) { return d.type == Details::kTypeMatch; }))
    {
        return;
    }
    MatchInfo match;
    if (!m_context->CopyMatchInfo(match))
    {
        return;
    }
    // Such an invitation ended by being followed, so it is dropped without a withdrawal to the
    // platform and without an event.
    std::erase_if(m_sent,
                  [&](const Details& d)
                  {
                      // All ones from FindStationOfUser means the user is not in the match. The
                      // group is compared as well, so an invitation into another match stays.
                      const bool joined = d.type == Details::kTypeMatch &&
                                          d.group == match.matchID &&
                                          match.FindStationOfUser(d.recipient) != ~uint64_t{0};
                      if (joined)
                      {
                          dbTracef("InvitationInternal - %llx joined the match, invitation done",
                                   Hex(d.recipient));
                      }
                      return joined;
                  });
}

JobState InvitationInternal::Process()
{
    // Comes before the expiry, so that an invitation whose recipient has just joined is not
    // withdrawn in the same step.
    ForgetAnsweredMatchInvitations();
    const int64_t now = NetworkClock::CalendarNow();
    // Gathered first for the same reason as in CancelInvitationsOfType: each withdrawal erases
    // from the list being read.
    std::vector<std::pair<int32_t, uint64_t>> expired;
    for (const Details& sent : m_sent)
    {
        // The limit itself counts as expired: one stamped 1000 goes at the first step where the
        // clock reads 1000 + kExpirySeconds or more. If the clock is set back, the difference
        // shrinks and the invitation stays longer.
        if (now - sent.time >= kExpirySeconds)
        {
            expired.emplace_back(sent.type, sent.recipient);
        }
    }
    for (const auto& [type, recipient] : expired)
    {
        CancelInvitation(type, recipient);
    }
    // This job never reports itself finished; it goes on watching the lists for as long as it is
    // stepped.
    return kJobWaiting;
}
}  // namespace Net
