// Survival-mode results: the hero's statistics after a match, the two leaderboard entries of
// the map played, and the end reasons that report nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "statsnetworkfakes.h"
#include "support/tracecapture.h"

namespace
{
// The fake network is signed in as this user, and each read of a statistic asks for the same id.
constexpr uint64_t kUser = 42;
using testsupport::TraceCapture;

// The index selects the prefix of the statistic names; index 7 has none, which the refusal test
// uses.
constexpr int32_t kHero = 3;  // "Bastion_Gorrow_"

// The wave sits above bit 25 and the low 25 bits hold 0x1FFFFFF minus the seconds, so a shorter
// match rates higher within a wave.
TEST(StatLoggingBastionTest, TheWaveRatingRanksTheWaveThenTheShorterMatch)
{
    const auto rating = StatLogging::GetBastionWaveRating;
    EXPECT_EQ(rating(12, 1500), rating(12, 1499) - 1);
    // The longest rated match of wave 13 still beats an instant wave 12, because the seconds never
    // reach the wave's bits.
    EXPECT_LT(rating(12, 0), rating(13, 0x1FFFFFF));
    EXPECT_LT(rating(12, 0), rating(13, 0x7FFFFFFF));
    struct Case
    {
        int32_t wave;
        int32_t seconds;
        int32_t rating;
    };
    // Wave 12 in 1500 seconds is 402653184 + 33552931 = 436206115. From 0x1FFFFFF seconds on, the
    // low part stays 0.
    const Case cases[] = {
        {12, 1500, (12 << 25) | (0x1FFFFFF - 1500)},
        {13, 0x1FFFFFF, 13 << 25},
        {13, 0x2000000, 13 << 25},  // longer than the rated seconds: they count nothing
        {13, 0x7FFFFFFF, 13 << 25},
        {1, 0, (1 << 25) | 0x1FFFFFF},
        {13, -1, 13 << 25},  // a duration that cannot be: never into the wave's bits
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(rating(c.wave, c.seconds), c.rating) << c.wave << " " << c.seconds;
    }
}

// A signed-in player whose statistics have arrived, the hero's statistics before the match
// stored and read, a match of 600 seconds; the survival level table starts levels at 0, 100
// and 300 experience.
class BastionReportTest : public ::testing::Test
{
protected:
    // The folder name holds the process id and the test name, so tests running side by side do not
    // share stored statistics.
    BastionReportTest()
        : m_folder(std::filesystem::temp_directory_path() /
                   ("afl2-bastion-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          network(m_folder, kUser, u"Survivor")
    {
        std::filesystem::remove_all(m_folder);
        // The table has to be written before Load. Levels count from 0: 250 experience is level 1
        // and 320 is level 2.
        m_blueprints.Write("Tuning/tuning.attr",
                           testsupport::EmptyTuningBags() +
                               "leveling = { bastion_tables = { level_xp_table = { "
                               "{ required_xp_points = 0 }, { required_xp_points = 100 }, "
                               "{ required_xp_points = 300 } } } }\n");
        EXPECT_TRUE(m_blueprints.Load());
        // The network is installed before StatLogging is created, and the events are dispatched
        // after it, so the arriving statistics find it ready.
        Net::NetworkManager::InstallForTests(&network);
        logging = std::make_unique<StatLogging>();
        network.DispatchEvents();
        logging->StartMatch();
        // Set by hand after StartMatch, as no world is ticking here; the boards' details and the
        // wave rating use these 600 seconds.
        logging->GetInternal()->elapsedSeconds = 600;
        Store({{"Bastion_Favorite_Hero", 1},
               {"Bastion_Highest_Exp_Achieved", 250},
               {"Bastion_Highest_Level_Achieved", 1},
               {"Bastion_Gorrow_Games_Played", 4},
               {"Bastion_Gorrow_Highest_Score", 9000},
               {"Bastion_Gorrow_Highest_Wave", 7},
               {"Bastion_Gorrow_Most_Kills", 30},
               {"Bastion_Gorrow_Most_Revivals", 2},
               {"Bastion_Gorrow_Total_Deaths", 5},
               {"Bastion_Gorrow_Total_Kills", 100},
               {"Bastion_Gorrow_Total_Revivals", 3}});
        player.name = u"Survivor";
        player.heroIndex = kHero;
        // The kills lie below the stored best of 30 and the revivals above the stored 2, so one
        // report shows both a best that stays and a best that is replaced.
        entry.kills = 20;
        entry.matesRevived = 4;
        entry.heroesLost = 1;
        entry.bastionScore = 12000;
        entry.bastionWave = 9;
        entry.bastionFlawlessWave = 2;
        entry.finalWaveCompleted = true;
    }
    // StatLogging goes while the network is still installed, and the folder is removed last.
    ~BastionReportTest() override
    {
        logging.reset();
        Net::NetworkManager::InstallForTests(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    // Stores the values and reads the hero's statistics before the match from them.
    void Store(const std::vector<std::pair<std::string, int32_t>>& values)
    {
        // Names that are not passed keep their values. The commit and the dispatch come before
        // LoadBastionStats, so the baseline is read from what was stored.
        for (const auto& [name, value] : values)
        {
            ASSERT_TRUE(network.store.SetUserStatsExt(name, value)) << name;
        }
        network.leaderboard.StoreUserStats();
        network.DispatchEvents();
        ASSERT_TRUE(logging->LoadBastionStats(kUser, kHero));
    }
    // Forgets earlier uploads first, so a test sees those of this report alone, and dispatches
    // events before returning. The fixed 2 comes back as the prestige level.
    bool Report(float experience, int32_t endReason = 0)
    {
        network.store.uploads.clear();
        const bool reported = logging->ReportBastionResult(player, entry, experience, 2, endReason);
        network.DispatchEvents();
        return reported;
    }
    int32_t Int(const std::string& name)
    {
        // A value no test expects, so a failed read cannot pass as a correct result.
        int32_t value = -12345;
        EXPECT_TRUE(network.store.GetUserStatsExt(kUser, name, value)) << name;
        return value;
    }

    testsupport::BlueprintFolder m_blueprints;
    // Declared before the network, which is built from this path; logging comes after the network
    // it works with.
    std::filesystem::path m_folder;
    testsupport::StatsNetwork network;
    std::unique_ptr<StatLogging> logging;
    StatLogging::BastionPlayerRecord player;
    PlayerStatsEntry entry;
};

TEST_F(BastionReportTest, TheHerosStatisticsAddTheMatchToTheStoredOnes)
{
    // The fraction is dropped: 320.7 is stored as 320.
    ASSERT_TRUE(Report(320.7f));
    EXPECT_EQ(Int("Bastion_Gorrow_Games_Played"), 5);
    EXPECT_EQ(Int("Bastion_Gorrow_Highest_Score"), 12000);
    EXPECT_EQ(Int("Bastion_Gorrow_Highest_Wave"), 9);
    EXPECT_EQ(Int("Bastion_Gorrow_Most_Kills"), 30);    // the stored best stays
    EXPECT_EQ(Int("Bastion_Gorrow_Most_Revivals"), 4);  // the match's is better
    // Sums add the match to the baseline: 5 + 1 deaths here, then 100 + 20 kills and 3 + 4
    // revivals.
    EXPECT_EQ(Int("Bastion_Gorrow_Total_Deaths"), 6);
    EXPECT_EQ(Int("Bastion_Gorrow_Total_Kills"), 120);
    EXPECT_EQ(Int("Bastion_Gorrow_Total_Revivals"), 7);
    EXPECT_EQ(Int("Bastion_Gorrow_Exp"), 320);
    EXPECT_EQ(Int("Bastion_Gorrow_Prestige_Level"), 2);
    float average = 0.0f;
    ASSERT_TRUE(network.store.GetUserStatsExt(kUser, "Bastion_Gorrow_Avg_Wave", average));
    // The baseline holds no average, so this match's wave 9 is the whole of it.
    EXPECT_FLOAT_EQ(average, 9.0f);
    // A new best experience: this hero is the favourite, at its survival level.
    EXPECT_EQ(Int("Bastion_Favorite_Hero"), kHero);
    EXPECT_EQ(Int("Bastion_Highest_Exp_Achieved"), 320);
    EXPECT_EQ(Int("Bastion_Highest_Level_Achieved"), 2);

    // Sums stay at the largest value rather than wrapping.
    Store({{"Bastion_Gorrow_Total_Kills", 0x7FFFFFF0}});
    ASSERT_TRUE(Report(320.0f));
    EXPECT_EQ(Int("Bastion_Gorrow_Total_Kills"), 0x7FFFFFFF);
}

TEST_F(BastionReportTest, OnlyABetterExperienceChangesTheFavouriteHero)
{
    struct Case
    {
        const char* what;
        float experience;
        int32_t favorite, highestExperience, highestLevel;
    };
    // An equal experience already changes the favourite, so the comparison is "at least". 249.9
    // falls short, and 349 passes the 300 needed for level 2.
    const Case cases[] = {
        {"below the stored best", 249.9f, 1, 250, 1},
        {"equal to it", 250.0f, kHero, 250, 1},
        {"above it", 99.0f + 250.0f, kHero, 349, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Puts the three values back for each case, since a report that succeeds overwrites them.
        Store({{"Bastion_Favorite_Hero", 1},
               {"Bastion_Highest_Exp_Achieved", 250},
               {"Bastion_Highest_Level_Achieved", 1}});
        ASSERT_TRUE(Report(c.experience));
        EXPECT_EQ(Int("Bastion_Favorite_Hero"), c.favorite);
        EXPECT_EQ(Int("Bastion_Highest_Exp_Achieved"), c.highestExperience);
        EXPECT_EQ(Int("Bastion_Highest_Level_Achieved"), c.highestLevel);
    }
}

TEST_F(BastionReportTest, TheMapPlayedChoosesTheBoards)
{
    // `reported` is the return value: it is false without boards, although the hero's statistics
    // are still written.
    struct Case
    {
        const char* what;
        std::optional<std::u16string> map;
        bool reported;
        std::vector<std::string> boards;
    };
    const Case cases[] = {
        {"the first map",
         u"survive01",
         true,
         {"Bastion_00_Highest_Score", "Bastion_00_Highest_Wave"}},
        {"the second map, in any case",
         u"SURVIVE02",
         true,
         {"Bastion_01_Highest_Score", "Bastion_01_Highest_Wave"}},
        {"another map", u"2p_IceStationObelis", false, {}},
        {"no match", std::nullopt, false, {}},
    };
    // The baseline's 4 games; each of the four cases adds one, up to 8.
    int32_t games = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        network.match.map = c.map;
        EXPECT_EQ(Report(300.0f), c.reported);
        // The hero's statistics are written whatever the boards do.
        EXPECT_EQ(Int("Bastion_Gorrow_Games_Played"), ++games);
        // Must hold before the loop indexes the uploads; the score board comes first, then the
        // wave board.
        ASSERT_EQ(network.store.uploads.size(), c.boards.size());
        for (size_t i = 0; i < c.boards.size(); ++i)
        {
            EXPECT_EQ(network.store.uploads[i].leaderboard, c.boards[i]);
        }
        // Passes no values but still commits and reloads. Without the reload the next report would
        // add to the old baseline and give the same number of games again.
        Store({});  // the next match starts from what this one committed
    }
}

TEST_F(BastionReportTest, TheBoardsRankByScoreAndByWaveWithTheMatchInTheDetails)
{
    // Larger than 32 bits: the board's score stops at 2147483647, while the details carry the low
    // word, 5000000000 - 4294967296 = 705032704.
    entry.bastionScore = 5'000'000'000LL;
    entry.finalWaveFlawless = true;
    ASSERT_TRUE(Report(320.9f));
    ASSERT_EQ(network.store.uploads.size(), 2u);
    const int32_t low = static_cast<int32_t>(5'000'000'000LL & 0xFFFFFFFF);
    const testsupport::RecordingStore::Upload& score = network.store.uploads[0];
    EXPECT_EQ(score.method, Net::LeaderboardInterface::kKeepBest);
    EXPECT_EQ(score.score, 2147483647);
    // The two boards' details differ in two places: the score's low word and the wave 9 trade
    // positions, so each board leads with its own value after the hero.
    EXPECT_EQ(score.details, (std::vector<int32_t>{1, kHero, low, 320, 2, 9, 600, 20, 2, 1, 1}));
    const testsupport::RecordingStore::Upload& wave = network.store.uploads[1];
    EXPECT_EQ(wave.score, StatLogging::GetBastionWaveRating(9, 600));
    EXPECT_EQ(wave.details, (std::vector<int32_t>{1, kHero, 9, 320, 2, low, 600, 20, 2, 1, 1}));
    // The hero's best score is the score's low word.
    EXPECT_EQ(Int("Bastion_Gorrow_Highest_Score"), low);
}

TEST_F(BastionReportTest, SkippedEndReasonsAndRefusalsStopTheReport)
{
    struct Case
    {
        const char* what;
        int32_t endReason;
        int32_t heroIndex;
        const char* refused;
        bool reported;
        int32_t games;
        int32_t gamesWritten;  // as written, before anything is read back
    };
    // Skipped end reasons return true yet write nothing. The refused write returns false: games
    // played was already written as 5 when most kills was refused, and it falls back to 4 once the
    // statistics are read again.
    const Case cases[] = {
        {"a rage quit", 3, kHero, "", true, 4, 4},
        {"a disconnect", 7, kHero, "", true, 4, 4},
        {"a dropped connection", 10, kHero, "", true, 4, 4},
        {"a hero without statistic names", 0, 7, "", false, 4, 4},
        {"a refused write", 0, kHero, "Bastion_Gorrow_Most_Kills", false, 4, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Store({{"Bastion_Gorrow_Games_Played", 4}});
        player.heroIndex = c.heroIndex;
        network.store.refused = {c.refused};
        // Starts after Store, so the counts below cover the report alone.
        TraceCapture traces;
        EXPECT_EQ(Report(300.0f, c.endReason), c.reported);
        EXPECT_TRUE(network.store.uploads.empty());
        // The writes stop at the refusal: nothing after it is written, or traced.
        EXPECT_EQ(Int("Bastion_Gorrow_Games_Played"), c.gamesWritten);
        EXPECT_EQ(Int("Bastion_Gorrow_Total_Kills"), 100);
        // 300 experience would beat the stored 250 and make this hero the favourite, so the 1
        // shows that the report never got that far.
        EXPECT_EQ(Int("Bastion_Favorite_Hero"), 1);
        EXPECT_LE(traces.Count("failed to set stat["), 1u);
        EXPECT_EQ(traces.Count("set stat[Bastion_Gorrow_Total_Kills]"), 0u);
        // A refusal commits nothing; what was written before it is read back afresh.
        network.leaderboard.RequestUserStats(kUser);
        network.DispatchEvents();
        EXPECT_EQ(Int("Bastion_Gorrow_Games_Played"), c.games);
    }
}
}  // namespace
