// The launcher: two and four set-up stations over UDP on 127.0.0.1 on a broadcast port of their
// own; the host is found by name, every player's team, race and ready reach every machine, and
// every machine holds the same start record and slots.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kits/steam/datagram/udpdatagramendpoint.h"
#include "shared/network/enet/stationlauncher.h"
#include "support/tempfolder.h"

namespace
{
using enettest::ReadAll;

// The variable that moves the stations' broadcast port (the socket layer's).
constexpr const char* kBroadcastPortVariable = "AFL2_LAN_PORT";

TEST(SetupUdpTest, StationsFindTheHostByNameAndAllHoldTheSameStart)
{
    // A broadcast port of this machine that no other run uses (held while the stations run).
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
        const std::vector<enettest::StationRun> runs =
            enettest::RunStations(folder, {count, 0, {}, -1, 0});
        for (size_t i = 0; i < runs.size(); ++i)
        {
            EXPECT_EQ(runs[i].exitCode, 0) << "station " << i;
        }
        const std::string host = ReadAll(folder / "setup.0");
        EXPECT_EQ(host.rfind("start 20261219 ", 0), 0u) << host;
        for (int i = 0; i < count; ++i)
        {
            char line[96];
            std::snprintf(line, sizeof(line), "user %d team %d race %d ready 1\n", 100 + i, i % 2,
                          i + 1);
            EXPECT_NE(host.find(line), std::string::npos) << line << host;
            if (i > 0)
            {
                EXPECT_EQ(ReadAll(folder / ("setup." + std::to_string(i))), host)
                    << "station " << i;
            }
        }
    }
    unsetenv(kBroadcastPortVariable);
}
}  // namespace
