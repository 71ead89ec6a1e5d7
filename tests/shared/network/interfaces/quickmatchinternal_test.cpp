/*
 * Checks the quick match from scoring candidates to the final report, with the recording fakes
 * standing in for party, match, search and statistics. A typical test starts polling, calls
 * Process once per expected step, and between steps plays the outside world by setting the fake
 * match's connection and reporting a finished host or join. It then compares the poll state with
 * the requests and messages that the fakes recorded. Messages are built and parsed with the same
 * body helpers the quick match uses, so one side's recorded bytes can be dispatched to the other.
 * The scoring table needs no fixture because the scoring function is static.
 */
#include "shared/network/internal/interfaces/quickmatchinternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/interfaces/quickmatchfakes.h"
#include "shared/network/internal/interfaces/quickmatchbodies.h"
#include "shared/network/internal/interfaces/quickmatchevents.h"
#include "support/tracecapture.h"

namespace
{
using Net::QuickMatchPollState;
using quickmatchtest::FakeMatch;
using quickmatchtest::FakeNeighbours;
using quickmatchtest::FakeStats;

// Some expectations spell this number out, such as "of type 6" in a trace and 6.0 in the report,
// so they have to follow a change here.
constexpr uint32_t kType = 6;

// Round factors that keep the score's terms apart: a free place costs 10 plus 5 per stage, missing
// quality costs up to 100, and inertia adds 7. The lowest score wins.
Net::AutomatchTuning ScoringTuning()
{
    Net::AutomatchTuning tuning;
    tuning.EmptySlotBaseFactor = 10;
    tuning.EmptySlotTimeFactor = 5;
    tuning.MatchQualityFactor = 100;
    tuning.InertiaFactor = 7;
    return tuning;
}

// An advertisement with `open` open player slots in team 0 and `taken` occupied ones.
Net::AdvertisementInfo Advertisement(uint64_t id, int open, double quality, int taken = 0,
                                     uint8_t openTeam = 0)
{
    Net::AdvertisementInfo info;
    info.matchID = id;
    info.url = "steam://" + std::to_string(id);
    info.quality = quality;
    for (int i = 0; i < taken; ++i)
    {
        Net::MatchSlotInfo slot;
        slot.userID = 500 + static_cast<uint64_t>(i);
        slot.teamID = 0;
        info.slots.push_back(slot);
    }
    for (int i = 0; i < open; ++i)
    {
        Net::MatchSlotInfo slot;
        // With openTeam 0 all open slots share team 0. Otherwise each goes to a team of its own:
        // three open slots from team 1 land in teams 1, 2 and 3, so no team has room for two.
        slot.teamID = static_cast<uint8_t>(openTeam + (openTeam == 0 ? 0 : i));
        info.slots.push_back(slot);
    }
    // Every advertisement ends with one closed slot, so a scorer that counted closed slots as free
    // would be off by one in all these tests.
    Net::MatchSlotInfo closed;
    closed.status = Net::kSlotClosed;
    info.slots.push_back(closed);
    return info;
}

// Wires one quick match to the fakes, with kType tuned but no search started. The fakes are
// declared before quickMatch and so are destroyed after it, which keeps the pointers it holds
// valid for its whole life. Only the type of each event is kept.
class QuickMatchTest : public ::testing::Test
{
protected:
    QuickMatchTest()
    {
        neighbours.match = &match;
        neighbours.stats = &stats;
        quickMatch = std::make_unique<Net::QuickMatchInternal>(nullptr, &neighbours);
        quickMatch->SetEventSink([this](const Net::Event& event) { events.push_back(event.type); });
        quickMatch->SetMatchTypeTuning(kType, ScoringTuning(), -1);
    }

    // An empty map list is replaced by one hostable map of kType. A test that needs a search
    // without maps has to call StartPolling directly.
    void Start(uint32_t playersWanted, std::vector<Net::QuickMatchMap> maps = {})
    {
        if (maps.empty())
        {
            Net::QuickMatchMap map;
            map.mapName = u"ash_fields";
            map.matchTypeID = kType;
            maps.push_back(map);
        }
        quickMatch->StartPolling(kType, playersWanted, maps, {u"alice"});
    }

    FakeMatch match;
    FakeNeighbours neighbours;
    FakeStats stats;
    std::unique_ptr<Net::QuickMatchInternal> quickMatch;
    std::vector<int32_t> events;
};

// The score's terms: free places times the slot factor, the quality term and the inertia; a
// candidate must seat the whole party in one team.
TEST(QuickMatchScoringTest, ScoreTermsFollowTheTuning)
{
    struct Case
    {
        const char* what;
        Net::AdvertisementInfo advertisement;
        uint32_t stage;
        uint32_t party;
        bool current;
        bool inertia;
        bool eligible;
        int32_t score;
    };
    // The score is remaining places * (10 + 5 * stage) + (1 - quality) * 100, plus 7 for inertia.
    // In the first case 3 free places less a party of 1 leave 2, so 2 * 20 + 25 = 65. The current
    // match has its party seated already, so nothing is taken off: 3 * 20 + 25 = 85, and the
    // inertia term is not added although it is switched on.
    const Case cases[] = {
        {"the worked example", Advertisement(1, 3, 0.75), 2, 1, false, false, true, 65},
        {"with the inertia term", Advertisement(1, 3, 0.75), 2, 1, false, true, true, 72},
        {"the current match keeps its free places", Advertisement(1, 3, 0.75), 2, 1, true, true,
         true, 85},
        {"occupied and closed slots are not free", Advertisement(1, 1, 1.0, 4), 0, 1, false, false,
         true, 0},
        {"stage zero counts the base factor only", Advertisement(1, 4, 1.0), 0, 2, false, false,
         true, 20},
        {"too few places for the party", Advertisement(1, 1, 1.0), 0, 2, false, false, false, 0},
        {"free places spread over teams", Advertisement(1, 3, 0.0, 0, 1), 0, 2, false, false, false,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Net::QuickMatchInternal::ScoreTerms terms;
        EXPECT_EQ(
            Net::QuickMatchInternal::ScoreAdvertisement(c.advertisement, ScoringTuning(), c.stage,
                                                        c.party, c.current, c.inertia, terms),
            c.eligible);
        // Terms are compared only for eligible candidates; the score of 0 in the other rows is
        // just a filler.
        if (c.eligible)
        {
            EXPECT_EQ(terms.score, c.score);
        }
    }
    Net::QuickMatchInternal::ScoreTerms terms;
    ASSERT_TRUE(Net::QuickMatchInternal::ScoreAdvertisement(
        Advertisement(1, 3, 0.75), ScoringTuning(), 2, 1, false, false, terms));
    // Checks the parts as well as the sum, since two wrong terms could still add up to 65.
    EXPECT_EQ(terms.freeSlots, 3);
    EXPECT_EQ(terms.remaining, 2);
    EXPECT_EQ(terms.slotTerm, 40);
    EXPECT_EQ(terms.qualityTerm, 25);
}

// Equal scores keep the earlier candidate; a better one replaces it; with the option each
// candidate's terms are traced; an unknown type finds nothing.
TEST_F(QuickMatchTest, BestMatchKeepsTheEarlierOfEqualScores)
{
    Start(4);
    neighbours.traceScoring = true;
    testsupport::TraceCapture trace("QuickMatchInternal - scoring match");
    Net::AdvertisementInfo chosen;
    // At iteration 0 the first two score 2 * 10 + 50 = 70 and the third 4 * 10 + 50 = 90. Its
    // extra free places make it worse, and of the equal pair the first one stays.
    ASSERT_TRUE(quickMatch->FindBestMatch(
        {Advertisement(11, 3, 0.5), Advertisement(12, 3, 0.5), Advertisement(13, 5, 0.5)}, chosen,
        nullptr));
    EXPECT_EQ(chosen.matchID, 11u);
    // One call advances the iteration by one, however many candidates it scores.
    EXPECT_EQ(quickMatch->GetIteration(), 1u);
    ASSERT_EQ(trace.Count(), 3u);
    // The ID is traced in hexadecimal, so match 11 shows as b.
    EXPECT_NE(trace.Lines()[0].find("scoring match 1 (id=b,url=steam://11): (joined:0)=0, "
                                    "(slots:3->2)*(iteration:0)=20, (quality:0.500000)=50, "
                                    "score=70"),
              std::string::npos)
        << trace.Lines()[0];
    // The later candidate wins on quality alone: both have the same free places, but 0.9 costs
    // about 10 where 0.5 costs 50.
    ASSERT_TRUE(quickMatch->FindBestMatch({Advertisement(11, 3, 0.5), Advertisement(14, 3, 0.9)},
                                          chosen, nullptr));
    EXPECT_EQ(chosen.matchID, 14u);
    EXPECT_FALSE(quickMatch->FindBestMatch({}, chosen, nullptr));

    testsupport::TraceCapture unknown("QuickMatchInternal::FindBestMatch");
    // Type 9 has no tuning, so the same kind of candidate that was accepted above cannot be scored
    // at all.
    quickMatch->StartPolling(9, 4, {}, {});
    EXPECT_FALSE(quickMatch->FindBestMatch({Advertisement(11, 3, 0.5)}, chosen, nullptr));
    EXPECT_EQ(unknown.Count("unknown match type (9)"), 1u);
}

// In a match, better candidates wait until MinimumTimeInMatch iterations have passed since the
// join; then one that beats the current match and the inertia wins.
TEST_F(QuickMatchTest, BetterMatchWaitsForTheMinimumTimeInMatch)
{
    Net::AutomatchTuning tuning = ScoringTuning();
    tuning.MinimumTimeInMatch = 3;
    quickMatch->SetMatchTypeTuning(kType, tuning, -1);
    Start(4);
    Net::MatchInfo current;
    // Fills only the advertisement part of the match description, which is the part that scoring
    // reads; the remaining fields keep their defaults.
    static_cast<Net::AdvertisementInfo&>(current) = Advertisement(1, 3, 0.0);
    Net::AdvertisementInfo chosen;
    for (int i = 0; i < 3; ++i)
    {
        // The candidate is far better from the start: even at stage zero it scores 0 + 0 + 7 = 7
        // against 3 * 10 + 100 = 130 for the current match. Only the minimum time can hold it
        // back, for iterations 0, 1 and 2.
        EXPECT_FALSE(quickMatch->FindBestMatch({Advertisement(2, 1, 1.0)}, chosen, &current));
    }
    // The fourth call runs with three iterations passed, which meets MinimumTimeInMatch, so the
    // same candidate now wins.
    ASSERT_TRUE(quickMatch->FindBestMatch({Advertisement(2, 1, 1.0)}, chosen, &current));
    EXPECT_EQ(chosen.matchID, 2u);
}

// A party as large as the match wants hosts at once, without a search.
TEST_F(QuickMatchTest, CompletePartyHostsAtOnce)
{
    // Two members against two wanted players: there is no place left for a stranger, so searching
    // would be pointless.
    neighbours.members = {100, 101};
    Start(2);
    testsupport::TraceCapture trace("QuickMatchInternal - ");
    quickMatch->Process();
    EXPECT_EQ(trace.Count("QuickMatchInternal - Party is complete, trying to host."), 1u);
    ASSERT_EQ(neighbours.hosts.size(), 1u);
    EXPECT_TRUE(neighbours.refreshes.empty());
    EXPECT_EQ(neighbours.hosts[0].mapName, u"ash_fields");
    EXPECT_EQ(neighbours.hosts[0].matchTypeID, kType);
    EXPECT_EQ(neighbours.hosts[0].joinKey, Net::QuickMatchInternal::kJoinKey);
    EXPECT_EQ(neighbours.hosts[0].members, (std::vector<uint64_t>{100, 101}));
    EXPECT_EQ(quickMatch->GetState(), QuickMatchPollState::kHosting);
    // The party is closed to new members exactly once, before or while hosting begins.
    EXPECT_EQ(neighbours.joinable, (std::vector<bool>{false}));
}

// The first step asks for the list, the next reads it; a refresh in flight delays both. The
// best candidate is joined; a failed join marks it bad and the search goes on without it.
TEST_F(QuickMatchTest, SearchListsThenJoinsAndAvoidsAFailedMatch)
{
    Start(4);
    neighbours.listed = {Advertisement(21, 3, 0.5), Advertisement(22, 3, 0.9)};
    neighbours.searchRunning = true;
    quickMatch->Process();
    // While a search is still running no second one may be requested, so this step does nothing.
    EXPECT_TRUE(neighbours.refreshes.empty());
    neighbours.searchRunning = false;
    quickMatch->Process();
    EXPECT_EQ(neighbours.refreshes, (std::vector<uint32_t>{kType}));
    EXPECT_TRUE(neighbours.joins.empty());
    quickMatch->Process();
    ASSERT_EQ(neighbours.joins.size(), 1u);
    // Both have 3 open places, so quality decides for match 22.
    EXPECT_EQ(neighbours.joins[0].advertisement.matchID, 22u);
    EXPECT_EQ(quickMatch->GetState(), QuickMatchPollState::kJoining);
    // Counts what the search returned, while `candidates` counts what was left to score. They
    // differ only once a match has been marked bad.
    EXPECT_EQ(quickMatch->GetPollState().advertisementsFound, 2u);
    EXPECT_EQ(quickMatch->GetPollState().candidates, 2u);

    // The join request left the fake match connecting. It has to be idle before the failure is
    // reported, as a real failed join would leave it.
    match.connection = FakeMatch::Connection::kIdle;
    quickMatch->OnJoinComplete(neighbours.joins[0].advertisement, false);
    EXPECT_EQ(quickMatch->GetBadAdvertisements(), (std::vector<uint64_t>{22}));
    EXPECT_EQ(quickMatch->GetState(), QuickMatchPollState::kSearching);
    EXPECT_EQ(quickMatch->GetStatistics().joinsFailed, 1u);
    // Searching starts over after the failure: the first step requests a new list and the second
    // reads it.
    quickMatch->Process();
    quickMatch->Process();
    ASSERT_EQ(neighbours.joins.size(), 2u);
    EXPECT_EQ(neighbours.joins[1].advertisement.matchID, 21u);
    // The list still contains match 22, but the bad mark filters it out before scoring, which
    // leaves 1 of 2.
    EXPECT_EQ(quickMatch->GetPollState().candidates, 1u);
}

// The hosted map is drawn from the type's maps that are not vetoed; with every map vetoed the
// host request carries an empty map.
TEST_F(QuickMatchTest, VetoedMapIsNeverHosted)
{
    neighbours.members = {100, 101};
    auto map = [](const char16_t* name, uint32_t type, int32_t preference)
    {
        Net::QuickMatchMap entry;
        entry.mapName = name;
        entry.matchTypeID = type;
        entry.preference = preference;
        return entry;
    };
    // Repeats the draw at clock values 1000 to 1019, because a single draw could hit the permitted
    // map by chance.
    for (uint64_t seed = 0; seed < 20; ++seed)
    {
        neighbours.now = 1000 + seed;
        // Only the last entry qualifies: preference 2 is the veto, and the second entry belongs to
        // match type 1.
        Start(2, {map(u"vetoed", kType, 2), map(u"other_type", 1, 0), map(u"kept", kType, 1)});
        quickMatch->Process();
        ASSERT_FALSE(neighbours.hosts.empty());
        EXPECT_EQ(neighbours.hosts.back().mapName, u"kept");
        quickMatch->StopPolling();
        // Hosting left the fake match connecting, so it is set back for the next round to start
        // from the same state.
        match.connection = FakeMatch::Connection::kIdle;
    }
    testsupport::TraceCapture trace("GetQuickMatchMapToPlay");
    Start(2, {map(u"vetoed", kType, 2), map(u"other_type", 1, 0)});
    quickMatch->Process();
    EXPECT_EQ(neighbours.hosts.back().mapName, u"");
    EXPECT_EQ(trace.Count("0 maps available of type 6 (2 total)"), 1u);
}

// A member whose join fails tells the leader, which aborts the match for the whole party.
TEST_F(QuickMatchTest, MemberFailedJoinAbortsTheParty)
{
    // The member's side.
    neighbours.leader = false;
    Start(4);
    const std::vector<uint8_t> attempt =
        Net::QuickMatchBodies::BuildAttemptJoinAdvertisement(Advertisement(31, 3, 1.0), kType);
    // Accepted as a message from the party's host because the fake's defaults are host 1 and a
    // null session.
    quickMatch->Dispatch(1, nullptr, attempt);
    ASSERT_EQ(neighbours.joins.size(), 1u);
    EXPECT_EQ(quickMatch->GetState(), QuickMatchPollState::kJoining);
    match.connection = FakeMatch::Connection::kIdle;
    quickMatch->OnJoinComplete(neighbours.joins[0].advertisement, false);
    ASSERT_EQ(neighbours.toPartyHost.size(), 1u);
    Net::QuickMatchJoinAttemptResult result;
    ASSERT_TRUE(Net::QuickMatchBodies::ParseJoinAttemptResult(neighbours.toPartyHost[0], result));
    EXPECT_EQ(result.advertisementID, 31u);
    EXPECT_FALSE(result.success);

    // The leader's side, waiting in the match it hosts.
    FakeNeighbours leaderSide;
    FakeMatch leaderMatch;
    leaderSide.match = &leaderMatch;
    Net::QuickMatchInternal leader(nullptr, &leaderSide);
    leader.SetEventSink([](const Net::Event&) {});
    leader.SetMatchTypeTuning(kType, ScoringTuning(), -1);
    leader.StartPolling(kType, 4, {}, {u"alice", u"bob"});
    // Uses the ID 31 that the member's failure report names, so that the report concerns the match
    // the leader is in.
    leaderMatch.Connect(31, 2, true);
    leaderSide.members = {100, 101};
    leader.OnHostComplete(false);  // not hosting yet: ignored
    EXPECT_EQ(leader.GetState(), QuickMatchPollState::kSearching);
    // Feeds in the very bytes the member sent. Sender 2 with a null origin counts as a party
    // station, since the fake's session is null by default.
    leader.Dispatch(2, nullptr, neighbours.toPartyHost[0]);
    ASSERT_FALSE(leaderSide.toParty.empty());
    uint64_t aborted = 0;
    ASSERT_TRUE(Net::QuickMatchBodies::ParseAbortJoinAttempt(leaderSide.toParty.back(), aborted));
    // The abort names the match, so the members can tell which attempt is called off; the leader
    // itself leaves once and searches again.
    EXPECT_EQ(aborted, 31u);
    EXPECT_EQ(leaderMatch.leaves, 1);
    EXPECT_EQ(leader.GetState(), QuickMatchPollState::kSearching);
}

// A member follows the leader's poll states and join requests only from the station its
// party's session names as host; anything else is dropped with the bogus-host trace.
TEST_F(QuickMatchTest, MemberFollowsOnlyThePartyHost)
{
    neighbours.leader = false;
    neighbours.partyHost = 7;
    // The variable's address serves as the session's identity; its value is never used.
    int session = 0;
    neighbours.partySession = &session;
    QuickMatchPollState searching;
    searching.state = QuickMatchPollState::kSearching;
    const std::vector<uint8_t> poll = Net::QuickMatchBodies::BuildPollState(searching);
    const std::vector<uint8_t> attempt =
        Net::QuickMatchBodies::BuildAttemptJoinAdvertisement(Advertisement(41, 3, 1.0), kType);
    struct Case
    {
        const char* what;
        uint64_t sender;
        const void* origin;
        bool followed;
    };
    // The order matters: all rows share one quick match, and the accepted row leaves it joining,
    // so the rejected rows have to come first to find it idle.
    const Case cases[] = {
        {"another station of the party", 8, &session, false},
        {"the host's id over another session", 7, nullptr, false},
        {"the party's host", 7, &session, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TraceCapture trace("Rejecting packet type");
        events.clear();
        neighbours.joins.clear();
        quickMatch->Dispatch(c.sender, c.origin, poll);
        quickMatch->Dispatch(c.sender, c.origin, attempt);
        // Of the two messages only the poll state raises an event; the join request shows up as an
        // entry in `joins`.
        EXPECT_EQ(events.size(), c.followed ? 1u : 0u);
        EXPECT_EQ(neighbours.joins.size(), c.followed ? 1u : 0u);
        // Two traces, because each of the two messages is rejected by itself.
        EXPECT_EQ(trace.Count("from bogus host"), c.followed ? 0u : 2u);
        EXPECT_EQ(quickMatch->GetState(),
                  c.followed ? QuickMatchPollState::kJoining : QuickMatchPollState::kIdle);
    }
}

// The leader aborts its match only for a failed join that a station of its party reports over
// the party's session; the same report from elsewhere is dropped.
TEST_F(QuickMatchTest, LeaderTakesJoinResultsOnlyFromItsParty)
{
    int session = 0;
    neighbours.partySession = &session;
    Start(4);
    match.Connect(31, 2, true);
    const std::vector<uint8_t> failed = Net::QuickMatchBodies::BuildJoinAttemptResult({31, false});
    {
        testsupport::TraceCapture trace("Rejecting packet type");
        // Sender and bytes are the same as in the accepted dispatch below. Only the origin
        // differs, so the session alone decides.
        quickMatch->Dispatch(8, nullptr, failed);
        EXPECT_EQ(trace.Count("not a station of the party"), 1u);
    }
    EXPECT_TRUE(neighbours.toParty.empty());
    EXPECT_EQ(match.leaves, 0);

    quickMatch->Dispatch(8, &session, failed);
    ASSERT_EQ(neighbours.toParty.size(), 1u);
    uint64_t aborted = 0;
    ASSERT_TRUE(Net::QuickMatchBodies::ParseAbortJoinAttempt(neighbours.toParty[0], aborted));
    EXPECT_EQ(aborted, 31u);
    EXPECT_EQ(match.leaves, 1);
}

// The host of a complete match marks everyone ready, waits for every station's
// acknowledgement, then starts the match on every station and stops polling as starting.
TEST_F(QuickMatchTest, CompleteHostedMatchStartsOnceAcknowledged)
{
    neighbours.members = {100, 101};
    // Two members are one short of three players, so the party has to search before it may host,
    // unlike a complete party.
    Start(3);
    quickMatch->Process();  // asks for the list
    quickMatch->Process();  // finds it empty: hosts
    ASSERT_EQ(quickMatch->GetState(), QuickMatchPollState::kHosting);
    // Acknowledging 0 while the match is at change 1 keeps all three stations behind, which holds
    // the start back.
    match.Connect(51, 3, true, 0);
    quickMatch->OnHostComplete(true);
    EXPECT_EQ(quickMatch->GetState(), QuickMatchPollState::kWaiting);
    // Once hosting succeeded, the leader sends its party the new match as a join request, carrying
    // the ID and the match type.
    ASSERT_FALSE(neighbours.toParty.empty());
    Net::AdvertisementInfo told;
    uint32_t toldType = 0;
    ASSERT_TRUE(Net::QuickMatchBodies::ParseAttemptJoinAdvertisement(neighbours.toParty.back(),
                                                                     told, toldType));
    EXPECT_EQ(told.matchID, 51u);
    EXPECT_EQ(toldType, kType);

    quickMatch->Process();
    EXPECT_EQ(match.readyCalls, 3);
    // All three players are marked ready, but nothing is sent while a station has not acknowledged
    // the latest change.
    EXPECT_TRUE(neighbours.toMatch.empty());
    // Plays the stations catching up. It reads the current change number instead of assuming 1, so
    // it holds even if the match has changed since.
    for (Net::StationInfo& station : match.info.stations)
    {
        station.ackedChangeNumber = match.info.changeNumber;
    }
    quickMatch->Process();
    ASSERT_EQ(neighbours.toMatch.size(), 1u);
    // Starts at a value other than the expected 0, so the check below shows that GetType really
    // wrote the type.
    uint32_t type = 99;
    ASSERT_TRUE(Net::QuickMatchBodies::GetType(neighbours.toMatch[0], type));
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(quickMatch->GetState(), QuickMatchPollState::kStarting);
    EXPECT_NE(std::find(events.begin(), events.end(), Net::QuickMatchCompleteEvent::kType),
              events.end());
    quickMatch->Process();
    EXPECT_FALSE(quickMatch->IsPolling());
    // Polling ends but the match is kept: leaving here would drop the players out of the game that
    // is about to start.
    EXPECT_EQ(match.leaves, 0);
    // The flag outlives the end of polling by one step, because the last poll state sent to the
    // party still has to carry it.
    EXPECT_TRUE(quickMatch->GetPollState().starting);
    // The next step tells the party that the search ended because the match starts.
    quickMatch->Process();
    QuickMatchPollState last;
    ASSERT_TRUE(Net::QuickMatchBodies::ParsePollState(neighbours.toParty.back(), last));
    EXPECT_EQ(last.state, QuickMatchPollState::kIdle);
    EXPECT_TRUE(last.starting);
    EXPECT_FALSE(quickMatch->GetPollState().starting);
}

// The search report: one record per search, IsSuccess 0 when it stopped because the match
// starts and 1 when the user stopped it while searching.
TEST_F(QuickMatchTest, StopReportsWhetherTheSearchSucceeded)
{
    struct Case
    {
        const char* what;
        bool starting;
        double isSuccess;
    };
    const Case cases[] = {
        {"stopped while starting", true, 0.0},
        {"stopped while searching", false, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Assigns in place, so the pointer held by the neighbours stays valid while the counts and
        // values of the previous case are gone.
        stats = FakeStats();
        Start(4);
        // The search began at 1000, so moving the clock to 1012 makes the reported elapsed time
        // 12.
        neighbours.now = 1012;
        if (c.starting)
        {
            // Sender 1 is the fake's match host by default, so the start message is accepted and
            // the state changes without any match being played through.
            quickMatch->Dispatch(1, nullptr, Net::QuickMatchBodies::BuildStartGame(3));
            EXPECT_EQ(quickMatch->GetState(), QuickMatchPollState::kStarting);
        }
        quickMatch->StopPolling();
        quickMatch->StopPolling();  // the report went already
        EXPECT_EQ(stats.reports, 1);
        EXPECT_EQ(stats.reportName, "AFL2");
        EXPECT_EQ(stats.reportVersion, 3u);
        EXPECT_EQ(stats.table, "MatchPoll");
        ASSERT_EQ(stats.fields.size(), 27u);
        EXPECT_EQ(stats.fields.front(), "IsSuccess");
        EXPECT_EQ(stats.fields.back(), "ScoreMax");
        EXPECT_TRUE(stats.submitted);
        // Looking up a name that was never set yields 0.0, so it is the second case, expecting
        // 1.0, that shows the field is written.
        EXPECT_EQ(stats.values["IsSuccess"], c.isSuccess);
        EXPECT_EQ(stats.values["MatchType"], 6.0);
        EXPECT_EQ(stats.values["WantedPlayers"], 4.0);
        EXPECT_EQ(stats.values["DataCRC"], 77.0);
        EXPECT_EQ(stats.values["ElapsedTime"], 12.0);
        EXPECT_FALSE(quickMatch->IsPolling());
        // Turns the clock back so that the next case starts its search at 1000 again and also
        // measures 12.
        neighbours.now = 1000;
    }
}

// The lobby search's stage: it only moves forward.
TEST_F(QuickMatchTest, ResetStageOnlyMovesForward)
{
    Start(4);
    quickMatch->ResetStage(4);
    EXPECT_EQ(quickMatch->GetIteration(), 4u);
    EXPECT_EQ(quickMatch->GetStageStart(), 4u);
    // Stage 2 lies behind the current 4, so the call changes neither the iteration nor the stage
    // start.
    quickMatch->ResetStage(2);
    EXPECT_EQ(quickMatch->GetIteration(), 4u);
    EXPECT_EQ(quickMatch->GetStageStart(), 4u);
}

// Tuning entries: type 255 is ignored, a second entry of a type replaces the first.
TEST_F(QuickMatchTest, MatchTypeTuningReplacesAndIgnoresNoType)
{
    Net::AutomatchTuning tuning;
    int32_t fixed = 0;
    // The fixture has already tuned kType, but no search has picked a type yet, so there is no
    // entry to return. The second output is still written: it goes from 0 to -1.
    EXPECT_FALSE(quickMatch->GetMatchTypeTuning(tuning, fixed));
    EXPECT_EQ(fixed, -1);
    quickMatch->SetMatchTypeTuning(255, ScoringTuning(), 5);
    tuning.InertiaFactor = 99;
    // Replaces the fixture's entry for the same type, whose inertia was 7 and whose last value was
    // -1. Finding 99 and 1500 below shows that both parts were replaced.
    quickMatch->SetMatchTypeTuning(kType, tuning, 1500);
    Start(4);
    ASSERT_TRUE(quickMatch->GetMatchTypeTuning(tuning, fixed));
    EXPECT_EQ(tuning.InertiaFactor, 99u);
    EXPECT_EQ(fixed, 1500);
    // The earlier call for type 255 stored nothing, so looking that type up directly finds no
    // entry.
    EXPECT_FALSE(quickMatch->FindTuning(255, tuning));
}
}  // namespace
