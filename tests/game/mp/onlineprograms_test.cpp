// Two program instances log in to the online service (bin/afl2online) as alice and bob, friends
// in the sample seed, and each sees the other online in this game. The service is killed and
// started again on its port and data folder: both see the connection drop, come back, log in
// again and re-select their profiles. Alice's survival progress file, put in her remote storage
// through the service's protocol before the instances start, is read by her instance after the
// service's return, as its survival progress is loaded at each login. Each instance runs the
// front end (its frames paced by vertical sync) in a user folder of its own.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/crc.h"
#include "services/afl2online/rawclient.h"
#include "support/onlineservice.h"
#include "support/programinstance.h"
#include "support/tempfolder.h"

namespace
{
using namespace onlinetest;

// Front-end frames of each instance: at the 60 frames a second vertical sync paces, about 25 s,
// well past the sequence below on a loaded machine.
constexpr const char* kFrontEndFrames = "1500";
constexpr auto kStepBound = std::chrono::seconds(30);

// The survival progress file as the program keeps it in remote storage: the payload's length,
// the payload, the checksum's length (4) and the CRC-32 of the payload.
std::string ProgressFile(const std::string& payload)
{
    std::string file;
    auto put = [&file](uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            file.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    };
    put(static_cast<uint32_t>(payload.size()));
    file += payload;
    put(4);
    put(CRC32Update(0, payload.data(), payload.size()));
    return file;
}

struct Instance
{
    std::string name;     // the user it logs in as
    std::string persona;  // the name its friend sees
    std::string user;     // its user folder
    std::string output;
    pid_t pid = 0;
    int exitCode = -2;  // -1: ended by a signal; -2: still running at the bound
};

std::string TraceOf(const Instance& instance)
{
    return testsupport::ReadFile(instance.user + "/AFL2/Logfiles/trace.txt");
}

// Where `text` appears in the instance's trace at or after `from`; npos when it does not.
size_t Find(const Instance& instance, const std::string& text, size_t from = 0)
{
    return TraceOf(instance).find(text, from);
}

// Waits until every instance's trace holds its own line (`line(instance)`) after `from`
// (one offset per instance, moved to the line found); false at the bound.
template <typename Line>
bool WaitForLines(std::vector<Instance>& instances, std::vector<size_t>& from, Line line)
{
    const auto deadline = std::chrono::steady_clock::now() + kStepBound;
    while (std::chrono::steady_clock::now() < deadline)
    {
        bool all = true;
        for (size_t i = 0; i < instances.size(); ++i)
        {
            const size_t at = Find(instances[i], line(instances[i]), from[i]);
            all = all && at != std::string::npos;
        }
        if (all)
        {
            for (size_t i = 0; i < instances.size(); ++i)
            {
                from[i] = Find(instances[i], line(instances[i]), from[i]);
            }
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void WaitAll(std::vector<Instance>& instances)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    for (Instance& instance : instances)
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

std::string Report(const std::vector<Instance>& instances,
                   const testsupport::OnlineServiceProcess& service)
{
    std::string report = "service:\n" + service.Output();
    for (const Instance& instance : instances)
    {
        report += "\n" + instance.name + " output:\n" + testsupport::ReadFile(instance.output) +
                  "\n" + instance.name + " trace (online lines):\n";
        const std::string trace = TraceOf(instance);
        size_t start = 0;
        while (start < trace.size())
        {
            size_t end = trace.find('\n', start);
            end = end == std::string::npos ? trace.size() : end;
            const std::string line = trace.substr(start, end - start);
            if (line.find("Online") != std::string::npos ||
                line.find("SteamLoginService") != std::string::npos ||
                line.find("BastionManager -- Load UserTitleData") != std::string::npos)
            {
                report += line + "\n";
            }
            start = end + 1;
        }
    }
    return report;
}

TEST(OnlineProgramsTest, TwoInstancesSeeEachOtherLoseTheServiceAndComeBack)
{
    testsupport::TempFolder folder;
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"),
                                              std::string(AFL2_DATA_DIR) + "/online/seed.txt");
    ASSERT_TRUE(service.Start()) << service.Output();

    // Alice's progress file, written as alice before her instance logs in.
    const std::string progress = ProgressFile("the survivors' progress");
    {
        RawClient client;
        ASSERT_TRUE(client.Connect(service.Port()));
        const std::optional<HelloAnswer> hello = client.Login("alice");
        ASSERT_TRUE(hello.has_value());
        ASSERT_EQ(hello->result, CallResult::OK);
        const auto written = client.Call<FileAnswer>(
            FrameKind::FileWrite, FileWriteRequest{"Bastion.sav", 0, true, progress});
        ASSERT_TRUE(written.has_value());
        ASSERT_EQ(written->result, FileResult::OK);
    }

    std::vector<Instance> instances(2);
    instances[0].name = "alice";
    instances[0].persona = "Alice";
    instances[1].name = "bob";
    instances[1].persona = "Bob";
    for (Instance& instance : instances)
    {
        instance.user = folder.File(instance.name);
        instance.output = folder.File(instance.name + ".log");
        folder.Write(instance.name + "/AFL2/Settings/configuration.lua",
                     "-- Game settings, written by the game.\nSettings =\n{\n\tvsync = 1,\n}\n");
        ASSERT_TRUE(testsupport::SpawnProgram(
            AFL2_PROGRAM,
            {"-onlineservice", "127.0.0.1:" + std::to_string(service.Port()), "-onlineuser",
             instance.name, "-frontendframes", kFrontEndFrames},
            AFL2_DATA_DIR, instance.user, instance.output, instance.pid));
    }
    const auto friendOf = [&instances](const Instance& instance) -> const Instance&
    { return &instance == &instances[0] ? instances[1] : instances[0]; };

    // Both log in, and each sees the other playing this game.
    std::vector<size_t> at(instances.size(), 0);
    ASSERT_TRUE(WaitForLines(
        instances, at,
        [](const Instance& instance)
        { return "NET -- Online: logged in as " + instance.persona + " (Steam id 7656119"; }))
        << Report(instances, service);
    std::vector<size_t> seen(instances.size(), 0);
    ASSERT_TRUE(WaitForLines(instances, seen,
                             [&friendOf](const Instance& instance) {
                                 return "NET -- Online: friend " + friendOf(instance).persona +
                                        " seen online in this game";
                             }))
        << Report(instances, service);
    // Alice's instance loaded her progress file from remote storage; Bob has none.
    const auto deadline = std::chrono::steady_clock::now() + kStepBound;
    while (Find(instances[0], "BastionManager -- Load UserTitleData Success.") ==
               std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(Find(instances[0], "BastionManager -- Load UserTitleData Success."),
              std::string::npos)
        << Report(instances, service);

    // The service dies: both lose it.
    service.Kill();
    at = seen;
    ASSERT_TRUE(WaitForLines(instances, at,
                             [](const Instance&)
                             { return std::string("NET -- Online: disconnected ("); }))
        << Report(instances, service);

    // It comes back on its port and folder: both reconnect, log in again and re-select their
    // profiles; alice's file is read again and each sees the other again.
    ASSERT_TRUE(service.Restart()) << service.Output();
    std::vector<size_t> back = at;
    ASSERT_TRUE(WaitForLines(
        instances, back,
        [](const Instance& instance)
        { return "NET -- Online: reconnected, profile " + instance.persona + " re-selected"; }))
        << Report(instances, service);
    std::vector<size_t> relogin = at;
    ASSERT_TRUE(WaitForLines(instances, relogin,
                             [](const Instance& instance)
                             { return "NET -- Online: logged in as " + instance.persona + " ("; }))
        << Report(instances, service);
    std::vector<size_t> seenAgain = at;
    EXPECT_TRUE(WaitForLines(instances, seenAgain,
                             [&friendOf](const Instance& instance) {
                                 return "NET -- Online: friend " + friendOf(instance).persona +
                                        " seen online in this game";
                             }))
        << Report(instances, service);
    WaitAll(instances);
    EXPECT_NE(Find(instances[0], "BastionManager -- Load UserTitleData Success.", back[0]),
              std::string::npos)
        << Report(instances, service);
    EXPECT_EQ(Find(instances[1], "BastionManager -- Load UserTitleData Success."),
              std::string::npos);
    for (const Instance& instance : instances)
    {
        EXPECT_EQ(instance.exitCode, 0) << instance.name << "\n" << Report(instances, service);
    }

    // The file is still the one written before the kill.
    {
        RawClient client;
        ASSERT_TRUE(client.Connect(service.Port()));
        ASSERT_TRUE(client.Login("alice").has_value());
        const auto read = client.Call<FileReadAnswer>(FrameKind::FileRead,
                                                      FileReadRequest{"bastion.sav", 0, 4096});
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->result, FileResult::OK);
        EXPECT_EQ(read->bytes, progress);
    }
    EXPECT_EQ(service.Stop(), 0) << service.Output();
}
}  // namespace
