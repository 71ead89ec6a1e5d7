// Peer sessions between processes on 127.0.0.1: station programs (sessionstation.cpp) over the
// Steam transport's UDP sockets, each test on a broadcast port of its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "stationprocess.h"
#include "support/onlineservice.h"
#include "support/tempfolder.h"

namespace sessiontest
{
namespace
{
// A broadcast port no other run of these tests uses at the same time.
std::string BroadcastPort(int test)
{
    return std::to_string(20000 + (getpid() % 4000) * 8 + test);
}

std::vector<std::string> Arguments(const std::string& role, const std::string& port,
                                   std::vector<std::string> more)
{
    std::vector<std::string> words = {role, "--lan-port", port};
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

void ExpectClean(StationProcess& station, const std::string& count)
{
    auto result = station.Result();
    EXPECT_EQ(result["ok"], "1") << station.Output();
    EXPECT_EQ(result["sent"], count);
    EXPECT_EQ(result["duplicates"], "0");
    EXPECT_EQ(result["out_of_order"], "0");
}

TEST(SessionStations, TwoProcessesExchangeAThousandMessagesInOrderUnderLoss)
{
    const std::string port = BroadcastPort(0);
    // 200 messages a second each way, as a match might send them.
    StationProcess host(
        Arguments("host", port,
                  {"--count", "1000", "--rate", "200", "--loss", "0.05:11", "--timeout", "90"}));
    const std::string address = host.WaitForLine("address ").value_or("");
    ASSERT_FALSE(address.empty()) << host.Output();
    StationProcess joiner(Arguments("join", port,
                                    {"--host", address, "--count", "1000", "--rate", "200",
                                     "--loss", "0.05:12", "--timeout", "90"}));

    // Recovering from the losses takes most of the time (tens of seconds on a busy machine).
    EXPECT_EQ(joiner.Wait(std::chrono::seconds(100)), 0) << joiner.Output();
    EXPECT_EQ(host.Wait(std::chrono::seconds(10)), 0) << host.Output();
    for (StationProcess* station : {&host, &joiner})
    {
        ExpectClean(*station, "1000");
        EXPECT_EQ(station->Result()["received"], "1000");
    }
    EXPECT_EQ(host.Result()["id"], "1");
    EXPECT_EQ(joiner.Result()["id"], "2");
}

TEST(SessionStations, ASeekFromAThirdProcessFindsTheHostThroughTheSharedBroadcastPort)
{
    const std::string port = BroadcastPort(1);
    StationProcess host(Arguments("host", port, {"--members", "3", "--count", "20"}));
    const std::string address = host.WaitForLine("address ").value_or("");
    ASSERT_FALSE(address.empty()) << host.Output();
    StationProcess joiner(
        Arguments("join", port, {"--host", address, "--members", "3", "--count", "20"}));
    ASSERT_EQ(joiner.WaitForLine("peer "), "2") << joiner.Output();

    // The third knows no address: it seeks, then joins the host that answered.
    StationProcess seeker(Arguments("seek", port, {"--members", "3", "--count", "20"}));
    EXPECT_EQ(seeker.WaitForLine("found "), address) << seeker.Output();
    EXPECT_EQ(seeker.Wait(), 0) << seeker.Output();
    EXPECT_EQ(joiner.Wait(), 0) << joiner.Output();
    EXPECT_EQ(host.Wait(), 0) << host.Output();
    for (StationProcess* station : {&host, &joiner, &seeker})
    {
        ExpectClean(*station, "20");
        EXPECT_EQ(station->Result()["received"], "40");
    }
    EXPECT_EQ(seeker.Result()["id"], "3");
}

TEST(SessionStations, AThreeProcessSessionSurvivesItsHostsKillByMigratingToTheLowestId)
{
    const std::string port = BroadcastPort(2);
    const std::vector<std::string> session = {"--members", "3",         "--count",
                                              "300",       "--timeout", "60"};
    StationProcess host(Arguments("host", port, session));
    const std::string address = host.WaitForLine("address ").value_or("");
    ASSERT_FALSE(address.empty()) << host.Output();
    std::vector<std::string> join = session;
    join.insert(join.end(), {"--host", address});
    StationProcess second(Arguments("join", port, join));
    ASSERT_EQ(second.WaitForLine("peer "), "2") << second.Output();
    StationProcess third(Arguments("join", port, join));
    ASSERT_EQ(third.WaitForLine("peer "), "3") << third.Output();

    ASSERT_TRUE(host.WaitForLine("sent 100").has_value()) << host.Output();
    host.Kill(SIGKILL);
    EXPECT_EQ(host.Wait(), -1);

    EXPECT_EQ(second.Wait(), 0) << second.Output();
    EXPECT_EQ(third.Wait(), 0) << third.Output();
    for (StationProcess* station : {&second, &third})
    {
        ExpectClean(*station, "300");
        EXPECT_EQ(station->WaitForLine("migrated ", std::chrono::milliseconds(0)), "1 2")
            << station->Output();
        auto result = station->Result();
        EXPECT_EQ(result["host"], "2");
        EXPECT_EQ(result["lost"], "1");
        EXPECT_EQ(result["migrations"], "1");
    }
}
// With the online service: the stations log in as three users of the sample seed, share a match
// lobby and hold the session over the service's peer-to-peer networking. The host stops
// (SIGSTOP): the service's heartbeat times it out, the lobby's owner moves to the next member,
// and the session follows it there while the two finish their exchange.
TEST(SessionStations, WithTheServiceAStoppedHostTimesOutAndTheSessionFollowsTheLobbyOwner)
{
    testsupport::TempFolder folder;
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"),
                                              std::string(AFL2_DATA_DIR) + "/online/seed.txt");
    ASSERT_TRUE(service.Start()) << service.Output();
    const std::string online = "127.0.0.1:" + std::to_string(service.Port());
    const std::string port = BroadcastPort(3);
    const auto station =
        [&](const std::string& role, const std::string& user, std::vector<std::string> more)
    {
        more.insert(more.end(), {"--online", online, "--user", user, "--members", "3", "--count",
                                 "300", "--rate", "100"});
        return Arguments(role, port, more);
    };

    StationProcess host(station("host", "alice", {}));
    const std::string lobby = host.WaitForLine("lobby ").value_or("");
    const std::string address = host.WaitForLine("address ").value_or("");
    ASSERT_FALSE(lobby.empty() || address.empty()) << host.Output();
    const std::vector<std::string> join = {"--lobby", lobby, "--host", address};
    StationProcess second(station("join", "bob", join));
    ASSERT_EQ(second.WaitForLine("peer "), "2") << second.Output();
    const std::string secondAddress = second.WaitForLine("address ").value_or("");
    StationProcess third(station("join", "carol", join));
    ASSERT_EQ(third.WaitForLine("peer "), "3") << third.Output();

    ASSERT_TRUE(host.WaitForLine("sent 100").has_value()) << host.Output();
    host.Kill(SIGSTOP);
    EXPECT_EQ(second.Wait(), 0) << second.Output();
    EXPECT_EQ(third.Wait(), 0) << third.Output();
    for (StationProcess* survivor : {&second, &third})
    {
        ExpectClean(*survivor, "300");
        EXPECT_EQ(survivor->WaitForLine("received all from ", std::chrono::milliseconds(0)),
                  survivor == &second ? "3" : "2");
        auto result = survivor->Result();
        EXPECT_EQ(result["lost"], "1");
        EXPECT_EQ(result["host"], "2");
        EXPECT_EQ(result["migrations"], "1");
        EXPECT_EQ(survivor->WaitForLine("migrated ", std::chrono::milliseconds(0)), "1 2");
        // The first owner, then the member next in line once the service let the host go.
        const std::string& output = survivor->Output();
        const size_t first = output.find("owner " + address + "\n");
        const size_t next = output.find("owner " + secondAddress + "\n");
        EXPECT_NE(first, std::string::npos) << output;
        EXPECT_NE(next, std::string::npos) << output;
        EXPECT_LT(first, next) << output;
    }
    host.Kill(SIGKILL);
}
}  // namespace
}  // namespace sessiontest
