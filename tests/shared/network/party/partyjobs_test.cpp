// The party's jobs over party machines on the datagram hub: hosting, joining and leaving with a
// platform whose lobby jobs the test answers, the host's admission of joining stations, and the
// slots: seating, status, requests, swaps and pings.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/party/partyjobs.h"
#include "shared/network/party/partyfixture.h"
#include "support/tracecapture.h"

namespace partytest
{
namespace
{
// Drives hosting, joining, leaving and slot changes on several machines in one process and checks
// the outcome in trace lines, recorded events and the records the machines hold. A call on a party
// object starts a job in that machine's driver; the job asks the fake platform for a lobby, then
// the session talks to the host over the hub, and the host admits or refuses the station. A join
// copies the host's advertisement, so the host must have hosted before another machine joins it.
// Tests that need a state halfway through pause machines or step a single job driver by hand.
constexpr uint64_t kHostUser = 0x1100000001;
constexpr uint64_t kFirstUser = 0x1100000002;
constexpr uint64_t kSecondUser = 0x1100000003;
constexpr uint64_t kThirdUser = 0x1100000004;

class PartyJobsTest : public PartyFixture
{
protected:
    // One event is recorded for each ended host job, failed or not, and earlier ones stay, so
    // tests compare the count or look at an entry's success flag.
    std::vector<EventRecorder::Entry> Hosted(const Machine& machine) const
    {
        return events.Of(IndexOf(machine), Net::PET_HostParty);
    }
    std::vector<EventRecorder::Entry> Joined(const Machine& machine) const
    {
        return events.Of(IndexOf(machine), Net::PET_JoinParty);
    }

    // Hosts through the job until it has ended, whatever its result.
    void HostThroughJob(Machine& host, uint32_t slots = 4)
    {
        // True only says that the job was started; its result comes later with the event. A fatal
        // assertion in this helper ends the helper alone, not the calling test.
        ASSERT_TRUE(host.party->HostParty(kParty, slots, false));
        ASSERT_TRUE(RunUntil([&] { return !Hosted(host).empty(); }));
        Run(200);
    }
    // Joins through the job until it has ended; false when no join event came.
    bool JoinThroughJob(Machine& joiner, const Machine& host)
    {
        // Events of earlier joins stay recorded, so a machine that joins twice would pass a plain
        // check for any event at once.
        const size_t before = Joined(joiner).size();
        // Reads the host's record, which exists only after a successful host job; a failed one
        // drops it.
        joiner.party->JoinParty(host.Info()->advertisement);
        const bool ended = RunUntil([&] { return Joined(joiner).size() > before; });
        Run(500);
        // True means ended, not succeeded: a refused join also returns true, and the caller reads
        // its result from the trace or the event.
        return ended;
    }
    // Every join's completion, whose trace carries the result and its name.
    testsupport::TraceCapture joinTraces{"JoinPartyAsync - completed with JoinResult = "};
};

// The result a join job's completion trace carries.
int32_t ResultOfTrace(const std::string& line)
{
    // Reads the number behind the first "= " and stops at the first character that is no digit, so
    // a name after it does no harm. The line must contain "= ".
    return std::stoi(line.substr(line.find("= ") + 2));
}

TEST_F(PartyJobsTest, AHostedPartySeatsItsHostAndTakesNoSecondHost)
{
    Machine& host = AddMachine(kHostUser);
    HostThroughJob(host, 3);
    ASSERT_TRUE(Hosted(host)[0].succeeded);
    ASSERT_EQ(host.Info()->advertisement.slots.size(), 3u);
    // The host takes the first slot of its own party; the other two stay free for joiners.
    EXPECT_EQ(host.Info()->advertisement.slots[0].userID, kHostUser);
    EXPECT_TRUE(host.Context().needLeave);
    testsupport::TraceCapture again("PartyInternal::HostParty - Party already created.");
    // The refusal comes from the call itself, as its return value, not from a later event.
    EXPECT_FALSE(host.party->HostParty(kParty, 3, false));
    EXPECT_EQ(again.Size(), 1u);
}

TEST_F(PartyJobsTest, HostJobsRefusedAtTheirStartLeaveTheRunningJobsRecord)
{
    Machine& host = AddMachine(kHostUser);
    ASSERT_TRUE(host.party->HostParty(kParty, 4, false));
    // Steps only the job driver, with no transport or session pass, which holds the host job
    // between asking for the lobby and using the answer.
    host.jobs.Step(false);  // the host job asks for the lobby
    Net::PartyInfo* info = host.Info();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(host.party->IsHostingOrJoining(kParty));

    // While it waits for the lobby, another host job ends with 4 and a join job with 8; neither
    // touches the record.
    Net::PartyInfo request;
    request.advertisement.partyID = kParty;
    // Given straight to the driver, past HostParty, so that the check at the job's own start is
    // what refuses it.
    host.jobs.AddJob(new Net::HostPartyAsync(*host.party, request));
    Net::PartyAdvertisement target;
    target.partyID = kParty;
    // An empty url would end a join with result 2 even when the lobby agrees, so this one is
    // filled to let the 8 come from the host job still running.
    target.url = "somewhere";
    host.jobs.AddJob(new Net::JoinPartyAsync(*host.party, target, {}, false));
    testsupport::TraceCapture results("HostAsync - completed with HostResult = ");
    host.jobs.Step(false);
    const auto hosted = Hosted(host);
    // The one event so far belongs to the refused job; the first job has still not ended.
    ASSERT_EQ(hosted.size(), 1u);
    EXPECT_FALSE(hosted[0].succeeded);
    ASSERT_EQ(joinTraces.Size(), 1u);
    EXPECT_EQ(ResultOfTrace(joinTraces.Lines()[0]), 8);
    // The same pointer shows that the record was neither replaced nor dropped, although a job that
    // fails after its start does drop it.
    EXPECT_EQ(host.Info(), info);

    // The second event is that of the job started first: the results arrive as 4, then 0.
    ASSERT_TRUE(RunUntil([&] { return Hosted(host).size() == 2; }));
    EXPECT_TRUE(Hosted(host)[1].succeeded);
    ASSERT_EQ(results.Size(), 2u);
    EXPECT_NE(results.Lines()[0].find("= 4"), std::string::npos);
    EXPECT_NE(results.Lines()[1].find("= 0"), std::string::npos);
}

TEST_F(PartyJobsTest, HostWithoutLobbyEndsIdleWithResult7)
{
    Machine& host = AddMachine(kHostUser);
    // The fake lobby job then reports failure and writes neither a lobby id nor an address into
    // the record.
    host.platform.lobbyWorks = false;
    testsupport::TraceCapture results("HostAsync - completed with HostResult = ");
    // HostParty still returns true here, as the lobby's failure shows only once the job runs.
    HostThroughJob(host);
    ASSERT_EQ(results.Size(), 1u);
    EXPECT_NE(results.Lines()[0].find("= 7"), std::string::npos);
    EXPECT_EQ(host.Info(), nullptr);
    EXPECT_TRUE(host.party->IsIdle(kParty));
    EXPECT_FALSE(Hosted(host)[0].succeeded);
}

TEST_F(PartyJobsTest, LobbyOutcomesBecomeJoinResultsAndDropTheRecord)
{
    Machine& host = AddMachine(kHostUser);
    Machine& joiner = AddMachine(kFirstUser);
    HostThroughJob(host);
    // Each row pairs the lobby's answer with the join result it must become. Answer 4 gives 26,
    // for instance, and both 3 and 6 give 12. In the row with answer 0 the lobby agrees, but the
    // cleared url alone ends the join with 2.
    const struct
    {
        int32_t lobby;  // 6: as when the platform made no job
        bool emptyUrl;
        int32_t result;
        const char* name;
    } cases[] = {
        {1, false, 1, "unknown"},
        {2, false, 13, "JoinEvent::R_NATFailure"},
        {3, false, 12, "JoinEvent::R_ServerCallFailed"},
        {4, false, 26, "JoinEvent::R_NotJoinable"},
        {5, false, 23, "JoinEvent::R_NoSlotAvailable"},
        {0, true, 2, "JoinEvent::R_PartyExpired"},
        {6, false, 12, "JoinEvent::R_ServerCallFailed"},
    };
    // One joiner goes through all rows, so each failed join has to leave it idle and without a
    // record before the next can start.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.result);
        // The fake join job takes its answer when it is created, so this must be set before
        // JoinParty.
        joiner.platform.joinAnswer = c.lobby;
        // A copy, so that clearing the url leaves the host's own record intact for the next row.
        Net::PartyAdvertisement target = host.Info()->advertisement;
        if (c.emptyUrl)
        {
            target.url.clear();
        }
        const size_t before = joinTraces.Size();
        joiner.party->JoinParty(target);
        ASSERT_TRUE(RunUntil([&] { return joinTraces.Size() > before; }));
        const std::string line = joinTraces.Lines().back();
        EXPECT_EQ(ResultOfTrace(line), c.result);
        EXPECT_NE(line.find(c.name), std::string::npos) << line;
        EXPECT_FALSE(Joined(joiner).back().succeeded);
        EXPECT_EQ(joiner.Info(), nullptr);
        EXPECT_TRUE(joiner.party->IsIdle(kParty));
    }
}

TEST_F(PartyJobsTest, TheHostsRefusalsBecomeTheJoinersResults)
{
    Machine& host = AddMachine(kHostUser);
    // Two slots keep a seat free throughout, so a full party cannot be the reason for any refusal
    // here.
    HostThroughJob(host, 2);
    struct Case
    {
        const char* name;
        uint64_t user;
        int32_t result;
    };
    const Case cases[] = {
        {"another data set", kFirstUser, 21},
        {"the host's own user", kHostUser, 24},
        {"not joinable", kSecondUser, 26},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The second row adds another machine with the host's user ID; events are told apart by
        // machine, not by user.
        Machine& joiner = AddMachine(c.user);
        // Both conditions are written in each round, so none carries over: the first row sets 5
        // and the second puts 0 back before it tests the user.
        host.Info()->advertisement.compatibility.dataCRC = c.result == 21 ? 5 : 0;
        host.party->SetJoinable(kParty, c.result != 26);
        ASSERT_TRUE(JoinThroughJob(joiner, host));
        EXPECT_EQ(ResultOfTrace(joinTraces.Lines().back()), c.result);
        EXPECT_FALSE(Joined(joiner).back().succeeded);
        EXPECT_EQ(joiner.Info(), nullptr);
        // A paused machine is no longer stepped, so a refused joiner takes no part in the
        // following rounds.
        joiner.paused = true;
    }
    host.party->SetJoinable(kParty, true);
    // Only the host's own station is left: no refused joiner stayed behind in the record.
    EXPECT_EQ(host.Info()->stations.size(), 1u);

    // A station of two users: 108. Read straight from the host's admission.
    Net::PartyJoinData two;
    // Neither user is in the party, so the number of members is what the host objects to. The
    // check is called directly because the joins in this test bring one user each.
    two.station.members.resize(2);
    two.station.members[0].userID = 71;
    two.station.members[1].userID = 72;
    MessageBuffer out;
    // The admission check takes the station as serialized bytes, so it is written to a buffer
    // first.
    ASSERT_TRUE(two.Write(out));
    std::vector<uint8_t> bytes;
    out.CopyBytes(bytes);
    Net::SessionReason reason;
    testsupport::TraceCapture called("ValidateCustomData: called with ");
    EXPECT_FALSE(host.Context().connectionCallback.ValidateCustomData(bytes, 9, 0, reason));
    EXPECT_EQ(reason.code, 108);
    EXPECT_EQ(reason.text, "unable to handle multiple players per station!");
    EXPECT_EQ(called.Size(), 1u);
}

TEST_F(PartyJobsTest, AFullPartyRefusesAtAdmissionAndKicksAtTheNextAssignment)
{
    Machine& host = AddMachine(kHostUser);
    Machine& first = AddMachine(kFirstUser);
    Machine& second = AddMachine(kSecondUser);
    Machine& third = AddMachine(kThirdUser);
    // The host and two joiners fill the three slots, which leaves none for the third joiner.
    HostThroughJob(host, 3);
    ASSERT_TRUE(JoinThroughJob(first, host));
    ASSERT_TRUE(JoinThroughJob(second, host));
    ASSERT_TRUE(JoinThroughJob(third, host));
    // The lobby answers 0 for this joiner, so the 23 comes from the host's admission and not from
    // the lobby.
    EXPECT_EQ(ResultOfTrace(joinTraces.Lines().back()), 23);
    EXPECT_EQ(host.Info()->stations.size(), 3u);
    third.paused = true;

    // One slot fewer: the last member seated goes with 109.
    testsupport::TraceCapture kicked("Kicking player = ");
    // Lowering the limit does not remove anybody within the call; the kick follows while the
    // machines run, hence the wait for the count to fall from 3 to 2.
    host.party->SetMaxPlayers(kParty, 2);
    ASSERT_TRUE(RunUntil([&] { return host.Info()->stations.size() == 2; }));
    EXPECT_EQ(kicked.Size(), 1u);
    const auto removed = events.Of(IndexOf(host), Net::PET_PartyMemberRemoved);
    // Exactly one removal: the joiner refused earlier was never a member, so it adds no event
    // here.
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].reasonKind, 2);
    EXPECT_EQ(removed[0].reasonCode, 109u);
}

TEST_F(PartyJobsTest, AJoinTheHostNeverAnswersEndsAfterSixtySeconds)
{
    Machine& host = AddMachine(kHostUser);
    Machine& joiner = AddMachine(kFirstUser);
    HostThroughJob(host);
    // From here only the joiner's jobs run: its session never hears back.
    joiner.paused = true;
    host.paused = true;
    joiner.party->JoinParty(host.Info()->advertisement);
    // A few passes of the driver take the job past the lobby and into its wait for the host; the
    // two assertions below confirm that it got there.
    for (int step = 0; step < 10; ++step)
    {
        joiner.jobs.Step(false);
    }
    ASSERT_NE(joiner.Info(), nullptr);
    ASSERT_TRUE(joiner.party->IsHostingOrJoining(kParty));
    // The limit must be exceeded, not just reached: at 60 seconds the job still waits, and at 61
    // it ends with result 3.
    clock.Advance(60'000);
    joiner.jobs.Step(false);
    EXPECT_EQ(joinTraces.Size(), 0u);
    clock.Advance(1'000);
    testsupport::TraceCapture bailed("Host did not acknowledge our join");
    joiner.jobs.Step(false);
    ASSERT_EQ(joinTraces.Size(), 1u);
    EXPECT_EQ(ResultOfTrace(joinTraces.Lines()[0]), 3);
    EXPECT_NE(joinTraces.Lines()[0].find("JoinEvent::R_HostResponseTimeout"), std::string::npos);
    EXPECT_EQ(bailed.Size(), 1u);
    EXPECT_EQ(joiner.Info(), nullptr);
    // Ending the job must also stop the session's own attempt, or it would go on connecting to a
    // host that was given up.
    EXPECT_NE(joiner.Session().GetState(), Net::SessionControl::STATE_CONNECTING);
}

TEST_F(PartyJobsTest, LeavingDisconnectsLeavesTheLobbyAndEndsIdle)
{
    Machine& host = AddMachine(kHostUser);
    Machine& member = AddMachine(kFirstUser);
    HostThroughJob(host);
    ASSERT_TRUE(JoinThroughJob(member, host));
    member.party->LeaveParty(kParty);
    // The leaving state holds as soon as LeaveParty returns, before any job has been stepped.
    EXPECT_TRUE(member.party->IsLeaving(kParty));
    ASSERT_TRUE(RunUntil([&] { return member.party->IsIdle(kParty); }));
    EXPECT_EQ(member.Info(), nullptr);
    EXPECT_EQ(member.platform.leaves, 1);
    // The host learns of the departure through its own session, so its count falls from 2 to 1
    // some passes later.
    ASSERT_TRUE(RunUntil([&] { return host.Info()->stations.size() == 1; }));

    // Nothing to leave: a record but no session.
    Machine& idle = AddMachine(kSecondUser);
    // Makes the record alone: the session has neither hosted nor connected, so the leave finds
    // nothing to disconnect.
    idle.party->CreatePartyInfo(kParty);
    testsupport::TraceCapture nothing("Disconnect process - nothing to do");
    idle.party->LeaveParty(kParty);
    Run(100);
    EXPECT_EQ(nothing.Size(), 1u);
}

TEST_F(PartyJobsTest, JoiningAnotherPartyLeavesTheFirstOneFirst)
{
    Machine& first = AddMachine(kHostUser);
    Machine& second = AddMachine(kFirstUser);
    Machine& member = AddMachine(kSecondUser);
    // Both hosts use the same party ID, so only the url in the member's record tells which party
    // it is in.
    HostThroughJob(first);
    HostThroughJob(second);
    ASSERT_TRUE(JoinThroughJob(member, first));
    ASSERT_TRUE(member.party->IsConnected(kParty));
    testsupport::TraceCapture order("User_Disconnect");
    ASSERT_TRUE(JoinThroughJob(member, second));
    EXPECT_TRUE(Joined(member).back().succeeded);
    // A single lobby is left, the first party's; joining the second must not ask for another
    // leave.
    EXPECT_EQ(member.platform.leaves, 1);
    EXPECT_EQ(member.Info()->advertisement.url, second.Address());
    ASSERT_TRUE(RunUntil([&] { return first.Info()->stations.size() == 1; }));
    EXPECT_EQ(second.Info()->stations.size(), 2u);
    // The join waited: its start came after the leave had ended.
    EXPECT_EQ(events.Of(IndexOf(member), Net::PET_StartJoiningParty).size(), 2u);
}

// A party of three whose slots are judged by the host's record. Members ask and the host decides,
// so tests act through the members' party objects and wait for the change to show in the host's
// slots.
class PartySlotsTest : public PartyJobsTest
{
protected:
    // Needs at least three slots, or a joiner is refused. The pointers below are null until this
    // has run.
    void SetUpParty(uint32_t slots)
    {
        host = &AddMachine(kHostUser);
        first = &AddMachine(kFirstUser);
        second = &AddMachine(kSecondUser);
        HostThroughJob(*host, slots);
        ASSERT_TRUE(JoinThroughJob(*first, *host));
        ASSERT_TRUE(JoinThroughJob(*second, *host));
        ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    }
    // The host's live record, not a copy: tests write to it to prepare a state, and it changes
    // while machines are stepped.
    std::vector<Net::SlotInfo>& Slots() { return host->Info()->advertisement.slots; }
    // Gives -1 for a user without a slot, so callers check the result before casting it to an
    // index.
    int32_t SlotOf(uint64_t user)
    {
        for (const Net::SlotInfo& slot : Slots())
        {
            if (slot.userID == user)
            {
                return slot.slotIndex;
            }
        }
        return -1;
    }

    Machine* host = nullptr;
    Machine* first = nullptr;
    Machine* second = nullptr;
};

// SetSlotStatus answers with a status, not with success, so a refused change shows as a value
// other than the one asked for. Slot 2 asked for 1 answers 3, the status it keeps.
TEST_F(PartySlotsTest, StatusChangesKeepAnOpenLikeSlot)
{
    SetUpParty(4);
    Net::PartyInternal& party = *host->party;
    EXPECT_EQ(party.SetSlotStatus(kParty, 9, 1, 255, nullptr), 1);          // no such slot
    EXPECT_EQ(first->party->SetSlotStatus(kParty, 3, 1, 255, nullptr), 0);  // a member's
    const std::string meta = "red";
    EXPECT_EQ(party.SetSlotStatus(kParty, 3, 1, 2, &meta), 1);
    EXPECT_EQ(Slots()[3].teamID, 2);
    EXPECT_EQ(Slots()[3].metaData, "red");
    EXPECT_EQ(party.SetSlotStatus(kParty, 2, 3, 255, nullptr), 3);  // open-like
    EXPECT_EQ(party.SetSlotStatus(kParty, 1, 4, 255, nullptr), 4);
    EXPECT_EQ(party.SetSlotStatus(kParty, 0, 1, 255, nullptr), 1);
    EXPECT_EQ(party.SetSlotStatus(kParty, 1, 1, 255, nullptr), 1);
    // Slot 2 is the last open-like one: it stays.
    EXPECT_EQ(party.SetSlotStatus(kParty, 2, 1, 255, nullptr), 3);
    EXPECT_EQ(Slots()[2].status, 3);
    // With none at all, a closing status opens the slot.
    for (Net::SlotInfo& slot : Slots())
    {
        // Written straight into the record, because SetSlotStatus itself would not let the last
        // open-like slot go.
        slot.status = 1;
    }
    // Asked for 2, the slot gets 0: merely refusing would have left the party with no open slot.
    EXPECT_EQ(party.SetSlotStatus(kParty, 1, 2, 255, nullptr), 0);
    EXPECT_EQ(Slots()[1].status, 0);
}

TEST_F(PartySlotsTest, ARequestForTheOwnSlotChangesTeamAndMetaData)
{
    SetUpParty(4);
    const int32_t own = SlotOf(kFirstUser);
    ASSERT_GE(own, 0);
    // Set beforehand so that the test can see the request clear it: a changed slot must be
    // confirmed as ready again.
    Slots()[static_cast<size_t>(own)].isReady = true;
    first->party->RequestSlot(kParty, kFirstUser, own, 1, "blue");
    ASSERT_TRUE(RunUntil([&] { return Slots()[static_cast<size_t>(own)].metaData == "blue"; }));
    EXPECT_EQ(Slots()[static_cast<size_t>(own)].teamID, 1);
    EXPECT_FALSE(Slots()[static_cast<size_t>(own)].isReady);
    // A free slot: the member moves there.
    first->party->RequestSlot(kParty, kFirstUser, 3, 255, "");
    ASSERT_TRUE(RunUntil([&] { return SlotOf(kFirstUser) == 3; }));
    // User ID 0 marks a slot as empty; the move must not leave the member seated twice.
    EXPECT_EQ(Slots()[static_cast<size_t>(own)].userID, 0u);
}

TEST_F(PartySlotsTest, ASwapAsksTheHolderOnlyOnceAndSwapsOnYes)
{
    SetUpParty(4);
    const int32_t mine = SlotOf(kFirstUser);
    const int32_t theirs = SlotOf(kSecondUser);
    ASSERT_GE(mine, 0);
    ASSERT_GE(theirs, 0);
    testsupport::TraceCapture duplicate("Ignoring duplicate swap request");
    first->party->RequestSlot(kParty, kFirstUser, theirs, 255, "");
    // Gives the first request time to reach the host, so that the second one meets a swap already
    // waiting.
    Run(300);
    first->party->RequestSlot(kParty, kFirstUser, theirs, 255, "");
    Run(300);
    EXPECT_EQ(duplicate.Size(), 1u);
    // Only the holder of the wanted slot is asked, and once despite two requests; neither the
    // requester nor the host gets the question.
    EXPECT_EQ(events.Of(IndexOf(*second), Net::PET_PartySwapSlotRequest).size(), 1u);
    EXPECT_TRUE(events.Of(IndexOf(*first), Net::PET_PartySwapSlotRequest).empty());
    EXPECT_TRUE(events.Of(IndexOf(*host), Net::PET_PartySwapSlotRequest).empty());
    ASSERT_EQ(host->Context().swapRequests.size(), 1u);

    // The request ID ties the answer to the entry waiting at the host; the 1 is the yes.
    second->party->ReplySwapSlot(kParty, host->Context().swapRequests[0].requestID, 1);
    ASSERT_TRUE(RunUntil([&] { return SlotOf(kFirstUser) == theirs; }));
    EXPECT_EQ(SlotOf(kSecondUser), mine);
    // An answered swap leaves the list, so it can't be performed twice.
    EXPECT_TRUE(host->Context().swapRequests.empty());
    ASSERT_TRUE(
        RunUntil([&] { return !events.Of(IndexOf(*first), Net::PET_PartySwapSlotReply).empty(); }));
    EXPECT_TRUE(events.Of(IndexOf(*first), Net::PET_PartySwapSlotReply)[0].succeeded);
}

TEST_F(PartySlotsTest, ASwapWhoseSourceMovedLeavesTheSlots)
{
    SetUpParty(4);
    Net::PartySwapRequest request;
    request.requestID = 77;
    request.requesterUserID = kFirstUser;
    request.requesterName = u"user2";
    request.requesterSlot = 3;  // empty: the source is elsewhere now
    request.targetUserID = kSecondUser;
    request.targetName = u"user3";
    request.targetSlot = static_cast<uint32_t>(SlotOf(kSecondUser));
    // Put into the list by hand, since this state arises only when a member changes slots while
    // its swap waits.
    host->Context().swapRequests.push_back(request);
    // Has to be a copy: Slots() returns the live vector, and comparing that with itself would
    // prove nothing.
    const std::vector<Net::SlotInfo> before = Slots();
    testsupport::TraceCapture moved("Cant swap source = user2, target = user3 - source has moved");
    EXPECT_FALSE(host->party->PerformSwap(host->Context(), 77));
    EXPECT_EQ(moved.Size(), 1u);
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(Slots()[i].userID, before[i].userID);
    }
    testsupport::TraceCapture none("Cant process request = 78 - no such request");
    // An ID that was never queued is refused with a trace of its own, apart from the case of a
    // moved source.
    EXPECT_FALSE(host->party->PerformSwap(host->Context(), 78));
    EXPECT_EQ(none.Size(), 1u);
}

TEST_F(PartySlotsTest, ASlotsPingIsMeasuredAtMostEveryTwoSeconds)
{
    SetUpParty(4);
    Net::SlotInfo& member = Slots()[static_cast<size_t>(SlotOf(kFirstUser))];
    Net::PartyInfo read;
    ASSERT_TRUE(host->party->GetPartyInfo(kParty, read));
    // A planted value that tells the two cases apart: reading 4321 back means the old ping was
    // kept, anything else that it was replaced.
    member.pingToHostMS = 4321;  // what a measurement gave just now
    member.lastPingTime = Net::NetworkClock::CalendarNow();
    clock.Advance(1'000);
    ASSERT_TRUE(host->party->GetPartyInfo(kParty, read));
    // The ping is 1'000 ms old, below the two seconds, so the stored value is handed out.
    EXPECT_EQ(read.advertisement.slots[static_cast<size_t>(SlotOf(kFirstUser))].pingToHostMS, 4321);
    EXPECT_EQ(read.advertisement.slots[static_cast<size_t>(SlotOf(kHostUser))].pingToHostMS, 0);
    clock.Advance(1'000);
    ASSERT_TRUE(host->party->GetPartyInfo(kParty, read));
    // Now 2'000 ms have passed since the stamp; exactly two seconds is already enough for a new
    // value.
    EXPECT_NE(read.advertisement.slots[static_cast<size_t>(SlotOf(kFirstUser))].pingToHostMS, 4321);
}
}  // namespace
}  // namespace partytest
