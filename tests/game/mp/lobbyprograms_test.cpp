// Two program instances go from the main menu into one network match and back by the player's
// clicks alone, through the online service (bin/afl2online) on 127.0.0.1: alice opens the game
// list from the multiplayer button and hosts a match under a name typed into the input box
// (scripts/lobby_host.lua); bob opens the list once her set-up form shows, finds her row and
// joins it by a double click (scripts/lobby_join.lua). In the set-up form both pick a hero and
// get ready; alice starts and the countdown starts the match on both. The end script leaves the
// short match for the menus on both at one frame ("matchend" "menu"); each then sees the
// post-game form list both players, saves the replay from it, opens the game history, whose
// leaderboard tab lists both players with their ranks, and plays the saved replay from the
// replay tab, which checks every recorded checksum. Each script's expectations hold the screens'
// calls to what the players must see; the test reads how far each script came, the replays the
// two recorded (the same frames), the playback's line, and two pictures: bob's game list with
// alice's row and alice's set-up form with two ready players. Each instance runs the front end
// drawn by OpenGL through EGL, its frames paced by vertical sync, in a user folder of its own.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/prismel/pngfile.h"
#include "support/onlineservice.h"
#include "support/programinstance.h"
#include "support/replayparts.h"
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

bool Spawn(Instance& instance, const testsupport::OnlineServiceProcess& service)
{
    return testsupport::SpawnProgram(
        AFL2_PROGRAM,
        {"-dev", "-uiscript", instance.script, "-render", "gl", "-onlineservice",
         "127.0.0.1:" + std::to_string(service.Port()), "-onlineuser", instance.name, "-exec",
         "scripts/end_match.lua", "-matchseconds", "6", "-matchend", "menu", "-frontendframes",
         "0"},
        AFL2_DATA_DIR, instance.user, instance.output, instance.pid);
}

// False once the instance has ended (its exit code kept).
bool IsRunning(Instance& instance)
{
    int status = 0;
    if (instance.pid != 0 && waitpid(instance.pid, &status, WNOHANG) == instance.pid)
    {
        instance.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        instance.pid = 0;
    }
    return instance.pid != 0;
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
        if (!IsRunning(instance))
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
        while (IsRunning(instance) && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (instance.pid != 0)
        {
            kill(instance.pid, SIGKILL);
            waitpid(instance.pid, nullptr, 0);
            instance.pid = 0;
        }
    }
}

// The lines of `text` that hold `part`.
std::string LinesWith(const std::string& text, const std::string& part)
{
    std::string lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos)
        {
            lines += line + "\n";
        }
        start = end + 1;
    }
    return lines;
}

// What an instance printed, its UI script's and screens' trace lines, for failure messages.
std::string Report(const Instance& instance)
{
    const std::string trace = TraceOf(instance);
    return instance.name + " printed:\n" + testsupport::ReadFile(instance.output.string()) + "\n" +
           instance.name + " trace (UI and front end):\n" + LinesWith(trace, "UI --") +
           LinesWith(trace, "FE --") + LinesWith(trace, "APP --");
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

// The picture the instance's UI script took, or nothing.
std::optional<pm::PNGImage> Picture(const Instance& instance, const std::string& name)
{
    const std::string bytes =
        testsupport::ReadFile((instance.user / "AFL2/Screenshots" / (name + ".png")).string());
    return pm::ReadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A box of the screens' 1024 by 768 stage, which the window shows whole and centred.
struct StageBox
{
    float left, top, right, bottom;
};

// How many pixels of the stage box have `colour` (0xRRGGBB, a few steps of tolerance for the
// rasteriser's blending).
size_t CountColour(const pm::PNGImage& image, const StageBox& box, uint32_t colour)
{
    const float scale = std::min(static_cast<float>(image.width) / 1024.0f,
                                 static_cast<float>(image.height) / 768.0f);
    const float x = (static_cast<float>(image.width) - 1024.0f * scale) / 2.0f;
    const float y = (static_cast<float>(image.height) - 768.0f * scale) / 2.0f;
    const auto near = [colour](uint32_t pixel, int shift)
    {
        return std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                        static_cast<int>((colour >> shift) & 0xFF)) <= 6;
    };
    size_t count = 0;
    const int32_t x0 = std::max(static_cast<int32_t>(x + box.left * scale), 0);
    const int32_t x1 = std::min(static_cast<int32_t>(x + box.right * scale), image.width);
    const int32_t y0 = std::max(static_cast<int32_t>(y + box.top * scale), 0);
    const int32_t y1 = std::min(static_cast<int32_t>(y + box.bottom * scale), image.height);
    for (int32_t row = y0; row < y1; ++row)
    {
        for (int32_t column = x0; column < x1; ++column)
        {
            const uint32_t pixel =
                image.pixels[static_cast<size_t>(row) * static_cast<size_t>(image.width) +
                             static_cast<size_t>(column)];
            count += near(pixel, 16) && near(pixel, 8) && near(pixel, 0) ? 1 : 0;
        }
    }
    return count;
}

// The pixels of a stage box.
size_t Area(const pm::PNGImage& image, const StageBox& box)
{
    const float scale = std::min(static_cast<float>(image.width) / 1024.0f,
                                 static_cast<float>(image.height) / 768.0f);
    return static_cast<size_t>((box.right - box.left) * scale) *
           static_cast<size_t>((box.bottom - box.top) * scale);
}

TEST(LobbyProgramsTest, TwoPlayersGoFromTheGameListIntoAMatchAndBackByClicks)
{
    // The sample seed (alice and bob, friends) with the leaderboard entries the leaderboard tab
    // shows.
    testsupport::TempFolder folder;
    const std::string seed = folder.Write(
        "seed.txt",
        testsupport::ReadFile(std::string(AFL2_DATA_DIR) + "/online/seed.txt") +
            testsupport::ReadFile(std::string(AFL2_DATA_DIR) + "/online/lobby_scores.txt"));
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"), seed);
    ASSERT_TRUE(service.Start()) << service.Output();

    std::vector<Instance> instances(2);
    instances[0].name = "alice";
    instances[0].script = "scripts/lobby_host.lua";
    instances[1].name = "bob";
    instances[1].script = "scripts/lobby_join.lua";
    for (Instance& instance : instances)
    {
        instance.user = folder.File(instance.name);
        instance.output = folder.File(instance.name + ".log");
        folder.Write(instance.name + "/AFL2/Settings/configuration.lua",
                     "-- Game settings, written by the game.\nSettings =\n{\n\tvsync = 1,\n}\n");
    }

    // Bob opens the list once alice's match is up: her set-up form shows.
    ASSERT_TRUE(Spawn(instances[0], service));
    const bool hosted = WaitForTrace(
        instances[0], "UI -- ui/movies/front_end/game_setup_movie visible", kHostBound);
    if (hosted)
    {
        EXPECT_TRUE(Spawn(instances[1], service));
    }
    WaitAll(instances);
    ASSERT_TRUE(hosted) << ReportAll(instances, service);

    // Both scripts ran to their end: every screen showed and every expectation held, from the
    // game list to the replay's playback, which ended the program.
    for (const Instance& instance : instances)
    {
        const std::string trace = TraceOf(instance);
        EXPECT_EQ(instance.exitCode, 0) << Report(instance);
        EXPECT_NE(trace.find("UI -- script " + instance.script + ": "), std::string::npos);
        EXPECT_NE(LinesWith(trace, "UI -- script " + instance.script + ": ").find(" steps run"),
                  std::string::npos)
            << Report(instance);
        // The match was a network match, started from the set-up form's countdown.
        EXPECT_NE(trace.find("APP -- Match start: game type 16"), std::string::npos)
            << Report(instance);
    }

    // The two recorded the same frames of the match (each its own "playback:temp.rec"; the
    // playback records nothing), and the replay saved from the post-game form played back with
    // every checksum verified.
    std::vector<testsupport::ReplayParts> replays;
    for (const Instance& instance : instances)
    {
        replays.push_back(testsupport::SplitReplay(
            testsupport::ReadFile((instance.user / "AFL2/Playback/temp.rec").string())));
        ASSERT_TRUE(replays.back().ok) << instance.name;
        EXPECT_GT(replays.back().frames.size(), 20u) << instance.name;
    }
    EXPECT_EQ(replays[0].scenario, replays[1].scenario);
    EXPECT_EQ(replays[0].players, replays[1].players);
    const size_t common = std::min(replays[0].frames.size(), replays[1].frames.size());
    for (size_t frame = 0; frame < common; ++frame)
    {
        ASSERT_EQ(replays[0].frames[frame], replays[1].frames[frame]) << "frame record " << frame;
    }
    for (const Instance& instance : instances)
    {
        const std::string output = testsupport::ReadFile(instance.output.string());
        const std::string playback = LinesWith(output, "afl2: playback: ");
        EXPECT_NE(playback.find(" 0 checksum errors"), std::string::npos) << Report(instance);
        EXPECT_EQ(playback.find(" 0 frames verified"), std::string::npos) << playback;
        size_t saved = 0;
        for (const auto& entry : stdfs::directory_iterator(instance.user / "AFL2/Playback"))
        {
            saved += entry.path().filename() != "temp.rec" ? 1 : 0;
        }
        EXPECT_EQ(saved, 1u) << instance.name << ": the replay saved from the post-game form";
    }

    // Bob's game list with alice's row: the match's name in the first row's name cell (the
    // screen's white text), nothing in the second row's; the rows' own colour behind it.
    const std::optional<pm::PNGImage> list = Picture(instances[1], "lobby_game_list");
    ASSERT_TRUE(list.has_value());
    constexpr uint32_t kText = 0xF2F2F2;
    constexpr uint32_t kRow = 0x23304E;
    EXPECT_GT(CountColour(*list, {84, 156, 334, 180}, kText), 100u);
    EXPECT_EQ(CountColour(*list, {84, 228, 334, 252}, kText), 0u);
    EXPECT_GT(CountColour(*list, {72, 150, 952, 214}, kRow), Area(*list, {72, 150, 952, 214}) / 2);
    // Alice's set-up form with both players ready: the player list's first two rows show their
    // ready boxes in its ready green; the third row, without a player, shows none.
    const std::optional<pm::PNGImage> setup = Picture(instances[0], "lobby_setup");
    ASSERT_TRUE(setup.has_value());
    constexpr uint32_t kReady = 0x2E8B3A;
    for (const StageBox& ready : {StageBox{520, 120, 584, 164}, StageBox{520, 170, 584, 214}})
    {
        EXPECT_GT(CountColour(*setup, ready, kReady), Area(*setup, ready) / 2);
    }
    EXPECT_EQ(CountColour(*setup, {520, 220, 584, 264}, kReady), 0u);
    EXPECT_EQ(service.Stop(), 0) << service.Output();
}
}  // namespace
