// The launcher: starts N station processes on 127.0.0.1 (one hosts on the local network, the
// others find it by name and join) and compares what they produced.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/network/launcher/stationlauncher.h"
#include "support/tempfolder.h"

namespace
{
using launchertest::ReadAll;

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
        const int frames = 150;
        const std::vector<launchertest::StationRun> runs =
            launchertest::RunStations(folder, {count, frames, {}, -1, 0});
        for (const launchertest::StationRun& run : runs)
        {
            EXPECT_EQ(run.exitCode, 0);
        }

        const std::string frames0 = ReadAll(folder / "frames.0");
        const std::string replay0 = ReadAll(folder / "replay.0");
        EXPECT_EQ(std::count(frames0.begin(), frames0.end(), '\n'), frames);
        EXPECT_GT(replay0.size(), static_cast<size_t>(frames) * 16);
        for (int i = 1; i < count; ++i)
        {
            const std::string index = std::to_string(i);
            EXPECT_EQ(ReadAll(folder / ("frames." + index)), frames0) << "station " << i;
            EXPECT_TRUE(ReadAll(folder / ("replay." + index)) == replay0) << "station " << i;
        }
    }
}
}  // namespace
