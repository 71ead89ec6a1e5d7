// The party's messages: the host's authority in the dispatcher, chat, the record's
// distribution under quick changes, the forwarded swap messages, and host migration.

#include <gtest/gtest.h>

#include "shared/network/party/partyfixture.h"
#include "support/tracecapture.h"

namespace partytest
{
namespace
{
// An event's user field is compared with these, so the three must differ for a check to tell one
// sender from another.
constexpr uint64_t kHostUser = 0x2200000001;
constexpr uint64_t kFirstUser = 0x2200000002;
constexpr uint64_t kSecondUser = 0x2200000003;

class PartyMessagesTest : public PartyFixture
{
protected:
    // Called by a test itself rather than from SetUp, because one test needs a party of two and
    // builds its own. Host must come before Join, which adds members to the party the host has
    // opened.
    void SetUpParty()
    {
        host = &AddMachine(kHostUser);
        first = &AddMachine(kFirstUser);
        second = &AddMachine(kSecondUser);
        Host(*host);
        Join(*host, {first, second});
    }
    // Writes a complete record as message bytes, so a test can copy the host's record, change a
    // few fields and deliver it as if it had crossed the network.
    static std::vector<uint8_t> InfoMessage(const Net::PartyInfo& info)
    {
        return Message(Net::PMT_PartyInfo, [&info](MessageBuffer& out) { info.Write(out); });
    }
    // The station ID goes into both the station and its single member, so the two agree as they
    // would in a real record.
    static Net::PartyStationInfo StationOf(uint64_t stationID, uint64_t userID)
    {
        Net::PartyStationInfo station;
        station.stationID = stationID;
        Net::PartyMemberInfo member;
        member.userID = userID;
        member.stationID = stationID;
        member.name = u"guest";
        station.members.push_back(member);
        return station;
    }

    // Null until a test adds its machines. In the two-machine test `second` stays null and must
    // not be used there.
    Machine* host = nullptr;
    Machine* first = nullptr;
    Machine* second = nullptr;
};

// Records and answers only the host may send, messages only the host takes, and messages that
// claim to come from the receiver itself are dropped, whatever their body.
TEST_F(PartyMessagesTest, TheDispatcherKeepsTheHostsAuthority)
{
    SetUpParty();
    // The higher change number keeps the record from being refused as old. The same message is
    // accepted from the host at the end of the test, which shows that the sender alone decided the
    // refusals.
    Net::PartyInfo forged = *host->Info();
    forged.changeNumber += 10;
    forged.advertisement.customText = "forged";
    Net::PartySwapRequest swap;
    swap.requestID = 4;
    Net::PartySwapReply reply;
    reply.requestID = 4;
    reply.reply = 1;
    // Both fields are present, so the member's refusal cannot be blamed on a body that ends too
    // soon.
    const auto ack = Message(Net::PMT_PartyInfoAck,
                             [](MessageBuffer& out)
                             {
                                 out.WriteUInt64(1);
                                 out.WriteUInt32(3);
                             });
    struct Case
    {
        const char* name;
        Machine* target;
        uint64_t sender;
        std::vector<uint8_t> message;
        std::string trace;
    };
    // The slot request and the swap answer carry no body at all, yet the expected trace is the
    // dispatcher's and not a "corrupt" one: authority is checked before the body is read. The
    // number in each trace is the packet type as sent.
    const std::vector<Case> cases = {
        {"a record from a member", first, second->Station(), InfoMessage(forged),
         "Rejecting packet type 2 from bogus host"},
        {"a migration notice from a member", first, second->Station(),
         Message(Net::PMT_HostMigrationComplete_To_Everyone,
                 [](MessageBuffer& out) { out.WriteNarrowString("lan://127.0.0.1:1"); }),
         "Rejecting packet type 4 from bogus host"},
        {"a swap request from a member", second, first->Station(),
         Message(Net::PMT_PlayerSlotRequest, [&swap](MessageBuffer& out) { swap.Write(out); }),
         "Rejecting packet type 6 from bogus host"},
        {"a swap reply from a member", second, first->Station(),
         Message(Net::PMT_PlayerSwapSlotReply_To_Player,
                 [&reply](MessageBuffer& out) { reply.Write(out); }),
         "Rejecting packet type 8 from bogus host"},
        {"an acknowledgement reaching a member", first, second->Station(), ack,
         "Rejecting packet type 3 to host"},
        {"a slot request reaching a member", second, first->Station(),
         Message(Net::PMT_PartySlotRequestInfo), "Rejecting packet type 5 to host"},
        {"a swap answer reaching a member", first, host->Station(),
         Message(Net::PMT_PlayerSwapSlotReply_To_Host), "Rejecting packet type 7 to host"},
        {"a chat line from ourselves", host, host->Station(),
         Message(Net::PMT_PartyChatText,
                 [](MessageBuffer& out)
                 {
                     // The line names a user who really is on the sending station, so the only
                     // thing wrong with it is that sender and receiver are the same.
                     out.WriteUInt64(kHostUser);
                     out.WritePrefixedWideString(u"echo");
                 }),
         "Rejecting packet type 0 that claims to come from ourself"},
        {"a record from ourselves", first, first->Station(), InfoMessage(forged),
         "Rejecting packet type 2 from bogus host"},
    };
    for (const Case& test : cases)
    {
        // A copy, not a reference, since the comparison after Deliver would otherwise set the
        // record against itself.
        const Net::PartyInfo before = *test.target->Info();
        const size_t eventsBefore = events.entries.size();
        // The filter is the wording shared by the whole table. A count of one therefore also rules
        // out a second refusal of another kind, and the text check below then tells which refusal
        // it was.
        testsupport::TraceCapture trace("Rejecting packet type");
        Deliver(*test.target, test.sender, test.message);
        ASSERT_EQ(trace.Size(), 1u) << test.name;
        EXPECT_NE(trace.Lines()[0].find(test.trace), std::string::npos)
            << test.name << ": " << trace.Lines()[0];
        EXPECT_EQ(test.target->Info()->changeNumber, before.changeNumber) << test.name;
        EXPECT_EQ(test.target->Info()->advertisement.customText, before.advertisement.customText)
            << test.name;
        // The log is shared by the machines, so its total length shows that the refused message
        // raised no event on the target or elsewhere.
        EXPECT_EQ(events.entries.size(), eventsBefore) << test.name;
    }
    // A member names itself in its refusal.
    testsupport::TraceCapture own("Rejecting packet type 3 to host");
    Deliver(*first, second->Station(), ack);
    char id[32];
    // Only the low 32 bits of the station ID are printed, as eight hex digits after a fixed zero
    // half. The text is 6 + 8 + 1 + 8 = 23 characters, which with its terminator fits the 32-byte
    // buffer.
    std::snprintf(id, sizeof(id), "we're 00000000:%08x", static_cast<uint32_t>(first->Station()));
    ASSERT_EQ(own.Size(), 1u);
    EXPECT_NE(own.Lines()[0].find(id), std::string::npos) << own.Lines()[0];

    // Too short, another party's, or carried by another session: dropped without a word.
    testsupport::TraceCapture quiet("Accepted partyInfo");
    const std::vector<uint8_t> whole = InfoMessage(forged);
    Deliver(*first, host->Station(), std::vector<uint8_t>(whole.begin(), whole.begin() + 11));
    auto other = InfoMessage(forged);
    // Flipping one bit at offset 4 changes the party the message names and leaves its length and
    // body as they were.
    other[4] ^= 1;
    Deliver(*first, host->Station(), other);
    // Dispatch is called directly because the session has to be the wrong one here, while the
    // sender and the bytes are good.
    first->party->Dispatch(host->Station(), InfoMessage(forged), &second->Session());
    EXPECT_EQ(quiet.Size(), 0u);
    EXPECT_EQ(first->Info()->advertisement.customText, "");
    // The host's own record is taken.
    Deliver(*first, host->Station(), InfoMessage(forged));
    EXPECT_EQ(quiet.Size(), 1u);
    EXPECT_EQ(first->Info()->advertisement.customText, "forged");
}

TEST_F(PartyMessagesTest, ChatReachesEveryOtherStation)
{
    // One member sends text and the other sends data, so each kind has one sender and two
    // receivers, and the sender's own log can be checked for an echo.
    SetUpParty();
    first->party->SendPartyText(kParty, u"hello party");
    second->party->SendPartyData(kParty, {1, 2, 3});
    Run(500);
    for (Machine* machine : {host, second})
    {
        // Events are logged by machine index, so the count is per receiver. Exactly one means that
        // the host did not pass the line on a second time.
        const auto lines = events.Of(IndexOf(*machine), Net::PET_ReceivedPartyText);
        ASSERT_EQ(lines.size(), 1u) << IndexOf(*machine);
        EXPECT_EQ(lines[0].user, kFirstUser);
        EXPECT_EQ(lines[0].text, u"hello party");
    }
    EXPECT_TRUE(events.Of(IndexOf(*first), Net::PET_ReceivedPartyText).empty());
    for (Machine* machine : {host, first})
    {
        const auto data = events.Of(IndexOf(*machine), Net::PET_ReceivedPartyData);
        ASSERT_EQ(data.size(), 1u) << IndexOf(*machine);
        EXPECT_EQ(data[0].user, kSecondUser);
        // For a data message the event's text field holds the sender's name, and the bytes travel
        // in the data field.
        EXPECT_EQ(data[0].text, second->Name());
        EXPECT_EQ(data[0].data, (std::vector<uint8_t>{1, 2, 3}));
    }
    EXPECT_TRUE(events.Of(IndexOf(*second), Net::PET_ReceivedPartyData).empty());

    // A line that names a user of another station is not taken as that user's.
    testsupport::TraceCapture spoof("Rejecting party chat from station");
    Deliver(*host, first->Station(),
            Message(Net::PMT_PartyChatText,
                    [](MessageBuffer& out)
                    {
                        // The message comes from the first member's station but names the second
                        // member's user, a real party member. Membership alone is therefore not
                        // enough: the user must belong to the sending station.
                        out.WriteUInt64(kSecondUser);
                        out.WritePrefixedWideString(u"I am the other one");
                    }));
    EXPECT_EQ(spoof.Size(), 1u);
    // The one line counted here is "hello party" from the start of the test, so the spoofed line
    // added nothing.
    EXPECT_EQ(events.Of(IndexOf(*host), Net::PET_ReceivedPartyText).size(), 1u);
    // Without a body, nothing.
    testsupport::TraceCapture corrupt("Corrupt PartyChatText rejected.");
    // Sender and receiver are both allowed for this type, which leaves the absent body as the
    // reason for the drop.
    Deliver(*host, first->Station(), Message(Net::PMT_PartyChatText));
    EXPECT_EQ(corrupt.Size(), 1u);
}

TEST_F(PartyMessagesTest, ChatToOneMemberReachesOnlyItsStation)
{
    SetUpParty();
    first->party->SendChatToPlayer(kParty, kSecondUser, u"psst");
    // This call must neither fail nor fall back to a broadcast. The counts below cover it, since a
    // stray "nobody" would make a second line on one machine or a first line on another.
    first->party->SendChatToPlayer(kParty, 0xDEAD, u"nobody");  // not a member
    Run(500);
    const auto lines = events.Of(IndexOf(*second), Net::PET_ReceivedPartyText);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].user, kFirstUser);
    EXPECT_EQ(lines[0].text, u"psst");
    EXPECT_TRUE(events.Of(IndexOf(*host), Net::PET_ReceivedPartyText).empty());
    EXPECT_TRUE(events.Of(IndexOf(*first), Net::PET_ReceivedPartyText).empty());
}

TEST_F(PartyMessagesTest, ChatWithoutARecordSendsNothing)
{
    // A party of two is enough: the host is the only station that could hear the member.
    host = &AddMachine(kHostUser);
    first = &AddMachine(kFirstUser);
    Host(*host);
    Join(*host, {first});
    // Without its record (the session stays) the member sends nothing.
    std::unique_ptr<Net::PartyInfo> kept = std::move(first->Context().info);
    first->party->SendPartyText(kParty, u"nobody hears");
    first->party->SendPartyData(kParty, {9});
    // Put back before the machines run, so that only the two sends meet the null record and the
    // ticks that follow find it in place.
    first->Context().info = std::move(kept);
    Run(500);
    EXPECT_TRUE(events.Of(IndexOf(*host), Net::PET_ReceivedPartyData).empty());
    EXPECT_TRUE(events.Of(IndexOf(*host), Net::PET_ReceivedPartyText).empty());
}

// Two records that arrive before the member's tick report every station and removal of both.
TEST_F(PartyMessagesTest, TwoQuickRecordsLoseNothing)
{
    SetUpParty();
    // Holds back the member's own tick while Deliver still hands it messages, so both records are
    // in before events are raised.
    first->paused = true;
    Net::PartyInfo one = *host->Info();
    one.changeNumber += 1;
    one.stations.push_back(StationOf(70, 0x7001));
    // The station list is the full state, while addedStations and removedMembers describe just
    // this change. The member raises its events from those lists.
    one.addedStations = {one.stations.back()};
    Net::MemberRemovedInfo gone;
    gone.stationID = 60;
    gone.userID = 0x6001;
    gone.reasonKind = Net::MemberRemovedInfo::kReasonLeft;
    one.removedMembers = {gone};
    // The second record inherits station 70 in its full list, but its change lists are then
    // replaced and name only station 71 and user 0x6101. A member that simply kept the newer
    // record would never report 0x7001 or 0x6001.
    Net::PartyInfo two = one;
    two.changeNumber += 1;
    two.stations.push_back(StationOf(71, 0x7101));
    two.addedStations = {two.stations.back()};
    gone.stationID = 61;
    gone.userID = 0x6101;
    two.removedMembers = {gone};
    // Forming the party has already raised added events on this machine, so the new ones are
    // counted from here. Removals need no such baseline, because nobody has left yet.
    const size_t addedBefore = events.Of(IndexOf(*first), Net::PET_PartyMemberAdded).size();
    Deliver(*first, host->Station(), InfoMessage(one));
    Deliver(*first, host->Station(), InfoMessage(two));
    first->paused = false;
    StepMachine(*first);
    const auto added = events.Of(IndexOf(*first), Net::PET_PartyMemberAdded);
    ASSERT_EQ(added.size(), addedBefore + 2);
    // The newer record's entries come first and those carried over from the earlier record follow,
    // for additions and removals alike.
    EXPECT_EQ(added[addedBefore].user, 0x7101u);
    EXPECT_EQ(added[addedBefore + 1].user, 0x7001u);
    EXPECT_EQ(events.UsersOf(IndexOf(*first), Net::PET_PartyMemberRemoved),
              (std::vector<uint64_t>{0x6101, 0x6001}));
    // The change lists must be empty once reported, or the next tick would raise the same events
    // again.
    EXPECT_TRUE(first->Info()->addedStations.empty());
    EXPECT_TRUE(first->Info()->removedMembers.empty());
}

// Each message travels in the direction its type allows, from host to member or from member to
// host. It thus passes the dispatcher's authority check and fails only when its handler tries to
// read the body.
TEST_F(PartyMessagesTest, CorruptBodiesAreTracedAndDropped)
{
    SetUpParty();
    struct Case
    {
        Machine* target;
        Machine* sender;
        uint32_t type;
        const char* trace;
    };
    const Case cases[] = {
        {first, host, Net::PMT_PartyInfo, "corrupt partyInfo rejected"},
        {host, first, Net::PMT_PartyInfoAck, "corrupt PartyInfoAck rejected"},
        {host, first, Net::PMT_PartyChatData, "Corrupt PartyChatData rejected."},
        {host, first, Net::PMT_PartySlotRequestInfo, "corrupt PartySlotRequestInfo rejected"},
        {first, host, Net::PMT_PlayerSlotRequest, "corrupt PlayerSlotRequest rejected"},
        {host, first, Net::PMT_PlayerSwapSlotReply_To_Host,
         "corrupt OnPMT_PlayerSwapSlotReply_To_Host rejected"},
        {first, host, Net::PMT_PlayerSwapSlotReply_To_Player,
         "corrupt OnPMT_PlayerSwapSlotReply_To_Player rejected"},
    };
    for (const Case& test : cases)
    {
        const uint32_t change = test.target->Info()->changeNumber;
        testsupport::TraceCapture trace(test.trace);
        // With no writer given, Message produces a message without a body, so even the first field
        // cannot be read.
        Deliver(*test.target, test.sender->Station(), Message(test.type));
        EXPECT_EQ(trace.Size(), 1u) << test.trace;
        EXPECT_EQ(test.target->Info()->changeNumber, change) << test.trace;
    }
}

TEST_F(PartyMessagesTest, AcknowledgementsAndSwapMessagesRaiseTheirEvents)
{
    SetUpParty();
    // An acknowledgement from a station the record does not list is only traced.
    {
        testsupport::TraceCapture unknown("Unknown Station");
        // Edits the host's live record. The first member must stay listed, because its
        // acknowledgement further down has to raise an event.
        host->Context().info->stations.pop_back();
        Deliver(*host, second->Station(),
                Message(Net::PMT_PartyInfoAck,
                        [](MessageBuffer& out)
                        {
                            out.WriteUInt64(5);
                            out.WriteUInt32(9);
                        }));
        EXPECT_EQ(unknown.Size(), 1u);
    }
    // Forming the party may already have produced acknowledgements, so the test looks for one more
    // than this count and reads the last entry.
    const size_t acks = events.Of(IndexOf(*host), Net::PET_PartyInfoAck).size();
    Deliver(*host, first->Station(),
            Message(Net::PMT_PartyInfoAck,
                    [&](MessageBuffer& out)
                    {
                        out.WriteUInt64(first->Station());
                        // The 32-bit value after the station ID comes back as the event's
                        // changeNumber. The handler reports 77 as it came, though it is not the
                        // record's number.
                        out.WriteUInt32(77);
                    }));
    const auto seen = events.Of(IndexOf(*host), Net::PET_PartyInfoAck);
    ASSERT_EQ(seen.size(), acks + 1);
    EXPECT_EQ(seen.back().changeNumber, 77);
    EXPECT_EQ(seen.back().station, first->Station());

    Net::PartySwapRequest swap;
    swap.requestID = 3;
    swap.requesterUserID = kSecondUser;
    swap.requesterName = u"user3";
    Deliver(*first, host->Station(),
            Message(Net::PMT_PlayerSlotRequest, [&swap](MessageBuffer& out) { swap.Write(out); }));
    ASSERT_EQ(events.Of(IndexOf(*first), Net::PET_PartySwapSlotRequest).size(), 1u);
    // The same request is answered twice: a reply of 1 raises an event with succeeded set, while 2
    // raises one with it cleared.
    for (const int32_t answer : {1, 2})
    {
        Net::PartySwapReply reply;
        reply.requestID = 3;
        reply.reply = answer;
        reply.request = swap;
        Deliver(*second, host->Station(),
                Message(Net::PMT_PlayerSwapSlotReply_To_Player,
                        [&reply](MessageBuffer& out) { reply.Write(out); }));
    }
    const auto replies = events.Of(IndexOf(*second), Net::PET_PartySwapSlotReply);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_TRUE(replies[0].succeeded);
    EXPECT_FALSE(replies[1].succeeded);
}

// The host goes: the session names a new host, and every member follows it.
TEST_F(PartyMessagesTest, TheMembersFollowAMigratedHost)
{
    SetUpParty();
    // Paused before its session disconnects, so the old host takes no further part and the members
    // have to settle the matter between themselves.
    host->paused = true;
    host->Session().Disconnect(Net::SessionReason{999, "User_Disconnect"});
    Machine* newHost = nullptr;
    // Either member may become host, so the test finds out which. newHost keeps its value between
    // polls, so the remaining conditions may come true on a later step. Both records must be down
    // to two stations before the events are counted.
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (Machine* machine : {first, second})
            {
                if (machine->party->IsHost(kParty) && machine->Info()->stations.size() == 2)
                {
                    newHost = machine;
                }
            }
            return newHost != nullptr && Settled(*newHost) && first->Info()->stations.size() == 2 &&
                   second->Info()->stations.size() == 2;
        },
        60'000));
    // Extra time after the condition holds, so that a repeated migration or removal event would
    // show up in the exact counts below.
    Run(500);
    Machine* other = newHost == first ? second : first;
    for (Machine* machine : {first, second})
    {
        // The new host also gets one migration event, naming its own station, and both members
        // report the old host as the only one removed.
        const auto migrations = events.Of(IndexOf(*machine), Net::PET_PartyHostMigration);
        ASSERT_EQ(migrations.size(), 1u) << IndexOf(*machine);
        EXPECT_EQ(migrations[0].station, newHost->Station());
        EXPECT_EQ(events.UsersOf(IndexOf(*machine), Net::PET_PartyMemberRemoved),
                  (std::vector<uint64_t>{kHostUser}))
            << IndexOf(*machine);
    }
    // The new host moved the session and republished its address.
    ASSERT_EQ(newHost->platform.migrations.size(), 1u);
    EXPECT_EQ(newHost->Info()->advertisement.url, newHost->platform.migrations[0]);
    EXPECT_EQ(other->Info()->advertisement.url, newHost->Info()->advertisement.url);
    // Only the new host moves the session. The other member learns the address from the record,
    // which is why the two urls must match.
    EXPECT_TRUE(other->platform.migrations.empty());
    // The party goes on: chat still crosses.
    other->party->SendPartyText(kParty, u"still here");
    Run(500);
    EXPECT_EQ(events.Of(IndexOf(*newHost), Net::PET_ReceivedPartyText).size(), 1u);
}
}  // namespace
}  // namespace partytest

namespace partytest
{
namespace
{
// A station asks for slots and answers swaps for its own users only.
TEST_F(PartyMessagesTest, SlotMessagesSpeakOnlyForTheSendersUsers)
{
    SetUpParty();
    Net::PartySlotRequestInfo request;
    request.userID = kSecondUser;
    request.slot = 3;
    // The same bytes are sent from both stations, so the different outcomes can come only from who
    // sent them.
    const auto asked = Message(Net::PMT_PartySlotRequestInfo,
                               [&request](MessageBuffer& out) { request.Write(out); });
    // Copied before the messages arrive, because the accepted request changes the host's live
    // slots.
    const std::vector<Net::SlotInfo> slots = host->Info()->advertisement.slots;
    {
        testsupport::TraceCapture trace("Rejecting slot request from station");
        Deliver(*host, first->Station(), asked);
        EXPECT_EQ(trace.Size(), 1u);
    }
    EXPECT_EQ(host->Info()->advertisement.slots[3].userID, slots[3].userID);
    Deliver(*host, second->Station(), asked);
    EXPECT_EQ(host->Info()->advertisement.slots[3].userID, kSecondUser);

    Net::PartySwapRequest pending;
    pending.requestID = 9;
    pending.requesterUserID = kFirstUser;
    pending.targetUserID = kSecondUser;
    // Puts the request straight into the host's pending list, which spares the test the exchange
    // that would create it. The answer finds it by request ID 9, and its target is the second
    // member's user.
    host->Context().swapRequests.push_back(pending);
    const auto answer = Message(Net::PMT_PlayerSwapSlotReply_To_Host,
                                [](MessageBuffer& out)
                                {
                                    // The body is a 32-bit request ID followed by a one-byte
                                    // reply, here 9 and 2, as the trace "got reply of 2 to request
                                    // 9" repeats them.
                                    out.WriteUInt32(9);
                                    out.WriteUInt8(2);
                                });
    testsupport::TraceCapture refused("Rejecting swap answer from station");
    // Both captures span both deliveries. The requester's own station moves refused to 1, then the
    // target's station moves taken to 1 and leaves refused alone. The refused answer must also
    // leave the request pending, or the second one would find nothing.
    testsupport::TraceCapture taken("got reply of 2 to request 9");
    Deliver(*host, first->Station(), answer);
    EXPECT_EQ(refused.Size(), 1u);
    EXPECT_EQ(taken.Size(), 0u);
    Deliver(*host, second->Station(), answer);
    EXPECT_EQ(refused.Size(), 1u);
    EXPECT_EQ(taken.Size(), 1u);
}
}  // namespace
}  // namespace partytest
