/*
 * Turns join, leave and rejoin requests for one channel into chat service jobs and keeps the
 * record they lead to. The joined flag picks the path: a request that finds it already as wanted
 * posts its event through PostLater, the others go to the service. JoinChannel and LeaveChannel
 * leave the record alone; OnJoined and OnLeft change it once the outcome is known. The member
 * count can differ from the member list, which is empty while the user is outside a channel that
 * still has a count.
 */
#include "shared/network/core/chatchannelinternal.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "shared/network/core/accountinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/posteventasync.h"

namespace Net
{
namespace
{
// Fills the event's joined-channel place when a request joined nothing, as in JoinChannel's
// already-joined answer.
constexpr uint64_t kNoChannel = ~uint64_t{0};

// Raises the event on the next pass of the driver.
void PostLater(AsyncJobDriver* jobs, const char* label, std::unique_ptr<Event> event)
{
    StartChatJob(jobs, OwnedJob(new PostEventAsync(label, std::move(event))));
}
}  // namespace

void StartChatJob(AsyncJobDriver* jobs, OwnedJob job)
{
    if (jobs != nullptr && job != nullptr)
    {
        jobs->AddJob(job.release());
    }
}

JobState CompleteChannelJoin(ChatInternal* chat, int32_t resultCode, const JoinChannelAsyncJob& job,
                             uint64_t channelID, const std::vector<ChatMember>& members)
{
    if (resultCode == kJoinResultJoined && chat != nullptr)
    {
        // Comes before the event, so a listener that reads the channel finds it joined with its
        // members.
        chat->OnChannelJoined(channelID, members);
    }
    ListenerRegistry::Instance().DispatchEvent(
        JoinChannelEvent(job.GetRequestedID(), channelID, job.GetFlag(), resultCode));
    return kJobFinished;
}

ChatChannelInternal::ChatChannelInternal(std::u16string channelName, uint64_t id, int32_t type,
                                         int32_t count)
    : memberCount(count), name(std::move(channelName)), channelID(id), channelType(type)
{
}

void ChatChannelInternal::AddMember(const ChatMember& member)
{
    if (HasMember(member.userID))
    {
        return;
    }
    members.push_back(member);
    // Replaces the count given at construction: a record built with 40 and no members shows 1
    // after its first AddMember.
    memberCount = static_cast<int32_t>(members.size());
}

bool ChatChannelInternal::RemoveMember(const ChatMember& member)
{
    const auto it =
        std::find_if(members.begin(), members.end(),
                     [&](const ChatMember& known) { return known.userID == member.userID; });
    if (it == members.end())
    {
        return false;
    }
    members.erase(it);
    memberCount = static_cast<int32_t>(members.size());
    return true;
}

bool ChatChannelInternal::HasMember(uint64_t userID) const
{
    return std::any_of(members.begin(), members.end(),
                       [&](const ChatMember& known) { return known.userID == userID; });
}

void ChatChannelInternal::RenameMember(const ChatMember& member)
{
    for (ChatMember& known : members)
    {
        if (known.userID == member.userID)
        {
            known.name = member.name;
        }
    }
}

void ChatChannelInternal::OnJoined(const std::vector<ChatMember>& channelMembers)
{
    joined = true;
    // Taken over whole, without AddMember's check for a known user, so the list must hold each
    // user id once.
    members = channelMembers;
    memberCount = static_cast<int32_t>(members.size());
}

void ChatChannelInternal::OnLeft()
{
    if (joined)
    {
        joined = false;
        if (!members.empty())
        {
            // Computed before the clear below. The one taken off is the local user, who must still
            // be listed: 5 members leave a count of 4. With an empty list the old count stays
            // instead of becoming -1.
            memberCount = static_cast<int32_t>(members.size()) - 1;
        }
    }
    members.clear();
}

void ChatChannelInternal::AddMessage(const ChatMessage& message)
{
    messages.push_back(message);
    // Each call adds one line, so dropping one is enough: the 201st pushes out the oldest.
    if (messages.size() > kMaxMessages)
    {
        messages.pop_front();
    }
}

bool ChatChannelInternal::GetUsers(const AccountInternal* account,
                                   std::vector<ProfileInfo>& out) const
{
    out.clear();
    if (!joined)
    {
        return false;
    }
    for (const ChatMember& member : members)
    {
        ProfileInfo profile;
        if (account != nullptr)
        {
            account->GetProfileInfoForUser(member.userID, profile);
        }
        else
        {
            profile.userID = member.userID;
        }
        // Set after the account's look-up, so the channel's name for the user wins over one the
        // account filled in.
        profile.name = member.name;
        out.push_back(std::move(profile));
    }
    return true;
}

void ChatChannelInternal::JoinChannel(ChatService* service, AsyncJobDriver* jobs) const
{
    if (joined)
    {
        // Posted rather than dispatched here, so the caller has returned before its listener hears
        // the answer, as with a join that goes through the service.
        PostLater(
            jobs, "Net::ChatChannelInternal::JoinChannel",
            std::make_unique<JoinChannelEvent>(channelID, kNoChannel, 0, kJoinResultAlreadyJoined));
        return;
    }
    if (service != nullptr)
    {
        StartChatJob(jobs, service->JoinChannelByID(channelID, 0));
    }
}

void ChatChannelInternal::LeaveChannel(ChatService* service, AsyncJobDriver* jobs) const
{
    if (joined)
    {
        if (service != nullptr)
        {
            // The record stays joined until OnLeft, so a second request before then starts another
            // job.
            StartChatJob(jobs, service->LeaveChannel(channelID));
        }
        return;
    }
    PostLater(jobs, "Net::ChatChannelInternal::LeaveChannel",
              std::make_unique<LeaveChannelEvent>(false, channelID));
}

void ChatChannelInternal::Rejoin(ChatService* service, AsyncJobDriver* jobs)
{
    // Unlike OnLeft this keeps memberCount as it was; OnJoined replaces it when the new list
    // arrives. Until then GetUsers answers false.
    members.clear();
    joined = false;
    if (service != nullptr)
    {
        // Asks the service directly with flag 1, where JoinChannel sends 0, so the resulting event
        // can be told from that of a first join.
        StartChatJob(jobs, service->JoinChannelByID(channelID, 1));
    }
}

ChatChannelEntry ChatChannelInternal::ToEntry() const
{
    // A copy for readers: later changes to the record do not reach it, and members and messages
    // are left out.
    ChatChannelEntry entry;
    entry.channelID = channelID;
    entry.channelType = channelType;
    entry.name = name;
    entry.joined = joined;
    entry.memberCount = memberCount;
    return entry;
}
}  // namespace Net
