// The launcher: set-up stations over UDP on 127.0.0.1, on the local network (two and four, on a
// broadcast port of their own) and through a lobby of the online service (two and three): the
// host is found by name, every player's team, race and ready reach every machine, and every
// machine holds the same start record and slots.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kits/steam/datagram/udpdatagramendpoint.h"
#include "shared/network/launcher/stationlauncher.h"
#include "support/onlineservice.h"
#include "support/tempfolder.h"

namespace
{
using launchertest::ReadAll;

// The variable that moves the stations' broadcast port (the socket layer's).
constexpr const char* kBroadcastPortVariable = "AFL2_LAN_PORT";

// What every station of a run must show: exit 0, the host's record with the seed and each
// player's choice, and the same holding on every machine.
void ExpectOneStart(const std::filesystem::path& folder,
                    const std::vector<launchertest::StationRun>& runs)
{
    for (size_t i = 0; i < runs.size(); ++i)
    {
        // A station that failed shows the end of its trace.
        const std::string trace = ReadAll(folder / ("trace." + std::to_string(i)));
        EXPECT_EQ(runs[i].exitCode, 0)
            << "station " << i << ", its trace ends:\n"
            << trace.substr(trace.size() > 6000 ? trace.size() - 6000 : 0);
    }
    const std::string host = ReadAll(folder / "setup.0");
    EXPECT_EQ(host.rfind("start 20261219 ", 0), 0u) << host;
    for (size_t i = 1; i < runs.size(); ++i)
    {
        EXPECT_EQ(ReadAll(folder / ("setup." + std::to_string(i))), host) << "station " << i;
    }
}

TEST(SetupUdpTest, StationsFindTheHostByNameAndAllHoldTheSameStart)
{
    // A broadcast port of this machine that no other run uses.
    std::string error;
    auto probe =
        SteamKit::UdpDatagramEndpoint::Open({SteamKit::kLoopbackBroadcastAddress, 0}, &error);
    if (probe == nullptr)
    {
        GTEST_SKIP() << "this machine refuses a bind to 127.255.255.255: " << error;
    }
    const std::string port = std::to_string(probe->GetBoundAddress().port);
    probe.reset();
    setenv(kBroadcastPortVariable, port.c_str(), 1);
    for (const int count : {2, 4})
    {
        SCOPED_TRACE(testing::Message() << count << " processes");
        testsupport::TempFolder temp;
        const std::filesystem::path folder = temp.Path();
        const std::vector<launchertest::StationRun> runs =
            launchertest::RunStations(folder, {count, 0, {}, -1, 0});
        ExpectOneStart(folder, runs);
        const std::string host = ReadAll(folder / "setup.0");
        for (int i = 0; i < count; ++i)
        {
            char line[96];
            std::snprintf(line, sizeof(line), "user %d team %d race %d ready 1\n", 100 + i, i % 2,
                          i + 1);
            EXPECT_NE(host.find(line), std::string::npos) << line << host;
        }
    }
    unsetenv(kBroadcastPortVariable);
}

// Through the online service: the host makes a lobby, the others log in as users of their own,
// find it by name in the online list and join; every machine holds the same start.
TEST(SetupUdpTest, ThroughTheServicesLobbyTheHostIsFoundByName)
{
    for (const int count : {2, 3})
    {
        SCOPED_TRACE(testing::Message() << count << " processes");
        testsupport::TempFolder temp;
        const std::filesystem::path folder = temp.Path();
        const std::filesystem::path seed = folder / "seed.txt";
        {
            std::ofstream out(seed);
            for (int i = 0; i < count; ++i)
            {
                out << "user station" << i << " \"Station " << i << "\" region=eu\n";
            }
        }
        testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, (folder / "online").string(),
                                                  seed.string());
        ASSERT_TRUE(service.Start()) << service.Output();
        const std::vector<std::string> online = {"--online", std::to_string(service.Port())};
        const std::vector<launchertest::StationRun> runs = launchertest::RunStations(
            folder, {count, 0, std::vector<std::vector<std::string>>(count, online), -1, 0});
        ExpectOneStart(folder, runs);
        EXPECT_NE(ReadAll(folder / "setup.0").find("ready 1"), std::string::npos);
        EXPECT_EQ(service.Stop(), 0);
    }
}

// A joiner started as with "+connect_lobby <the host's lobby>" joins that lobby's match through
// the start-up check and holds the same start.
TEST(SetupUdpTest, AStationStartedWithConnectLobbyJoins)
{
    testsupport::TempFolder temp;
    const std::filesystem::path folder = temp.Path();
    const std::filesystem::path seed = folder / "seed.txt";
    std::ofstream(seed) << "user station0 \"Station 0\" region=eu\n"
                        << "user station1 \"Station 1\" region=eu\n";
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, (folder / "online").string(),
                                              seed.string());
    ASSERT_TRUE(service.Start()) << service.Output();
    const std::string port = std::to_string(service.Port());
    const std::vector<launchertest::StationRun> runs = launchertest::RunStations(
        folder, {2, 0, {{"--online", port}, {"--online", port, "--connect-lobby"}}, -1, 0});
    ExpectOneStart(folder, runs);
    EXPECT_EQ(service.Stop(), 0);
}
}  // namespace
