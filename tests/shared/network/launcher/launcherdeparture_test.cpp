// Station processes over UDP on 127.0.0.1 that lose one of them mid-match (SIGKILL: no quit
// notification, its links simply go silent until the session's transport gives them up), on
// the local network and through a lobby of the online service, or in which one diverges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "shared/network/launcher/stationlauncher.h"
#include "support/onlineservice.h"
#include "support/tempfolder.h"

namespace
{
using launchertest::ReadAll;
using launchertest::SplitLines;
using launchertest::StationText;

// The lines of a result file that start with `kind`, without it.
std::vector<std::string> ResultLines(const std::filesystem::path& folder, int index,
                                     const std::string& kind)
{
    std::vector<std::string> out;
    for (const std::string& line :
         SplitLines(ReadAll(folder / ("result." + std::to_string(index)))))
    {
        if (line.rfind(kind + " ", 0) == 0)
        {
            out.push_back(line.substr(kind.size() + 1));
        }
    }
    return out;
}

// The number after `station` on its "lastitem" line; -1 when it has none.
long LastItemFrame(const std::filesystem::path& folder, int index, const std::string& station)
{
    for (const std::string& line : ResultLines(folder, index, "lastitem"))
    {
        std::istringstream in(line);
        std::string who;
        long frame = 0;
        if (in >> who >> frame && who == station)
        {
            return frame;
        }
    }
    return -1;
}

std::vector<std::string> FilesStartingWith(const std::filesystem::path& folder,
                                           const std::string& prefix)
{
    std::vector<std::string> out;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
        {
            out.push_back(name);
        }
    }
    return out;
}

// On a failure, the end of every station's trace goes with the test's output (without the
// line repeated on every step of a halt).
void PrintTracesOnFailure(const std::filesystem::path& folder, int count)
{
    if (!testing::Test::HasFailure())
    {
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        std::vector<std::string> lines;
        for (std::string& line : SplitLines(ReadAll(folder / ("trace." + std::to_string(i)))))
        {
            if (line.find("Cannot simulate") == std::string::npos)
            {
                lines.push_back(std::move(line));
            }
        }
        std::printf("--- trace of station %d\n", i);
        for (size_t at = lines.size() > 120 ? lines.size() - 120 : 0; at < lines.size(); ++at)
        {
            std::printf("%s\n", lines[at].c_str());
        }
    }
}

// Prints the traces when the test failed by the time it goes.
struct TraceGuard
{
    const std::filesystem::path& folder;
    int count;
    ~TraceGuard() { PrintTracesOnFailure(folder, count); }
};

struct DepartureCase
{
    int count;
    int victim;
    long killAtFrame;
};
constexpr int kDepartureFrames = 400;

// Runs the case's stations in `folder` (through the service on `servicePort`, 0: on the local
// network), kills the victim once it printed its frame, and checks what the others made of it.
void KillAndExpectConsolidated(const std::filesystem::path& folder, const DepartureCase& c,
                               uint16_t servicePort)
{
    SCOPED_TRACE(testing::Message() << c.count << " processes, station " << c.victim
                                    << " killed after frame " << c.killAtFrame);
    launchertest::LaunchPlan plan{c.count, kDepartureFrames, {}, c.victim, c.killAtFrame};
    plan.options.resize(static_cast<size_t>(c.count));
    if (servicePort != 0)
    {
        for (std::vector<std::string>& options : plan.options)
        {
            options = {"--online", std::to_string(servicePort)};
        }
    }
    plan.options[static_cast<size_t>(c.victim)].push_back("--busy");
    plan.options[static_cast<size_t>(c.victim)].push_back("--progress");
    const std::vector<launchertest::StationRun> runs = launchertest::RunStations(folder, plan);
    const TraceGuard traces{folder, c.count};

    const launchertest::StationRun& victim = runs[static_cast<size_t>(c.victim)];
    EXPECT_TRUE(victim.killed);
    EXPECT_EQ(victim.exitCode, -1);
    const std::vector<std::string> victimLines = SplitLines(victim.output);
    ASSERT_GE(static_cast<long>(victimLines.size()), c.killAtFrame);

    const int first = c.victim == 0 ? 1 : 0;
    const std::string frames0 = ReadAll(folder / ("frames." + std::to_string(first)));
    const std::string replay0 = ReadAll(folder / ("replay." + std::to_string(first)));
    const std::vector<std::string> lines0 = SplitLines(frames0);
    ASSERT_EQ(lines0.size(), static_cast<size_t>(kDepartureFrames));
    // Up to its death the killed station computed what the others did. Its last frames may
    // hold commands of its own that never left it before the kill (it runs a frame once it has
    // everyone's commands, not once the others have its own), so the frames from the one it was
    // killed at on are not compared.
    const size_t compared = std::min(
        victimLines.size(), static_cast<size_t>(c.killAtFrame > 0 ? c.killAtFrame - 1 : 0));
    for (size_t f = 0; f < compared; ++f)
    {
        EXPECT_EQ(victimLines[f], lines0[f]) << "frame " << f + 1;
    }

    const std::vector<std::string> removed0 = ResultLines(folder, first, "removed");
    ASSERT_EQ(removed0.size(), 1u);
    std::istringstream removal(removed0[0]);
    std::string removedStation;
    long removalFrame = 0;
    ASSERT_TRUE(removal >> removedStation >> removalFrame);
    EXPECT_EQ(removedStation, StationText(folder, c.victim));
    // The agreed frame is the last that carries the departed station's commands, it lies
    // about where the station died, and the match went well beyond the removal.
    const long agreed = removalFrame - 2;
    EXPECT_EQ(LastItemFrame(folder, first, StationText(folder, c.victim)), agreed);
    EXPECT_GE(agreed + 5, static_cast<long>(victimLines.size()));
    EXPECT_LT(removalFrame, kDepartureFrames);
    // The match removed the killed station's player as gone (kind 1, not kicked) with the
    // session's reason, while the match ran.
    const std::vector<std::string> departed0 = ResultLines(folder, first, "departed");
    ASSERT_EQ(departed0.size(), 1u);
    EXPECT_EQ(departed0[0].rfind(StationText(folder, c.victim) + " 1 ", 0), 0u) << departed0[0];

    for (int i = 0; i < c.count; ++i)
    {
        if (i == c.victim)
        {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "station " << i);
        const std::string index = std::to_string(i);
        EXPECT_EQ(runs[static_cast<size_t>(i)].exitCode, 0);
        EXPECT_FALSE(runs[static_cast<size_t>(i)].killed);
        EXPECT_EQ(ReadAll(folder / ("frames." + index)), frames0);
        EXPECT_TRUE(ReadAll(folder / ("replay." + index)) == replay0);
        EXPECT_EQ(ResultLines(folder, i, "removed"), removed0);
        EXPECT_EQ(ResultLines(folder, i, "departed"), departed0);
        EXPECT_EQ(LastItemFrame(folder, i, StationText(folder, c.victim)), agreed);
        EXPECT_TRUE(ResultLines(folder, i, "syncerror").empty());
    }
}

TEST(LauncherDepartureTest, KilledStationIsConsolidatedAndTheOthersFinishInStep)
{
    const launchertest::OwnBroadcastPort port;
    if (!port.IsHad())
    {
        GTEST_SKIP() << "this machine refuses a bind to 127.255.255.255: " << port.GetError();
    }
    for (const DepartureCase& c : {DepartureCase{3, 1, 40}, DepartureCase{4, 0, 30}})
    {
        testsupport::TempFolder temp;
        KillAndExpectConsolidated(temp.Path(), c, 0);
    }
}

// Through the service's lobby: the killed station also drops out of the lobby; the session
// gives up its links and the lock-step consolidates it as on the local network, a killed host
// too (the session and the lobby move to another station).
TEST(LauncherDepartureTest, ThroughTheServicesLobbyAKilledStationIsConsolidated)
{
    for (const DepartureCase& c : {DepartureCase{3, 1, 40}, DepartureCase{3, 0, 30}})
    {
        testsupport::TempFolder temp;
        const std::filesystem::path folder = temp.Path();
        launchertest::WriteStationUsers(folder / "seed.txt", c.count);
        testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, (folder / "online").string(),
                                                  (folder / "seed.txt").string());
        ASSERT_TRUE(service.Start()) << service.Output();
        KillAndExpectConsolidated(folder, c, service.Port());
        EXPECT_EQ(service.Stop(), 0);
    }
}

// One station draws once more than the others before frame K: every station names it for frame
// K when frame K + 5 is taken, writes the checksum logs of K - 1 and K, and ends with the
// sync-error code.
TEST(LauncherDepartureTest, InjectedDivergenceIsNamedByEveryStationFiveFramesLater)
{
    const launchertest::OwnBroadcastPort port;
    if (!port.IsHad())
    {
        GTEST_SKIP() << "this machine refuses a bind to 127.255.255.255: " << port.GetError();
    }
    const int count = 3;
    const int diverged = 2;
    const int frame = 20;
    testsupport::TempFolder temp;
    const std::filesystem::path folder = temp.Path();
    launchertest::LaunchPlan plan{count, 60, {}, -1, 0};
    plan.options.resize(count);
    plan.options[diverged] = {"--extra-draw-at", std::to_string(frame)};
    const std::vector<launchertest::StationRun> runs = launchertest::RunStations(folder, plan);
    const TraceGuard traces{folder, count};

    const std::vector<std::string> lines0 = SplitLines(ReadAll(folder / "frames.0"));
    const std::vector<std::string> errors0 = ResultLines(folder, 0, "syncerror");
    ASSERT_EQ(lines0.size(), static_cast<size_t>(frame + 5));
    ASSERT_EQ(errors0.size(), 1u);
    const std::string expected = std::to_string(frame + 5) + " " + StationText(folder, diverged) +
                                 " " + std::to_string(frame);
    EXPECT_EQ(errors0[0].rfind(expected + " 0 Checksum: ", 0), 0u) << errors0[0];
    const std::string text = errors0[0].substr(errors0[0].find("Checksum: "));
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(testing::Message() << "station " << i);
        EXPECT_EQ(runs[static_cast<size_t>(i)].exitCode, 7);
        const std::vector<std::string> lines =
            SplitLines(ReadAll(folder / ("frames." + std::to_string(i))));
        ASSERT_EQ(lines.size(), lines0.size());
        for (size_t f = 0; f < lines.size(); ++f)
        {
            // Field 3 is the world's checksum after the frame: it parts from frame K on.
            const bool same = i != diverged || static_cast<int>(f) + 1 < frame;
            EXPECT_EQ(lines[f] == lines0[f], same) << "frame " << f + 1;
        }
        const std::vector<std::string> errors = ResultLines(folder, i, "syncerror");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], expected + (i == diverged ? " 1 " : " 0 ") + text);
        EXPECT_EQ(ResultLines(folder, i, "kill"), ResultLines(folder, 0, "kill"));
        EXPECT_EQ(ResultLines(folder, i, "kill").size(), 1u);

        const std::filesystem::path logs = folder / ("logs." + std::to_string(i));
        const std::string previous = "SyncError_PreviousFrame_" + std::to_string(frame - 1) + "-";
        const std::string current = "SyncError_" + std::to_string(frame) + "-";
        EXPECT_FALSE(FilesStartingWith(logs, previous).empty());
        EXPECT_FALSE(FilesStartingWith(logs, current).empty());
        EXPECT_EQ(
            FilesStartingWith(logs, "SyncError_").size(),
            FilesStartingWith(logs, previous).size() + FilesStartingWith(logs, current).size());
    }
}
}  // namespace
