// Statistics with the online service (bin/afl2online, started by the tests with the sample seed
// and its catalog): station processes (statsstation.cpp) logged in through the kit's online
// client grant and read achievements, upload to and download a leaderboard and post a match
// report to the service's HTTP side, whose database the test reads afterwards; and read the
// news feed the service serves beside the seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "shared/network/launcher/stationlauncher.h"
#include "support/onlineservice.h"
#include "support/servicedatabase.h"
#include "support/tempfolder.h"

namespace
{
using launchertest::ReadAll;

// AFL2_SOURCE_DIR has to expand to a string literal, since it is joined to the path at compile
// time. Every test in this file starts its service with this one seed, so an edit to it can shift
// what any of them expects.
const char* const kSeed = AFL2_SOURCE_DIR "/data/online/seed.txt";

// Builds the arguments of one station: the service's port, the login, then the words of the mode.
// For "alice" and {"--check", id} that gives --online, the port, --login, alice, --check, id. The
// port is read at the call, so the service must already be started, and after a restart the words
// have to be built again.
std::vector<std::string> Words(const testsupport::OnlineServiceProcess& service,
                               const std::string& login, std::vector<std::string> mode)
{
    std::vector<std::string> words = {"--online", std::to_string(service.Port()), "--login", login};
    words.insert(words.end(), mode.begin(), mode.end());
    return words;
}

// The stations of `words` (one each) in `folder`; every one that did not end with 0 shows its
// output and the end of its trace.
std::vector<launchertest::StationRun> RunStats(const std::filesystem::path& folder,
                                               const std::vector<std::vector<std::string>>& words)
{
    // Callers may pass a subfolder that does not exist yet, such as "before"; a folder that is
    // already there is no error.
    std::filesystem::create_directories(folder);
    // The station count is the number of word lists, and the callers rely on runs[i] belonging to
    // words[i]. The 0 stands where the match tests put their frame count.
    std::vector<launchertest::StationRun> runs =
        launchertest::RunStations(folder, {static_cast<int>(words.size()), 0, words, -1, 0});
    for (size_t i = 0; i < runs.size(); ++i)
    {
        // The message below shows at most the last 6000 characters: a trace of 10000 is cut from
        // 4000 on, a shorter one is shown whole. Without the size check the unsigned subtraction
        // would wrap and substr would throw.
        const std::string trace = ReadAll(folder / ("trace." + std::to_string(i)));
        // EXPECT lets the loop go on to the other stations and still return the runs, so a caller
        // continues after a failure here. ASSERT would not compile in a function that returns a
        // value.
        EXPECT_EQ(runs[i].exitCode, 0)
            << "station " << i << " printed:\n"
            << runs[i].output << "its trace ends:\n"
            << trace.substr(trace.size() > 6000 ? trace.size() - 6000 : 0);
    }
    return runs;
}

// The lines of `output` that begin with `word`.
std::vector<std::string> LinesOf(const std::string& output, const std::string& word)
{
    std::vector<std::string> lines;
    for (const std::string& line : launchertest::SplitLines(output))
    {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // The added space makes the word match whole: "item" finds "item 0 ..." but not "items 0".
        if (line.rfind(word + " ", 0) == 0)
        {
            lines.push_back(line);
        }
    }
    return lines;
}

// Each of the three runs gets its own subfolder, so the trace files of one do not overwrite those
// of another, while the service keeps a single data folder across its restart.
TEST(LauncherStatsTest, AnAchievementGrantedInOneRunIsAchievedAfterTheServiceRestarts)
{
    testsupport::TempFolder temp;
    const std::filesystem::path folder = temp.Path();
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, (folder / "online").string(),
                                              kSeed);
    ASSERT_TRUE(service.Start()) << service.Output();
    const std::string id = "KillRetreating";

    // This first check shows that the achievement starts out unachieved, without which the 1 read
    // after the restart would prove nothing.
    std::vector<launchertest::StationRun> runs =
        RunStats(folder / "before", {Words(service, "alice", {"--check", id})});
    EXPECT_EQ(LinesOf(runs[0].output, "achieved"),
              std::vector<std::string>{"achieved " + id + " 0"});
    runs = RunStats(folder / "grant", {Words(service, "alice", {"--grant", id})});
    EXPECT_EQ(LinesOf(runs[0].output, "granted"), std::vector<std::string>{"granted " + id + " 1"});

    EXPECT_EQ(service.Stop(), 0) << service.Output();
    // The grant is the service's record, not a store of the station's machine.
    {
        // The inner block ends the life of this database object before the service is started
        // again on the same data.
        const testsupport::ServiceDatabase db(service.DataFolder());
        ASSERT_TRUE(db.IsOpen());
        // The comparison with 0 yields 1 for any set time, so the test does not depend on the
        // clock. The columns of a row come joined by "|", and the single expected row also shows
        // that nobody else has an achievement.
        EXPECT_EQ(db.Rows("SELECT u.name, a.name, a.achieved, a.unlock_time > 0 FROM "
                          "user_achievements a JOIN users u ON u.id = a.user WHERE a.achieved"),
                  std::vector<std::string>{"alice|" + id + "|1|1"});
    }
    ASSERT_TRUE(service.Restart()) << service.Output();
    runs = RunStats(folder / "after", {Words(service, "alice", {"--check", id}),
                                       Words(service, "bob", {"--check", id})});
    EXPECT_EQ(LinesOf(runs[0].output, "achieved"),
              std::vector<std::string>{"achieved " + id + " 1"});
    // Another user's record is his own.
    EXPECT_EQ(LinesOf(runs[1].output, "achieved"),
              std::vector<std::string>{"achieved " + id + " 0"});
    EXPECT_EQ(service.Stop(), 0) << service.Output();
}

TEST(LauncherStatsTest, TwoInstancesUploadToOneBoardAndEachDownloadsBothRanks)
{
    testsupport::TempFolder temp;
    const std::filesystem::path folder = temp.Path();
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, (folder / "online").string(),
                                              kSeed);
    ASSERT_TRUE(service.Start()) << service.Output();
    const std::vector<launchertest::StationRun> runs =
        RunStats(folder, {Words(service, "alice", {"--board", "StationScores", "1200"}),
                          Words(service, "bob", {"--board", "StationScores", "1750"})});
    ASSERT_EQ(runs.size(), 2u);
    // "user " is five characters, so substr(5) leaves the id. A station that printed no such line
    // gives an empty string, which the assertions below catch, instead of a front() on an empty
    // vector.
    const auto userOf = [](const std::string& output)
    {
        const std::vector<std::string> lines = LinesOf(output, "user");
        return lines.empty() ? std::string() : lines.front().substr(5);
    };
    const std::string alice = userOf(runs[0].output);
    const std::string bob = userOf(runs[1].output);
    ASSERT_FALSE(alice.empty());
    ASSERT_FALSE(bob.empty());
    EXPECT_NE(alice, bob);
    // Each upload succeeded with its score; its rank depends on which came first.
    const std::vector<std::string> uploads[] = {LinesOf(runs[0].output, "uploaded"),
                                                LinesOf(runs[1].output, "uploaded")};
    // These are prefixes. Alice's stops before the rank, which is 1 if she uploads first and 2 if
    // Bob's 1750 is already there. Bob's includes rank 1, as his higher score leads in either
    // order.
    const char* const scores[] = {"uploaded 1 1200 ", "uploaded 1 1750 1"};
    for (size_t i = 0; i < 2; ++i)
    {
        ASSERT_EQ(uploads[i].size(), 1u) << runs[i].output;
        EXPECT_EQ(uploads[i][0].rfind(scores[i], 0), 0u) << uploads[i][0];
    }
    // Both stations must list the full board, so the one that uploads first may read it only after
    // the other's upload has arrived.
    const std::vector<std::string> both = {"entry " + bob + " 1 1750",
                                           "entry " + alice + " 2 1200"};
    for (size_t i = 0; i < runs.size(); ++i)
    {
        EXPECT_EQ(LinesOf(runs[i].output, "entry"), both) << "station " << i;
    }
    EXPECT_EQ(service.Stop(), 0) << service.Output();
    const testsupport::ServiceDatabase db(service.DataFolder());
    ASSERT_TRUE(db.IsOpen());
    // Sorted by ascending score, Alice comes first here, the reverse of the rank order above. The
    // parentheses around the expected vector keep the macro from splitting it at the commas inside
    // the braces.
    EXPECT_EQ(db.Rows("SELECT b.name, b.sort_method, u.name, e.score FROM leaderboard_entries e "
                      "JOIN leaderboards b ON b.id = e.board JOIN users u ON u.id = e.user "
                      "ORDER BY e.score"),
              (std::vector<std::string>{"StationScores|2|alice|1200", "StationScores|2|bob|1750"}));
}

TEST(LauncherStatsTest, AMatchReportReachesTheServiceWithItsSchemaAndRows)
{
    testsupport::TempFolder temp;
    const std::filesystem::path folder = temp.Path();
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, (folder / "online").string(),
                                              kSeed);
    ASSERT_TRUE(service.Start()) << service.Output();
    // The report travels over the HTTP side, so a missing port ends the test here and not later as
    // an unexplained missing report.
    ASSERT_NE(service.HttpPort(), 0) << service.Output();
    const std::vector<launchertest::StationRun> runs =
        RunStats(folder, {Words(service, "alice", {"--report"})});
    const std::vector<std::string> told = LinesOf(runs[0].output, "report");
    ASSERT_EQ(told.size(), 1u) << runs[0].output;
    EXPECT_EQ(told[0].rfind("report accepted crc ", 0), 0u) << told[0];
    // Takes the text after the last space, the checksum the station printed, to compare it with
    // the one the service stored.
    const std::string crc = told[0].substr(told[0].rfind(' ') + 1);
    // at(0) throws when the station printed no user line, which fails the test; indexing with []
    // would be undefined.
    const std::string user = LinesOf(runs[0].output, "user").at(0).substr(5);
    EXPECT_EQ(service.Stop(), 0) << service.Output();

    const testsupport::ServiceDatabase db(service.DataFolder());
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(db.Rows("SELECT id, name, version, crc FROM report_schemas"),
              std::vector<std::string>{"1|AFL2|3|" + crc});
    EXPECT_EQ(db.Rows("SELECT id, schema FROM reports"), std::vector<std::string>{"1|1"});
    // The rows form a tree: the Match row has no parent, and both Player rows point to row 0.
    EXPECT_EQ(db.Rows("SELECT row, parent_row, record FROM report_rows WHERE report = 1 "
                      "ORDER BY row"),
              (std::vector<std::string>{"0|null|Match", "1|0|Player", "2|0|Player"}));
    // The second player in the report is expected under the reporting user's id plus one: for an
    // id of 1001, row 1 holds 1001 and row 2 holds 1002.
    const uint64_t first = std::stoull(user);
    // Sorting by rowid within a row returns the fields in the order they were inserted; sorting by
    // row alone would leave that order open.
    EXPECT_EQ(db.Rows("SELECT row, field, value FROM report_values WHERE report = 1 "
                      "ORDER BY row, rowid"),
              (std::vector<std::string>{
                  "0|OnlineID|4242", "0|ScenarioName|ridge", "0|Duration|600",
                  "1|OnlineID|" + std::to_string(first), "1|Team|0", "1|Rating|1500.5",
                  "2|OnlineID|" + std::to_string(first + 1), "2|Team|1", "2|Rating|1501.5"}));
}
// The news come from the service's feed (data/online/news.xml, beside the sample seed), at the
// address the sample catalog gives English: the host "afl2online" is the HTTP side the service
// announced at login.
TEST(LauncherStatsTest, TheNewsComeFromTheServicesFeed)
{
    testsupport::TempFolder temp;
    const std::filesystem::path folder = temp.Path();
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, (folder / "online").string(),
                                              kSeed);
    ASSERT_TRUE(service.Start()) << service.Output();
    const std::vector<launchertest::StationRun> runs = RunStats(
        folder, {Words(service, "alice", {"--news", AFL2_SOURCE_DIR "/data/content.bin"})});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(LinesOf(runs[0].output, "news"),
              std::vector<std::string>{"news 3 Sun, 03 Jan 2027 12:00:00 GMT"});
    // "Update" is not the kind "update": category names compare exactly.
    EXPECT_EQ(LinesOf(runs[0].output, "item"),
              (std::vector<std::string>{"item 0 Balance update for the ridge maps",
                                        "item 2 Weekend skirmish night",
                                        "item 3 The survival mode grows"}));
    EXPECT_EQ(service.Stop(), 0) << service.Output();
}
}  // namespace
