// The launcher: starts N station processes on 127.0.0.1 and compares what they produced. On the
// local network one hosts and the others find it by name in the local-network list; through
// the online service (bin/afl2online, started by the test) the host makes a lobby and the
// others find it by name in the online list.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/network/launcher/stationlauncher.h"
#include "support/onlineservice.h"
#include "support/tempfolder.h"

namespace
{
using launchertest::ReadAll;

constexpr int kFrames = 150;

// Every station ended with 0 and holds the same frame log and replay record of the whole match.
void ExpectOneMatch(const std::filesystem::path& folder,
                    const std::vector<launchertest::StationRun>& runs)
{
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const std::string trace = ReadAll(folder / ("trace." + std::to_string(i)));
        EXPECT_EQ(runs[i].exitCode, 0)
            << "station " << i << ", its trace ends:\n"
            << trace.substr(trace.size() > 6000 ? trace.size() - 6000 : 0);
    }
    const std::string frames0 = ReadAll(folder / "frames.0");
    const std::string replay0 = ReadAll(folder / "replay.0");
    EXPECT_EQ(std::count(frames0.begin(), frames0.end(), '\n'), kFrames);
    EXPECT_GT(replay0.size(), static_cast<size_t>(kFrames) * 16);
    for (size_t i = 1; i < runs.size(); ++i)
    {
        const std::string index = std::to_string(i);
        EXPECT_EQ(ReadAll(folder / ("frames." + index)), frames0) << "station " << i;
        EXPECT_TRUE(ReadAll(folder / ("replay." + index)) == replay0) << "station " << i;
    }
}

TEST(LauncherMatchTest, TwoAndFourProcessesPlayOneMatchToItsEnd)
{
    const launchertest::OwnBroadcastPort port;
    if (!port.IsHad())
    {
        GTEST_SKIP() << "this machine refuses a bind to 127.255.255.255: " << port.GetError();
    }
    for (const int count : {2, 4})
    {
        SCOPED_TRACE(testing::Message() << count << " processes");
        testsupport::TempFolder temp;
        const std::filesystem::path folder = temp.Path();
        ExpectOneMatch(folder, launchertest::RunStations(folder, {count, kFrames, {}, -1, 0}));
    }
}

TEST(LauncherMatchTest, ThroughTheServicesLobbyTwoAndFourProcessesPlayOneMatch)
{
    for (const int count : {2, 4})
    {
        SCOPED_TRACE(testing::Message() << count << " processes");
        testsupport::TempFolder temp;
        const std::filesystem::path folder = temp.Path();
        launchertest::WriteStationUsers(folder / "seed.txt", count);
        testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, (folder / "online").string(),
                                                  (folder / "seed.txt").string());
        ASSERT_TRUE(service.Start()) << service.Output();
        const std::vector<std::string> online = {"--online", std::to_string(service.Port())};
        ExpectOneMatch(folder,
                       launchertest::RunStations(folder, {count, kFrames,
                                                          std::vector<std::vector<std::string>>(
                                                              static_cast<size_t>(count), online),
                                                          -1, 0}));
        EXPECT_EQ(service.Stop(), 0);
    }
}
}  // namespace
