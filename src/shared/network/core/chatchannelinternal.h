#pragma once

// The chat object's record of one online channel: whether the local user is in it, its members
// and its newest lines. Joining and leaving go through jobs of the platform's chat service; a
// request that finds the record in the wanted state already answers with an event on the next
// pass of the job driver, so every request ends in exactly one event. Main thread.

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace Net
{
class AccountInternal;
class AsyncJobDriver;
class ChatInternal;

// Hands a job to the driver, which owns it from then on; no job or no driver does nothing (the
// job is destroyed).
void StartChatJob(AsyncJobDriver* jobs, OwnedJob job);

// The base of the platform's join jobs: the channel asked for (all ones for a join by name)
// and the rejoin flag the job's JoinChannelEvent carries.
class JoinChannelAsyncJob : public AsyncJob
{
public:
    JoinChannelAsyncJob(std::string name, uint64_t requestedID, uint8_t flag)
        : AsyncJob(std::move(name)), m_requestedID(requestedID), m_flag(flag)
    {
    }

    uint64_t GetRequestedID() const { return m_requestedID; }
    uint8_t GetFlag() const { return m_flag; }

private:
    uint64_t m_requestedID;
    uint8_t m_flag;
};

// The base of the platform's leave jobs.
class LeaveChannelAsyncJob : public AsyncJob
{
public:
    LeaveChannelAsyncJob(std::string name, uint64_t channelID)
        : AsyncJob(std::move(name)), m_channelID(channelID)
    {
    }

    uint64_t GetChannelID() const { return m_channelID; }

private:
    uint64_t m_channelID;
};

// A join job ends here: a join that succeeded (code 0) marks the channel joined with its
// members in the chat object (null: nobody to tell), then JoinChannelEvent reports the outcome.
// Answers kJobFinished.
JobState CompleteChannelJoin(ChatInternal* chat, int32_t resultCode, const JoinChannelAsyncJob& job,
                             uint64_t channelID, const std::vector<ChatMember>& members);

class ChatChannelInternal
{
public:
    static constexpr size_t kMaxMessages = 200;

    ChatChannelInternal(std::u16string channelName, uint64_t id, int32_t type, int32_t count);

    // Members: no two with one user id; adding or removing sets memberCount to their number
    // (adding a known user changes nothing). RemoveMember answers whether the user was one.
    void AddMember(const ChatMember& member);
    bool RemoveMember(const ChatMember& member);
    bool HasMember(uint64_t userID) const;
    void RenameMember(const ChatMember& member);
    // The local user joined with these members.
    void OnJoined(const std::vector<ChatMember>& channelMembers);
    // The local user left: the members go; a joined record counts the others that stay.
    void OnLeft();
    // The history keeps the newest kMaxMessages lines.
    void AddMessage(const ChatMessage& message);
    // The members as profiles, with their channel names; false (out empty) when not joined.
    bool GetUsers(const AccountInternal* account, std::vector<ProfileInfo>& out) const;

    // Requests through the platform's jobs, run by `jobs`.
    void JoinChannel(ChatService* service, AsyncJobDriver* jobs) const;
    void LeaveChannel(ChatService* service, AsyncJobDriver* jobs) const;
    // After a reconnect: forgets the members and joins again (rejoin flag set).
    void Rejoin(ChatService* service, AsyncJobDriver* jobs);

    // The record as a channel entry.
    ChatChannelEntry ToEntry() const;

    std::vector<ChatMember> members;
    std::deque<ChatMessage> messages;  // oldest first
    int32_t memberCount;
    std::u16string name;
    uint64_t channelID;
    int32_t channelType;
    bool joined = false;
};
}  // namespace Net
