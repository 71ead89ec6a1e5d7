// Two program instances go from the main menu into one network match and back by the player's
// clicks alone, through the online service (bin/afl2online) on 127.0.0.1, in a copy of the sample
// data with the four-player map "Quad" (support/quadmapdata.h): alice, whose profile's last map
// is Quad, opens the game list from the multiplayer button and hosts a match under a name typed
// into the input box (scripts/lobby_host.lua); bob, whose profile's chapter wears the custom
// badge "badges:eagle.png", opens the list once her set-up form shows, finds her row and joins
// it by a double click (scripts/lobby_join.lua), which seats him in the other team. In the
// set-up form both pick a hero; alice seats a computer player of difficulty 2 in slot 3 through
// its row's menu, bob gets ready, alice begins the countdown and gets ready too, which starts
// the match on both. Alice's machine asks bob's for his badge and keeps the copy under his user
// id. The end script leaves the short match for the menus on both at one frame ("matchend"
// "menu"); each then sees the post-game form, saves the replay from it, opens the game history,
// whose leaderboard tab lists both players with their ranks, and plays the saved replay from
// the replay tab, which checks every recorded checksum. Each script's expectations hold the
// screens' calls to what the players must see; the test reads how far each script came, the
// replays the two recorded (the same players, frames and checksum stream, with the computer
// player's commands in it), the playback's line, the badge's copy, and two pictures: bob's game
// list with alice's row and alice's set-up form with its three filled slots. Each instance runs
// the front end drawn by OpenGL through EGL, its frames paced by vertical sync, in a user folder
// of its own.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/crc.h"
#include "engine/prismel/pngfile.h"
#include "support/onlineservice.h"
#include "support/programinstance.h"
#include "support/quadmapdata.h"
#include "support/replayparts.h"
#include "support/servicedatabase.h"
#include "support/stagepicture.h"
#include "support/tempfolder.h"

namespace
{
namespace stdfs = std::filesystem;

// Generous bounds on waiting (nothing is timed): alice's set-up form, and the whole run.
constexpr auto kHostBound = std::chrono::seconds(180);
constexpr auto kRunBound = std::chrono::seconds(420);

struct Instance
{
    std::string name;    // the user it logs in as
    std::string script;  // its UI script, below data/
    stdfs::path user;    // its user folder
    stdfs::path output;
    pid_t pid = 0;
    int exitCode = -2;  // -1: ended by a signal; -2: still running at the bound
};

std::string TraceOf(const Instance& instance)
{
    return testsupport::ReadFile((instance.user / "AFL2/Logfiles/trace.txt").string());
}

bool Spawn(Instance& instance, const testsupport::OnlineServiceProcess& service,
           const stdfs::path& data)
{
    return testsupport::SpawnProgram(
        AFL2_PROGRAM,
        {"-dev", "-uiscript", instance.script, "-render", "gl", "-onlineservice",
         "127.0.0.1:" + std::to_string(service.Port()), "-onlineuser", instance.name, "-exec",
         "scripts/end_match.lua", "-matchseconds", "15", "-matchend", "menu", "-frontendframes",
         "0"},
        data, instance.user, instance.output, instance.pid);
}

// Waits until the instance's trace holds `text` or it ended; false at the bound or the end.
bool WaitForTrace(Instance& instance, const std::string& text, std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (TraceOf(instance).find(text) != std::string::npos)
        {
            return true;
        }
        if (!testsupport::ProgramRunning(instance.pid, instance.exitCode))
        {
            return TraceOf(instance).find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Waits for every instance; those still running at the bound are killed.
void WaitAll(std::vector<Instance>& instances)
{
    const auto deadline = std::chrono::steady_clock::now() + kRunBound;
    for (Instance& instance : instances)
    {
        testsupport::AwaitProgram(instance.pid, instance.exitCode, deadline);
    }
}

// What an instance printed, its UI script's and screens' trace lines, for failure messages.
std::string Report(const Instance& instance)
{
    const std::string trace = TraceOf(instance);
    return instance.name + " printed:\n" + testsupport::ReadFile(instance.output.string()) + "\n" +
           instance.name + " trace (UI and front end):\n" + testsupport::LinesWith(trace, "UI --") +
           testsupport::LinesWith(trace, "FE --") + testsupport::LinesWith(trace, "APP --");
}

std::string ReportAll(const std::vector<Instance>& instances,
                      const testsupport::OnlineServiceProcess& service)
{
    std::string report = "service:\n" + service.Output();
    for (const Instance& instance : instances)
    {
        report += "\n" + Report(instance);
    }
    return report;
}

using testsupport::CountStageColour;
using testsupport::StageArea;
using testsupport::StageBox;

// What tools/replaychecksums prints for the replay with each frame's commands
// ("<frame> <checksum> <commands before> <items CRC>" a line), or nothing when it fails.
std::vector<std::string> ChecksumStream(const stdfs::path& replay)
{
    std::vector<std::string> lines;
    const std::string command =
        std::string("'") + AFL2_REPLAYCHECKSUMS + "' --commands '" + replay.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        return lines;
    }
    char line[256];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
    {
        lines.emplace_back(line);
    }
    return pclose(pipe) == 0 ? lines : std::vector<std::string>{};
}

TEST(LobbyProgramsTest, TwoPlayersGoFromTheGameListIntoAMatchAndBackByClicks)
{
    // The sample seed (alice and bob, friends) with the leaderboard entries the leaderboard tab
    // shows; the sample data with the four-player map.
    testsupport::TempFolder folder;
    const stdfs::path samples = AFL2_DATA_DIR;
    const stdfs::path data = folder.File("data");
    ASSERT_TRUE(testsupport::MakeDataWithQuadMap(samples, data, AFL2_SCENARIOMAKE, true));
    const std::string seed = folder.Write(
        "seed.txt", testsupport::ReadFile((samples / "online/seed.txt").string()) +
                        testsupport::ReadFile((samples / "online/lobby_scores.txt").string()));
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"), seed);
    ASSERT_TRUE(service.Start()) << service.Output();

    // Alice's profile names Quad as her last map; bob's wears his badge, which lies in his badge
    // folder ("badges:") before he starts.
    const stdfs::path lobby = samples / "online/lobby";
    std::vector<Instance> instances(2);
    instances[0].name = "alice";
    instances[0].script = "scripts/lobby_host.lua";
    instances[1].name = "bob";
    instances[1].script = "scripts/lobby_join.lua";
    const std::string profiles[] = {"host_profile.lua", "join_profile.lua"};
    for (size_t i = 0; i < instances.size(); ++i)
    {
        Instance& instance = instances[i];
        instance.user = folder.File(instance.name);
        instance.output = folder.File(instance.name + ".log");
        folder.Write(instance.name + "/AFL2/Settings/configuration.lua",
                     "-- Game settings, written by the game.\nSettings =\n{\n\tvsync = 1,\n}\n");
        folder.Write(instance.name + "/AFL2/Settings/playercfg.lua",
                     testsupport::ReadFile((lobby / profiles[i]).string()));
    }
    const std::string badge = testsupport::ReadFile((lobby / "eagle.png").string());
    ASSERT_FALSE(badge.empty());
    folder.Write("bob/AFL2/Badges/eagle.png", badge);

    // Bob opens the list once alice's match is up: her set-up form shows.
    ASSERT_TRUE(Spawn(instances[0], service, data));
    const bool hosted = WaitForTrace(
        instances[0], "UI -- ui/movies/front_end/game_setup_movie visible", kHostBound);
    if (hosted)
    {
        EXPECT_TRUE(Spawn(instances[1], service, data));
    }
    WaitAll(instances);
    ASSERT_TRUE(hosted) << ReportAll(instances, service);

    // Both scripts ran to their end: every screen showed and every expectation held, from the
    // game list and the computer player's menu entry to the replay's playback, which ended the
    // program.
    for (const Instance& instance : instances)
    {
        const std::string trace = TraceOf(instance);
        EXPECT_EQ(instance.exitCode, 0) << Report(instance);
        EXPECT_NE(trace.find("UI -- script " + instance.script + ": "), std::string::npos);
        EXPECT_NE(testsupport::LinesWith(trace, "UI -- script " + instance.script + ": ")
                      .find(" steps run"),
                  std::string::npos)
            << Report(instance);
        // The match was a network match, started from the set-up form's countdown.
        EXPECT_NE(trace.find("APP -- Match start: game type 16"), std::string::npos)
            << Report(instance);
    }

    // The two recorded the same match (each its own "playback:temp.rec"; the playback records
    // nothing): the same three players, the computer player ("Hard", difficulty 2) among them,
    // the same frame records, and the same checksum stream with each frame's commands. The two
    // players give no order in the short match: the commands are the computer player's.
    std::vector<testsupport::ReplayParts> replays;
    std::vector<std::vector<std::string>> streams;
    for (const Instance& instance : instances)
    {
        const stdfs::path replay = instance.user / "AFL2/Playback/temp.rec";
        replays.push_back(testsupport::SplitReplay(testsupport::ReadFile(replay.string())));
        ASSERT_TRUE(replays.back().ok) << instance.name;
        EXPECT_GT(replays.back().frames.size(), 20u) << instance.name;
        streams.push_back(ChecksumStream(replay));
        ASSERT_GT(streams.back().size(), 20u) << instance.name;
    }
    EXPECT_EQ(replays[0].scenario, replays[1].scenario);
    ASSERT_EQ(replays[0].players.size(), 3u);
    EXPECT_EQ(replays[0].players, replays[1].players);
    EXPECT_EQ(
        std::count_if(replays[0].players.begin(), replays[0].players.end(),
                      [](const std::string& player) { return player.rfind("Hard ", 0) == 0; }),
        1)
        << ::testing::PrintToString(replays[0].players);
    const size_t common = std::min(replays[0].frames.size(), replays[1].frames.size());
    for (size_t frame = 0; frame < common; ++frame)
    {
        ASSERT_EQ(replays[0].frames[frame], replays[1].frames[frame]) << "frame record " << frame;
    }
    // The two leave the match at one frame; a recording may end a frame before the other's.
    const size_t frames = std::min(streams[0].size(), streams[1].size());
    EXPECT_LE(std::max(streams[0].size(), streams[1].size()) - frames, 2u);
    EXPECT_TRUE(std::equal(streams[0].begin(), streams[0].begin() + static_cast<ptrdiff_t>(frames),
                           streams[1].begin()));
    // The third column counts the commands sent before each frame.
    uint32_t commands = 0;
    for (const std::string& line : streams[0])
    {
        unsigned frame = 0;
        unsigned checksum = 0;
        unsigned sent = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%u %x %u", &frame, &checksum, &sent), 3) << line;
        commands = std::max(commands, static_cast<uint32_t>(sent));
    }
    EXPECT_GT(commands, 0u) << "the computer player gave no command";
    for (const Instance& instance : instances)
    {
        const std::string output = testsupport::ReadFile(instance.output.string());
        const std::string playback = testsupport::LinesWith(output, "afl2: playback: ");
        EXPECT_NE(playback.find(" 0 checksum errors"), std::string::npos) << Report(instance);
        EXPECT_EQ(playback.find(" 0 frames verified"), std::string::npos) << playback;
        size_t saved = 0;
        for (const auto& entry : stdfs::directory_iterator(instance.user / "AFL2/Playback"))
        {
            saved += entry.path().filename() != "temp.rec" ? 1 : 0;
        }
        EXPECT_EQ(saved, 1u) << instance.name << ": the replay saved from the post-game form";
    }

    // Bob's badge on alice's machine: in her badge folder under bob's user id (the service's
    // user ids are Steam ids: universe 1, individual, instance 1), his file byte for byte, so
    // with the CRC bob published for it; nothing else came.
    EXPECT_EQ(service.Stop(), 0) << service.Output();
    const testsupport::ServiceDatabase db(service.DataFolder());
    const std::vector<std::string> bob =
        db.Rows("SELECT 76561197960265728 + id FROM users WHERE name = 'bob'");
    ASSERT_EQ(bob.size(), 1u);
    const stdfs::path copy = instances[0].user / "AFL2/Badges" / bob[0] / "eagle.png";
    const std::string copied = testsupport::ReadFile(copy.string());
    EXPECT_EQ(copied.size(), badge.size()) << copy;
    EXPECT_EQ(CRC32Update(0, copied.data(), copied.size()),
              CRC32Update(0, badge.data(), badge.size()));
    EXPECT_TRUE(copied == badge);
    size_t received = 0;
    for (const auto& entry : stdfs::recursive_directory_iterator(instances[0].user / "AFL2/Badges"))
    {
        received += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(received, 1u);
    EXPECT_NE(TraceOf(instances[0])
                  .find("TeamColourManager -- SendBadgeRequest : ownerID[" + bob[0] + "]"),
              std::string::npos)
        << Report(instances[0]);

    // Bob's game list with alice's row: the match's name in the first row's name cell (the
    // screen's white text), nothing in the second row's; the rows' own colour behind it.
    const std::optional<pm::PNGImage> list =
        testsupport::ReadStagePicture(instances[1].user, "lobby_game_list");
    ASSERT_TRUE(list.has_value());
    constexpr uint32_t kText = 0xF2F2F2;
    constexpr uint32_t kRow = 0x23304E;
    EXPECT_GT(CountStageColour(*list, {84, 156, 334, 180}, kText), 100u);
    EXPECT_EQ(CountStageColour(*list, {84, 228, 334, 252}, kText), 0u);
    EXPECT_GT(CountStageColour(*list, {72, 150, 952, 214}, kRow),
              StageArea(*list, {72, 150, 952, 214}) / 2);
    // Alice's set-up form as bob was ready: the player list draws the map's four slot rows
    // (their name cells in the rows' colour, with a name or "Open" in white) and none after
    // them. Three are filled, a race and hero in white in their hero cells: alice's, bob's in
    // the other team (the third row) and the computer player's in slot 3 (the fourth); the
    // second is open. Bob's and the computer player's ready boxes show the list's ready green;
    // alice's (she gets ready in the countdown) and the open slot's show none.
    const std::optional<pm::PNGImage> setup =
        testsupport::ReadStagePicture(instances[0].user, "lobby_setup");
    ASSERT_TRUE(setup.has_value());
    constexpr uint32_t kSlot = 0x22324E;
    constexpr uint32_t kReady = 0x2E8B3A;
    for (int row = 0; row < 5; ++row)
    {
        const float top = 120.0f + 50.0f * static_cast<float>(row);
        const StageBox name{24, top, 384, top + 44};
        const StageBox ready{520, top, 584, top + 44};
        EXPECT_EQ(CountStageColour(*setup, name, kSlot) > StageArea(*setup, name) / 2, row < 4)
            << row;
        EXPECT_EQ(CountStageColour(*setup, {32, top + 8, 376, top + 36}, kText) > 100, row < 4)
            << row;
        EXPECT_EQ(CountStageColour(*setup, {400, top + 8, 504, top + 36}, kText) > 40,
                  row == 0 || row == 2 || row == 3)
            << row;
        EXPECT_EQ(CountStageColour(*setup, ready, kReady) > StageArea(*setup, ready) / 2,
                  row == 2 || row == 3)
            << row;
    }
    // Alice's leaderboard page: the first two rows show place, name and rating in white (alice
    // and bob), the third nothing.
    const std::optional<pm::PNGImage> board =
        testsupport::ReadStagePicture(instances[0].user, "lobby_leaderboard");
    ASSERT_TRUE(board.has_value());
    for (int row = 0; row < 3; ++row)
    {
        const float top = 234.0f + 44.0f * static_cast<float>(row);
        EXPECT_EQ(CountStageColour(*board, {48, top, 800, top + 20}, kText) > 60, row < 2) << row;
    }
}
}  // namespace
