// The launcher: set-up stations over UDP on 127.0.0.1, on the local network (two and four, on a
// broadcast port of their own) and through a lobby of the online service (two and three): the
// host is found by name, every player's team, race and ready reach every machine, and every
// machine holds the same start record and slots. Through the service a joiner also comes by
// "+connect_lobby" and by the host's invitation, and a host killed during the set-up leaves its
// lobby and match to a new host.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/network/launcher/stationlauncher.h"
#include "support/onlineservice.h"
#include "support/tempfolder.h"

namespace
{
using launchertest::ReadAll;

// Every station of a run from `first` on ended with 0; a station that failed shows the end of
// its trace.
void ExpectEndedWell(const std::filesystem::path& folder,
                     const std::vector<launchertest::StationRun>& runs, size_t first = 0)
{
    for (size_t i = first; i < runs.size(); ++i)
    {
        const std::string trace = ReadAll(folder / ("trace." + std::to_string(i)));
        EXPECT_EQ(runs[i].exitCode, 0)
            << "station " << i << ", its trace ends:\n"
            << trace.substr(trace.size() > 6000 ? trace.size() - 6000 : 0);
    }
}

// A seed file with the users "station0"... of the same region.
std::filesystem::path WriteSeed(const std::filesystem::path& folder, int users)
{
    std::filesystem::path seed = folder / "seed.txt";
    launchertest::WriteStationUsers(seed, users);
    return seed;
}

// What every station of a run must show: exit 0, the host's record with the seed and each
// player's choice, and the same holding on every machine.
void ExpectOneStart(const std::filesystem::path& folder,
                    const std::vector<launchertest::StationRun>& runs)
{
    ExpectEndedWell(folder, runs);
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
        const std::filesystem::path seed = WriteSeed(folder, count);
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
    const std::filesystem::path seed = WriteSeed(folder, 2);
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, (folder / "online").string(),
                                              seed.string());
    ASSERT_TRUE(service.Start()) << service.Output();
    const std::string port = std::to_string(service.Port());
    const std::vector<launchertest::StationRun> runs = launchertest::RunStations(
        folder, {2, 0, {{"--online", port}, {"--online", port, "--connect-lobby"}}, -1, 0});
    ExpectOneStart(folder, runs);
    EXPECT_EQ(service.Stop(), 0);
}

// The host invites station 1 into its lobby's match; station 1 accepts, joins by the
// invitation and holds the same start.
TEST(SetupUdpTest, AStationInvitedByTheHostJoinsByTheInvitation)
{
    testsupport::TempFolder temp;
    const std::filesystem::path folder = temp.Path();
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, (folder / "online").string(),
                                              WriteSeed(folder, 2).string());
    ASSERT_TRUE(service.Start()) << service.Output();
    const std::vector<std::string> invite = {"--online", std::to_string(service.Port()),
                                             "--invite"};
    const std::vector<launchertest::StationRun> runs =
        launchertest::RunStations(folder, {2, 0, {invite, invite}, -1, 0});
    ExpectOneStart(folder, runs);
    const std::string trace = ReadAll(folder / "trace.1");
    EXPECT_NE(
        trace.find("STATION -- accepting the invitation of user " + ReadAll(folder / "user.0")),
        std::string::npos);
    EXPECT_EQ(service.Stop(), 0);
}

// The host of three stations is killed during the set-up, once both joiners are seated: the
// session and the lobby move to one of them. Both joiners record the host's player as left
// before the migration, and hold the same description under the new host; a fourth user's fresh
// look at the service's list then shows one lobby of the match's name, owned by the new host's
// user and naming its address.
TEST(SetupUdpTest, TheHostsLossDuringTheSetUpLeavesOneLobbyUnderTheNewOwner)
{
    constexpr int kPlayers = 3;
    testsupport::TempFolder temp;
    const std::filesystem::path folder = temp.Path();
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, (folder / "online").string(),
                                              WriteSeed(folder, kPlayers + 1).string());
    ASSERT_TRUE(service.Start()) << service.Output();
    const std::vector<std::string> migrate = {"--online", std::to_string(service.Port()),
                                              "--migrate"};
    const std::vector<launchertest::StationRun> runs = launchertest::RunStations(
        folder, {kPlayers + 1, 0, std::vector<std::vector<std::string>>(kPlayers + 1, migrate), 0,
                 kPlayers - 1});
    EXPECT_TRUE(runs[0].killed) << runs[0].output;
    ExpectEndedWell(folder, runs, 1);

    std::string newHost;
    for (int i = 1; i < kPlayers; ++i)
    {
        const std::filesystem::path file = folder / ("host." + std::to_string(i));
        if (std::filesystem::exists(file))
        {
            EXPECT_TRUE(newHost.empty()) << "two new hosts";
            newHost = ReadAll(file);
        }
    }
    ASSERT_FALSE(newHost.empty());
    const std::string held = ReadAll(folder / "held.1");
    EXPECT_EQ(ReadAll(folder / "held.2"), held);
    EXPECT_EQ(held.rfind("host user " + newHost + " url ", 0), 0u) << held;
    EXPECT_EQ(held.find("user " + ReadAll(folder / "user.0") + " "), std::string::npos) << held;
    for (int i = 1; i < kPlayers; ++i)
    {
        EXPECT_NE(held.find("user " + ReadAll(folder / ("user." + std::to_string(i))) + " team " +
                            std::to_string(i % 2) + " race " + std::to_string(i + 1) + " ready 1"),
                  std::string::npos)
            << held;
    }

    // Each joiner took the old host's station away itself, its player as left, before the
    // migration to the same new host.
    const std::string heard = ReadAll(folder / "heard.1");
    EXPECT_EQ(ReadAll(folder / "heard.2"), heard);
    const std::vector<std::string> events = launchertest::SplitLines(heard);
    ASSERT_EQ(events.size(), 2u) << heard;
    EXPECT_EQ(events[0], "departed " + ReadAll(folder / "user.0") + " reason 1");
    EXPECT_EQ(events[1].rfind("migrated ", 0), 0u) << heard;
    const std::string newStation = events[1].substr(events[1].rfind(' ') + 1);
    EXPECT_NE(held.find("station " + newStation + " host 1 "), std::string::npos) << held;

    const std::vector<std::string> lobbies = launchertest::SplitLines(ReadAll(folder / "lobbies"));
    ASSERT_EQ(lobbies.size(), 1u) << ReadAll(folder / "lobbies");
    const std::string url =
        held.substr(held.find(" url ") + 5, held.find(" change ") - held.find(" url ") - 5);
    EXPECT_NE(lobbies[0].find(" owner " + newHost + " url " + url), std::string::npos)
        << lobbies[0] << "\n"
        << held;
    EXPECT_EQ(service.Stop(), 0);
}
}  // namespace
