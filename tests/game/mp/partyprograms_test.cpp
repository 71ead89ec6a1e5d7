// Two program instances logged in to the online service (bin/afl2online) as alice and bob form
// the program's party from their set-up scripts before any match: alice hosts it and invites
// bob by name, bob accepts, says a party line and leaves (data/scripts/online_party_host.lua
// and online_party_join.lua). Alice's trace shows him join, his line, his (synthetic) voice and
// his leaving. Also the quick match a party follows, a party going on under a new host, and
// chat in a match's lobby (#Match).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/onlineservice.h"
#include "support/programinstance.h"
#include "support/servicedatabase.h"
#include "support/tempfolder.h"

namespace
{
struct PartyInstance
{
    std::string name;
    std::string script;
    std::string user;
    std::string output;
    pid_t pid = 0;
    int exitCode = -2;  // -1: ended by a signal; -2: still running at the bound
};

std::string TraceOf(const PartyInstance& instance)
{
    return testsupport::ReadFile(instance.user + "/AFL2/Logfiles/trace.txt");
}

// Waits until the instance's trace holds each of the texts, in that order; false at the bound.
bool WaitForTrace(const PartyInstance& instance, const std::vector<std::string>& texts)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    while (std::chrono::steady_clock::now() < deadline)
    {
        const std::string trace = TraceOf(instance);
        size_t at = 0;
        bool all = true;
        for (const std::string& text : texts)
        {
            at = trace.find(text, at);
            if (at == std::string::npos)
            {
                all = false;
                break;
            }
        }
        if (all)
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void WaitAll(std::vector<PartyInstance>& instances, int seconds = 90)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (PartyInstance& instance : instances)
    {
        while (instance.pid != 0 && std::chrono::steady_clock::now() < deadline)
        {
            int status = 0;
            if (waitpid(instance.pid, &status, WNOHANG) == instance.pid)
            {
                instance.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                instance.pid = 0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (instance.pid != 0)
        {
            kill(instance.pid, SIGKILL);
            waitpid(instance.pid, nullptr, 0);
            instance.pid = 0;
        }
    }
}

// The party lines of each trace, for a failure's report.
std::string Report(const std::vector<PartyInstance>& instances,
                   const testsupport::OnlineServiceProcess& service)
{
    std::string report = "service:\n" + service.Output();
    for (const PartyInstance& instance : instances)
    {
        report += "\n" + instance.name + " output:\n" + testsupport::ReadFile(instance.output) +
                  "\n" + instance.name + " trace (party lines):\n";
        const std::string trace = TraceOf(instance);
        size_t start = 0;
        while (start < trace.size())
        {
            size_t end = trace.find('\n', start);
            end = end == std::string::npos ? trace.size() : end;
            const std::string line = trace.substr(start, end - start);
            if (line.find("Party") != std::string::npos ||
                line.find("Invitation") != std::string::npos ||
                line.find("SFE") != std::string::npos)
            {
                report += line + "\n";
            }
            start = end + 1;
        }
    }
    return report;
}

TEST(OnlinePartyTest, BobJoinsAlicesPartySaysALineAndLeaves)
{
    testsupport::TempFolder folder;
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"),
                                              std::string(AFL2_DATA_DIR) + "/online/seed.txt");
    ASSERT_TRUE(service.Start()) << service.Output();

    std::vector<PartyInstance> instances(2);
    instances[0].name = "alice";
    instances[0].script = "scripts/online_party_host.lua";
    instances[1].name = "bob";
    instances[1].script = "scripts/online_party_join.lua";
    for (PartyInstance& instance : instances)
    {
        instance.user = folder.File(instance.name);
        instance.output = folder.File(instance.name + ".log");
        // Paced frames: the scripts count them.
        folder.Write(instance.name + "/AFL2/Settings/configuration.lua",
                     "-- Game settings, written by the game.\nSettings =\n{\n\tvsync = 1,\n}\n");
        ASSERT_TRUE(testsupport::SpawnProgram(
            AFL2_PROGRAM,
            {"-onlineservice", "127.0.0.1:" + std::to_string(service.Port()), "-onlineuser",
             instance.name, "-Init", instance.script, "-frontendframes", "0"},
            AFL2_DATA_DIR, instance.user, instance.output, instance.pid));
    }
    WaitAll(instances);
    const std::string report = Report(instances, service);
    for (const PartyInstance& instance : instances)
    {
        EXPECT_EQ(instance.exitCode, 0) << instance.name << "\n" << report;
    }
    const std::string alice = TraceOf(instances[0]);
    const size_t joined = alice.find("SFE -- Party: Bob joined");
    const size_t line = alice.find("SFE -- Party: line from Bob: hello from bob");
    const size_t voice = alice.find("SFE -- Voice: heard bob");
    const size_t left = alice.find("SFE -- Party: Bob left");
    ASSERT_NE(joined, std::string::npos) << report;
    ASSERT_NE(line, std::string::npos) << report;
    ASSERT_NE(voice, std::string::npos) << report;
    ASSERT_NE(left, std::string::npos) << report;
    EXPECT_LT(joined, line);
    EXPECT_LT(line, voice);
    EXPECT_LT(voice, left);
    EXPECT_NE(TraceOf(instances[1]).find("SFE -- Party: joining alice's party"), std::string::npos)
        << report;
}
// A party's member follows its leader's quick-match decisions: alice's search finds nothing and
// hosts a match of the sample's three-player type, and bob, told by the party, joins it.
// (The scripts then wait for a third player that never comes; the test ends them.)
TEST(OnlinePartyTest, APartyFollowsItsLeaderIntoTheQuickMatchItHosts)
{
    testsupport::TempFolder folder;
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"),
                                              std::string(AFL2_DATA_DIR) + "/online/seed.txt");
    ASSERT_TRUE(service.Start()) << service.Output();

    std::vector<PartyInstance> instances(2);
    instances[0].name = "alice";
    instances[0].script = "scripts/quick_leader.lua";
    instances[1].name = "bob";
    instances[1].script = "scripts/quick_member.lua";
    for (PartyInstance& instance : instances)
    {
        instance.user = folder.File(instance.name);
        instance.output = folder.File(instance.name + ".log");
        folder.Write(instance.name + "/AFL2/Settings/configuration.lua",
                     "-- Game settings, written by the game.\nSettings =\n{\n\tvsync = 1,\n}\n");
        ASSERT_TRUE(testsupport::SpawnProgram(
            AFL2_PROGRAM,
            {"-onlineservice", "127.0.0.1:" + std::to_string(service.Port()), "-onlineuser",
             instance.name, "-Init", instance.script, "-frontendframes", "0"},
            AFL2_DATA_DIR, instance.user, instance.output, instance.pid));
    }
    const bool hosted = WaitForTrace(
        instances[0],
        {"SFE -- Party: Bob joined", "SFE -- Quick match: searching type 6",
         "QuickMatchInternal - No matches found, trying to host.",
         "QuickMatchInternal::OnHostComplete - Host complete (matchTypeID=6,success=1)",
         "Host accepted Peer 2 into the match at address match://"});
    const bool followed = WaitForTrace(
        instances[1], {"SFE -- Party: joining alice's party",
                       "OnQMMT_AttemptJoinAdvertisement_To_Everyone - Got a attempt join request",
                       "JoinAsync - completed with JoinResult = 0"});
    for (PartyInstance& instance : instances)
    {
        kill(instance.pid, SIGKILL);
    }
    WaitAll(instances, 5);
    const std::string report = Report(instances, service);
    EXPECT_TRUE(hosted) << report;
    EXPECT_TRUE(followed) << report;
}
// The party's host is killed: the party goes on under its member, who hosts it now.
TEST(OnlinePartyTest, ThePartyGoesOnUnderANewHostWhenItsHostIsKilled)
{
    testsupport::TempFolder folder;
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"),
                                              std::string(AFL2_DATA_DIR) + "/online/seed.txt");
    ASSERT_TRUE(service.Start()) << service.Output();

    std::vector<PartyInstance> instances(2);
    instances[0].name = "alice";
    instances[0].script = "scripts/party_host_stays.lua";
    instances[1].name = "bob";
    instances[1].script = "scripts/party_member_stays.lua";
    for (PartyInstance& instance : instances)
    {
        instance.user = folder.File(instance.name);
        instance.output = folder.File(instance.name + ".log");
        folder.Write(instance.name + "/AFL2/Settings/configuration.lua",
                     "-- Game settings, written by the game.\nSettings =\n{\n\tvsync = 1,\n}\n");
        ASSERT_TRUE(testsupport::SpawnProgram(
            AFL2_PROGRAM,
            {"-onlineservice", "127.0.0.1:" + std::to_string(service.Port()), "-onlineuser",
             instance.name, "-Init", instance.script, "-frontendframes", "0"},
            AFL2_DATA_DIR, instance.user, instance.output, instance.pid));
    }
    const bool formed = WaitForTrace(instances[0], {"SFE -- Party: Bob joined"}) &&
                        WaitForTrace(instances[1], {"SFE -- Party: Alice joined"});
    if (formed)
    {
        kill(instances[0].pid, SIGKILL);  // the host goes without a word
    }
    std::vector<PartyInstance> member(instances.begin() + 1, instances.end());
    WaitAll(member, 60);
    instances[1].exitCode = member[0].exitCode;
    instances[1].pid = 0;
    WaitAll(instances, 5);
    const std::string report = Report(instances, service);
    ASSERT_TRUE(formed) << report;
    EXPECT_EQ(instances[1].exitCode, 0) << report;
    EXPECT_TRUE(WaitForTrace(instances[1], {"SFE -- Party: the party goes on under Bob"}))
        << report;
}
// Three instances: alice and bob form a party, carol is a party of one. Alice leads the party's
// search for the sample's three-player type; hers widens from close to far and, finding
// nothing, hosts; carol's search, a little later, widens alike and finds alice's match; bob
// follows his party in. All three land in that match and it starts on each.
TEST(OnlinePartyTest, ThreePlayersQuickMatchIntoOneMatchThatStarts)
{
    testsupport::TempFolder folder;
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"),
                                              std::string(AFL2_DATA_DIR) + "/online/seed.txt");
    ASSERT_TRUE(service.Start()) << service.Output();

    std::vector<PartyInstance> instances(3);
    const char* const names[] = {"alice", "bob", "carol"};
    const char* const scripts[] = {"scripts/quick_leader.lua", "scripts/quick_member.lua",
                                   "scripts/quick_solo.lua"};
    for (size_t i = 0; i < instances.size(); ++i)
    {
        PartyInstance& instance = instances[i];
        instance.name = names[i];
        instance.script = scripts[i];
        instance.user = folder.File(instance.name);
        instance.output = folder.File(instance.name + ".log");
        folder.Write(instance.name + "/AFL2/Settings/configuration.lua",
                     "-- Game settings, written by the game.\nSettings =\n{\n\tvsync = 1,\n}\n");
        ASSERT_TRUE(testsupport::SpawnProgram(
            AFL2_PROGRAM,
            {"-onlineservice", "127.0.0.1:" + std::to_string(service.Port()), "-onlineuser",
             instance.name, "-Init", instance.script, "-frontendframes", "0"},
            AFL2_DATA_DIR, instance.user, instance.output, instance.pid));
    }
    // Each quits once the match found starts on it.
    WaitAll(instances, 60);
    const std::string report = Report(instances, service);
    for (const PartyInstance& instance : instances)
    {
        EXPECT_EQ(instance.exitCode, 0) << instance.name << "\n" << report;
        EXPECT_TRUE(WaitForTrace(instance, {"SFE -- Quick match: the match found starts"}))
            << instance.name << "\n"
            << report;
    }
    EXPECT_TRUE(WaitForTrace(
        instances[0], {"SFE -- Quick match: searching type 6 for 3 players",
                       "RequestLobbyList (calibrating:Close", "RequestLobbyList (iteration:Far",
                       "No matches found, trying to host."}))
        << report;
    EXPECT_TRUE(WaitForTrace(instances[1], {"Got a attempt join request (url=match://",
                                            "JoinAsync - completed with JoinResult = 0"}))
        << report;
    EXPECT_TRUE(WaitForTrace(instances[2], {"SFE -- Quick match: searching type 6 for 3 players",
                                            "RequestLobbyList (iteration:Far",
                                            "QuickMatchInternal - Found a match, trying to join."}))
        << report;
}
// The same three play the match their quick match found to its end (the sample map's game
// over) as a ranked match of its type, alice and bob on one team, carol on the other. None had a
// rating of the type; each program rates every player from the type's starting rating (1200)
// and stores its own user's new "Elo_Rating_6" in the service's database.
TEST(OnlinePartyTest, TheQuickMatchFoundIsPlayedToItsEndAndRatesEveryPlayer)
{
    testsupport::TempFolder folder;
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"),
                                              std::string(AFL2_DATA_DIR) + "/online/seed.txt");
    ASSERT_TRUE(service.Start()) << service.Output();

    std::vector<PartyInstance> instances(3);
    const char* const names[] = {"alice", "bob", "carol"};
    const char* const scripts[] = {"quick_leader.lua", "quick_member.lua", "quick_solo.lua"};
    const char* const races[] = {"vendrake", "ordovar", "vendrake"};
    const int teams[] = {0, 0, 1};
    for (size_t i = 0; i < instances.size(); ++i)
    {
        PartyInstance& instance = instances[i];
        instance.name = names[i];
        instance.user = folder.File(instance.name);
        instance.output = folder.File(instance.name + ".log");
        // The search of the data's script, then the match it finds is played.
        instance.script = folder.Write(
            instance.name + ".lua",
            testsupport::ReadFile(std::string(AFL2_DATA_DIR) + "/scripts/" + scripts[i]) +
                "\nfunction SCRIPT_Before()\n    SetGameQuickMatch()\n"
                "    UpdateLocalPlayerAndReadyUp(\"" +
                instance.name + "\", \"" + races[i] + "\", " + std::to_string(teams[i]) +
                ")\nend\n"
                "local started = false\n"
                "function SCRIPT_NetUpdate()\n"
                "    if IsHost() and not started and GetClientCount() >= 2 then\n"
                "        StartMultiplayer()\n"
                "        started = true\n"
                "    end\n"
                "    return AllPlayersReady()\n"
                "end\n");
        folder.Write(instance.name + "/AFL2/Settings/configuration.lua",
                     "-- Game settings, written by the game.\nSettings =\n{\n\tvsync = 1,\n}\n");
        ASSERT_TRUE(testsupport::SpawnProgram(
            AFL2_PROGRAM,
            {"-onlineservice", "127.0.0.1:" + std::to_string(service.Port()), "-onlineuser",
             instance.name, "-Init", instance.script, "-exec", "scripts/end_match.lua",
             "-matchseconds", "60", "-frontendframes", "0"},
            AFL2_DATA_DIR, instance.user, instance.output, instance.pid));
    }
    WaitAll(instances, 120);
    for (const PartyInstance& instance : instances)
    {
        // The match ended in its game over, not at the exec script's bound.
        EXPECT_TRUE(WaitForTrace(instance, {"GAME -- Game over at tick"})) << instance.name;
    }
    const std::string report = Report(instances, service);
    for (const PartyInstance& instance : instances)
    {
        EXPECT_EQ(instance.exitCode, 0) << instance.name << "\n" << report;
        EXPECT_TRUE(WaitForTrace(instance, {"SFE -- Quick match: the match found starts",
                                            "SFE -- Quick match: playing the match found"}))
            << instance.name << "\n"
            << report;
    }
    ASSERT_EQ(service.Stop(), 0) << service.Output();
    const testsupport::ServiceDatabase db(service.DataFolder());
    ASSERT_TRUE(db.IsOpen());
    const std::vector<std::string> ratings = db.Rows(
        "SELECT u.name, s.int_value FROM user_stats s JOIN users u ON u.id = s.user "
        "WHERE s.name = 'Elo_Rating_6' ORDER BY u.name");
    ASSERT_EQ(ratings.size(), 3u) << testing::PrintToString(ratings) << "\n" << report;
    std::printf("ratings after the match: %s\n", testing::PrintToString(ratings).c_str());
    // The winners rose above the starting rating and the losers fell below it; alice and bob
    // share one team, so one result.
    std::vector<int> values;
    for (const std::string& row : ratings)
    {
        values.push_back(std::stoi(row.substr(row.find('|') + 1)));
    }
    EXPECT_EQ(ratings[0].substr(0, ratings[0].find('|')), "alice");
    EXPECT_EQ(ratings[2].substr(0, ratings[2].find('|')), "carol");
    EXPECT_EQ(values[0], values[1]) << testing::PrintToString(ratings);
    const bool teamWon = values[0] > 1200;
    EXPECT_EQ(values[2] > 1200, !teamWon) << testing::PrintToString(ratings);
    for (const int value : values)
    {
        EXPECT_NE(value, 1200) << testing::PrintToString(ratings);
    }
    // Every machine saw the same winners.
    for (const PartyInstance& instance : instances)
    {
        const bool won = instance.name == "carol" ? !teamWon : teamWon;
        EXPECT_TRUE(WaitForTrace(instance, {won ? "Game over: the local player won"
                                                : "Game over: the local player did not win"}))
            << instance.name << "\n"
            << report;
    }
}
// The report line a lobby script traces of its chat ("SFE -- Chat: saw ..."), empty without.
std::string ChatReportOf(const PartyInstance& instance)
{
    const std::string trace = TraceOf(instance);
    const std::string told = "SFE -- Chat: saw ";
    const size_t at = trace.find(told);
    return at == std::string::npos ? std::string() : trace.substr(at, trace.find('\n', at) - at);
}
// In the lobby alice hosts (data/scripts/online_host.lua) both instances read the number of
// players online and the channel list and join the lobby's #Match; bob (online_join.lua) says
// a line there, which alice hears before she starts the (short) match.
TEST(OnlineChatTest, BothJoinTheLobbysMatchChannelAndTheHostHearsTheJoinersLine)
{
    testsupport::TempFolder folder;
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"),
                                              std::string(AFL2_DATA_DIR) + "/online/seed.txt");
    ASSERT_TRUE(service.Start()) << service.Output();

    std::vector<PartyInstance> instances(2);
    instances[0].name = "alice";
    instances[0].script = "scripts/online_host.lua";
    instances[1].name = "bob";
    instances[1].script = "scripts/online_join.lua";
    for (PartyInstance& instance : instances)
    {
        instance.user = folder.File(instance.name);
        instance.output = folder.File(instance.name + ".log");
        folder.Write(instance.name + "/AFL2/Settings/configuration.lua",
                     "-- Game settings, written by the game.\nSettings =\n{\n\tvsync = 1,\n}\n");
        ASSERT_TRUE(testsupport::SpawnProgram(
            AFL2_PROGRAM,
            {"-onlineservice", "127.0.0.1:" + std::to_string(service.Port()), "-onlineuser",
             instance.name, "-Init", instance.script, "-exec", "scripts/end_match.lua",
             "-frontendframes", "0", "-matchseconds", "2"},
            AFL2_DATA_DIR, instance.user, instance.output, instance.pid));
    }
    WaitAll(instances);
    const std::string report = Report(instances, service);
    for (const PartyInstance& instance : instances)
    {
        EXPECT_EQ(instance.exitCode, 0) << instance.name << "\n" << report;
        const std::string chat = ChatReportOf(instance);
        EXPECT_THAT(chat, ::testing::ContainsRegex("saw [0-9]+ players online, the channel list "
                                                   "\\([0-9]+ channels\\), #Match joined,"))
            << instance.name << "\n"
            << report;
    }
    EXPECT_THAT(ChatReportOf(instances[0]), ::testing::EndsWith(", 1 line heard in it")) << report;
    EXPECT_NE(TraceOf(instances[0]).find("SFE -- Chat: line in #Match from Bob: hello from bob"),
              std::string::npos)
        << report;
}
}  // namespace
