// The reports a match makes when it ends: the result report with its ratings, ranking points
// and achievement counters, and the simulation report's rows in the statistics service.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/testworld.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/stats/matchresultservice.h"
#include "game/game/src/app/stats/matchstatsdigest.h"
#include "game/game/src/app/stats/matchstatsgather.h"
#include "game/game/src/app/stats/matchstatsreport.h"
#include "game/game/src/app/stats/simstatsreport.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/contentmanagement/statsnetworkfakes.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "postedreports.h"
#include "support/tempfolder.h"

namespace
{
using Kind = GameInfo::PlayerKind;
// Slot i of a test match gets the player id kFirstPlayer + i, so the same id finds its slot, its
// tally in the statistics writer and, where a test world has players, its world player.
constexpr uint32_t kFirstPlayer = Player::Base_PlayerID;

// One slot of a test match as SetUpMatch takes it. The position in the list decides the player id,
// and a user of 0 stands for a computer player, which gets no standing.
struct SlotSpec
{
    Kind kind;
    uint64_t user;
    uint32_t team;
    int32_t result;
    int32_t score;
};

// The match service's side, rating each player up by ten points per rank value.
class RecordingResults final : public MatchResultService
{
public:
    // The record is copied out even when the answer is false, so a caller has to go by the return
    // value: with hasRecord false the copied record still looks like a reportable one.
    bool GetMatchRecord(MatchRecord& out) const override
    {
        out = record;
        return hasRecord;
    }
    // A refused result returns before it is stored, so the size of reported counts the accepted
    // results alone.
    bool ReportResult(const ResultRecord& result) override
    {
        if (refuse)
        {
            return false;
        }
        reported.push_back(result);
        return true;
    }
    // The entries are copied before the new ratings are filled in, so rated shows the ranks just
    // as the caller handed them over. A player at 1500 with rank 1 is answered 1510, and one with
    // rank 0 keeps 1500.
    void UpdateRatings(std::vector<RatingEntry>& entries) override
    {
        rated = entries;
        for (RatingEntry& entry : entries)
        {
            entry.newRating = entry.rating + 10.0f * static_cast<float>(entry.rank);
        }
    }
    float GetTeamWeight(uint8_t, float weight) const override { return weight; }

    // The default record lets a report through: network kind 0, report type 1 and not private.
    // Tests change single members of it to close one gate at a time.
    MatchRecord record{77, 0, 1, false};
    bool hasRecord = true;
    bool refuse = false;
    std::vector<ResultRecord> reported;
    std::vector<RatingEntry> rated;
};

// A match of the given slots (player ids in slot order) whose statistics writer holds their
// results and scores, `seconds` long.
class MatchStatsTest : public ::testing::Test
{
protected:
    // Sets up a context in which a report is allowed, so a test changes just what it is about.
    // StatLogging and ModAchievement are single instances shared by all tests: the log is reset
    // before the match starts, and the achievements pointer can be taken only after Create.
    MatchStatsTest()
    {
        StatLogging::Instance().Reset();
        StatLogging::Instance().StartMatch();
        ModAchievement::Create(true);
        context.service = &results;
        context.logging = &StatLogging::Instance();
        context.achievements = ModAchievement::Instance();
        context.networkGame = true;
        context.rankedStatsRead = true;
        context.localUser = 100;
        context.partyMembers = 1;
        context.endCode = 2;
        context.highestRankThreshold = 10000;
        context.ratingParameters.MinimumRating = 100;
        context.ratingParameters.MaximumRating = 3000;
        context.ratingParameters.StartingRating = 1200;
        info.SetGameType(GT_MULTIPLAYER_SKIRMISH);
        info.SetRanked(true);
    }
    // The shared instances outlive the fixture, so they are emptied here for the next test. This
    // body runs before the members go, so the world is still there to be destroyed.
    ~MatchStatsTest() override
    {
        StatLogging::Instance().Reset();
        ModAchievement::Destroy();
        world.DestroyWorld();
    }

    // Fills the description, the tallies and the standings from the slots. It may be called again
    // within a test: results, scores and the standings of the named users are overwritten, but
    // other tally values and the standings of users not named stay, which is why the looping tests
    // reset or clear what they depend on.
    void SetUpMatch(const std::vector<SlotSpec>& slots, int32_t seconds)
    {
        info.SetPlayerCount(slots.size());
        StatLoggingInternal& log = *StatLogging::Instance().GetInternal();
        // The match starts at the world's present tick and the clock is moved on by 10 ticks a
        // second, so 600 seconds are 6000 ticks. Taking the start anew on each call keeps the
        // length right when a loop calls this repeatedly and the clock never goes back.
        log.startTick = world.GetTick();
        world.SetTick(log.startTick + static_cast<uint32_t>(seconds) * 10u);
        for (size_t i = 0; i < slots.size(); ++i)
        {
            GameInfo::PlayerInfo& slot = info.GetPlayer(i);
            slot.kind = slots[i].kind;
            slot.userId = slots[i].user;
            slot.team = slots[i].team;
            slot.raceId = 1;
            slot.playerId = static_cast<int32_t>(kFirstPlayer + i);
            StatLogPlayerTally& tally = log.TallyOf(kFirstPlayer + static_cast<uint32_t>(i));
            tally.result = slots[i].result;
            tally.score = slots[i].score;
            // Only slots with a user get a standing. It begins at 100 ranking points with its
            // ratings at 1500 and not yet rated, the base from which the tests' expected values
            // are counted.
            if (slots[i].user != 0)
            {
                context.standings[slots[i].user] = {100, 1500.0f, 1500.0f, false, 1500.0f};
            }
        }
    }
    // Asks the current instance and not the pointer in the context, so it reads the right counters
    // after ResetAchievements too.
    int32_t Counter(int32_t index) const { return ModAchievement::Instance()->GetProgress(index); }
    // Counters add up over reports, so a looping test needs a new instance for each case. Destroy
    // leaves the pointer in the context dangling, and it has to be taken again after Create.
    void ResetAchievements()
    {
        ModAchievement::Destroy();
        ModAchievement::Create(true);
        context.achievements = ModAchievement::Instance();
    }

    corvanetest::TestWorld world;
    GameInfo info;
    RecordingResults results;
    // Holds a plain pointer to results, so it is declared after it: members are destroyed in
    // reverse order and the context goes first.
    MatchStatsReport::Context context;
};

constexpr int32_t kWon = StatLogging::PS_WON;
constexpr int32_t kKilled = StatLogging::PS_KILLED;
constexpr int32_t kGone = StatLogging::PS_DISCONNECTED;

// Walks through the conditions on which ReportMatchStats answers true. The refused cases each
// spoil one condition of an otherwise reportable match, so a failing case names the condition that
// no longer holds.
TEST_F(MatchStatsTest, OnlyAnOnlineNetworkMatchReportsItsResult)
{
    struct Case
    {
        const char* what;
        bool campaign;
        bool network;
        bool hasRecord;
        int32_t networkKind;
        bool statsRead;
        int32_t reportType;
        bool expected;
    };
    const Case cases[] = {
        {"a campaign", true, true, true, 0, true, 1, false},
        {"not a network game", false, false, true, 0, true, 1, false},
        {"no match information", false, true, false, 0, true, 1, false},
        {"network kind 2", false, true, true, 2, true, 1, false},
        {"a local-network match", false, true, true, 1, true, 1, false},
        {"ranked statistics unread", false, true, true, 0, false, 1, false},
        {"the survival mode, by its own report", false, true, true, 0, true, 4, true},
        {"an unknown report type", false, true, true, 0, true, 9, false},
        {"a ranked one against one", false, true, true, 0, true, 1, true},
        {"a free-for-all", false, true, true, 0, true, 5, true},
        {"a custom game", false, true, true, 0, true, 0, true},
    };
    // One match serves all cases, since they change just the context and the service's record.
    // Standings are not put back between cases, so the loop checks the answer and the number of
    // records and no points.
    SetUpMatch(
        {{GameInfo::LocalHuman, 100, 0, kWon, 10}, {GameInfo::RemoteHuman, 200, 1, kKilled, 5}},
        600);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Emptied so that the size below is this case's alone. A reported match reaches the
        // service exactly once, and a refused one not at all.
        results.reported.clear();
        context.campaignLoaded = c.campaign;
        context.networkGame = c.network;
        results.hasRecord = c.hasRecord;
        results.record.networkKind = c.networkKind;
        results.record.reportType = c.reportType;
        context.rankedStatsRead = c.statsRead;
        EXPECT_EQ(MatchStatsReport::ReportMatchStats(info, context), c.expected);
        EXPECT_EQ(results.reported.size(), c.expected ? 1u : 0u);
    }
}

TEST_F(MatchStatsTest, ARankedResultReportsTheHumansTheirPointsRatingsAndTheLocalCounters)
{
    // The computer sits between the humans on purpose: it has to be left out of the report without
    // shifting the player id of the human after it. The dropped player is a team mate of the
    // winner, so its missing points come from its own result and not from its team's.
    SetUpMatch({{GameInfo::LocalHuman, 100, 0, kWon, 1500},
                {GameInfo::RemoteHuman, 200, 1, kKilled, 1500},
                {GameInfo::RemoteComputer, 0, 1, kKilled, 10},
                {GameInfo::RemoteHuman, 300, 0, kGone, 1500}},
               600);
    StatLoggingInternal& log = *StatLogging::Instance().GetInternal();
    // The local player's first value, 7, is what counter 32 is expected to gain. The third value
    // of the opponent, 2, is not zero and so holds back counter 34.
    log.TallyOf(kFirstPlayer).achievementValues = {7, 0, 3};
    log.TallyOf(kFirstPlayer + 1).achievementValues = {2, 0, 2};
    // Four wins are already behind the local player, so the win reported here is the fifth and
    // moves counter 33.
    log.winStreak = 4;
    ASSERT_TRUE(MatchStatsReport::ReportMatchStatsForPVP(info, context, 2));

    // The humans only, with their results; the match service got the record once.
    ASSERT_EQ(results.reported.size(), 1u);
    const MatchResultService::ResultRecord& record = results.reported[0];
    EXPECT_EQ(record.seconds, 600);
    ASSERT_EQ(record.entries.size(), 3u);
    EXPECT_EQ(record.entries[0].userId, 100u);
    EXPECT_EQ(record.entries[0].result, kWon);
    EXPECT_EQ(record.entries[1].result, kKilled);
    EXPECT_EQ(record.entries[2].userId, 300u);
    EXPECT_EQ(record.entries[2].result, kGone);
    // The third entry belongs to the fourth slot: the skipped computer still used up kFirstPlayer
    // + 2, so ids must come from the slot and not from the position among the entries.
    EXPECT_EQ(record.entries[2].playerId, kFirstPlayer + 3);

    // A winner at 1,500 gains 2,000 (not 2,250); a loser at 1,500 gains 1,000; a dropped
    // player nothing.
    EXPECT_EQ(context.standings[100].rankPoints, 2100);
    EXPECT_EQ(context.standings[200].rankPoints, 1100);
    EXPECT_EQ(context.standings[300].rankPoints, 100);
    // Ranked by the result: the winner 1, the others 0; each rating stored.
    ASSERT_EQ(results.rated.size(), 3u);
    EXPECT_EQ(results.rated[0].rank, 1);
    EXPECT_EQ(results.rated[1].rank, 0);
    // The fake service adds 10 per rank, so rank 1 makes 1510 of 1500. The loser's rating does not
    // move at rank 0, yet its standing is still marked as rated.
    EXPECT_FLOAT_EQ(context.standings[100].ratingResult, 1510.0f);
    EXPECT_TRUE(context.standings[200].rated);
    // A reliable player's shown rating gains what the rating gained.
    EXPECT_FLOAT_EQ(context.standings[100].displayRating, 1510.0f);
    EXPECT_FLOAT_EQ(context.standings[200].displayRating, 1500.0f);

    // The local player's ranked result for the two-a-side index, and its counters.
    ASSERT_EQ(StatLogging::Instance().GetWrittenResults().size(), 1u);
    // The report was made with type 2, and the result is written under index 1.
    EXPECT_EQ(StatLogging::Instance().GetWrittenResults()[0].statisticsIndex, 1);
    EXPECT_EQ(Counter(22), 1);
    EXPECT_EQ(Counter(32), 7);
    EXPECT_EQ(Counter(24), 1);
    EXPECT_EQ(Counter(33), 1);  // the fifth win in a row
    EXPECT_EQ(Counter(34), 0);  // an opponent has a non-zero third value, no 500
    EXPECT_EQ(Counter(35), 0);
    EXPECT_EQ(Counter(31), 0);  // three equal best scores: no best player
    // The context has one party member here. The following test moves this counter with a party of
    // three.
    EXPECT_EQ(Counter(21), 0);
}

// Plays one win of the local player over one opponent and varies the values that decide the
// counters. The last five columns are the expected counters 31, 34, 35, 21 and 22, in that order.
TEST_F(MatchStatsTest, TheBestPlayerAndTheWinCountersFollowTheScoresAndTheParty)
{
    struct Case
    {
        const char* what;
        int32_t localScore;
        int32_t otherScore;
        int32_t opponentThird;
        int32_t localSecond;
        int32_t party;
        int32_t endCode;
        int32_t best;
        int32_t decisive;
        int32_t perfect;
        int32_t fullParty;
        int32_t games;
    };
    // Compare neighbouring rows to see what a value does. An opponent's third value of 0 moves the
    // decisive counter, a local second value of 500 on top of it moves the perfect one, and a
    // party of 3 moves the full party one. A party of 0 or an end code of 5 stops all five, though
    // the values would otherwise earn them.
    const Case cases[] = {
        {"the best player", 20, 10, 1, 0, 1, 2, 1, 0, 0, 0, 1},
        {"equal scores: no best player", 20, 20, 1, 0, 1, 2, 0, 0, 0, 0, 1},
        {"untouched by the opponents", 20, 10, 0, 0, 1, 2, 1, 1, 0, 0, 1},
        {"decisive and untouched", 20, 10, 0, 500, 3, 2, 1, 1, 1, 1, 1},
        {"no party", 20, 10, 0, 500, 0, 2, 0, 0, 0, 0, 0},
        {"the match did not end in a game over", 20, 10, 0, 500, 1, 5, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The order matters: the achievements and the log are emptied first, then SetUpMatch
        // writes the new tallies. Resetting the log after it would lose the results and scores of
        // the case.
        ResetAchievements();
        StatLogging::Instance().Reset();
        StatLogging::Instance().StartMatch();
        context.standings.clear();
        context.partyMembers = c.party;
        context.endCode = c.endCode;
        SetUpMatch({{GameInfo::LocalHuman, 100, 0, kWon, c.localScore},
                    {GameInfo::RemoteHuman, 200, 1, kKilled, c.otherScore}},
                   600);
        StatLoggingInternal& log = *StatLogging::Instance().GetInternal();
        // Set after SetUpMatch, which fills in the result and score of a tally but not these
        // values.
        log.TallyOf(kFirstPlayer).achievementValues = {1, c.localSecond, 0};
        log.TallyOf(kFirstPlayer + 1).achievementValues = {0, 0, c.opponentThird};
        // The report is expected to succeed in all cases, also where no counter moves: the party
        // and the end code hold back the counters and not the report.
        ASSERT_TRUE(MatchStatsReport::ReportMatchStatsForPVP(info, context, 1));
        EXPECT_EQ(Counter(31), c.best);
        EXPECT_EQ(Counter(34), c.decisive);
        EXPECT_EQ(Counter(35), c.perfect);
        EXPECT_EQ(Counter(21), c.fullParty);
        EXPECT_EQ(Counter(22), c.games);
    }
}

// Calls the rating step directly, without a result report before it, and reads the ranks out of
// the entries the service was given.
TEST_F(MatchStatsTest, RatingRanksFollowTheReportTypeAndTheEndReason)
{
    struct Case
    {
        const char* what;
        int32_t reportType;
        int32_t endReason;
        std::vector<int32_t> ranks;  // empty: no rating update
    };
    // By score, 10 ranks 0, both 30s rank 1 and 50 ranks 3, not 2: a shared rank leaves a gap
    // behind it. For the match given up, users 100 and 400 are on the local team 0 and get 0, even
    // though 400 has a won result, while 200 and 300 get 1.
    const Case cases[] = {
        // Scores 10, 30, 30, 50, the last one won: equal scores share a rank, the winner comes
        // after the highest.
        {"a free-for-all ranks by score", 5, 0, {0, 1, 1, 3}},
        {"a team game ranks by the result", 2, 0, {0, 0, 0, 1}},
        {"a match given up ranks against the local team", 5, 6, {0, 1, 1, 0}},
        {"an end reason of class 1 rates nobody", 2, 7, {}},
        {"an end reason of class 5 rates nobody", 5, 19, {}},
    };
    SetUpMatch({{GameInfo::LocalHuman, 100, 0, kKilled, 10},
                {GameInfo::RemoteHuman, 200, 1, kKilled, 30},
                {GameInfo::RemoteHuman, 300, 2, kKilled, 30},
                {GameInfo::RemoteHuman, 400, 0, kWon, 50}},
               600);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // When nobody is rated the service is not called and rated is left as it was, so without
        // this the entries of the case before would pass for this one's.
        results.rated.clear();
        context.endReason = c.endReason;
        MatchStatsReport::UpdatePlayerRatings(info, context, c.reportType);
        // The sizes have to agree before the loop indexes rated. For the cases with no ranks this
        // is the whole check, as the loop then does nothing.
        ASSERT_EQ(results.rated.size(), c.ranks.size());
        for (size_t i = 0; i < c.ranks.size(); ++i)
        {
            EXPECT_EQ(results.rated[i].rank, c.ranks[i]) << i;
        }
    }
}

// Separates what a custom game reports from what it changes. The result record goes out in all
// three cases, but the ranking points and the written result need a public match without a
// computer player: 100 + 2000 = 2100 then, and 100 otherwise.
TEST_F(MatchStatsTest, ACustomGameChangesPointsOnlyWhenPublicAndWithoutComputers)
{
    struct Case
    {
        const char* what;
        bool publicMatch;
        bool computer;
        int32_t points;
        size_t written;
    };
    const Case cases[] = {
        {"public, humans only", true, false, 2100, 1},
        {"public, with a computer player", true, true, 100, 0},
        {"private", false, false, 100, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StatLogging::Instance().Reset();
        StatLogging::Instance().StartMatch();
        context.standings.clear();
        results.reported.clear();
        std::vector<SlotSpec> slots = {{GameInfo::LocalHuman, 100, 0, kWon, 1500},
                                       {GameInfo::RemoteHuman, 200, 1, kKilled, 100}};
        if (c.computer)
        {
            slots.push_back({GameInfo::RemoteComputer, 0, 1, kKilled, 0});
        }
        SetUpMatch(slots, 600);
        ASSERT_TRUE(MatchStatsReport::ReportMatchStatsForCustom(info, context, c.publicMatch));
        EXPECT_EQ(context.standings[100].rankPoints, c.points);
        EXPECT_EQ(StatLogging::Instance().GetWrittenResults().size(), c.written);
        ASSERT_EQ(results.reported.size(), 1u);
        EXPECT_EQ(results.reported[0].entries.size(), 2u);  // never the computer player
    }
}

// The same match with the statistics store of a signed-in local player (user 100, whose
// statistics arrived) whose race 1 is "ordovars".
class CustomMatchExperienceTest : public MatchStatsTest
{
protected:
    // Race id 1 is the one SetUpMatch gives to all slots, and its name ends up in the statistic's
    // name, PvP_Exp_ordovars. The request for the user's statistics is answered through the event
    // queue, so the events are dispatched here, before a test reports anything.
    CustomMatchExperienceTest()
    {
        setup.AddRace({1, "ordovars", "", {}});
        ModSetup::SetInstance(&setup);
        Net::NetworkManager::InstallForTests(&network);
        network.leaderboard.RequestUserStats(100);
        network.DispatchEvents();
    }
    // Both installed pointers lead to members of this fixture. They are withdrawn here because the
    // members are destroyed right after this body, and the base class still resets the shared
    // instances after that.
    ~CustomMatchExperienceTest() override
    {
        Net::NetworkManager::InstallForTests(nullptr);
        ModSetup::SetInstance(nullptr);
    }
    // The local player's committed value of `name`: the store's record file, as a later run
    // reads it; none when the statistic was never committed.
    std::optional<int32_t> Committed(const std::string& name) const
    {
        const std::string bytes =
            testsupport::ReadFile(folder.File(Net::OfflineLeaderboard::RecordFileName(100)));
        Net::OfflineLeaderboard::Record record;
        // A file that does not decode as a record of user 100 answers none, just as a record
        // without the name does. The test cannot tell the two apart and does not need to, since
        // nothing was committed either way.
        if (!Net::OfflineLeaderboard::DecodeRecord(
                {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, 100, record))
        {
            return std::nullopt;
        }
        const auto found = record.stats.find(name);
        return found != record.stats.end() ? std::optional(found->second.intValue) : std::nullopt;
    }

    // Declared before the network, which takes the folder's path when it is built and has to be
    // gone before the folder is.
    testsupport::TempFolder folder;
    testsupport::StatsNetwork network{folder.Path(), 100, u"Local"};
    ModSetup setup;
};

// A public custom match of humans through the online service writes the local player's
// ranking points after the match as its experience with its race, and commits it.
TEST_F(CustomMatchExperienceTest, APublicHumanMatchCommitsTheExperienceOfTheLocalRace)
{
    struct Case
    {
        const char* what;
        int32_t networkKind;
        bool isPrivate;
        bool computer;
        bool refused;
        bool reported;
        bool written;
    };
    const Case cases[] = {
        {"public, with a computer player", MatchResultService::kNetworkOnline, false, true, false,
         true, false},
        {"private", MatchResultService::kNetworkOnline, true, false, false, true, false},
        {"on the local network", MatchResultService::kNetworkLocal, false, false, false, false,
         false},
        {"the write refused: the report stands", MatchResultService::kNetworkOnline, false, false,
         true, true, false},
        // Last: the store keeps what it committed for the later commits of the others.
        {"public, humans only", MatchResultService::kNetworkOnline, false, false, false, true,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Takes away what an earlier case committed, so that a value found below can come from
        // this case alone.
        std::filesystem::remove(folder.File(Net::OfflineLeaderboard::RecordFileName(100)));
        StatLogging::Instance().Reset();
        StatLogging::Instance().StartMatch();
        context.standings.clear();
        results.reported.clear();
        results.record = {77, c.networkKind, MatchResultService::RT_Custom, c.isPrivate};
        // Set in all cases and not just the refused one, so the refusal does not last into the
        // case after it.
        network.store.refuseAll = c.refused;
        std::vector<SlotSpec> slots = {{GameInfo::LocalHuman, 100, 0, kWon, 1500},
                                       {GameInfo::RemoteHuman, 200, 1, kKilled, 100}};
        if (c.computer)
        {
            slots.push_back({GameInfo::RemoteComputer, 0, 1, kKilled, 0});
        }
        SetUpMatch(slots, 600);
        // The fixture's constructor made the match ranked and SetUpMatch leaves that alone, so it
        // is undone here for a custom game.
        info.SetRanked(false);
        EXPECT_EQ(MatchStatsReport::ReportMatchStats(info, context), c.reported);
        // The store's work is carried out when events are dispatched, so this has to come before
        // the record file is read.
        network.DispatchEvents();
        EXPECT_EQ(results.reported.size(), c.reported ? 1u : 0u);
        if (c.written)
        {
            EXPECT_EQ(context.standings[100].rankPoints, 2100);
            // The committed value is the total after the match, 100 + 2000, and not the 2000
            // gained by it.
            EXPECT_EQ(Committed("PvP_Exp_ordovars"), std::optional<int32_t>(2100));
        }
        else
        {
            EXPECT_EQ(Committed("PvP_Exp_ordovars"), std::nullopt);
        }
    }
}

// The service has to accept the result before points, ratings, counters or written results change.
// The second try then counts the match once: 2100 points and not 4100, and a counter of 1.
// Changing any of these before the answer would count a retried match twice.
TEST_F(MatchStatsTest, ARefusedResultChangesNothingAndIsReportedOnTheNextTry)
{
    SetUpMatch({{GameInfo::LocalHuman, 100, 0, kWon, 1500},
                {GameInfo::RemoteHuman, 200, 1, kKilled, 1500}},
               600);
    results.refuse = true;
    EXPECT_FALSE(MatchStatsReport::ReportMatchStatsForPVP(info, context, 1));
    EXPECT_EQ(context.standings[100].rankPoints, 100);
    EXPECT_FALSE(context.standings[100].rated);
    EXPECT_EQ(Counter(22), 0);
    EXPECT_TRUE(StatLogging::Instance().GetWrittenResults().empty());

    results.refuse = false;
    EXPECT_TRUE(MatchStatsReport::ReportMatchStatsForPVP(info, context, 1));
    EXPECT_EQ(context.standings[100].rankPoints, 2100);
    EXPECT_EQ(Counter(22), 1);
    EXPECT_EQ(StatLogging::Instance().GetWrittenResults().size(), 1u);
}

// Whole minutes count: 330 seconds are 5.5 minutes and add 5, while 59 seconds add nothing. The
// match is reported as not public, so these minutes do not depend on the condition that ranking
// points have in a custom game.
TEST_F(MatchStatsTest, MapMinutesCountOnTheLongMapsAgainstAnotherTeamsHuman)
{
    struct Case
    {
        const char* what;
        const char* scenario;
        uint32_t otherTeam;
        int32_t seconds;
        int32_t minutes;
    };
    const Case cases[] = {
        {"a long map, any case", "data:maps/pvp/4P_SelenonFissure", 1, 330, 5},
        {"another map", "data:maps/pvp/2p_ash_fields", 1, 330, 0},
        {"the remote human is a team mate", "data:maps/pvp/6p_argentshelf", 0, 330, 0},
        {"shorter than a minute", "data:maps/pvp/2p_IceStationObelis", 1, 59, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetAchievements();
        // The scenario is copied, given the new path and put back, which keeps its other values as
        // they were.
        ScenarioInfo scenario = info.GetScenarioInfo();
        scenario.SetPath(c.scenario);
        info.SetScenario(scenario);
        SetUpMatch({{GameInfo::LocalHuman, 100, 0, kWon, 10},
                    {GameInfo::RemoteHuman, 200, c.otherTeam, kKilled, 5}},
                   c.seconds);
        ASSERT_TRUE(MatchStatsReport::ReportMatchStatsForCustom(info, context, false));
        EXPECT_EQ(Counter(74), c.minutes);
    }
}

// The two codes are found independently: a game type without a match type, answered -1, can still
// have a victory condition, as the single-player team free-for-all shows with 3.
TEST(SimStatsReportTest, CodesOfTheMatchTypeAndTheVictoryCondition)
{
    struct Case
    {
        uint32_t gameType;
        bool ranked;
        int32_t matchType;
        std::vector<std::string> winConditions;
        int32_t victory;
    };
    // Being ranked turns a multiplayer skirmish from 16 into 32. For the victory code, the
    // free-for-all types answer 2 or 3 whatever the conditions are. Otherwise vp or VP_Ticker
    // gives 0, in either case of letters and even beside annihilate, and a list without them, also
    // an empty one, gives 1.
    const Case cases[] = {
        {GT_SINGLEPLAYER_CAMPAIGN, false, 2, {"annihilate"}, 1},
        {GT_SINGLEPLAYER_SKIRMISH, false, 8, {"annihilate", "VP_Ticker"}, 0},
        {GT_MULTIPLAYER_CAMPAIGN, false, 4, {}, 1},
        {GT_MULTIPLAYER_SKIRMISH, false, 16, {"vp"}, 0},
        {GT_MULTIPLAYER_SKIRMISH, true, 32, {}, 1},
        {GT_MULTIPLAYER_FFA_SOLO, true, 32, {"vp"}, 2},
        {GT_MULTIPLAYER_FFA_TEAM, false, 16, {"vp"}, 3},
        {GT_SINGLEPLAYER_FFA_TEAM, false, -1, {}, 3},
        {GT_SINGLEPLAYER_BASTION, false, 64, {}, 1},
        {GT_MULTIPLAYER_BASTION, false, 64, {}, 1},
        {GT_PLAYBACK, false, 128, {}, 1},
        {0, false, -1, {}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gameType);
        EXPECT_EQ(SimStatsReport::GetMatchTypeCode(c.gameType, c.ranked), c.matchType);
        EXPECT_EQ(SimStatsReport::GetVictoryConditionCode(c.gameType, c.winConditions), c.victory);
    }
}

// A filled report that the tests below change where they need to. It holds rows that must be sent
// next to rows that must be dropped or sent in part, so the number of rows put in differs from the
// number expected out.
SimStatsReport::Input SampleInput()
{
    SimStatsReport::Input in;
    in.matchId = 0x0102030405060708ULL;
    in.duration = 312;
    in.scenarioName = "2p_ash_fields";
    in.matchType = 8;
    in.humanPlayers = 1;
    in.players = 2;
    SimStatsReport::PlayerRow human;
    // The value needs all 64 bits without a sign, so a column that is too narrow or signed would
    // show in the test.
    human.accountId = 0xFFFFFFFF00000001ULL;
    human.race = 1;
    human.heroNameKey = 2101;
    human.finalState = StatLogging::PS_WON;
    human.ratingStart = 1500;
    human.ratingResult = 1516;
    // Race, hero name and ratings are left unset for the computer, whose row must then lack these
    // columns and not hold zeros in them.
    SimStatsReport::PlayerRow computer;
    computer.isAI = 1;
    computer.aiDifficulty = 2;
    computer.finalState = StatLogging::PS_KILLED;
    in.playerRows = {human, computer};
    // The score of 5,000,000,000 does not fit in 32 bits, so the column has to be a 64-bit one.
    in.bastion = SimStatsReport::BastionRow{true, 77, 12, 5'000'000'000LL, 2.5f, 3};
    SimStatsReport::DeathRow killed;
    killed.time = 41.75f;
    killed.victim = SimStatsReport::NamedBlueprint{3001, 1};
    killed.victimX = 1.5f;
    killed.victimY = -2.25f;
    killed.hasKiller = true;
    killed.killer = SimStatsReport::NamedBlueprint{3002, 2};
    killed.killerX = 8.0f;
    killed.killType = 4;
    // A copy with just the name taken away: hasKiller stays true and killerX stays 8.0. The
    // killer's columns are therefore left out for want of a name and not for want of values.
    SimStatsReport::DeathRow unnamedKiller = killed;
    unnamedKiller.killer.reset();
    unnamedKiller.killerFile = "ebps/turret";
    SimStatsReport::DeathRow unnamedVictim = killed;
    unnamedVictim.victim.reset();
    unnamedVictim.victimFile = "ebps/crate";
    in.deaths = {killed, unnamedKiller, unnamedVictim};
    SimStatsReport::UpgradeRow upgrade;
    upgrade.time = 99.9f;
    upgrade.blueprint = SimStatsReport::NamedBlueprint{4001, -1};
    upgrade.groupType = 5;
    SimStatsReport::UpgradeRow unnamed = upgrade;
    unnamed.blueprint.reset();
    in.upgrades = {upgrade, unnamed};
    return in;
}

// Follows one report from Send to the receiving side and reads it back by table and column. The
// std::get calls also check the types, since they throw when a column holds another type than the
// one asked for.
TEST(SimStatsReportTest, ThePostedReportHoldsTheMatchRowAndItsChildRowsWithTheirTypes)
{
    PostedReports::Platform platform;
    SimStatsReport::Counts counts;
    ASSERT_TRUE(SimStatsReport::Send(platform.stats, SampleInput(), &counts));
    EXPECT_EQ(platform.stats.GetPostState(platform.stats.GetLastSubmission()),
              Net::StatsInterface::kPostRunning);
    // The two state checks have to stand on either side of this call: the post is still running
    // before the reports are received and accepted after.
    const std::vector<PostedReports::Report> received = platform.Received();
    EXPECT_EQ(platform.stats.GetPostState(platform.stats.GetLastSubmission()),
              Net::StatsInterface::kPostAccepted);
    ASSERT_EQ(received.size(), 1u);
    const PostedReports::Report& report = received[0];
    EXPECT_EQ(report.name, "AFL2");
    EXPECT_EQ(report.version, 3u);
    ASSERT_EQ(report.schema.records.size(), 6u);
    // Starts at 1 because record 0 is the parent of the others.
    for (size_t i = 1; i < report.schema.records.size(); ++i)
    {
        EXPECT_EQ(report.schema.records[i].parent, 0) << report.schema.records[i].name;
    }
    // 42 fields in all. The schema holds the campaign table as well, although this report has no
    // row for it.
    EXPECT_EQ(report.schema.fields.size(), 9u + 8u + 7u + 5u + 10u + 3u);

    EXPECT_EQ(std::get<int32_t>(*report.Find("Match", "Duration")), 312);
    EXPECT_EQ(std::get<std::string>(*report.Find("Match", "ScenarioName")), "2p_ash_fields");
    EXPECT_EQ(std::get<int32_t>(*report.Find("Match", "GameBuildNumber")), 6123);
    EXPECT_EQ(report.RowsOf("Campaign").size(), 0u);  // no campaign loaded

    const std::vector<const PostedReports::Row*> players = report.RowsOf("Player");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(std::get<uint64_t>(*players[0]->Find("AccountID")), 0xFFFFFFFF00000001ULL);
    EXPECT_EQ(std::get<uint32_t>(*players[0]->Find("ELOResult")), 1516u);
    EXPECT_EQ(std::get<int32_t>(*players[0]->Find("HeroLoc_id")), 2101);
    EXPECT_EQ(players[1]->Find("Race"), nullptr);  // no race blueprint
    EXPECT_EQ(players[1]->Find("ELOStart"), nullptr);
    EXPECT_EQ(std::get<int32_t>(*players[1]->Find("AIDifficulty_id")), 2);
    EXPECT_EQ(players[0]->parent, 0);  // under the Match row

    EXPECT_EQ(std::get<int64_t>(*report.Find("Bastion", "FinalScore")), 5'000'000'000LL);
    EXPECT_EQ(std::get<float>(*report.Find("Bastion", "AvgHeroLevel")), 2.5f);

    // The death of an unnamed victim is left out; an unnamed killer leaves its columns out.
    const std::vector<const PostedReports::Row*> deaths = report.RowsOf("PlayerEntityDeath");
    ASSERT_EQ(deaths.size(), 2u);
    // Times are cut to whole numbers and not rounded: 41.75 becomes 41 here, and the upgrade's
    // 99.9 becomes 99 below.
    EXPECT_EQ(std::get<int32_t>(*deaths[0]->Find("FrameNo")), 41);
    EXPECT_EQ(std::get<float>(*deaths[0]->Find("VictimYcoordinate")), -2.25f);
    EXPECT_EQ(std::get<int32_t>(*deaths[0]->Find("KillerLocName_id")), 3002);
    EXPECT_EQ(std::get<int32_t>(*deaths[0]->Find("KillType")), 4);
    EXPECT_EQ(deaths[1]->Find("KillerLocName_id"), nullptr);
    EXPECT_EQ(deaths[1]->Find("KillerXcoordinate"), nullptr);
    EXPECT_EQ(std::get<int32_t>(*deaths[1]->Find("VictimLocName_id")), 3001);

    const std::vector<const PostedReports::Row*> upgrades = report.RowsOf("PlayerUpgrades");
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(std::get<int32_t>(*upgrades[0]->Find("FrameNo")), 99);
    EXPECT_EQ(std::get<int32_t>(*upgrades[0]->Find("ProductionPBGType_id")), 5);

    // The counts are of rows sent and not of rows given: three deaths went in and two were sent,
    // two upgrades went in and one was sent.
    EXPECT_EQ(counts.playerRows, 2);
    EXPECT_EQ(counts.deaths, 2);
    EXPECT_EQ(counts.upgrades, 1);
}

// The statistics interface builds one report at a time, so Send gives up while another is open.
// Its refusal must not disturb that report, and a later Send with the same input must work.
TEST(SimStatsReportTest, AReportBeingBuiltIsLeftAloneAndTheNextTryBuildsTheReportAgain)
{
    PostedReports::Platform platform;
    // Another producer's report is being built: the match report waits and touches nothing.
    ASSERT_TRUE(platform.stats.BeginReport(9));
    EXPECT_FALSE(SimStatsReport::Send(platform.stats, SampleInput()));
    // The phase is still that of the other producer's fresh report, so the refused Send has not
    // added to it.
    EXPECT_EQ(platform.stats.GetPhase(), Net::StatsInternal::kPhaseNoName);
    // Ends the other report without posting it. That is why two reports are received below and not
    // three.
    ASSERT_TRUE(platform.stats.EndReport(false));
    EXPECT_TRUE(SimStatsReport::Send(platform.stats, SampleInput()));
    // A survival row without a hero record has no values; a campaign's row comes first.
    SimStatsReport::Input noHero = SampleInput();
    // An empty row is not the same as no row: it is still sent, with no values in it.
    noHero.bastion = SimStatsReport::BastionRow{};
    noHero.campaign = SimStatsReport::CampaignRow{2, 1, 3, 0b1011, 4, 17, 2};
    ASSERT_TRUE(SimStatsReport::Send(platform.stats, noHero));
    const std::vector<PostedReports::Report> received = platform.Received();
    ASSERT_EQ(received.size(), 2u);
    const PostedReports::Report& report = received[1];
    ASSERT_EQ(report.RowsOf("Bastion").size(), 1u);
    EXPECT_TRUE(report.RowsOf("Bastion")[0]->values.empty());
    ASSERT_EQ(report.RowsOf("Campaign").size(), 1u);
    // Row 0 is the match, so the campaign's row directly follows it.
    EXPECT_EQ(report.rows[1].table, "Campaign");
    EXPECT_EQ(std::get<int32_t>(*report.Find("Campaign", "SquadDeployment")), 0b1011);
    EXPECT_EQ(std::get<int32_t>(*report.Find("Campaign", "UnitsBuilt")), 17);
    // Both reports share the schema, so its identity is the same.
    EXPECT_EQ(received[0].crc, received[1].crc);
}
}  // namespace

namespace
{
// The match's end fills the final states from the world and gathers the report's rows: one
// player row per world player the description knows, every recorded death and production.
TEST(MatchStatsGatherTest, FinalStatesAndTheGatheredRowsFollowTheWorldAndTheRecords)
{
    corvanetest::TestWorld world(5);
    // Pairs of whether the player won and the reason it is out, with -1 for a player still in the
    // match.
    const std::pair<bool, int32_t> outcomes[] = {
        {true, 0}, {false, -1}, {false, 5}, {false, 4}, {false, 2}};
    for (size_t i = 0; i < std::size(outcomes); ++i)
    {
        const uint32_t id = kFirstPlayer + static_cast<uint32_t>(i);
        // The first argument is true for a player who is out without having won, which needs a
        // reason of 0 or more. The second player, with -1, is therefore neither a winner nor out
        // and is expected to be still playing.
        world.GetTestPlayer(id)->RestoreOutcome(outcomes[i].second >= 0 && !outcomes[i].first,
                                                outcomes[i].second, outcomes[i].first, false);
    }
    StatLoggingInternal log;
    // The one tally present before the call. The other four players have none, yet the loop below
    // finds a tally for all five, so SetFinalStates has to make those missing.
    log.TallyOf(kFirstPlayer + 4).result = StatLogging::PS_CONCEDED;  // set already: kept
    MatchStatsGather::SetFinalStates(log, world);
    const int32_t expected[] = {StatLogging::PS_WON, StatLogging::PS_PLAYING,
                                StatLogging::PS_DISCONNECTED, StatLogging::PS_KICKED,
                                StatLogging::PS_CONCEDED};
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(log.FindTally(kFirstPlayer + static_cast<uint32_t>(i))->result, expected[i]) << i;
    }

    GameInfo info;
    info.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
    info.SetOnlineId(9);
    info.SetPlayerCount(2);
    info.GetPlayer(0).kind = GameInfo::LocalHuman;
    info.GetPlayer(0).userId = 100;
    info.GetPlayer(0).playerId = static_cast<int32_t>(kFirstPlayer);
    info.GetPlayer(1).kind = GameInfo::LocalComputer;
    info.GetPlayer(1).computerDifficulty = 3;
    // The second slot is the third world player, so its row must take that player's final state,
    // disconnected. Matching by slot position would wrongly give it the second player's, still
    // playing.
    info.GetPlayer(1).playerId = static_cast<int32_t>(kFirstPlayer + 2);
    // A group without any bags has no name to give, so the gathered rows can refer to it by file
    // alone.
    PropertyBagGroup unnamed("ebps/crate", "ebps/crate", 0, 1);
    // The null killer and the killing player 0 make this a death without a killer.
    log.deaths.push_back({12.5f, &unnamed, nullptr, kFirstPlayer, 0, 1.0f, 2.0f, 0.0f, 0.0f, 1});
    log.productions.push_back({20.0f, kFirstPlayer, &unnamed});
    MatchStatsGather::Sources sources;
    sources.world = &world;
    const SimStatsReport::Input in = MatchStatsGather::GatherSimStats(info, log, sources);
    EXPECT_EQ(in.matchId, 9u);
    EXPECT_EQ(in.matchType, 8);
    ASSERT_EQ(in.playerRows.size(), 2u);  // the world players the description knows
    EXPECT_EQ(in.playerRows[0].accountId, 100u);
    EXPECT_EQ(in.playerRows[0].finalState, StatLogging::PS_WON);
    EXPECT_FALSE(in.playerRows[0].race);  // no race blueprint
    EXPECT_EQ(in.playerRows[1].isAI, 1);
    EXPECT_EQ(in.playerRows[1].aiDifficulty, 3);
    EXPECT_EQ(in.playerRows[1].finalState, StatLogging::PS_DISCONNECTED);
    EXPECT_FALSE(in.bastion);
    ASSERT_EQ(in.deaths.size(), 1u);
    EXPECT_EQ(in.deaths[0].victimFile, "ebps/crate");
    EXPECT_FALSE(in.deaths[0].victim);  // no localised name
    EXPECT_FALSE(in.deaths[0].hasKiller);
    // A production without a name is still gathered with its group type. Leaving unnamed rows out
    // is done later, when the report is sent.
    ASSERT_EQ(in.upgrades.size(), 1u);
    EXPECT_EQ(in.upgrades[0].groupType, 0);
    EXPECT_FALSE(MatchStatsGather::NameOf(nullptr, true));
    world.DestroyWorld();
}
}  // namespace

namespace
{
// A loaded group of the given type with the bags given.
std::unique_ptr<PropertyBagGroup> LoadedGroup(const char* name, int32_t type)
{
    auto group = std::make_unique<PropertyBagGroup>(name, name, type, 1);
    group->SetLoadComplete();
    return group;
}

// A name needs a text with a key, found in the bag that fits the kind of blueprint. The soldier
// has it in UIExtInfo, and its race comes over two steps: TypeExtInfo leads to the race group,
// whose RaceBag holds the id 3.
TEST(MatchStatsGatherTest, BlueprintsAreNamedByTheirKindAndRace)
{
    auto race = LoadedGroup("racebps/ordovar", 4);
    auto raceBag = std::make_unique<RaceBag>();
    raceBag->raceId = 3;
    race->AddBag(RaceBag::kKey, std::move(raceBag));

    auto soldier = LoadedGroup("ebps/soldier", 0);
    auto ui = std::make_unique<UIExtInfo>();
    ui->ui.screenName = LocString(2101, u"Slinger");
    soldier->AddBag(UIExtInfo::kKey, std::move(ui));
    auto type = std::make_unique<TypeExtInfo>();
    // A plain pointer that does not own the race, so the race group is declared before the soldier
    // and is destroyed after it.
    type->race = race.get();
    soldier->AddBag(TypeExtInfo::kKey, std::move(type));

    auto crate = LoadedGroup("ebps/crate", 0);
    auto plain = std::make_unique<UIExtInfo>();
    plain->ui.screenName = LocString(u"Crate");  // unlocalised text: no name key
    crate->AddBag(UIExtInfo::kKey, std::move(plain));

    // An upgrade carries its text in its own UpgradeBag. It has no TypeExtInfo here, so its race
    // is answered as -1.
    auto armour = LoadedGroup("upgrade/armour", 5);
    auto upgrade = std::make_unique<UpgradeBag>();
    upgrade->ui.screenName = LocString(4001, u"Armour");
    armour->AddBag(UpgradeBag::kKey, std::move(upgrade));

    const auto named = MatchStatsGather::NameOf(soldier.get(), false);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->nameKey, 2101);
    EXPECT_EQ(named->race, 3);
    EXPECT_FALSE(MatchStatsGather::NameOf(crate.get(), false));
    const auto bought = MatchStatsGather::NameOf(armour.get(), true);
    ASSERT_TRUE(bought);
    EXPECT_EQ(bought->nameKey, 4001);
    EXPECT_EQ(bought->race, -1);
    EXPECT_FALSE(MatchStatsGather::NameOf(armour.get(), false));  // only productions name upgrades
    // A race group has a RaceBag but neither of the bags that hold a name, so it stays unnamed for
    // productions too.
    EXPECT_FALSE(MatchStatsGather::NameOf(race.get(), true));
}
}  // namespace

namespace
{
// The "Campaign" row of a campaign game, over the sample campaign's profile with four squads:
// two alive and deployable (experience 0 and 900), one locked and one whose blueprint does not
// exist. The build counters of the first two players count, a third player's do not.
TEST(MatchStatsGatherTest, TheCampaignRowCountsTheArmysDeployableSquadsAndTheFirstTwoPlayers)
{
    testsupport::SampleCampaignData data;
    testsupport::CampaignDataFolder folder;
    ASSERT_TRUE(data.IsLoaded());
    ASSERT_TRUE(folder.IsMounted());
    std::string squads = "squads = {\n";
    // The order of the squads matters, as their positions become the bits of the deployment value
    // checked below.
    for (const auto& [blueprint, experience, locked] :
         {std::tuple{"quarry_line", 0, false}, std::tuple{"slate_breakers", 0, true},
          std::tuple{"no_such_squad", 0, false}, std::tuple{"deepcut_captain", 900, false}})
    {
        // The four backslashes are halved twice, once by the C++ literal and once by Lua, so the
        // path read has single ones.
        squads += std::string("{ blueprint = \"sbps\\\\ordovar\\\\") + blueprint +
                  "\", experience = " + std::to_string(experience) +
                  ", owner = 1, locked = " + (locked ? "true" : "false") + " },\n";
    }
    folder.Write("campaign/xp2_ordovar/default_profile/squads.lua", squads + "}\n");
    CampaignManager::Create();
    CampaignState state(nullptr, nullptr, true);
    ASSERT_TRUE(state.LoadProfileTables("data:campaign/xp2_ordovar/default_profile/"));
    // All four squads load, also the one with the unknown blueprint, so it is the gathering and
    // not the loading that leaves two of them out.
    ASSERT_EQ(state.GetSquadCount(), 4);
    // Has no profile loaded and so no army, and must give no row even for a campaign game type.
    CampaignState armyless(nullptr, nullptr, true);

    StatLoggingInternal log;
    // The first two players built 2 + 1 and 1 + 0, which makes the expected 4. The third player's
    // 5 + 5 would make it 14.
    log.TallyOf(kFirstPlayer).built = {2, 1};
    log.TallyOf(kFirstPlayer + 1).built = {1, 0};
    log.TallyOf(kFirstPlayer + 2).built = {5, 5};
    log.wargearDrops = 3;
    const struct
    {
        uint32_t gameType;
        const CampaignState* campaign;
        bool hasRow;
    } cases[] = {
        {GT_SINGLEPLAYER_CAMPAIGN, &state, true},     {GT_MULTIPLAYER_CAMPAIGN, &state, true},
        {GT_SINGLEPLAYER_SKIRMISH, &state, false},    {GT_SINGLEPLAYER_CAMPAIGN, nullptr, false},
        {GT_SINGLEPLAYER_CAMPAIGN, &armyless, false},
    };
    for (const auto& c : cases)
    {
        const auto row = MatchStatsGather::GatherCampaignRow(c.gameType, c.campaign, log);
        // Checked before the row is read. The cases without a row end here, as there is nothing
        // further to compare.
        ASSERT_EQ(row.has_value(), c.hasRow) << c.gameType;
        if (!row)
        {
            continue;
        }
        EXPECT_EQ(row->race, 1);      // the Ordovar
        EXPECT_EQ(row->victory, -1);  // no mission deployed
        EXPECT_EQ(row->heroCount, 2);
        // Bits 0 and 3 are the first and the last squad of the file. The locked one at bit 1 and
        // the unknown one at bit 2 are clear, and the squads after them keep their positions.
        EXPECT_EQ(row->squadDeployment, 0b1001);
        // Experience 900 is level 3, so the average is (0 + 3) / 2 = 1.5, cut to 1.
        EXPECT_EQ(row->averageHeroLevel, 1);  // levels 0 and 3, truncated
        EXPECT_EQ(row->unitsBuilt, 4);
        EXPECT_EQ(row->wargearDropCount, 3);
    }

    // The gathered report carries it.
    GameInfo info;
    info.SetGameType(GT_SINGLEPLAYER_CAMPAIGN);
    MatchStatsGather::Sources sources;
    sources.campaign = &state;
    EXPECT_TRUE(MatchStatsGather::GatherSimStats(info, log, sources).campaign);
    CampaignManager::Destroy();
}
}  // namespace

namespace
{
// The line each run prints at its end: the players' counts, and a checksum that every saved
// count changes but the final states (set only by the reporting station's end-of-match
// report, with a tally made to hold them) do not.
TEST(MatchStatsDigestTest, EveryCountShowsButTheFinalStatesAreLeftOut)
{
    StatLoggingInternal log;
    for (const auto& [id, squads, kills] :
         {std::tuple{kFirstPlayer, 3, 6}, {kFirstPlayer + 1, 2, 0}})
    {
        PlayerStatsEntry& entry = log.players.emplace_back();
        entry.playerId = id;
        entry.squadsProduced = squads;
        entry.kills = kills;
    }
    log.TallyOf(kFirstPlayer).score = 5;
    const std::string line = MatchStatsDigest::Describe(log);
    // Searching backwards from position 0 can match only at the start of the line, so this checks
    // the beginning and leaves the score and the checksum after it open.
    EXPECT_EQ(line.rfind("squads produced 3/2, kills 6/0, total score ", 0), 0u) << line;

    StatLoggingInternal reported(log);
    reported.TallyOf(kFirstPlayer).result = StatLogging::PS_WON;
    // The log has no tally for the second player, so this makes one. A tally that holds nothing
    // but a final state must not change the line either.
    reported.TallyOf(kFirstPlayer + 1).result = StatLogging::PS_KILLED;
    EXPECT_EQ(MatchStatsDigest::Describe(reported), line);

    StatLoggingInternal counted(log);
    // Lost structures are not among the counts at the start of the line, so a change here has to
    // show through the checksum.
    counted.players[1].structuresLost = 1;
    EXPECT_NE(MatchStatsDigest::Describe(counted), line);
    // Goes back to the first log, so the difference below comes from the built count alone and not
    // from the lost structure.
    counted = log;
    counted.TallyOf(kFirstPlayer + 1).built[0] = 1;
    EXPECT_NE(MatchStatsDigest::Describe(counted), line);
}
}  // namespace
