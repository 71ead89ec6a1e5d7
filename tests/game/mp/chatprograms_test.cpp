// Two program instances logged in to the online service (bin/afl2online) on 127.0.0.1 meet in
// the front end's chat lobby by the player's clicks and typing alone
// (data/scripts/chat_channel_alice.lua and chat_channel_bob.lua): each opens the small chat
// window from the main menu's chat button and joins the channel "Quills" by the typed
// "/join Quills" (alice makes it; bob, started then, finds it). Once alice sees bob in the
// channel's user list she types a line with "<", "&", "/" and quotes and sends it; bob answers
// it with a line of his own. Each script expects the other's line in its chat movie's calls
// escaped ("&lt;", "&amp;", "&#47;"; quotes as typed), each awaiting it from before it can
// come, takes a picture of the window and quits through the typed "/quit" and its question.
// The test reads how far each script came and the pictures: the window's message box draws the
// lines in its bottom rows, the join's system line above them and nothing higher. The pictures
// are copied to <build>/screenshots/. Each instance runs the front end drawn by OpenGL through
// EGL in a user folder of its own.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/onlineservice.h"
#include "support/programinstance.h"
#include "support/stagepicture.h"
#include "support/tempfolder.h"

namespace
{
namespace stdfs = std::filesystem;

// A generous bound on the whole run (nothing is timed).
constexpr auto kChatRunBound = std::chrono::seconds(300);

struct ChatInstance
{
    std::string name;    // the user it logs in as, and its picture's suffix
    std::string script;  // below data/
    stdfs::path user;
    stdfs::path output;
    pid_t pid = 0;
    int exitCode = -2;  // -1 ended by a signal, -2 killed at the bound
};

std::string ChatTrace(const ChatInstance& instance)
{
    return testsupport::ReadFile((instance.user / "AFL2/Logfiles/trace.txt").string());
}

// The instance's output and its trace lines of the UI script and the front end.
std::string ChatReport(const std::vector<ChatInstance>& instances,
                       const testsupport::OnlineServiceProcess& service)
{
    std::string report = "service:\n" + service.Output();
    for (const ChatInstance& instance : instances)
    {
        report += "\n" + instance.name + " printed:\n" +
                  testsupport::ReadFile(instance.output.string()) + "\n" + instance.name +
                  " trace:\n";
        const std::string trace = ChatTrace(instance);
        size_t start = 0;
        while (start < trace.size())
        {
            const size_t end = std::min(trace.find('\n', start), trace.size());
            const std::string line = trace.substr(start, end - start);
            if (line.find("UI --") != std::string::npos || line.find("Chat") != std::string::npos)
            {
                report += line + "\n";
            }
            start = end + 1;
        }
    }
    return report;
}

// Reaps the instances as they end; those still running at the bound are killed.
void AwaitChatInstances(std::vector<ChatInstance>& instances,
                        std::chrono::steady_clock::time_point deadline)
{
    for (ChatInstance& instance : instances)
    {
        testsupport::AwaitProgram(instance.pid, instance.exitCode, deadline);
    }
}

TEST(ChatProgramsTest, TwoPlayersInOneChannelSeeEachOthersLineEscaped)
{
    testsupport::TempFolder folder;
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"),
                                              std::string(AFL2_DATA_DIR) + "/online/seed.txt");
    ASSERT_TRUE(service.Start()) << service.Output();

    std::vector<ChatInstance> instances(2);
    instances[0].name = "alice";
    instances[1].name = "bob";
    for (ChatInstance& instance : instances)
    {
        instance.script = "scripts/chat_channel_" + instance.name + ".lua";
        instance.user = folder.File(instance.name);
        instance.output = folder.File(instance.name + ".log");
        folder.Write(instance.name + "/AFL2/Settings/configuration.lua",
                     "-- Game settings, written by the game.\nSettings =\n{\n\tvsync = 1,\n}\n");
    }
    const auto spawn = [&service](ChatInstance& instance)
    {
        return testsupport::SpawnProgram(
            AFL2_PROGRAM,
            {"-dev", "-uiscript", instance.script, "-render", "gl", "-onlineservice",
             "127.0.0.1:" + std::to_string(service.Port()), "-onlineuser", instance.name,
             "-frontendframes", "0"},
            AFL2_DATA_DIR, instance.user, instance.output, instance.pid);
    };
    // Bob starts once alice made the channel, so that his "/join Quills" finds it.
    ASSERT_TRUE(spawn(instances[0]));
    const std::string made = "SteamJoinChannelByNameAsyncJob::Process: CreateLobby returned 1/OK";
    const auto bound = std::chrono::steady_clock::now() + kChatRunBound;
    while (ChatTrace(instances[0]).find(made) == std::string::npos &&
           std::chrono::steady_clock::now() < bound &&
           testsupport::ProgramRunning(instances[0].pid, instances[0].exitCode))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const bool channelMade = ChatTrace(instances[0]).find(made) != std::string::npos;
    if (channelMade)
    {
        EXPECT_TRUE(spawn(instances[1]));
    }
    AwaitChatInstances(instances, bound);
    const std::string report = ChatReport(instances, service);
    ASSERT_TRUE(channelMade) << report;

    // Both scripts ran to their end: each saw the other in the channel and the other's line
    // escaped, and the typed "/quit" ended the program.
    for (const ChatInstance& instance : instances)
    {
        EXPECT_EQ(instance.exitCode, 0) << instance.name << "\n" << report;
        EXPECT_NE(ChatTrace(instance).find("UI -- script " + instance.script + ": "),
                  std::string::npos);
        EXPECT_NE(ChatTrace(instance).find(" steps run"), std::string::npos)
            << instance.name << "\n"
            << report;
    }

    // Each small chat window (its message box at 608, 480 on the stage, rows of 20 pixels
    // from 484 down) draws the two players' lines (the service hands each sender his own line
    // too) in its two bottom rows, each with its sender's name, in the screens' white; above
    // them the system line of the join, which has no sender, and nothing in the rows above.
    const stdfs::path copies =
        stdfs::path(AFL2_PROGRAM).parent_path().parent_path() / "screenshots";
    std::error_code ignored;
    stdfs::create_directories(copies, ignored);
    constexpr uint32_t kText = 0xF2F2F2;
    for (const ChatInstance& instance : instances)
    {
        const std::string name = "chat_channel_" + instance.name;
        stdfs::copy_file(instance.user / "AFL2/Screenshots" / (name + ".png"),
                         copies / (name + ".png"), stdfs::copy_options::overwrite_existing,
                         ignored);
        const std::optional<pm::PNGImage> picture =
            testsupport::ReadStagePicture(instance.user, name);
        ASSERT_TRUE(picture.has_value()) << name;
        for (int row = 0; row < 8; ++row)
        {
            const float top = 484.0f + 20.0f * static_cast<float>(row);
            const size_t sender =
                testsupport::CountStageColour(*picture, {612, top, 684, top + 20}, kText);
            const size_t text =
                testsupport::CountStageColour(*picture, {688, top, 848, top + 20}, kText);
            EXPECT_EQ(sender > 20, row >= 6) << name << " row " << row << ": " << sender;
            EXPECT_EQ(text > 20, row >= 5) << name << " row " << row << ": " << text;
        }
    }
}
}  // namespace
