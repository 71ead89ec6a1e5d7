/*
 * Checks the record kept for one chat channel: its message history, its members and their count,
 * and its answers to join, leave and rejoin requests. Requests run against a RecordingChatService
 * that notes the platform calls and an AsyncJobDriver whose step releases queued answers, while
 * HeardEvents gathers the resulting events. The last test enters from the other end and completes
 * a platform join on the ChatInternal that owns the record. The member count is stored apart from
 * the member list and may differ from it, so many checks look at both.
 */
#include "shared/network/core/chatchannelinternal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recordingchatservice.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/chatinternal.h"

namespace
{
using chattest::HeardEvents;
using chattest::RecordingChatService;

constexpr uint64_t kChannel = 0x110000000000002Aull;
// All 64 bits set; the channelID expected in the event of a join request that was turned down as
// already joined.
constexpr uint64_t kNoChannel = ~uint64_t{0};

// Ids run from 1 and the name ends in the same digit: Members(2) gives user1 and user2. The digit
// is a single character, so count has to stay at 9 or below.
std::vector<Net::ChatMember> Members(int32_t count)
{
    std::vector<Net::ChatMember> members;
    for (int32_t i = 1; i <= count; ++i)
    {
        members.push_back({static_cast<uint64_t>(i),
                           u"user" + std::u16string(1, static_cast<char16_t>(u'0' + i))});
    }
    return members;
}

// A join job of the platform, finished as soon as stepped.
class JoinJob : public Net::JoinChannelAsyncJob
{
public:
    using JoinChannelAsyncJob::JoinChannelAsyncJob;
    Net::JobState Process() override { return Net::kJobFinished; }
};

TEST(ChatChannelInternalTest, TheHistoryKeepsTheNewest200Lines)
{
    Net::ChatChannelInternal record(u"General", kChannel, 1, 0);
    // One line more than the history holds: adding line201 pushes out line1, which leaves line2 at
    // the front.
    for (int32_t i = 1; i <= 201; ++i)
    {
        Net::ChatMessage message;
        message.text = std::u16string(u"line") + base::Utf8ToUtf16(std::to_string(i));
        message.channelID = kChannel;
        record.AddMessage(message);
    }
    ASSERT_EQ(record.messages.size(), 200u);
    EXPECT_EQ(record.messages.front().text, u"line2");
    EXPECT_EQ(record.messages.back().text, u"line201");
}

TEST(ChatChannelInternalTest, MembersAreKeptOncePerUserAndCounted)
{
    Net::ChatChannelInternal record(u"General", kChannel, 1, 9);  // the list's count
    record.AddMember({1, u"ash"});
    // The first added member replaces the listed 9 with the size of the member list.
    EXPECT_EQ(record.memberCount, 1);
    // Set by hand to a value the list cannot give: if the repeated add recounted, 7 would turn
    // back into 1.
    record.memberCount = 7;
    record.AddMember({1, u"other name"});  // a known user changes nothing
    EXPECT_EQ(record.memberCount, 7);
    EXPECT_EQ(record.members, (std::vector<Net::ChatMember>{{1, u"ash"}}));
    record.AddMember({2, u"ember"});
    // Recounted from the list, not raised by one: 2, where 7 + 1 would give 8.
    EXPECT_EQ(record.memberCount, 2);
    record.RenameMember({2, u"cinder"});
    EXPECT_TRUE(record.HasMember(2));
    // User 3 is not in the list, and sharing the name of user 2 does not make a match.
    EXPECT_FALSE(record.RemoveMember({3, u"cinder"}));
    EXPECT_TRUE(record.RemoveMember({1, u""}));  // by id
    EXPECT_EQ(record.members, (std::vector<Net::ChatMember>{{2, u"cinder"}}));
    EXPECT_EQ(record.memberCount, 1);
}

TEST(ChatChannelInternalTest, LeavingEmptiesTheMembersAndCountsTheOthers)
{
    struct Case
    {
        bool joined;
        int32_t members;
        int32_t countBefore;
        int32_t countAfter;
    };
    const Case cases[] = {
        {true, 5, 5, 4},   // the local user was one of them
        {false, 5, 7, 7},  // not joined: only the members go
        {true, 0, 3, 3},   // joined without members: the count stays
    };
    for (const Case& c : cases)
    {
        Net::ChatChannelInternal record(u"General", kChannel, 1, 0);
        // The fields are set directly, not through OnJoined, so that the count can differ from the
        // list, as with 5 members and a count of 7.
        record.members = Members(c.members);
        record.joined = c.joined;
        record.memberCount = c.countBefore;
        record.OnLeft();
        EXPECT_FALSE(record.joined);
        EXPECT_TRUE(record.members.empty());
        EXPECT_EQ(record.memberCount, c.countAfter) << c.joined << " " << c.members;
    }
}

TEST(ChatChannelInternalTest, UsersAreListedOnlyForAJoinedChannel)
{
    Net::AccountInternal account(nullptr, nullptr);
    // A different name from the one in the member list, so the last check shows which of the two
    // is used.
    account.GetUserNameCache().Store(2, u"cached name");
    // Starts with one entry, so the refused call is seen to empty the output and not just leave it
    // alone.
    std::vector<Net::ProfileInfo> users(1);
    Net::ChatChannelInternal record(u"General", kChannel, 1, 0);
    record.members = Members(2);
    EXPECT_FALSE(record.GetUsers(&account, users));
    EXPECT_TRUE(users.empty());
    record.joined = true;
    ASSERT_TRUE(record.GetUsers(&account, users));
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].userID, 1u);
    EXPECT_EQ(users[1].userID, 2u);
    EXPECT_EQ(users[1].name, u"user2");  // the channel's name for the member
}

// Every join or leave request ends in exactly one event or one platform job.
TEST(ChatChannelInternalTest, RequestsInTheWantedStateAnswerOneUpdateLater)
{
    enum Request
    {
        kJoin,
        kLeave,
        kRejoin,
    };
    struct Case
    {
        Request request;
        bool joined;
        std::vector<std::string> calls;
        int32_t joinCode;  // -1: no JoinChannelEvent
        bool leaveEvent;
    };
    // The last number of a recorded JoinChannelByID call is 0 for a plain join and 1 for a rejoin.
    // A row expects either a platform call or an event, never both.
    const Case cases[] = {
        {kJoin, true, {}, Net::kJoinResultAlreadyJoined, false},
        {kJoin, false, {"JoinChannelByID " + std::to_string(kChannel) + " 0"}, -1, false},
        {kLeave, false, {}, -1, true},
        {kLeave, true, {"LeaveChannel " + std::to_string(kChannel)}, -1, false},
        {kRejoin, true, {"JoinChannelByID " + std::to_string(kChannel) + " 1"}, -1, false},
    };
    for (const Case& c : cases)
    {
        RecordingChatService service;
        Net::AsyncJobDriver jobs;
        HeardEvents<Net::JoinChannelEvent> joins;
        HeardEvents<Net::LeaveChannelEvent> leaves;
        Net::ChatChannelInternal record(u"General", kChannel, 1, 0);
        if (c.joined)
        {
            // Gives the record three members, so the rejoin case has something to clear.
            record.OnJoined(Members(3));
        }
        switch (c.request)
        {
            case kJoin:
                record.JoinChannel(&service, &jobs);
                break;
            case kLeave:
                record.LeaveChannel(&service, &jobs);
                break;
            case kRejoin:
                record.Rejoin(&service, &jobs);
                // Rejoin drops the joined state and the members at once, before the platform has
                // answered.
                EXPECT_FALSE(record.joined);
                EXPECT_TRUE(record.members.empty());
                break;
        }
        EXPECT_EQ(service.calls, c.calls);
        EXPECT_TRUE(joins.events.empty());  // nothing inside the call
        EXPECT_TRUE(leaves.events.empty());
        // Releases the answers queued by requests that were already in the wanted state; those
        // passed to the service still have no event after it.
        jobs.Step(false);
        if (c.joinCode >= 0)
        {
            ASSERT_EQ(joins.events.size(), 1u);
            const Net::JoinChannelEvent& event = joins.events[0];
            // Being in the channel already is reported as not succeeded. The asked id stays in
            // requestedID, while channelID names no channel.
            EXPECT_EQ(event.succeeded, 0);
            EXPECT_EQ(event.requestedID, kChannel);
            EXPECT_EQ(event.channelID, kNoChannel);
            EXPECT_EQ(event.rejoin, 0);
            EXPECT_EQ(event.resultCode, c.joinCode);
        }
        else
        {
            EXPECT_TRUE(joins.events.empty());
        }
        ASSERT_EQ(leaves.events.size(), c.leaveEvent ? 1u : 0u);
        if (c.leaveEvent)
        {
            // Leaving a channel that was not joined is likewise answered as not succeeded, but
            // with the real channel id.
            EXPECT_EQ(leaves.events[0].succeeded, 0);
            EXPECT_EQ(leaves.events[0].channelID, kChannel);
        }
    }
}

TEST(ChatChannelInternalTest, ACompletedJoinMarksTheChannelOnlyOnSuccess)
{
    struct Case
    {
        int32_t code;
        bool joined;
    };
    const Case cases[] = {{Net::kJoinResultJoined, true}, {Net::kJoinResultFailed, false}};
    for (const Case& c : cases)
    {
        Net::ChatInternal chat;
        // The 4 is the listed member count: a failed join keeps it, a successful one replaces it
        // with the 2 members handed over.
        chat.UpdateChannels({{kChannel, 1, u"General", false, 4}});
        HeardEvents<Net::JoinChannelEvent> joins;
        // Never stepped here; it only carries the request. The rejoin value of 1 expected in the
        // event comes from this job, as no other argument holds it.
        const JoinJob job("JoinChannelAsyncJob", kChannel, 1);
        EXPECT_EQ(Net::CompleteChannelJoin(&chat, c.code, job, kChannel, Members(2)),
                  Net::kJobFinished);
        const Net::ChatChannelInternal& record = chat.GetChannelRecords().front();
        EXPECT_EQ(record.joined, c.joined);
        EXPECT_EQ(record.members.size(), c.joined ? 2u : 0u);
        EXPECT_EQ(record.memberCount, c.joined ? 2 : 4);
        // Heard as soon as the completion returns, with no driver step in between.
        ASSERT_EQ(joins.events.size(), 1u);
        const Net::JoinChannelEvent& event = joins.events[0];
        EXPECT_EQ(event.succeeded, c.joined ? 1 : 0);
        EXPECT_EQ(event.type, Net::kChatEventJoinChannel);
        EXPECT_EQ(event.requestedID, kChannel);
        // Holds the channel id passed to the completion even when the join failed, unlike the
        // already-joined answer in the test above.
        EXPECT_EQ(event.channelID, kChannel);
        EXPECT_EQ(event.rejoin, 1);
        EXPECT_EQ(event.resultCode, c.code);
    }
}
}  // namespace
