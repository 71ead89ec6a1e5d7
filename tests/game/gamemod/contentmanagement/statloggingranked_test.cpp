// Ranked results and ratings: the streak and report-type rules, the display rating, the
// ranked report's writes and leaderboards, and the results a match leaves pending.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/leaderboardinternal.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"

namespace
{
// The sign of a streak tells wins from losses. The same result moves it one further from zero, 4
// to 5 or -3 to -4; the other result starts again at 1 or -1, whatever the length before, and so
// does a first match from 0.
TEST(StatLoggingRankedTest, StreaksTurnOnTheFirstMatchOfTheOtherResult)
{
    struct Case
    {
        int32_t streak;
        bool won;
        int32_t next;
    };
    const Case cases[] = {
        {-3, true, 1}, {4, false, -1}, {4, true, 5}, {-3, false, -4}, {0, true, 1}, {0, false, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StatLogging::NextStreak(c.streak, c.won), c.next) << c.streak << " " << c.won;
    }
}

// Sets only the three bounds; the remaining parameters keep their defaults.
RatingParameters Parameters(uint32_t minimum, uint32_t maximum, uint32_t start)
{
    RatingParameters parameters;
    parameters.MinimumRating = minimum;
    parameters.MaximumRating = maximum;
    parameters.StartingRating = start;
    return parameters;
}

// The update changes its input in place: the old and new display ratings and the bonus pool are
// both read and written. Each case therefore lists the state before, the result kind and expected
// score, and the three values afterwards.
TEST(StatLoggingRankedTest, TheDisplayRatingFollowsTheRealRating)
{
    struct Case
    {
        const char* what;
        RatingParameters parameters;
        DisplayRatingInput input;
        int32_t resultKind;
        float expected;
        uint32_t oldDisplay;  // after the update
        uint32_t newDisplay;
        uint32_t bonusPool;
    };
    // The same bounds as in the control text that the ranked fixture reads.
    const RatingParameters range = Parameters(100, 3000, 1200);
    // In the pool case the real rating rises from 1500 to 1520. The base is the higher of real
    // 1500 and displayed 1400, the gain of 20 is added, and the pool of 15 adds its whole content:
    // 1500 + 20 + 15 = 1535, leaving the pool at 0. The old display rating is moved up to the base
    // as well. In the loss case the drop of 500 is likewise taken from 1500, not from the
    // displayed 1200. At the top the display may pass the maximum, reaching 3006.
    const Case cases[] = {
        {"unset parameters change nothing",
         Parameters(100, RatingParameters::kUnset, 1200),
         {1000, 1100, 900, 900, 1.0f, 1.0f, 0, 0},
         0,
         0.0f,
         900,
         900,
         0},
        {"no rating clears the old display rating",
         range,
         {1000, 0, 900, 900, 1.0f, 1.0f, 0, 0},
         0,
         0.0f,
         0,
         900,
         0},
        {"a new player is shown below the real rating",
         range,
         {1200, 1250, 0, 0, 0.5f, 0.5f, 0, 0},
         5,
         0.5f,
         0,
         700,
         0},
        {"a new player never below the minimum",
         range,
         {0, 300, 0, 0, 0.0f, 0.0f, 0, 0},
         5,
         0.5f,
         0,
         100,
         0},
        {"nor above the real rating", range, {0, 50, 0, 0, 0.0f, 0.0f, 0, 0}, 5, 0.5f, 0, 50, 0},
        {"a gain from the higher base, doubled from the pool",
         range,
         {1500, 1520, 1400, 1400, 1.0f, 1.0f, 0, 15},
         5,
         0.5f,
         1500,
         1535,
         0},
        {"a loss never below the minimum",
         range,
         {1500, 1000, 1200, 1200, 1.0f, 1.0f, 0, 0},
         3,
         0.5f,
         1500,
         1000,
         0},
        {"a top player's win gains by the expected score",
         range,
         {3000, 3000, 3000, 3000, 1.0f, 1.0f, 0, 0},
         5,
         0.25f,
         3000,
         3006,
         0},
        {"a bottom player's loss",
         range,
         {100, 100, 160, 160, 1.0f, 1.0f, 0, 0},
         3,
         0.25f,
         160,
         131,
         0},
        {"an equal rating elsewhere moves nothing",
         range,
         {1500, 1500, 1600, 1600, 1.0f, 1.0f, 0, 0},
         5,
         0.0f,
         1600,
         1600,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A copy, because the update writes its results into the input and the table is const.
        DisplayRatingInput input = c.input;
        UpdatePlayerDisplayRating(c.parameters, input, c.resultKind, c.expected);
        EXPECT_EQ(input.oldDisplayRating, c.oldDisplay);
        EXPECT_EQ(input.newDisplayRating, c.newDisplay);
        EXPECT_EQ(input.bonusPool, c.bonusPool);
    }
}

// ---- The ranked report over the offline statistics store ----

constexpr uint64_t kUser = 42;
// Statistic names use the race's name, "ordovars", while leaderboard details carry this id.
constexpr uint8_t kRace = 1;

// A signed-in, connected user whose clock is unknown (no rest points are granted).
class OnlineAccount final : public Net::LocalAccount
{
public:
    OnlineAccount() : Net::LocalAccount({}) {}
    bool IsConnected() const override { return true; }
    // The user is filled in for every index, but only index 0 is reported as present, so callers
    // must go by the return value.
    bool GetUserInfo(int32_t userIndex, Net::UserInfo& out) const override
    {
        out = {kUser, u"Ranked Player", false};
        return userIndex == 0;
    }
};

// The offline store, refusing the writes of chosen statistics and counting the uploads.
class Store final : public Net::OfflineLeaderboard
{
public:
    using OfflineLeaderboard::Create_UploadEntryAsync;
    using OfflineLeaderboard::OfflineLeaderboard;
    // The refusal is tested first, so a refused write never reaches the store and the old value
    // stays. Integer and float statistics have separate overloads, and both must look at the set.
    bool SetUserStatsExt(const std::string& name, int32_t value) override
    {
        return refused.count(name) == 0 && OfflineLeaderboard::SetUserStatsExt(name, value);
    }
    bool SetUserStatsExt(const std::string& name, float value) override
    {
        return refused.count(name) == 0 && OfflineLeaderboard::SetUserStatsExt(name, value);
    }
    Net::OwnedJob Create_UploadEntryAsync(uint64_t requestId, const std::string& leaderboard,
                                          int32_t method, int32_t score,
                                          const std::vector<int32_t>& details) override
    {
        // Noted when the job is created, not when it runs, so uploads can be counted before the
        // jobs are stepped.
        uploads.push_back(leaderboard);
        return OfflineLeaderboard::Create_UploadEntryAsync(requestId, leaderboard, method, score,
                                                           details);
    }
    int32_t Int(std::string_view name)
    {
        // An unlikely start value, so that a failed read is not mistaken for a stored 0.
        int32_t value = -12345;
        EXPECT_TRUE(GetUserStatsExt(kUser, std::string(name), value)) << name;
        return value;
    }
    float Float(std::string_view name)
    {
        float value = -12345.0f;
        EXPECT_TRUE(GetUserStatsExt(kUser, std::string(name), value)) << name;
        return value;
    }

    // Names stay refused until the set is cleared or assigned again.
    std::set<std::string> refused;
    // Kept in the order of the calls, which one test compares exactly.
    std::vector<std::string> uploads;
};

// Answers false to the match, peer and station queries, so the only thing a ranked report can
// learn from it is the rating change for losing.
class RatedMatch final : public Net::NoMatch
{
public:
    bool CopyMatchInfo(Net::MatchInfo&) const override { return false; }
    bool IsHost() const override { return false; }
    bool GetLocalPeer(Net::StationInfo&) const override { return false; }
    bool GetPeerInfo(uint64_t, Net::StationInfo&) const override { return false; }
    bool GetLocalStation(Net::StationInfo&) const override { return false; }
    bool GetMembers(std::vector<Net::MatchPlayerInfo>&) const override { return false; }
    void SetSlotRandomRaceAndHero(int32_t, uint8_t, uint8_t) override {}
    void ResetSlot(int32_t) override {}
    // The rating change for losing, when the tuning is there.
    bool GetRatingChageForLosing(int32_t, float& change) const override
    {
        // The change is written even when the method returns false. A caller that ignored the
        // result would leave -15.5 pending without tuning.
        change = lossChange;
        return hasTuning;
    }

    bool hasTuning = true;
    float lossChange = -15.5f;  // of Before()'s rating
};

class Network final : public Net::NetworkManager
{
public:
    explicit Network(const std::filesystem::path& folder) : store(folder) {}
    void Update() override { DispatchEvents(); }
    Net::MatchInterface* GetMatchInterface() override { return &match; }
    Net::UserService* GetUserService() override { return nullptr; }
    Net::AccountInterface* GetAccountInterface() override { return &account; }
    Net::LeaderboardInterface* GetLeaderboardInterface() override { return &leaderboard; }
    // Steps the statistics jobs once; returns how many ran.
    size_t DispatchEvents()
    {
        // Jobs are gathered and stepped a single time; a job started in response to an answer
        // needs another call. That is why signing in takes two.
        Net::AsyncJobDriver::JobList running;
        jobs.CollectJobs(running, nullptr);
        jobs.Step(false);
        return running.size();
    }

    OnlineAccount account;
    // The store and the job driver come before the leaderboard, which takes the addresses of both
    // and must be destroyed first.
    Store store;
    Net::AsyncJobDriver jobs;
    Net::LeaderboardInternal leaderboard{&store, &jobs};
    RatedMatch match;
};

// The player's ranked record of one-against-one before the match (the one race, "ordovars").
PvpStatsRecord Before()
{
    // The values are chosen so that every change shows: a streak of -3 turns to 1 or -4, wins and
    // losses start equal, and the highest display rating of 1300 lies above the 1226 that the
    // player reaches.
    PvpStatsRecord record;
    record.gamesPlayed = 10;
    record.eloRating = 1210;
    record.eloDisplayRating = 1210;
    record.eloReliability = 1.0f;
    record.eloHighestDisplayRating = 1300;
    record.wins = 5;
    record.losses = 5;
    record.streak = -3;
    record.disconnects = 1;
    record.unitsKilled = 100;
    record.raceWins = 2;
    record.raceLosses = 3;
    return record;
}

// A signed-in player whose statistics have arrived, with the record before the match stored.
class RankedReportTest : public ::testing::Test
{
protected:
    // The process id and the test name keep tests that run side by side out of each other's
    // folder. m_folder is declared before the network because the store is built from it.
    RankedReportTest()
        : m_folder(std::filesystem::temp_directory_path() /
                   ("afl2-ranked-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          network(m_folder)
    {
        std::filesystem::remove_all(m_folder);
        // Must be in place before any statistic is written, since the race's name is part of names
        // such as "1v1_Wins_ordovars".
        setup.AddRace({kRace, "ordovars", "", {}});
        ModSetup::SetInstance(&setup);
        Net::NetworkManager::InstallForTests(&network);
        EXPECT_TRUE(content.ReadControlText(
            "Automatch = { { AutomatchType = \"SteamPVP\", MinimumRating = 100, "
            "MaximumRating = 3000, StartingRating = 1200 } }\n"));
        // Created after the network is installed. The step below then answers its request for the
        // statistics; until that has happened a ranked report is refused.
        logging = std::make_unique<StatLogging>();
        logging->SetContentManager(&content);
        network.DispatchEvents();
        // An empty store still gives version 0, which counts as read.
        EXPECT_EQ(logging->GetPVPStatVersion(), 0);
        StoreRecord(Before());
        player.name = u"Ranked Player";
        player.userId = kUser;
        player.raceId = kRace;
        // Slot 1 is counted under "Hero_B", slot 0 under "Hero_A".
        player.heroSlot = 1;
        player.experience = 700;
        player.displayRating = 1226;
        entry.kills = 6;
        entry.heroesKilled = 1;
    }
    ~RankedReportTest() override
    {
        // The logger goes first, while the network and the content manager it was given still
        // exist. The two global pointers are cleared next, because they point at members of this
        // fixture.
        logging.reset();
        Net::NetworkManager::InstallForTests(nullptr);
        ModSetup::SetInstance(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    // Writes the listed statistics, then commits and steps the jobs so that later reads see them.
    // Pending results, pending rating changes and rage quits are not among them and keep whatever
    // an earlier case left.
    void StoreRecord(const PvpStatsRecord& record)
    {
        const std::pair<const char*, int32_t> values[] = {
            {"1v1_Games_Played", record.gamesPlayed},
            {"Elo_Rating_1", record.eloRating},
            {"Elo_Display_Rating_1", record.eloDisplayRating},
            {"Elo_Highest_Display_Rating_1", record.eloHighestDisplayRating},
            {"1v1_Wins", record.wins},
            {"1v1_Losses", record.losses},
            {"Streak_1", record.streak},
            {"1v1_Disconnects", record.disconnects},
            {"1v1_Units_Killed", record.unitsKilled},
            {"1v1_Wins_ordovars", record.raceWins},
            {"1v1_Losses_ordovars", record.raceLosses},
        };
        for (const auto& [name, value] : values)
        {
            ASSERT_TRUE(network.store.SetUserStatsExt(name, value)) << name;
        }
        // Reliability is the one float here, so it cannot go through the integer table.
        ASSERT_TRUE(network.store.SetUserStatsExt("Elo_Reliability_1", record.eloReliability));
        network.leaderboard.StoreUserStats();
        network.DispatchEvents();
    }
    // The next sign-in: the statistics are read afresh and what was left pending is applied
    // and committed; true when it wrote something.
    bool SignInAgain()
    {
        // The same connect event is delivered twice, first as constructed and then marked as
        // succeeded. After the second one the request for the statistics is outstanding.
        Net::AccountEvent event(Net::kAccountEventConnect, 0);
        logging->OnAccountEvent(event);
        event.succeeded = 1;
        logging->OnAccountEvent(event);
        EXPECT_TRUE(logging->HasPendingRequests());
        // Earlier uploads are dropped so that only those caused by this sign-in are counted.
        network.store.uploads.clear();
        network.DispatchEvents();  // the statistics arrive
        // Applying pending results starts new requests, so anything outstanding after the first
        // step means that something was written.
        const bool wrote = logging->HasPendingRequests();
        network.DispatchEvents();  // the store and the uploads are answered
        EXPECT_FALSE(logging->HasPendingRequests());
        return wrote;
    }
    PvpStatsRecord Read(int32_t gameSize = 0) const
    {
        PvpStatsRecord record;
        EXPECT_TRUE(logging->GetPVPPlayerStats(kUser, gameSize, kRace, record));
        return record;
    }

    std::filesystem::path m_folder;
    Network network;
    ModSetup setup;
    ContentManager content;
    // Held by pointer so that it can be built after the network is installed and destroyed before
    // it is removed.
    std::unique_ptr<StatLogging> logging;
    StatLogging::PvpPlayerRecord player;
    PlayerStatsEntry entry;
};

TEST_F(RankedReportTest, TheMatchStartLeavesALostResultPending)
{
    // The result is booked as pending before the match is played, so a match that never reports
    // can be counted as lost at the next sign-in.
    EXPECT_NE(logging->SetPVPLocalPlayerStats(player, 0, Before()), StatLogging::kWriteFailed);
    EXPECT_EQ(network.store.Int("1v1_Pending_Results_ordovars"), 1);
    EXPECT_FLOAT_EQ(network.store.Float("Pending_Elo_Rating_Changes_1"), -15.5f);
    EXPECT_FLOAT_EQ(logging->GetPVPRecord().matchRatingChange, -15.5f);

    // Without the automatch tuning only the result is pending.
    network.match.hasTuning = false;
    EXPECT_NE(logging->SetPVPLocalPlayerStats(player, 0, Before()), StatLogging::kWriteFailed);
    // The earlier -15.5 is overwritten with 0, so a second match start replaces the pending change
    // and does not add to it.
    EXPECT_FLOAT_EQ(network.store.Float("Pending_Elo_Rating_Changes_1"), 0.0f);

    // One refused statistic is enough to make the whole call fail.
    network.store.refused = {"1v1_Pending_Results_ordovars"};
    EXPECT_EQ(logging->SetPVPLocalPlayerStats(player, 0, Before()), StatLogging::kWriteFailed);
}

// Runs match start, report and read-back for each end reason, and compares the stored record with
// the one before the match.
TEST_F(RankedReportTest, TheEndReasonDecidesWhatTheReportCounts)
{
    struct Case
    {
        const char* what;
        int32_t endReason;
        int32_t gameSize;
        int32_t result;
        int32_t games, wins, losses, streak, disconnects, rageQuits, pending;
        size_t uploads;
    };
    // The end reason can override the result. With reason 6 a won match is stored as a loss and a
    // disconnect: losses 5 to 6, streak -3 to -4, disconnects 1 to 2, and no uploads. Reason 7
    // counts the game and the disconnect but neither a win nor a loss, so the streak stays at -3.
    // Reason 3 counts a loss and a rage quit, with the disconnects unchanged.
    const Case cases[] = {
        {"a win after three losses", 0, 0, StatLogging::PS_WON, 11, 6, 5, 1, 1, 0, 0, 3},
        {"a loss", 0, 0, StatLogging::PS_KILLED, 11, 5, 6, -4, 1, 0, 0, 3},
        {"end reason 17 leaves everything pending", 17, 0, StatLogging::PS_WON, 10, 5, 5, -3, 1, 0,
         1, 0},
        {"end reason 19 only clears the pending result", 19, 0, StatLogging::PS_WON, 10, 5, 5, -3,
         1, 0, 0, 0},
        {"a disconnect", 7, 0, StatLogging::PS_KILLED, 11, 5, 5, -3, 2, 0, 0, 3},
        {"a won match given up by disconnecting", 6, 0, StatLogging::PS_WON, 11, 5, 6, -4, 2, 0, 0,
         0},
        {"a rage quit counts a loss", 3, 0, StatLogging::PS_WON, 11, 5, 6, -4, 1, 1, 0, 3},
        {"a free-for-all posts no leaderboards", 0, 3, StatLogging::PS_WON, 1, 1, 0, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoreRecord(Before());
        network.store.uploads.clear();
        // Sizes other than 0 start from an empty record, which is why the free-for-all ends with
        // one game and one win.
        const PvpStatsRecord before = c.gameSize == 0 ? Before() : PvpStatsRecord{};
        ASSERT_NE(logging->SetPVPLocalPlayerStats(player, c.gameSize, before),
                  StatLogging::kWriteFailed);
        // True even for end reasons 17 and 19, which count no game, so the return value does not
        // say that the result was counted.
        EXPECT_TRUE(
            logging->ReportPVPResult(player, entry, c.gameSize, c.result, false, c.endReason));
        network.DispatchEvents();
        const PvpStatsRecord after = Read(c.gameSize);
        EXPECT_EQ(after.gamesPlayed, c.games);
        EXPECT_EQ(after.wins, c.wins);
        EXPECT_EQ(after.losses, c.losses);
        EXPECT_EQ(after.streak, c.streak);
        EXPECT_EQ(after.disconnects, c.disconnects);
        EXPECT_EQ(after.rageQuits, c.rageQuits);
        EXPECT_EQ(after.pendingResults, c.pending);
        EXPECT_EQ(network.store.uploads.size(), c.uploads);
        // The rating change of a match that was reported is no longer pending.
        EXPECT_FLOAT_EQ(after.pendingRatingChanges, c.pending == 1 ? -15.5f : 0.0f);
    }
}

TEST_F(RankedReportTest, AFullReportAddsTheMatchStatisticsAndPostsTheLeaderboards)
{
    ASSERT_NE(logging->SetPVPLocalPlayerStats(player, 0, Before()), StatLogging::kWriteFailed);
    // The fifth argument, true here, is what gives the MVP award checked below.
    ASSERT_TRUE(logging->ReportPVPResult(player, entry, 0, StatLogging::PS_WON, true, 0));
    network.DispatchEvents();
    // 100 before the match plus the entry's 6 kills.
    EXPECT_EQ(network.store.Int("1v1_Units_Killed"), 106);
    EXPECT_EQ(network.store.Int("1v1_Heroes_Killed"), 1);
    EXPECT_EQ(network.store.Int("1v1_MVP_Awards"), 1);
    EXPECT_EQ(network.store.Int("Elo_Display_Rating_1"), 1226);
    // The new display rating of 1226 does not reach the old best of 1300, so the best stays.
    EXPECT_EQ(network.store.Int("Elo_Highest_Display_Rating_1"), 1300);
    EXPECT_EQ(network.store.Int("PvP_Exp_ordovars"), 700);
    EXPECT_EQ(network.store.Int("1v1_Hero_A_ordovars"), 0);
    EXPECT_EQ(network.store.Int("1v1_Hero_B_ordovars"), 1);
    EXPECT_EQ(network.store.Int("1v1_Wins_ordovars"), 3);
    EXPECT_EQ(network.store.Int("PVP_Stat_Version"), 0);
    const std::vector<std::string> boards = {"1v1_TrueSkill_0", "1v1_Winning_Streak_0",
                                             "1v1_Wins_0"};
    EXPECT_EQ(network.store.uploads, boards);
    const Net::OfflineLeaderboard::Entry* streak =
        network.store.FindEntry(kUser, "1v1_Winning_Streak_0");
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->score, 1);
    // After the leading 1 come the display rating, wins, losses, streak and race. The win is
    // already included: 6 wins, and a streak of 1 after three losses.
    EXPECT_EQ(streak->details, (std::vector<int32_t>{1, 1226, 6, 5, 1, kRace}));

    // Without the statistics version nothing is reported.
    StatLogging unread;
    // This logger's statistics request has not been answered, because no jobs were stepped after
    // it was created.
    EXPECT_FALSE(unread.ReportPVPResult(player, entry, 0, StatLogging::PS_WON, false, 0));
}

// Each pending result adds a game, a loss, a disconnect and a race loss, and moves the streak
// once.
TEST_F(RankedReportTest, PendingResultsCountAsLostGamesAtSignIn)
{
    struct Case
    {
        const char* what;
        int32_t pending;
        int32_t streak;
        bool applied;
        int32_t games, losses, disconnects, nextStreak, raceLosses;
    };
    // With two pending results a streak of 5 first turns to -1 and then goes to -2; games go from
    // 10 to 12 and race losses from 3 to 5.
    const Case cases[] = {
        {"two pending results", 2, 5, true, 12, 7, 3, -2, 5},
        {"after losses", 1, -3, true, 11, 6, 2, -4, 4},
        {"nothing pending", 0, 5, false, 10, 5, 1, 5, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PvpStatsRecord record = Before();
        record.pendingResults = c.pending;
        record.streak = c.streak;
        // The record is changed in place as well as written, so the caller goes on with the
        // corrected values.
        EXPECT_EQ(logging->ApplyPendingGameStats(record, 0, kRace), c.applied);
        EXPECT_EQ(record.gamesPlayed, c.games);
        EXPECT_EQ(record.losses, c.losses);
        EXPECT_EQ(record.disconnects, c.disconnects);
        EXPECT_EQ(record.streak, c.nextStreak);
        EXPECT_EQ(record.raceLosses, c.raceLosses);
        EXPECT_EQ(record.wins, 5);
        EXPECT_EQ(record.pendingResults, 0);
        if (c.applied)
        {
            EXPECT_EQ(network.store.Int("1v1_Games_Played"), c.games);
            EXPECT_EQ(network.store.Int("Streak_1"), c.nextStreak);
            EXPECT_EQ(network.store.Int("1v1_Pending_Results_ordovars"), 0);
        }
    }
    PvpStatsRecord record = Before();
    record.pendingResults = 1;
    network.store.refused = {"1v1_Disconnects"};
    // False also stands for a refused write, not only for nothing pending, so it alone does not
    // tell the two apart.
    EXPECT_FALSE(logging->ApplyPendingGameStats(record, 0, kRace));
}

TEST_F(RankedReportTest, APendingRatingChangeMovesTheRatingWithinTheRange)
{
    struct Case
    {
        const char* what;
        int32_t rating;
        float pending;
        bool applied;
        int32_t newRating;
        int32_t display;
    };
    // 1210 - 15.5 is 1194.5 and is stored as 1194, with the fraction dropped. 110 - 15.5 would be
    // 94.5 and is raised to 100; 2990 + 40 would be 3030 and is cut to 3000.
    const Case cases[] = {
        {"1210 and -15.5", 1210, -15.5f, true, 1194, 1194},
        {"never below the minimum", 110, -15.5f, true, 100, 100},
        {"never above the maximum", 2990, 40.0f, true, 3000, 3000},
        {"nothing pending", 1210, 0.0f, false, 1210, 1210},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PvpStatsRecord record = Before();
        record.eloRating = c.rating;
        // Both ratings start equal, so the same change and the same limits must leave them equal.
        record.eloDisplayRating = c.rating;
        record.pendingRatingChanges = c.pending;
        EXPECT_EQ(logging->ApplyPendingRatingChages(0, record), c.applied);
        EXPECT_EQ(record.eloRating, c.newRating);
        EXPECT_EQ(record.eloDisplayRating, c.display);
        EXPECT_EQ(record.pendingRatingChanges, 0.0f);
        if (c.applied)
        {
            EXPECT_EQ(network.store.Int("Elo_Rating_1"), c.newRating);
            EXPECT_EQ(network.store.Int("Elo_Display_Rating_1"), c.display);
            EXPECT_EQ(network.store.Float("Pending_Elo_Rating_Changes_1"), 0.0f);
        }
    }
}

// Follows a match that ends without being counted through two sign-ins. The first must turn it
// into one lost game and the second must find nothing left to do.
TEST_F(RankedReportTest, AResultLeftPendingIsCountedOnceByTheNextSignIn)
{
    struct Case
    {
        const char* what;
        const char* refused;  // the statistic whose write the service refuses, or none
        int32_t endReason;
        bool reported;
    };
    const Case cases[] = {
        {"a report refused half-way", "1v1_Wins", 0, false},
        {"end reason 17 leaves the match pending", nullptr, 17, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoreRecord(Before());
        ASSERT_NE(logging->SetPVPLocalPlayerStats(player, 0, Before()), StatLogging::kWriteFailed);
        network.DispatchEvents();
        // The refusal starts only after the match start has been stored, so the pending result is
        // in place when the report fails.
        if (c.refused != nullptr)
        {
            network.store.refused = {c.refused};
        }
        network.store.uploads.clear();
        EXPECT_EQ(
            logging->ReportPVPResult(player, entry, 0, StatLogging::PS_WON, false, c.endReason),
            c.reported);
        // A report that fails or leaves the match pending must not post to the leaderboards.
        EXPECT_TRUE(network.store.uploads.empty());
        // Another operation commits before the player signs in again.
        network.store.refused.clear();
        // Commits whatever the failed report left behind. If its raised game count were stored
        // now, the sign-in would add the pending game on top and give 12 instead of 11.
        logging->CommitStats();
        network.DispatchEvents();

        // A lost game and a disconnect, and the rating change for losing.
        EXPECT_TRUE(SignInAgain());
        EXPECT_EQ(network.store.uploads.size(), 3u);  // the size's leaderboards again
        PvpStatsRecord after = Read();
        EXPECT_EQ(after.gamesPlayed, 11);  // once, not twice
        EXPECT_EQ(after.losses, 6);
        EXPECT_EQ(after.wins, 5);
        EXPECT_EQ(after.disconnects, 2);
        EXPECT_EQ(after.streak, -4);
        EXPECT_EQ(after.pendingResults, 0);
        // The pending -15.5 applied to 1210.
        EXPECT_EQ(after.eloRating, 1194);

        // Applying cleared the pending values, so a repeated sign-in writes nothing and the counts
        // stand still.
        EXPECT_FALSE(SignInAgain());
        after = Read();
        EXPECT_EQ(after.gamesPlayed, 11);
        EXPECT_EQ(after.losses, 6);
        EXPECT_EQ(after.eloRating, 1194);
    }
}

// Posts from a given record without playing a match, going through every game size to show which
// ones have leaderboards.
TEST_F(RankedReportTest, ResultsLeftPendingRepostTheTeamLeaderboards)
{
    PvpStatsRecord record = Before();
    record.streak = 4;
    for (int32_t size = 0; size < StatLogging::kGameSizeCount; ++size)
    {
        logging->ProcessPendingLeaderboards(size, kUser, record);
    }
    // Three leaderboards for each of three sizes; the free-for-all adds none. The count is right
    // before the jobs run because uploads are noted on creation.
    EXPECT_EQ(network.store.uploads.size(), 9u);  // the three team sizes only
    network.DispatchEvents();
    const Net::OfflineLeaderboard::Entry* wins = network.store.FindEntry(kUser, "3v3_Wins_0");
    ASSERT_NE(wins, nullptr);
    EXPECT_EQ(wins->score, 5);
    // The same layout as for a reported match, here with the record's own display rating of 1210
    // and its streak of 4.
    EXPECT_EQ(wins->details, (std::vector<int32_t>{1, 1210, 5, 5, 4, kRace}));
}
}  // namespace
