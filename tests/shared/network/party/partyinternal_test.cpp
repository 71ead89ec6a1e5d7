// The party object: its parties and records, the host's stations and commits, members that
// come and go, kicks, and the removal of the last station.

#include <gtest/gtest.h>

#include "shared/network/party/partyfixture.h"
#include "support/tracecapture.h"

namespace partytest
{
namespace
{
constexpr uint64_t kHostUser = 0x1100000001;
constexpr uint64_t kFirstUser = 0x1100000002;
constexpr uint64_t kSecondUser = 0x1100000003;

class PartyInternalTest : public PartyFixture
{
protected:
    // The host is added first, so the indexes are 0 for the host, 1 for first and 2 for second.
    // Without a second machine that pointer stays null. The parameter hides the member of the same
    // name, hence this-> below.
    void SetUpParty(bool second = true)
    {
        host = &AddMachine(kHostUser);
        first = &AddMachine(kFirstUser);
        if (second)
        {
            this->second = &AddMachine(kSecondUser);
        }
        Host(*host);
        std::vector<Machine*> joiners = {first};
        if (second)
        {
            joiners.push_back(this->second);
        }
        Join(*host, joiners);
    }

    // These point into the fixture's machine list, which owns the machines; they are null until a
    // test or SetUpParty assigns them.
    Machine* host = nullptr;
    Machine* first = nullptr;
    Machine* second = nullptr;
};

TEST_F(PartyInternalTest, PartiesAreKeptByIdInOrderOfCreation)
{
    Machine& machine = AddMachine(kHostUser);
    Net::PartyInternal& party = *machine.party;
    // A new machine already has the party kParty. Its address is kept to show that creating the
    // same ID again does not replace the object.
    Net::PartyContext* original = party.FindContext(kParty);
    party.CreateParty(7);
    party.CreateParty(3);
    party.CreateParty(kParty);  // exists: kept untouched
    EXPECT_EQ(party.FindContext(kParty), original);
    // The stale 99 shows that GetPartyIDs replaces the contents of the list instead of appending
    // to it.
    std::vector<uint64_t> ids = {99};
    party.GetPartyIDs(ids);
    // Creation order, not numeric order: 7 stays ahead of 3.
    EXPECT_EQ(ids, (std::vector<uint64_t>{kParty, 7, 3}));
    EXPECT_EQ(party.FirstPartyID(), kParty);
    EXPECT_NE(party.GetSession(7), party.GetSession(3));

    // Taking out the middle party must leave the order of the others as it was.
    party.DestroyParty(7);
    party.GetPartyIDs(ids);
    EXPECT_EQ(ids, (std::vector<uint64_t>{kParty, 3}));
    party.DestroyParty(kParty);
    party.DestroyParty(3);
    EXPECT_EQ(party.FirstPartyID(), Net::PartyInterface::kInvalidID);
    EXPECT_EQ(party.GetReservedID(3), Net::PartyInterface::kInvalidID);
    // With no party left, "all idle" holds for the empty list.
    EXPECT_TRUE(party.AllPartiesIdle());
}

TEST_F(PartyInternalTest, AnOperationWithoutARecordAnswersResetValues)
{
    Machine& machine = AddMachine(kHostUser);
    Net::PartyInternal& party = *machine.party;
    for (const uint64_t id : {kParty, uint64_t{12345}})  // no record; no party at all
    {
        // Every output below is filled with leftovers first, so a call that merely returned false
        // without resetting it would be caught.
        Net::PartyInfo info;
        info.changeNumber = 40;
        info.stations.resize(2);
        EXPECT_FALSE(party.GetPartyInfo(id, info));
        // A reset record starts at change number 1, not 0, and its party ID is all ones.
        EXPECT_EQ(info.changeNumber, 1u);
        EXPECT_TRUE(info.stations.empty());
        EXPECT_EQ(info.advertisement.partyID, ~uint64_t{0});

        Net::PartyMemberInfo member;
        member.userID = 5;
        member.name = u"x";
        EXPECT_FALSE(party.GetMember(id, kHostUser, member));
        // The two IDs reset differently: the user to 0, the station to all ones.
        EXPECT_EQ(member.userID, 0u);
        EXPECT_EQ(member.stationID, ~uint64_t{0});
        EXPECT_TRUE(member.name.empty());

        Net::PartyStationInfo station;
        station.members.resize(1);
        EXPECT_FALSE(party.GetStation(id, 1, station));
        EXPECT_TRUE(station.members.empty());
        std::vector<Net::PartyMemberInfo> members(3);
        EXPECT_FALSE(party.GetMembers(id, members));
        EXPECT_TRUE(members.empty());
    }
    // IsIdle is what tells the two cases apart: a party without a record is idle, while an ID with
    // no party is not.
    EXPECT_TRUE(party.IsIdle(kParty));
    EXPECT_FALSE(party.IsIdle(12345));
}

TEST_F(PartyInternalTest, HostingTwiceIsRefused)
{
    Machine& machine = AddMachine(kHostUser);
    // The record is made directly, without any hosting, so its mere existence is what makes
    // HostParty refuse.
    machine.party->CreatePartyInfo(kParty);
    testsupport::TraceCapture trace("PartyInternal::HostParty - Party already created.");
    EXPECT_FALSE(machine.party->HostParty(kParty, 4, false));
    EXPECT_EQ(trace.Size(), 1u);
    EXPECT_FALSE(machine.party->HostParty(555, 4, false));  // no such party
}

// Every station learns every member once: a newcomer all of them, the others the newcomer.
TEST_F(PartyInternalTest, AJoiningStationLearnsEveryStationAndTheOthersOnlyIt)
{
    SetUpParty();
    // The host hears of itself first, from hosting, and then of the joiners in the order Join let
    // them in.
    EXPECT_EQ(events.UsersOf(IndexOf(*host), Net::PET_PartyMemberAdded),
              (std::vector<uint64_t>{kHostUser, kFirstUser, kSecondUser}));
    EXPECT_EQ(events.UsersOf(IndexOf(*first), Net::PET_PartyMemberAdded),
              (std::vector<uint64_t>{kHostUser, kFirstUser, kSecondUser}));
    // Two stations were there before this one, so only the count per user is checked and not the
    // order in which they were announced.
    const std::vector<uint64_t> seenBySecond =
        events.UsersOf(IndexOf(*second), Net::PET_PartyMemberAdded);
    EXPECT_EQ(seenBySecond.size(), 3u);
    for (const uint64_t user : {kHostUser, kFirstUser, kSecondUser})
    {
        EXPECT_EQ(std::count(seenBySecond.begin(), seenBySecond.end(), user), 1) << user;
    }
    // Each member's view marks the host and itself.
    for (Machine* machine : {host, first, second})
    {
        // From here on each machine's own copy of the record is examined, so agreement has to have
        // come over the network.
        ASSERT_EQ(machine->Info()->stations.size(), 3u);
        Net::PartyStationInfo local;
        ASSERT_TRUE(machine->party->GetLocalStation(kParty, local));
        EXPECT_EQ(local.stationID, machine->Station());
        ASSERT_EQ(local.members.size(), 1u);
        EXPECT_EQ(local.members[0].userID, machine->user);
        EXPECT_TRUE(machine->party->IsConnected(kParty));
        EXPECT_EQ(machine->party->IsHost(kParty), machine == host);
        EXPECT_FALSE(machine->party->IsIdle(kParty));
    }
    Net::PartyStationInfo ofUser;
    ASSERT_TRUE(first->party->GetStationOfUser(kParty, kSecondUser, ofUser));
    EXPECT_EQ(ofUser.stationID, second->Station());
    // The host saw each member acknowledge its latest record.
    const auto acks = events.Of(IndexOf(*host), Net::PET_PartyInfoAck);
    ASSERT_FALSE(acks.empty());
    for (Machine* member : {first, second})
    {
        const Net::PartyStationInfo* station =
            Net::PartyInternal::FindInfoStation(*host->Info(), member->Station());
        ASSERT_NE(station, nullptr);
        // An acknowledgement of an earlier change is not enough; the number must equal the host's
        // current one.
        EXPECT_EQ(station->acknowledgedChangeNumber, host->Info()->changeNumber);
    }
    // Voice recipients follow the stations that arrived on each machine.
    EXPECT_EQ(host->platform.voiceAdded.size(), 3u);
}

// The tick reports each change of the record once.
TEST_F(PartyInternalTest, EachChangeIsReportedOnce)
{
    SetUpParty(false);
    // Hosting and joining raise updates of their own, so the counts are taken first and only the
    // difference is tested.
    const size_t hostBefore = events.Of(IndexOf(*host), Net::PET_PartyInfoUpdated).size();
    const size_t firstBefore = events.Of(IndexOf(*first), Net::PET_PartyInfoUpdated).size();
    const uint32_t change = host->Info()->changeNumber;
    host->party->SetCustomText(kParty, "ready when you are");
    Run(500);
    const auto hostUpdates = events.Of(IndexOf(*host), Net::PET_PartyInfoUpdated);
    const auto firstUpdates = events.Of(IndexOf(*first), Net::PET_PartyInfoUpdated);
    // 500 ms is 25 ticks, yet one change may add only one event on each machine.
    ASSERT_EQ(hostUpdates.size(), hostBefore + 1);
    ASSERT_EQ(firstUpdates.size(), firstBefore + 1);
    // One edit raises the change number by exactly one, and the member reports the host's number,
    // not a count of its own.
    EXPECT_EQ(hostUpdates.back().changeNumber, static_cast<int32_t>(change + 1));
    EXPECT_EQ(firstUpdates.back().changeNumber, static_cast<int32_t>(change + 1));
    EXPECT_EQ(first->Info()->advertisement.customText, "ready when you are");
    // A member cannot set the text.
    first->party->SetCustomText(kParty, "mine");
    Run(200);
    EXPECT_EQ(host->Info()->advertisement.customText, "ready when you are");
}

TEST_F(PartyInternalTest, OnlyTheHostKicksAndNeverItselfOrAStranger)
{
    SetUpParty();
    {
        // Each capture lives in its own block, so it is gone before the next refusal is provoked.
        testsupport::TraceCapture trace("Ignoring attempt by non-host to kick station");
        first->party->KickStation(kParty, second->Station(), 0, "no");
        EXPECT_EQ(trace.Size(), 1u);
    }
    {
        testsupport::TraceCapture trace("Ignoring attempt to kick local station");
        host->party->KickStation(kParty, host->Station(), 0, "no");
        EXPECT_EQ(trace.Size(), 1u);
    }
    {
        testsupport::TraceCapture trace("Ignoring attempt to kick unknown station");
        host->party->KickStation(kParty, 777, 0, "no");
        EXPECT_EQ(trace.Size(), 1u);
    }
    // The steps give a kick that was started in spite of the trace time to show in the record.
    Run(500);
    EXPECT_EQ(host->Info()->stations.size(), 3u);
    EXPECT_TRUE(events.Of(IndexOf(*host), Net::PET_PartyMemberRemoved).empty());

    // A kick: every machine reports the kicked member with the host's reason code.
    host->party->KickStation(kParty, second->Station(), 42, "PartyPanel::OnKickPlayer");
    // The host's own record shrinking is not enough: first must hold the new record as well before
    // its removal event can be expected.
    ASSERT_TRUE(RunUntil([&] { return Settled(*host) && first->Info()->stations.size() == 2; }));
    Run(500);
    for (Machine* machine : {host, first})
    {
        const auto removed = events.Of(IndexOf(*machine), Net::PET_PartyMemberRemoved);
        ASSERT_EQ(removed.size(), 1u) << IndexOf(*machine);
        EXPECT_EQ(removed[0].user, kSecondUser);
        EXPECT_EQ(removed[0].reasonKind, Net::MemberRemovedInfo::kReasonKicked);
        EXPECT_EQ(removed[0].reasonCode, 42u);
        EXPECT_FALSE(removed[0].isLocal);
    }
    EXPECT_FALSE(second->party->IsConnected(kParty));
}

// A station that leaves: the host reports it at once, a member once the host's record says so.
TEST_F(PartyInternalTest, AStationThatLeavesIsReportedEverywhere)
{
    SetUpParty();
    // Remembered now so that both records can be searched for this station after it has gone.
    const uint64_t gone = second->Station();
    second->Session().Disconnect(Net::SessionReason{999, "User_Disconnect"});
    // From here the leaver takes no more steps. Settled passes over a paused machine, so its old
    // record cannot hold up the wait below.
    second->paused = true;
    ASSERT_TRUE(RunUntil([&] { return host->Info()->stations.size() == 2 && Settled(*host); }));
    Run(500);
    for (Machine* machine : {host, first})
    {
        const auto removed = events.Of(IndexOf(*machine), Net::PET_PartyMemberRemoved);
        ASSERT_EQ(removed.size(), 1u) << IndexOf(*machine);
        EXPECT_EQ(removed[0].user, kSecondUser);
        // Reason 999 counts as leaving, one short of the codes that count as kicks.
        EXPECT_EQ(removed[0].reasonKind, Net::MemberRemovedInfo::kReasonLeft);
        EXPECT_EQ(Net::PartyInternal::FindInfoStation(*machine->Info(), gone), nullptr);
    }
    EXPECT_EQ(host->platform.voiceRemoved.size(), 1u);
}

// On the host, a station the record lists but the session does not have goes on the next tick.
TEST_F(PartyInternalTest, TheHostRemovesADanglingStation)
{
    SetUpParty(false);
    Net::PartyStationInfo ghost;
    ghost.stationID = 99;
    Net::PartyMemberInfo member;
    member.userID = 0x5555;
    member.stationID = 99;
    ghost.members.push_back(member);
    // Written straight into the host's record, so the session knows nothing of station 99 and the
    // change number does not move.
    host->Info()->stations.push_back(ghost);
    testsupport::TraceCapture trace("I'm the host and I detected a dangling peer");
    // A single step has to be enough, as the host finds the mismatch in its own tick without
    // waiting for a message.
    Step();
    EXPECT_EQ(trace.Size(), 1u);
    EXPECT_EQ(Net::PartyInternal::FindInfoStation(*host->Info(), 99), nullptr);
    const auto removed = events.Of(IndexOf(*host), Net::PET_PartyMemberRemoved);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].user, 0x5555u);
    EXPECT_EQ(removed[0].reasonKind, Net::MemberRemovedInfo::kReasonLeft);
    // The code is -1 seen as unsigned, 4294967295, which ClassifyReason files under leaving.
    EXPECT_EQ(removed[0].reasonCode, static_cast<uint32_t>(-1));
}

// Removing every station ends the record: the party is destroyed and the lobby left.
TEST_F(PartyInternalTest, TheLastStationDestroysTheRecord)
{
    SetUpParty(false);
    const int leavesBefore = host->platform.leaves;
    // No step runs between this call and the checks that follow, so the record, the event, the
    // lobby and the station list must all be dealt with before it returns.
    host->party->RemoveAllPeers(kParty);
    EXPECT_EQ(host->Info(), nullptr);
    EXPECT_EQ(events.Of(IndexOf(*host), Net::PET_DestroyParty).size(), 1u);
    EXPECT_EQ(host->platform.leaves, leavesBefore + 1);
    EXPECT_TRUE(host->Context().stations.empty());
    // Idleness is only expected after a tick, unlike the effects above.
    Step();
    EXPECT_TRUE(host->party->IsIdle(kParty));
    // The member lost its host: it goes on alone, the host's station gone from its record.
    ASSERT_TRUE(RunUntil(
        [&] { return first->Info() == nullptr || first->Info()->stations.size() == 1; }, 60'000));
    // Both outcomes the wait accepts, no record or one station, must have reported the host's
    // removal exactly once.
    const auto removed = events.Of(IndexOf(*first), Net::PET_PartyMemberRemoved);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].user, kHostUser);
}

TEST_F(PartyInternalTest, ARemovalIsClassifiedByItsReason)
{
    struct Case
    {
        int32_t code;
        int32_t kind;
        uint32_t reported;
    };
    // Codes from 1000 up are kicks and are reported less 1000: 1042 becomes 42, and 1000 becomes
    // 0. 109 has a kind of its own and keeps its code. The rest count as leaving with the code
    // unchanged, including 999 just below the kick range and -1, which turns into 4294967295.
    const Case cases[] = {
        {109, Net::MemberRemovedInfo::kReasonNoSlot, 109},
        {1000, Net::MemberRemovedInfo::kReasonKicked, 0},
        {1042, Net::MemberRemovedInfo::kReasonKicked, 42},
        {999, Net::MemberRemovedInfo::kReasonLeft, 999},
        {-1, Net::MemberRemovedInfo::kReasonLeft, static_cast<uint32_t>(-1)},
        {2, Net::MemberRemovedInfo::kReasonLeft, 2},
    };
    for (const Case& test : cases)
    {
        Net::MemberRemovedInfo info;
        Net::PartyInternal::ClassifyReason(Net::SessionReason{test.code, "why"}, info);
        EXPECT_EQ(info.reasonKind, test.kind) << test.code;
        EXPECT_EQ(info.reasonCode, test.reported) << test.code;
        EXPECT_EQ(info.reasonText, "why");
    }
}

// With the session thread switched off, the tick keeps the sessions going.
TEST_F(PartyInternalTest, TheTickUpdatesTheSessionsWithoutASessionThread)
{
    // The true asks for pumpSession, which SetUpParty leaves off. Hosting and joining cannot
    // complete unless the sessions advance, so reaching two stations is the proof.
    host = &AddMachine(kHostUser, true);
    first = &AddMachine(kFirstUser, true);
    Host(*host);
    Join(*host, {first});
    EXPECT_EQ(first->Info()->stations.size(), 2u);
}
}  // namespace
}  // namespace partytest

namespace partytest
{
namespace
{
// The party's own jobs, end to end: hosting, joining with a slot each, and leaving.
TEST_F(PartyInternalTest, HostingJoiningAndLeavingThroughTheJobs)
{
    host = &AddMachine(kHostUser);
    first = &AddMachine(kFirstUser);
    HostByJob(*host, 3);
    // The result event is raised once and carries the success flag; the checks after it look at
    // the state that should go with it.
    const auto hosted = events.Of(IndexOf(*host), Net::PET_HostParty);
    ASSERT_EQ(hosted.size(), 1u);
    EXPECT_TRUE(hosted[0].succeeded);
    EXPECT_TRUE(host->party->IsHost(kParty));
    EXPECT_EQ(host->Info()->advertisement.url, host->Address());
    // Only a lower bound, since the number of publications depends on how many changes the hosting
    // made.
    EXPECT_GE(host->platform.updates, 1);  // the lobby data were published

    JoinByJob(*host, *first);
    // The job raises one event when joining begins and another with the result; neither may be
    // repeated.
    EXPECT_EQ(events.Of(IndexOf(*first), Net::PET_StartJoiningParty).size(), 1u);
    const auto joined = events.Of(IndexOf(*first), Net::PET_JoinParty);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_TRUE(joined[0].succeeded);
    std::vector<Net::PartyMemberInfo> members;
    ASSERT_TRUE(first->party->GetMembers(kParty, members));
    ASSERT_EQ(members.size(), 2u);
    for (const Net::PartyMemberInfo& member : members)
    {
        // Any index from 0 up will do: the test asks that both members have a slot, not which one.
        EXPECT_GE(member.preferences.slotIndex, 0) << member.userID;
    }

    host->party->SetJoinable(kParty, false);
    EXPECT_FALSE(host->Context().joinable);
    // The platform stub logs the argument of each call, so this shows one call, with false, and
    // none made earlier by hosting or joining.
    EXPECT_EQ(host->platform.joinableCalls, (std::vector<bool>{false}));

    first->party->LeaveParty(kParty);
    // Leaving takes several steps: the party is marked as leaving at once and becomes idle only
    // later, when its record is gone too.
    EXPECT_TRUE(first->party->IsLeaving(kParty));
    ASSERT_TRUE(RunUntil([&] { return first->party->IsIdle(kParty); }));
    EXPECT_EQ(first->Info(), nullptr);
    EXPECT_EQ(first->platform.leaves, 1);
    // The host learns of the departure in its own time, so it gets a separate wait.
    ASSERT_TRUE(RunUntil([&] { return host->Info()->stations.size() == 1; }));
    EXPECT_EQ(events.UsersOf(IndexOf(*host), Net::PET_PartyMemberRemoved),
              (std::vector<uint64_t>{kFirstUser}));
    // A host left alone keeps its party; only the member's side has ended.
    EXPECT_TRUE(host->party->IsConnected(kParty));
}
}  // namespace
}  // namespace partytest

namespace partytest
{
namespace
{
// On a member, a station that drops while the host is listed leaves the record to the host.
TEST_F(PartyInternalTest, AMemberLeavesTheRecordToItsHost)
{
    SetUpParty();
    // Taken before the removal, so that the checks can show the record did not move at all.
    const uint32_t change = first->Info()->changeNumber;
    const size_t stations = first->Context().stations.size();
    // Called directly on the member with no step in between. Its list of stations shrinks by one,
    // while the record still shows three stations with the same change number and no removal is
    // reported.
    first->party->RemoveStation(kParty, second->Station(), Net::SessionReason{2, "dropped"});
    EXPECT_EQ(first->Context().stations.size(), stations - 1);
    EXPECT_EQ(first->Info()->stations.size(), 3u);
    EXPECT_EQ(first->Info()->changeNumber, change);
    EXPECT_TRUE(events.Of(IndexOf(*first), Net::PET_PartyMemberRemoved).empty());
    // A station the record does not list is only dropped from the session's list.
    testsupport::TraceCapture trace("not found in station list, could be failed connect");
    // Station 4242 was never in the record, so the host writes the trace and its three stations
    // stay.
    host->party->RemoveStationFromInfo(kParty, 4242, Net::SessionReason{2, "dropped"});
    EXPECT_EQ(trace.Size(), 1u);
    EXPECT_EQ(host->Info()->stations.size(), 3u);
}

TEST_F(PartyInternalTest, VoiceReachesThePartyAsItsStationsFirstMember)
{
    SetUpParty(false);
    // SendVoice addresses stations with 16 bits, hence the cast from the wider ID.
    ASSERT_TRUE(host->Session().SendVoice(static_cast<uint16_t>(first->Station()), {7, 8, 9}));
    ASSERT_TRUE(RunUntil([&] { return !first->voice.empty(); }, 2'000));
    // The packet was sent by a station, but the listener receives a user ID, looked up as the
    // first member of the host's station.
    EXPECT_EQ(first->voice[0].first, kHostUser);
    EXPECT_EQ(first->voice[0].second, (std::vector<uint8_t>{7, 8, 9}));
}

}  // namespace
}  // namespace partytest

namespace partytest
{
namespace
{
// A listener that ends the party, or hosts it again, on hearing that its record went.
TEST_F(PartyInternalTest, AListenerMayEndOrRestartThePartyOnItsDestruction)
{
    SetUpParty(false);
    // Set only after the party stands, so nothing raised during setup can trigger it.
    events.react = [this](int machine, const Net::PartyEventBase& event)
    {
        if (machine == IndexOf(*host) && event.kindType == Net::PET_DestroyParty)
        {
            // This runs while RemoveAllPeers is still on the stack and removes the very context it
            // works on, so that call must not touch the context once the event has been raised.
            host->party->DestroyParty(kParty);
        }
    };
    const int leaves = host->platform.leaves;
    host->party->RemoveAllPeers(kParty);
    // Cleared so that events raised in later steps do not start the reaction again.
    events.react = nullptr;
    // Without the listener the party would remain and turn idle; here it is gone altogether.
    EXPECT_EQ(host->party->FindContext(kParty), nullptr);
    EXPECT_EQ(events.Of(IndexOf(*host), Net::PET_DestroyParty).size(), 1u);
    // The lobby is left once, even though both the removal of the peers and the destruction of the
    // party end it.
    EXPECT_EQ(host->platform.leaves, leaves + 1);
    // Steps the host with no party at all, while the other machine carries on.
    Run(200);

    events.react = [this](int machine, const Net::PartyEventBase& event)
    {
        if (machine == IndexOf(*first) && event.kindType == Net::PET_DestroyParty)
        {
            // HostParty refuses while a record exists, so this can only work if the old record is
            // already gone when the event is raised.
            first->party->HostParty(kParty, 4, false);
        }
    };
    const int firstLeaves = first->platform.leaves;
    first->party->RemoveAllPeers(kParty);
    events.react = nullptr;
    // The old lobby is left exactly once, and the new hosting must not add a second leave.
    EXPECT_EQ(first->platform.leaves, firstLeaves + 1);
    // Hosting again only starts inside the event; the job needs steps to finish, so the connection
    // is waited for.
    ASSERT_TRUE(RunUntil([&] { return first->party->IsConnected(kParty); }));
    EXPECT_TRUE(first->party->IsHost(kParty));
    ASSERT_NE(first->Info(), nullptr);
    // The new record lists this machine alone; no station of the old party is carried over.
    EXPECT_EQ(first->Info()->stations.size(), 1u);
}
}  // namespace
}  // namespace partytest
