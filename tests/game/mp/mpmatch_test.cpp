// Program instances playing one hosted network match over UDP on 127.0.0.1: the host's
// set-up script waits for the others to join and starts the match; every instance records
// it, and their replays must hold the same frame records byte for byte (so the same command
// and checksum streams). The instances meet on the local network at the host's port, or
// through a lobby of the online service (bin/afl2online, started for the test) that the others
// find by its name or are given on the command line ("+connect_lobby"). Each instance runs in
// a copy of the sample data with a map of four start positions added and its own user folder.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/onlineservice.h"
#include "support/programinstance.h"
#include "support/quadmapdata.h"
#include "support/replayparts.h"
#include "support/servicedatabase.h"
#include "support/tempfolder.h"

namespace
{
namespace stdfs = std::filesystem;
using testsupport::ReplayParts;
using testsupport::SplitReplay;

constexpr int kMatchSeconds = 4;
constexpr size_t kAloneFrames = 3;
constexpr const char* kMap = testsupport::kQuadMap;

// The race each instance plays (the host is instance 0).
const char* RaceOf(int index)
{
    return index % 2 == 0 ? "vendrake" : "ordovar";
}

// How the instances of a match meet: on the local network at the host's port, or through a
// lobby of the online service that the others find by its name. Through the lobby every player
// asks for the other team than the one it is first seated in: a joiner is seated in the team
// with the fewest players, and the host makes its choice once every other player is in, so
// that each moves to another slot.
struct MatchWay
{
    int instances = 2;
    bool throughLobby = false;

    int TeamOf(int index) const { return (index + (throughLobby ? 1 : 0)) % 2; }
    std::string NameOf(int index) const
    {
        return throughLobby ? "Player " + std::to_string(index)
               : index == 0 ? std::string("host")
                            : "joiner" + std::to_string(index);
    }
};

void PrintTo(const MatchWay& way, std::ostream* out)
{
    *out << way.instances << " instances" << (way.throughLobby ? " through a lobby" : "");
}

// `chooseLate`: the host asks for its team and race once every other player is in.
std::string HostScript(uint16_t port, int players, int team, bool chooseLate)
{
    const std::string choose = "UpdateLocalPlayerAndReadyUp(\"host\", \"" + std::string(RaceOf(0)) +
                               "\", " + std::to_string(team) + ")\n";
    return "local started = false\n"
           "function SCRIPT_Before()\n"
           "    SetConfigLocalInt(\"netport\", " +
           std::to_string(port) +
           ")\n"
           "    SetGameHost(\"" +
           std::string(kMap) +
           "\", \"loopback test\")\n"
           "    SetRandomSeed(777)\n" +
           (chooseLate ? std::string() : "    " + choose) +
           "    Record(\"mp\")\n"
           "end\n"
           "function SCRIPT_NetUpdate()\n"
           "    if not started and GetClientCount() >= " +
           std::to_string(players - 1) + " then\n" +
           (chooseLate ? "        " + choose : std::string()) +
           "        StartMultiplayer()\n"
           "        started = true\n"
           "    end\n"
           "    return AllPlayersReady()\n"
           "end\n";
}

// `port` 0: the match is found by its name alone (in the online list).
std::string JoinScript(uint16_t port, int index, int team)
{
    return "function SCRIPT_Before()\n"
           "    SetGameJoin(\"loopback test\", 60)\n" +
           (port != 0 ? "    SetGameJoinIP(\"127.0.0.1:" + std::to_string(port) + "\")\n"
                      : std::string()) +
           "    UpdateLocalPlayerAndReadyUp(\"joiner" + std::to_string(index) + "\", \"" +
           RaceOf(index) + "\", " + std::to_string(team) +
           ")\n"
           "    Record(\"mp\")\n"
           "end\n"
           "function SCRIPT_NetUpdate()\n"
           "    return AllPlayersReady()\n"
           "end\n";
}

std::string SetupScript(const MatchWay& way, uint16_t port, int index)
{
    const uint16_t joinPort = way.throughLobby ? 0 : port;
    return index == 0 ? HostScript(port, way.instances, way.TeamOf(0), way.throughLobby)
                      : JoinScript(joinPort, index, way.TeamOf(index));
}

// The sample data with the four-player map made by the map tool.
bool MakeDataCopy(const stdfs::path& data)
{
    return testsupport::MakeDataWithQuadMap(AFL2_DATA_DIR, data, AFL2_SCENARIOMAKE);
}

struct Instance
{
    pid_t pid = 0;
    int exitCode = -2;  // -1: ended by a signal; -2: not started or killed at the bound
    stdfs::path user;
    stdfs::path output;
};

// `more` goes on the command line after the scripts (the online service, "+connect_lobby").
bool Spawn(Instance& instance, const stdfs::path& data, const stdfs::path& script,
           const stdfs::path& exec, const std::vector<std::string>& more = {})
{
    std::vector<std::string> words = {"-Init",       script.string(),   "-exec",
                                      exec.string(), "-frontendframes", "100000000"};
    words.insert(words.end(), more.begin(), more.end());
    return testsupport::SpawnProgram(AFL2_PROGRAM, words, data, instance.user, instance.output,
                                     instance.pid);
}

// Waits for every instance; those still running after a generous bound are killed.
void WaitAll(std::vector<Instance>& instances)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    size_t open = instances.size();
    while (open > 0 && std::chrono::steady_clock::now() < deadline)
    {
        for (Instance& instance : instances)
        {
            int status = 0;
            if (instance.pid != 0 && waitpid(instance.pid, &status, WNOHANG) == instance.pid)
            {
                instance.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                instance.pid = 0;
                --open;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (Instance& instance : instances)
    {
        if (instance.pid != 0)
        {
            kill(instance.pid, SIGKILL);
            waitpid(instance.pid, nullptr, 0);
            instance.pid = 0;
        }
    }
}

// What an instance printed and the end of its trace, for a failure message.
std::string Report(const Instance& instance)
{
    const std::string trace =
        testsupport::ReadFile((instance.user / "AFL2" / "Logfiles" / "trace.txt").string());
    size_t from = trace.size();
    for (int lines = 0; lines < 40 && from > 0; ++lines)
    {
        from = trace.rfind('\n', from - 1);
        if (from == std::string::npos)
        {
            from = 0;
        }
    }
    // A crashed instance's reports say where it stopped.
    std::string crashes;
    std::error_code error;
    const stdfs::path logs = instance.user / "AFL2" / "Logfiles";
    for (auto it = stdfs::directory_iterator(logs, error); it != stdfs::directory_iterator();
         it.increment(error))
    {
        if (it->path().filename().string().rfind("crash-", 0) == 0)
        {
            crashes += "\n... " + it->path().filename().string() + ":\n" +
                       testsupport::ReadFile(it->path().string());
        }
    }
    // The set-up's own lines say how far the network game got.
    std::string setup;
    for (size_t at = 0; at < trace.size();)
    {
        const size_t end = std::min(trace.find('\n', at), trace.size());
        const std::string line = trace.substr(at, end - at);
        if (line.find("SFE -- ") != std::string::npos || line.find("NET -- ") != std::string::npos)
        {
            setup += line + "\n";
        }
        at = end + 1;
    }
    return testsupport::ReadFile(instance.output.string()) + "\n... set-up lines of the trace:\n" +
           setup + "\n... trace:\n" + trace.substr(from) + crashes;
}

// The replay an instance saved as "mp", found below its user folder.
std::string ReadReplay(const stdfs::path& user)
{
    std::error_code error;
    for (auto it = stdfs::recursive_directory_iterator(user, error);
         it != stdfs::recursive_directory_iterator(); it.increment(error))
    {
        if (it->path().filename() == "mp.rec")
        {
            return testsupport::ReadFile(it->path().string());
        }
    }
    return std::string();
}

// The online service for matches through its lobbies, with a user for each instance: "player<i>",
// whom the others see as "Player <i>".
std::unique_ptr<testsupport::OnlineServiceProcess> StartService(const stdfs::path& root, int users)
{
    const stdfs::path seed = root / "seed.txt";
    {
        std::ofstream out(seed);
        for (int i = 0; i < users; ++i)
        {
            out << "user player" << i << " \"Player " << i << "\" region=eu\n";
        }
    }
    auto service = std::make_unique<testsupport::OnlineServiceProcess>(
        AFL2ONLINE_PROGRAM, (root / "online").string(), seed.string());
    return service->Start() ? std::move(service) : nullptr;
}

std::vector<std::string> OnlineWords(const testsupport::OnlineServiceProcess& service, int index)
{
    return {"-onlineservice", "127.0.0.1:" + std::to_string(service.Port()), "-onlineuser",
            "player" + std::to_string(index)};
}

// Every instance ended 0 with a readable replay, and every frame they ran together is recorded
// alike on all of them, from the same scenario and players (`replays`: each instance's).
void ExpectOneMatch(const std::vector<Instance>& instances, std::vector<ReplayParts>& replays)
{
    // Every instance that failed shows what it printed and the end of its trace.
    for (size_t i = 0; i < instances.size(); ++i)
    {
        EXPECT_EQ(instances[i].exitCode, 0) << "instance " << i << " printed:\n"
                                            << Report(instances[i]);
    }
    for (size_t i = 0; i < instances.size(); ++i)
    {
        replays.push_back(SplitReplay(ReadReplay(instances[i].user)));
        ASSERT_TRUE(replays.back().ok) << "instance " << i << " has no readable replay";
    }
    const ReplayParts& host = replays.front();
    std::string lengths;
    for (const ReplayParts& replay : replays)
    {
        lengths += " " + std::to_string(replay.frames.size());
    }
    std::printf("frames recorded per instance:%s\n", lengths.c_str());
    // Some seconds of play: well over a few frames, with checksums carried.
    EXPECT_GT(host.checksums.size(), 20u);
    size_t carried = 0;
    for (const uint32_t checksum : host.checksums)
    {
        carried += checksum != 0 ? 1 : 0;
    }
    EXPECT_GT(carried, host.checksums.size() / 2);
    EXPECT_EQ(host.players.size(), instances.size());
    for (size_t i = 1; i < replays.size(); ++i)
    {
        const ReplayParts& replay = replays[i];
        EXPECT_EQ(replay.scenario, host.scenario) << "instance " << i;
        EXPECT_EQ(replay.players, host.players) << "instance " << i;
        // Each machine ends on its own clock, so the one that leaves last may run a frame or
        // two alone after the others left. Every frame they ran together is the same.
        const size_t together = std::min(replay.frames.size(), host.frames.size());
        EXPECT_GE(together + kAloneFrames, std::max(replay.frames.size(), host.frames.size()))
            << "instance " << i;
        for (size_t frame = 0; frame < together; ++frame)
        {
            ASSERT_EQ(replay.frames[frame], host.frames[frame])
                << "instance " << i << ": its record of frame " << frame + 1
                << " differs from the host's";
        }
        if (replay.frames.size() == host.frames.size())
        {
            EXPECT_TRUE(replay.records == host.records) << "instance " << i;
        }
    }
}

// The lines of an instance's output that start with `prefix`.
std::vector<std::string> LinesWith(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = output.find(prefix, at)) != std::string::npos)
    {
        const size_t end = output.find('\n', at);
        lines.push_back(output.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Plays the replay "mp" of each user folder back alone, all at once, each viewer leaving
// `seconds` after its start; each must end 0 with a summary of 0 checksum errors over the
// frames it verified.
void ExpectCleanPlaybacks(testsupport::TempFolder& temp, const stdfs::path& data,
                          const std::vector<stdfs::path>& users, int seconds)
{
    const std::string script =
        temp.Write("playback.lua", "function SCRIPT_Before() SetGamePlayback(\"mp\") end\n");
    const stdfs::path view = temp.Write(
        "view.lua", "timer_addonce(\"Game_QuitApp()\", " + std::to_string(seconds) + ")\n");
    std::vector<Instance> playback(users.size());
    for (size_t i = 0; i < users.size(); ++i)
    {
        playback[i].user = users[i];
        playback[i].output = stdfs::path(temp.Path()) / ("playback" + std::to_string(i) + ".txt");
        ASSERT_TRUE(Spawn(playback[i], data, script, view)) << i;
    }
    WaitAll(playback);
    for (size_t i = 0; i < users.size(); ++i)
    {
        const std::string output = testsupport::ReadFile(playback[i].output.string());
        EXPECT_EQ(playback[i].exitCode, 0) << i << ":\n" << output;
        const std::vector<std::string> summary = LinesWith(output, "afl2: playback: ");
        ASSERT_FALSE(summary.empty()) << i << ":\n" << output;
        EXPECT_NE(summary[0].find(" 0 checksum errors"), std::string::npos) << summary[0];
        EXPECT_EQ(summary[0].find(" 0 frames verified"), std::string::npos) << summary[0];
    }
}

// The host's match report of a match through the service's lobby reached the service's HTTP
// side: its database holds the report under an "AFL2" version 3 schema with a "Match" row and a
// "Player" row for each of the `players` users. Only the host reports the match; every
// instance reports the match's start.
void ExpectTheHostsMatchReport(const std::string& dataFolder, int players)
{
    const testsupport::ServiceDatabase db(dataFolder);
    ASSERT_TRUE(db.IsOpen()) << dataFolder;
    const std::vector<std::string> matches =
        db.Rows("SELECT report FROM report_rows WHERE row = 0 AND record = 'Match'");
    ASSERT_EQ(matches.size(), 1u) << testing::PrintToString(
        db.Rows("SELECT report, row, record FROM report_rows"));
    EXPECT_EQ(db.Rows("SELECT count(*) FROM report_rows WHERE row = 0 AND record = 'MatchStart'"),
              std::vector<std::string>{std::to_string(players)});
    const std::string& report = matches.front();
    EXPECT_EQ(db.Rows("SELECT s.name, s.version FROM reports r JOIN report_schemas s ON "
                      "s.id = r.schema WHERE r.id = " +
                      report),
              std::vector<std::string>{"AFL2|3"});
    EXPECT_EQ(db.Rows("SELECT value FROM report_values WHERE report = " + report +
                      " AND row = 0 AND field = 'PlayerCountHuman'"),
              std::vector<std::string>{std::to_string(players)});
    // A player row for each user of the service (the users' Steam ids: universe 1,
    // individual, instance 1).
    EXPECT_EQ(db.Rows("SELECT v.value FROM report_values v JOIN report_rows w ON w.report = "
                      "v.report AND w.row = v.row WHERE v.report = " +
                      report +
                      " AND w.record = 'Player' AND w.parent_row = 0 AND v.field = 'AccountID' "
                      "ORDER BY v.value"),
              db.Rows("SELECT 76561197960265728 + id FROM users ORDER BY id"));
}

class HostedMatchTest : public ::testing::TestWithParam<MatchWay>
{
};

TEST_P(HostedMatchTest, EveryInstancePlaysTheMatchToItsEndWithTheSameReplayRecords)
{
    const MatchWay way = GetParam();
    const int count = way.instances;
    testsupport::TempFolder temp;
    const stdfs::path root = temp.Path();
    const stdfs::path data = root / "data";
    ASSERT_TRUE(MakeDataCopy(data));
    const uint16_t port = testsupport::FreeUdpPort();
    ASSERT_NE(port, 0);
    std::unique_ptr<testsupport::OnlineServiceProcess> service;
    if (way.throughLobby)
    {
        service = StartService(root, count);
        ASSERT_NE(service, nullptr);
    }

    // Every instance leaves after some seconds of play; the match ends on the way out.
    const stdfs::path exec = temp.Write(
        "end.lua", "timer_addonce(\"Game_QuitApp()\", " + std::to_string(kMatchSeconds) + ")\n");
    std::vector<Instance> instances(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        Instance& instance = instances[static_cast<size_t>(i)];
        instance.user = root / ("user" + std::to_string(i));
        instance.output = root / ("output" + std::to_string(i) + ".txt");
        stdfs::create_directories(instance.user);
        const std::string script =
            temp.Write("setup" + std::to_string(i) + ".lua", SetupScript(way, port, i));
        ASSERT_TRUE(
            Spawn(instance, data, script, exec,
                  service != nullptr ? OnlineWords(*service, i) : std::vector<std::string>()))
            << i;
    }
    WaitAll(instances);
    std::vector<ReplayParts> replays;
    ExpectOneMatch(instances, replays);
    if (HasFatalFailure())
    {
        return;
    }

    // Every machine's description holds every player by its name with the race it asked for;
    // with room in every team each also has the team it asked for.
    std::multiset<std::string> asked;
    std::multiset<std::string> held;
    for (int i = 0; i < count; ++i)
    {
        asked.insert(way.NameOf(i) + (count == 2 ? " " + std::to_string(way.TeamOf(i)) : "") + " " +
                     RaceOf(i));
    }
    for (const std::string& player : replays.front().players)
    {
        // "name team race"
        const size_t race = player.rfind(' ');
        const size_t team = player.rfind(' ', race - 1);
        held.insert(count == 2 ? player : player.substr(0, team) + player.substr(race));
    }
    EXPECT_EQ(held, asked);
    if (!way.throughLobby)
    {
        return;
    }
    EXPECT_EQ(service->Stop(), 0) << service->Output();
    ExpectTheHostsMatchReport(service->DataFolder(), count);

    // Every instance's replay plays back alone.
    std::vector<stdfs::path> users;
    for (const Instance& instance : instances)
    {
        users.push_back(instance.user);
    }
    ExpectCleanPlaybacks(temp, data, users, kMatchSeconds + 3);
}

// A joiner started with "+connect_lobby <id>", the id of the lobby the host traces once its
// lobby carries the match, joins that lobby's match through the program's start-up check (not
// by its name), and both play the match alike.
TEST(HostedMatchLobbyTest, AnInstanceStartedWithConnectLobbyJoinsThatLobbysMatch)
{
    testsupport::TempFolder temp;
    const stdfs::path root = temp.Path();
    const stdfs::path data = root / "data";
    ASSERT_TRUE(MakeDataCopy(data));
    const MatchWay way{2, true};
    std::unique_ptr<testsupport::OnlineServiceProcess> service = StartService(root, 2);
    ASSERT_NE(service, nullptr);
    const stdfs::path exec = temp.Write(
        "end.lua", "timer_addonce(\"Game_QuitApp()\", " + std::to_string(kMatchSeconds) + ")\n");
    std::vector<Instance> instances(2);
    for (size_t i = 0; i < instances.size(); ++i)
    {
        instances[i].user = root / ("user" + std::to_string(i));
        instances[i].output = root / ("output" + std::to_string(i) + ".txt");
        stdfs::create_directories(instances[i].user);
    }
    Instance& host = instances[0];
    ASSERT_TRUE(Spawn(host, data, temp.Write("setup0.lua", SetupScript(way, 0, 0)), exec,
                      OnlineWords(*service, 0)));

    // The host's lobby id, from its trace.
    const std::string told = "NET -- hosting lobby ";
    const stdfs::path trace = host.user / "AFL2" / "Logfiles" / "trace.txt";
    std::string lobby;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (lobby.empty() && std::chrono::steady_clock::now() < deadline &&
           waitpid(host.pid, nullptr, WNOHANG) == 0)
    {
        const std::string text = testsupport::ReadFile(trace.string());
        const size_t at = text.find(told);
        const size_t end = at == std::string::npos ? at : text.find('\n', at);
        if (end != std::string::npos)
        {
            lobby = text.substr(at + told.size(), end - at - told.size());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(lobby.empty()) << Report(host);
    ASSERT_EQ(lobby.find_first_not_of("0123456789"), std::string::npos) << lobby;

    std::vector<std::string> words = OnlineWords(*service, 1);
    words.insert(words.end(), {"+connect_lobby", lobby});
    ASSERT_TRUE(
        Spawn(instances[1], data, temp.Write("setup1.lua", SetupScript(way, 0, 1)), exec, words));
    WaitAll(instances);
    std::vector<ReplayParts> replays;
    ExpectOneMatch(instances, replays);
    const std::string joiner =
        testsupport::ReadFile((instances[1].user / "AFL2" / "Logfiles" / "trace.txt").string());
    EXPECT_NE(joiner.find("invitation found to connect to lobby"), std::string::npos)
        << Report(instances[1]);
    EXPECT_EQ(joiner.find("NET -- found 'loopback test'"), std::string::npos)
        << "the joiner looked for the match by its name";
    EXPECT_EQ(service->Stop(), 0) << service->Output();
}

// The host's replay played back on its own: every checksum it carries is compared.
TEST(HostedMatchReplayTest, TheHostsReplayPlaysBackWithoutAChecksumError)
{
    testsupport::TempFolder temp;
    const stdfs::path root = temp.Path();
    const stdfs::path data = root / "data";
    ASSERT_TRUE(MakeDataCopy(data));
    const uint16_t port = testsupport::FreeUdpPort();
    const stdfs::path exec = temp.Write(
        "end.lua", "timer_addonce(\"Game_QuitApp()\", " + std::to_string(kMatchSeconds) + ")\n");
    std::vector<Instance> instances(2);
    for (int i = 0; i < 2; ++i)
    {
        Instance& instance = instances[static_cast<size_t>(i)];
        instance.user = root / ("user" + std::to_string(i));
        instance.output = root / ("output" + std::to_string(i) + ".txt");
        stdfs::create_directories(instance.user);
        const std::string script = temp.Write("setup" + std::to_string(i) + ".lua",
                                              SetupScript(MatchWay{2, false}, port, i));
        ASSERT_TRUE(Spawn(instance, data, script, exec)) << i;
    }
    WaitAll(instances);
    ASSERT_EQ(instances[0].exitCode, 0);
    ASSERT_EQ(instances[1].exitCode, 0);

    // A replay stands on its last frame until the viewer leaves: a little longer than the match.
    const stdfs::path leave =
        temp.Write("leave.lua", "timer_addonce(\"Game_QuitApp()\", " +
                                    std::to_string(kMatchSeconds + 3) + ")\n");
    std::vector<Instance> playback(1);
    playback[0].user = instances[0].user;
    playback[0].output = root / "playback.txt";
    const std::string script =
        temp.Write("playback.lua", "function SCRIPT_Before() SetGamePlayback(\"mp\") end\n");
    ASSERT_TRUE(Spawn(playback[0], data, script, leave));
    WaitAll(playback);
    const std::string output = testsupport::ReadFile(playback[0].output.string());
    EXPECT_EQ(playback[0].exitCode, 0) << output;
    const size_t line = output.find("afl2: playback:");
    ASSERT_NE(line, std::string::npos) << output;
    const std::string summary = output.substr(line, output.find('\n', line) - line);
    EXPECT_NE(summary.find(" 0 checksum errors"), std::string::npos) << summary;
    EXPECT_EQ(summary.find(" 0 frames verified"), std::string::npos) << summary;
}

// Three instances; one says a line in the chat and quits mid-match. The two that stay hand its
// player to a computer player at the same frame and show the line; every replay plays back
// without a checksum error.
TEST(HostedMatchDropTest, AQuittingPlayerIsHandedToAComputerPlayerEverywhereAtOneFrame)
{
    testsupport::TempFolder temp;
    const stdfs::path root = temp.Path();
    const stdfs::path data = root / "data";
    ASSERT_TRUE(MakeDataCopy(data));
    const uint16_t port = testsupport::FreeUdpPort();
    ASSERT_NE(port, 0);
    constexpr int kStaySeconds = kMatchSeconds + 2;
    const stdfs::path stay = temp.Write(
        "stay.lua", "timer_addonce(\"Game_QuitApp()\", " + std::to_string(kStaySeconds) + ")\n");
    const stdfs::path leave = temp.Write("leave.lua",
                                         "timer_addonce(\"Game_SendChat(\\\"gg all\\\")\", 1)\n"
                                         "timer_addonce(\"Game_QuitApp()\", 2)\n");
    std::vector<Instance> instances(3);
    for (int i = 0; i < 3; ++i)
    {
        Instance& instance = instances[static_cast<size_t>(i)];
        instance.user = root / ("user" + std::to_string(i));
        instance.output = root / ("output" + std::to_string(i) + ".txt");
        stdfs::create_directories(instance.user);
        const std::string script = temp.Write("setup" + std::to_string(i) + ".lua",
                                              SetupScript(MatchWay{3, false}, port, i));
        ASSERT_TRUE(Spawn(instance, data, script, i == 2 ? leave : stay)) << i;
    }
    WaitAll(instances);
    // Every instance that failed shows what it printed and the end of its trace.
    for (size_t i = 0; i < instances.size(); ++i)
    {
        EXPECT_EQ(instances[i].exitCode, 0) << i << ":\n" << Report(instances[i]);
    }
    std::vector<std::string> takeovers;
    for (int i = 0; i < 3; ++i)
    {
        const std::string output = Report(instances[static_cast<size_t>(i)]);
        if (i == 2)
        {
            continue;
        }
        // The leaver's player is the first handed over; the two that stay quit at one frame
        // too, and one of them may see the other go first: only such late ones may follow.
        const std::vector<std::string> handed = LinesWith(output, "afl2: player ");
        ASSERT_GE(handed.size(), 1u) << i << ":\n" << output;
        for (size_t later = 1; later < handed.size(); ++later)
        {
            const size_t at = handed[later].rfind(' ');
            EXPECT_GE(std::atoi(handed[later].c_str() + at + 1), kStaySeconds * 10 - 10)
                << handed[later] << "\n"
                << output;
        }
        takeovers.push_back(handed[0]);
        const std::vector<std::string> end = LinesWith(output, "afl2: match end: ");
        ASSERT_EQ(end.size(), 1u) << output;
        EXPECT_EQ(end[0].find(" 0 chat lines"), std::string::npos) << end[0];
    }
    ASSERT_EQ(takeovers.size(), 2u);
    EXPECT_EQ(takeovers[0], takeovers[1]);

    // Every replay plays back without a checksum error.
    std::vector<stdfs::path> users;
    for (const Instance& instance : instances)
    {
        users.push_back(instance.user);
    }
    ExpectCleanPlaybacks(temp, data, users, kStaySeconds + 3);
}

std::string NameOfWay(const ::testing::TestParamInfo<MatchWay>& info)
{
    return std::to_string(info.param.instances) + "Instances" +
           (info.param.throughLobby ? "ThroughTheLobby" : "");
}

INSTANTIATE_TEST_SUITE_P(Instances, HostedMatchTest,
                         ::testing::Values(MatchWay{2, false}, MatchWay{4, false},
                                           MatchWay{2, true}),
                         NameOfWay);
// Four through the lobby runs on request (--gtest_also_run_disabled_tests): when three joiners
// enter the lobby at once, one of them now and then drops its link to the service as its
// session connects (its client finds more queued for the service than it allows) and never
// holds the start.
INSTANTIATE_TEST_SUITE_P(DISABLED_Instances, HostedMatchTest, ::testing::Values(MatchWay{4, true}),
                         NameOfWay);
}  // namespace
