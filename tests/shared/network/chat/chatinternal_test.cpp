/*
 * Drives Net::ChatInternal by hand: the tests play the platform by calling its update and On...
 * methods directly, then compare what comes out. Output is caught in several places: calls
 * reaching the recording chat service, lines reaching a recording match, raised events, traces,
 * and the channel records themselves. Work that ChatInternal hands to the job driver moves on only
 * when a test steps that driver, so a listener for such an answer has to exist before the
 * stepping. The recorders accumulate, so table-driven tests clear them before each row.
 */
#include "shared/network/core/chatinternal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recordingchatservice.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "support/tracecapture.h"

namespace
{
using chattest::HeardEvents;
using chattest::RecordingChatService;
using testsupport::TraceCapture;

// Turns match chat calls into text in call order, so a test can compare them the same way as the
// service's recorded calls.
class ChatMatch : public Net::NoMatch
{
public:
    void SendChatToPlayer(uint64_t userID, uint8_t flag, const std::u16string& text) override
    {
        // The brackets keep leading and trailing blanks visible in a comparison: user 5, flag 2
        // and "hi" plus a tab give "player 5 2 [hi\t]".
        lines.push_back("player " + std::to_string(userID) + " " + std::to_string(flag) + " [" +
                        base::Utf16ToUtf8(text) + "]");
    }
    void SendChatToAll(uint8_t flag, const std::u16string& text) override
    {
        lines.push_back("all " + std::to_string(flag) + " [" + base::Utf16ToUtf8(text) + "]");
    }
    std::vector<std::string> lines;
};

class MatchManager : public Net::NetworkManager
{
public:
    // Hands out the address of a member, so the match lives exactly as long as the manager and is
    // never null.
    Net::MatchInterface* GetMatchInterface() override { return &match; }
    ChatMatch match;
};

// Builds a list entry as the platform would deliver it. The joined flag is not set here, so a test
// expecting a joined channel must set it on the result.
Net::ChatChannelEntry Channel(uint64_t id, std::u16string name, int32_t members = 0)
{
    Net::ChatChannelEntry entry;
    entry.channelID = id;
    entry.channelType = 1;
    entry.name = std::move(name);
    entry.memberCount = members;
    return entry;
}

class ChatInternalTest : public ::testing::Test
{
protected:
    ChatInternalTest() : chat(Net::ChatLinks{&service, &jobs, &account, &manager}) {}

    // Runs the job driver until nothing asks to run.
    void RunJobs()
    {
        // Stops as soon as Step returns false; the limit of 20 passes keeps a job that never
        // finishes from hanging the test.
        for (int32_t pass = 0; pass < 20 && jobs.Step(false); ++pass)
        {
        }
    }

    RecordingChatService service;
    Net::AsyncJobDriver jobs;
    Net::AccountInternal account{nullptr, nullptr};
    MatchManager manager;
    // Declared after everything its links point to, so it is constructed last and destroyed first;
    // moving it up would let it outlive the service, driver, account or manager.
    Net::ChatInternal chat;
};

// Lines lose their leading and trailing spaces; a line of nothing but spaces is not sent.
TEST_F(ChatInternalTest, LinesAreTrimmedAndBlankLinesNotSent)
{
    enum Road
    {
        kChannelText,
        kWhisperByID,
        kMatchToPlayer,
        kMatchToAll,
    };
    struct Case
    {
        Road road;
        std::u16string text;
        std::string sent;  // empty: nothing
    };
    const Case cases[] = {
        {kChannelText, u"  hello world  ", "SendText 7 3 [hello world] []"},
        {kChannelText, u"   ", ""},
        {kChannelText, u"", ""},
        {kWhisperByID, u" gg ", "SendWhisper 5 [] [gg] []"},
        {kWhisperByID, u"    ", ""},
        {kMatchToPlayer, u" hi\t", "player 5 2 [hi\t]"},  // spaces only
        {kMatchToPlayer, u" ", ""},
        {kMatchToAll, u"gl hf ", "all 2 [gl hf]"},
        {kMatchToAll, u"  ", ""},
    };
    for (const Case& c : cases)
    {
        // Fixture and recorders are shared by all rows; without clearing, a blank row would still
        // see the line sent by the row before it.
        service.calls.clear();
        manager.match.lines.clear();
        switch (c.road)
        {
            case kChannelText:
                chat.SendChannelText(7, 3, c.text);
                break;
            case kWhisperByID:
                chat.SendWhisperByID(5, c.text);
                break;
            case kMatchToPlayer:
                chat.SendMatchChatToPlayer(5, 2, c.text);
                break;
            case kMatchToAll:
                chat.SendMatchChatToAll(2, c.text);
                break;
        }
        // Both recorders are joined into one list, so a line that took the wrong road, or both
        // roads, fails the row too.
        std::vector<std::string> sent = service.calls;
        sent.insert(sent.end(), manager.match.lines.begin(), manager.match.lines.end());
        // An empty expectation has to become an empty list; a list holding one empty string would
        // not equal "nothing sent".
        EXPECT_EQ(sent,
                  c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sent})
            << base::Utf16ToUtf8(c.text);
    }
}

TEST_F(ChatInternalTest, WhispersFindTheOtherHalfOfTheRecipientAndPassTheFilter)
{
    // Each cache is filled in one direction only: Bob can be resolved from name to 42, Carol from
    // 43 to her name. Dave and 44 are in neither, and their whispers still go out with the missing
    // half as 0 or empty.
    account.GetUserIDCache().Store(u"Bob", 42);
    account.GetUserNameCache().Store(43, u"Carol");
    // Has an effect only in the row that enables the filter: " bad news " is trimmed and each
    // letter of the listed word is starred, giving "*** news".
    chat.SetFilteredWords({u"bad"});
    struct Case
    {
        bool filter;
        uint64_t userID;
        std::u16string name;
        std::u16string message;
        std::string sent;
    };
    const Case cases[] = {
        {false, 0, u"Bob", u"hello", "SendWhisper 42 [Bob] [hello] []"},
        {false, 0, u"Dave", u"hello", "SendWhisper 0 [Dave] [hello] []"},  // unknown name
        {false, 43, u"", u"hello", "SendWhisper 43 [Carol] [hello] []"},
        {false, 44, u"", u"hello", "SendWhisper 44 [] [hello] []"},
        {false, 43, u"", u"bad news", "SendWhisper 43 [Carol] [bad news] []"},
        {true, 43, u"", u" bad news ", "SendWhisper 43 [Carol] [*** news] []"},
    };
    for (const Case& c : cases)
    {
        service.calls.clear();
        chat.SetFilterEnabled(c.filter);
        // A user ID of 0 marks a row that whispers by name.
        if (c.userID == 0)
        {
            chat.SendWhisperByName(c.name, c.message);
        }
        else
        {
            chat.SendWhisperByID(c.userID, c.message);
        }
        EXPECT_EQ(service.calls, std::vector<std::string>{c.sent});
    }
    // Holds because the last row switches the filter on; a new row appended with the filter off
    // would break this check.
    EXPECT_TRUE(chat.IsFilterEnabled());
}

TEST_F(ChatInternalTest, TheChannelListMergesIntoTheRecords)
{
    chat.UpdateChannels({Channel(1, u"one", 1), Channel(2, u"two", 2), Channel(3, u"three")});
    chat.OnChannelJoined(2, {{10, u"ash"}, {11, u"ember"}});
    chat.OnChannelMessage({10, u"ash", u"hi", 2, 0});
    // The platform's own channels are added when the list is read, and do not become records.
    service.ownChannels = {Channel(99, u"#Match")};
    // The joined channel keeps its state and takes the list's values; a gone one is removed.
    chat.UpdateChannels({Channel(4, u"four"), Channel(2, u"deux", 5), Channel(1, u"one", 1)});
    std::vector<Net::ChatChannelEntry> channels;
    ASSERT_TRUE(chat.GetChannels(channels));
    // The member count is 5 from the new list, not the two users given at the join.
    Net::ChatChannelEntry joined = Channel(2, u"deux", 5);
    joined.joined = true;
    // Order is part of the comparison: the list arrived as 4, 2, 1 but is read back as 1, 2, 4,
    // with the platform's own channel last.
    EXPECT_EQ(channels,
              (std::vector<Net::ChatChannelEntry>{Channel(1, u"one", 1), joined,
                                                  Channel(4, u"four"), Channel(99, u"#Match")}));
    EXPECT_TRUE(chat.IsUserInChannel(2, 11));
    EXPECT_FALSE(chat.IsUserInChannel(4, 11));
    std::vector<Net::ChatMessage> messages;
    EXPECT_TRUE(chat.GetChannelMessages(2, messages));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(chat.GetChannelMessages(1, messages));  // not joined
    std::u16string name;
    EXPECT_TRUE(chat.GetChannelName(4, name));
    EXPECT_EQ(name, u"four");
    EXPECT_FALSE(chat.GetChannelName(99, name));  // the platform's own: no record

    // An empty list removes every record, including the joined one.
    chat.UpdateChannels({});
    EXPECT_TRUE(chat.GetChannelRecords().empty());
    EXPECT_FALSE(chat.IsChannelJoined(2));
}

TEST_F(ChatInternalTest, UnknownChannelsGoToThePlatformAndRecordsToTheirOwnRequests)
{
    chat.UpdateChannels({Channel(1, u"one")});
    chat.OnChannelJoined(1, {});
    chat.JoinChannel(1);   // joined: answered later, no job
    chat.JoinChannel(8);   // unknown
    chat.LeaveChannel(9);  // unknown
    chat.JoinChannelByName(u"Trade");
    chat.JoinDefaultChannel();
    chat.SetDefaultChannelNames({u"General", u"Trade"});
    EXPECT_EQ(service.calls, (std::vector<std::string>{
                                 "JoinChannelByID 8 0", "LeaveChannel 9", "JoinChannelByName Trade",
                                 "JoinDefaultChannel", "SetPublicChannels 2"}));
    // Must exist before the jobs run, since the answer for the already joined channel is raised
    // during them. Exactly one event also shows that the other requests raised no join event here.
    HeardEvents<Net::JoinChannelEvent> joins;
    RunJobs();
    ASSERT_EQ(joins.events.size(), 1u);
    EXPECT_EQ(joins.events[0].resultCode, Net::kJoinResultAlreadyJoined);
}

TEST_F(ChatInternalTest, AMemberLeavingIsReportedAndAStrangerTraced)
{
    // The IDs need more than 32 bits and their halves differ, so a truncated ID or swapped halves
    // in the trace would show: 0x300000004 prints as 00000003:00000004.
    chat.UpdateChannels({Channel(0x100000002ull, u"one")});
    chat.OnChannelJoined(0x100000002ull, {{1, u"ash"}});
    chat.OnUserJoinedChannel(0x100000002ull, {0x300000004ull, u"ember"});
    // Joining twice must not count twice: ash and ember make 2 members.
    chat.OnUserJoinedChannel(0x100000002ull, {0x300000004ull, u"ember"});
    chat.RenameUser(0x300000004ull, u"cinder");
    EXPECT_EQ(chat.GetChannelRecords().front().memberCount, 2);
    HeardEvents<Net::UserLeftChannelEvent> left;
    TraceCapture traces;
    chat.OnUserLeftChannel({0x300000004ull, u"cinder"}, 0x100000002ull, 7);
    // The user is already gone, so this call yields the trace and no second event.
    chat.OnUserLeftChannel({0x300000004ull, u"cinder"}, 0x100000002ull, 7);
    chat.OnUserLeftChannel({1, u"ash"}, 5, 7);  // no such channel
    ASSERT_EQ(left.events.size(), 1u);
    EXPECT_EQ(left.events[0].kind, Net::kListenerChat);
    EXPECT_EQ(left.events[0].type, Net::kChatEventUserLeftChannel);
    EXPECT_EQ(left.events[0].succeeded, 1);
    EXPECT_EQ(left.events[0].userID, 0x300000004ull);
    EXPECT_EQ(left.events[0].userName, u"cinder");
    EXPECT_EQ(left.events[0].channelID, 0x100000002ull);
    EXPECT_EQ(left.events[0].reason, 7);
    EXPECT_EQ(traces.Count("Asked to remove user 00000003:00000004 :cinder that doesn't exist"),
              1u);
    EXPECT_EQ(traces.Count("Asked to remove user 00000000:00000001 :ash that doesn't exist"), 1u);
}

TEST_F(ChatInternalTest, AReconnectRejoinsTheJoinedChannelsAndALogoutLeavesThem)
{
    chat.UpdateChannels({Channel(1, u"one"), Channel(2, u"two"), Channel(3, u"three")});
    chat.OnChannelJoined(1, {{10, u"ash"}});
    chat.OnChannelJoined(3, {{10, u"ash"}});
    chat.LeaveAllChannels();
    // Channel 2 was not joined, so it is neither left here nor rejoined below.
    EXPECT_EQ(service.calls, (std::vector<std::string>{"LeaveChannel 1", "LeaveChannel 3"}));
    service.calls.clear();
    // Both channels are still rejoined after the leave requests, so asking to leave does not by
    // itself clear the joined state.
    chat.OnReconnected();
    EXPECT_EQ(service.calls,
              (std::vector<std::string>{"JoinChannelByID 1 1", "JoinChannelByID 3 1"}));
    // The old state is dropped at the reconnect, before any rejoin has been answered.
    EXPECT_FALSE(chat.IsChannelJoined(1));
    EXPECT_FALSE(chat.IsUserInChannel(1, 10));
    EXPECT_EQ(chat.GetChannelCache().Find()->GetState(), Net::kCacheStateUnknown);
}

TEST_F(ChatInternalTest, ThePlayerCountIsKnownOnlyOnceThePlatformToldIt)
{
    // A value the platform does not report, to show that a failed call leaves the output
    // untouched.
    uint64_t count = 99;
    EXPECT_FALSE(chat.GetNumberOfCurrentPlayers(count));
    EXPECT_EQ(count, 99u);
    service.players = 12;
    EXPECT_TRUE(chat.GetNumberOfCurrentPlayers(count));
    EXPECT_EQ(count, 12u);
}

TEST_F(ChatInternalTest, WhispersToSeveralUsersRaiseTheirEventOnceTheJobsAreDone)
{
    struct Case
    {
        bool answersJobs;
        int32_t jobSteps;
        int32_t passesBeforeEvent;  // the pass that raises the event
    };
    const Case cases[] = {
        {true, 3, 6},   // the whisper jobs run passes 2 to 4; then waiting ends, then finishing
        {false, 0, 3},  // no whisper jobs: sending, waiting, finishing
    };
    for (const Case& c : cases)
    {
        service.calls.clear();
        service.answersJobs = c.answersJobs;
        service.jobSteps = c.jobSteps;
        HeardEvents<Net::LeaveChannelEvent> done;
        TraceCapture traces;
        // Ownership of the event passes to the chat, which raises it later. Its type does not
        // matter to the whispers; 77 shows that the caller's own event comes back.
        chat.SendWhispers({5, 6}, u"AS:PartyMsg", u"ready?",
                          std::make_unique<Net::LeaveChannelEvent>(true, 77));
        int32_t passes = 0;
        while (done.events.empty() && passes < 20)
        {
            // Steps one pass at a time, so the final count is the number of the pass that raised
            // the event.
            jobs.Step(false);
            ++passes;
        }
        EXPECT_EQ(passes, c.passesBeforeEvent);
        EXPECT_EQ(service.calls,
                  (std::vector<std::string>{"SendWhisper 5 [] [ready?] [AS:PartyMsg]",
                                            "SendWhisper 6 [] [ready?] [AS:PartyMsg]"}));
        EXPECT_EQ(traces.Count("Sending encoded message ; [ready?], to [5]"), 1u);
        EXPECT_EQ(traces.Count("Sending encoded message ; [ready?], to [6]"), 1u);
        ASSERT_EQ(done.events.size(), 1u);
        EXPECT_EQ(done.events[0].channelID, 77u);
        // Further passes must not raise the event again, and they drain the driver before the next
        // row counts its own passes.
        RunJobs();
        EXPECT_EQ(done.events.size(), 1u);
    }
}

TEST(ChatInternalWithoutPlatformTest, NothingIsSentAndNothingBreaks)
{
    Net::ChatInternal chat;
    // Works without a platform, so the join and leave below concern a channel that has a record.
    chat.UpdateChannels({Channel(1, u"one")});
    chat.JoinChannel(1);
    chat.LeaveChannel(1);
    chat.SendChannelText(1, 0, u"hi");
    chat.SendWhisperByName(u"Bob", u"hi");
    chat.SendMatchChatToAll(0, u"hi");
    chat.SendPartyChatToPlayer(1, 2, u"hi");
    chat.SendWhispers({1}, u"tag", u"hi", std::make_unique<Net::LeaveChannelEvent>(true, 1));
    // Starts with two entries so the check for empty proves that a failed call clears the list.
    std::vector<Net::ProfileInfo> users(2);
    EXPECT_FALSE(chat.GetChannelUsers(1, users));
    EXPECT_TRUE(users.empty());
    uint64_t count = 0;
    EXPECT_FALSE(chat.GetNumberOfCurrentPlayers(count));
}
}  // namespace
