// The statistics that a match reports: the match-start report as it reached the platform,
// with the machine's facts and no hardware identifier, and a refused post; the ranking points
// of a result.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <variant>

#include "engine/util/configfile.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/stats/matchstartreport.h"
#include "game/game/src/app/stats/rankpoints.h"
#include "postedreports.h"
#include "shared/network/core/poststatsasync.h"

TEST(StatisticsTest, RankPointsFollowTheResult)
{
    // The expected value is the new total, not the gain: a loser with 100 points and a score of
    // 300 ends at 400.
    struct Case
    {
        const char* what;
        int32_t points;
        bool noGain;
        bool won;
        int32_t score;
        int32_t seconds;
        int32_t expected;
    };
    const Case cases[] = {
        {"winner with a score of 1,500 gains the 2,000 cap", 100, false, true, 1500, 600, 2100},
        {"winner with a score of 1,000 gains 1,500", 100, false, true, 1000, 600, 1600},
        {"loser's gain is capped at 1,000", 100, false, false, 5000, 600, 1100},
        {"loser gains its score", 100, false, false, 300, 600, 400},
        {"a short match gains nothing", 100, false, true, 1500, 59, 100},
        {"no gain", 100, true, true, 1500, 600, 100},
        {"capped at the highest threshold", 9000, false, true, 1500, 600, 10000},
    };
    for (const Case& c : cases)
    {
        // The last two arguments are the shortest match in seconds that earns points and the
        // highest total. A match of 59 seconds misses the 60 and leaves 100 as it was; 9000 plus a
        // gain of 2000 would be 11000 and stops at 10000.
        EXPECT_EQ(RankPoints::Update(c.points, c.noGain, c.won, c.score, c.seconds, 60, 10000),
                  c.expected)
            << c.what;
    }
}

TEST(StatisticsTest, TheMatchStartReportCarriesTheMatchAndTheMachineButNoMAC)
{
    GameInfo info;
    info.SetGameType(GT_MULTIPLAYER_SKIRMISH);
    info.SetOnlineId(0x1122334455667788ULL);
    info.SetPlayerCount(3);
    // Two of the three kinds are human, one local and one remote, so the report must say 2 for
    // PlayerCountHuman and 3 for PlayerCount.
    info.GetPlayer(0).kind = GameInfo::LocalHuman;
    info.GetPlayer(1).kind = GameInfo::RemoteHuman;
    info.GetPlayer(2).kind = GameInfo::RemoteComputer;
    PostedReports::Platform platform;
    platform.stats.SetServiceValue(4);  // the statistics level
    // These facts come from the machine running the test, so the checks on them below ask for
    // presence or a positive number, not for fixed values.
    const MatchStartReport::PlatformFacts facts = MatchStartReport::ReadPlatformFacts("/");
    // The braces hold the match count: matches before this one, then the first-start flag. The 7
    // comes back as TotalMatches and the 42 as LocalPlayerOnlineID.
    ASSERT_TRUE(MatchStartReport::Send(platform.stats, info, 1, 42, {7, 0}, facts));
    // A machine that cannot tell its free disk space sends the report without it.
    MatchStartReport::PlatformFacts noDisk = facts;
    noDisk.freeDiskBytes.reset();
    ASSERT_TRUE(MatchStartReport::Send(platform.stats, info, 1, 42, {0, 1}, noDisk));

    const std::vector<PostedReports::Report> received = platform.Received();
    // Both reports are indexed further down, so a wrong count has to end the test here.
    ASSERT_EQ(received.size(), 2u);
    const PostedReports::Report& report = received[0];
    EXPECT_EQ(report.name, "AFL2");
    EXPECT_EQ(report.version, 3u);
    ASSERT_EQ(report.schema.records.size(), 2u);
    EXPECT_EQ(report.schema.records[1].name, "ComputerConfig");
    // The parent is an index into the schema's records: 0 places ComputerConfig under MatchStart.
    EXPECT_EQ(report.schema.records[1].parent, 0);
    EXPECT_EQ(report.schema.fields.size(), 11u + 23u);
    // Find gives a pointer to a variant, and std::get throws when the variant holds another type,
    // so these lines check the field's type along with its value.
    EXPECT_EQ(std::get<uint64_t>(*report.Find("MatchStart", "OnlineID")), 0x1122334455667788ULL);
    EXPECT_EQ(std::get<int32_t>(*report.Find("MatchStart", "PlayerCountHuman")), 2);
    EXPECT_EQ(std::get<int32_t>(*report.Find("MatchStart", "PlayerCount")), 3);
    EXPECT_EQ(std::get<int32_t>(*report.Find("MatchStart", "MatchType_id")),
              static_cast<int32_t>(GT_MULTIPLAYER_SKIRMISH));
    EXPECT_EQ(std::get<int32_t>(*report.Find("MatchStart", "TotalMatches")), 7);
    EXPECT_EQ(std::get<int32_t>(*report.Find("MatchStart", "StatsLevelInt")), 4);
    EXPECT_EQ(std::get<uint64_t>(*report.Find("MatchStart", "LocalPlayerOnlineID")), 42u);
    ASSERT_EQ(report.RowsOf("ComputerConfig").size(), 1u);
    EXPECT_EQ(report.RowsOf("ComputerConfig")[0]->parent, 0);
    EXPECT_GT(std::get<int32_t>(*report.Find("ComputerConfig", "LogicalProcessorCount")), 0);
    EXPECT_NE(report.Find("ComputerConfig", "FreeHDSpace"), nullptr);
    EXPECT_EQ(report.Find("ComputerConfig", "MAC"), nullptr);
    EXPECT_EQ(report.Find("ComputerConfig", "VideoCustomSettings"), nullptr);
    // Only the second report was sent with the free space reset; the field then has no value to
    // find, while the rest of the report still arrives.
    EXPECT_EQ(received[1].Find("ComputerConfig", "FreeHDSpace"), nullptr);
    EXPECT_EQ(std::get<int32_t>(*received[1].Find("MatchStart", "IsFirst")), 1);
}

namespace
{
// A platform whose server refuses every report.
class RefusingStatsService : public Net::StatsService
{
public:
    class RefusedPost : public Net::PostStatsAsync
    {
    public:
        using PostStatsAsync::PostStatsAsync;
        // The job finishes on its first call without recording a success, and the owner sees that
        // as kPostRefused.
        Net::JobState Process() override { return Net::kJobFinished; }
    };

    Net::OwnedJob Create_PostStatsAsync(const uint8_t* schema, uint32_t schemaLength,
                                        const uint8_t* record, uint32_t recordLength,
                                        const std::string& name, uint32_t version,
                                        uint32_t crc) override
    {
        return Net::OwnedJob(new RefusedPost(std::span<const uint8_t>(schema, schemaLength),
                                             std::span<const uint8_t>(record, recordLength), name,
                                             version, crc));
    }
};
}  // namespace

TEST(StatisticsTest, ARefusedPostIsToldToTheReportsOwner)
{
    GameInfo info;
    info.SetPlayerCount(1);
    RefusingStatsService service;
    Net::AsyncJobDriver driver;
    // The interface works through pointers to the service and the driver, so both are declared
    // first and are destroyed after it.
    Net::StatsInternal stats(&service, &driver);
    const MatchStartReport::PlatformFacts facts;
    // Send returns true although the post will be refused: the result tells that the report was
    // handed over, not that the server took it. Facts left at their defaults are accepted too.
    ASSERT_TRUE(MatchStartReport::Send(stats, info, 1, 42, {0, 1}, facts));
    // The number identifies this post, so it is taken before another Send can replace it as the
    // last submission.
    const uint32_t submission = stats.GetLastSubmission();
    // One step is enough to run the job to its end; the state is asked for only after that.
    driver.Step(false);
    EXPECT_EQ(stats.GetPostState(submission), Net::StatsInterface::kPostRefused);
    // The interface is free for the next report.
    EXPECT_TRUE(MatchStartReport::Send(stats, info, 1, 42, {0, 1}, facts));
    // A refused post still uses up its number, so the next one gets the following number.
    EXPECT_EQ(stats.GetLastSubmission(), submission + 1);
}

// "total_matches" in the user settings: the first start of an installation, a later one, the
// demo flag, and a count that is damaged or at its limit.
TEST(StatisticsTest, MatchesAreCountedInTheUserSettings)
{
    struct Case
    {
        const char* what;
        const char* file;
        int32_t before;
        int32_t isFirst;
        int32_t after;
    };
    // The stored count decides before the demo flag does: a stored 0 is a first start even beside
    // the flag, while the flag alone marks a later start. A count of -5 is taken as 0 but is not a
    // first start, and 2147483647 stays as it is because one more would overflow int32_t.
    const Case cases[] = {
        {"new installation", "", 0, 1, 1},
        {"demo flag off", "show_pvp_demo=0\n", 0, 0, 1},
        {"counted once", "total_matches=1\n", 1, 0, 2},
        {"counted as zero", "total_matches=0\nshow_pvp_demo=0\n", 0, 1, 1},
        {"negative", "total_matches=-5\n", 0, 0, 1},
        {"at the limit", "total_matches=2147483647\n", 2147483647, 0, 2147483647},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ConfigFile settings;
        // The row's text goes ahead of the [other] header, so its keys belong to no named section.
        ASSERT_TRUE(settings.LoadFromBuffer(std::string(c.file) + "[other]\nkey=1\n", "test"));
        // Another section is selected on purpose: CountMatch has to find its keys regardless of
        // the selection and put the selection back afterwards.
        settings.SelectSection("other");
        const MatchStartReport::MatchCount count = MatchStartReport::CountMatch(settings);
        EXPECT_EQ(count.before, c.before);
        EXPECT_EQ(count.isFirst, c.isFirst);
        EXPECT_EQ(settings.GetCurrentSection(), "other");
        // The count lies outside [other], so the selection must change before it can be read back.
        settings.SelectSection("");
        int32_t after = 0;
        ASSERT_TRUE(settings.GetInt("total_matches", after));
        EXPECT_EQ(after, c.after);
    }
}
