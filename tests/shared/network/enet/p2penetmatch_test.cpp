// The launcher: starts N station processes on 127.0.0.1 and compares what they produced.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Spawns a group of station processes that share one temporary folder, waits for them under a
// common deadline, then checks their exit codes and the files they wrote. Station 0's frame log
// and replay are the reference for the others, so they are read only after every spawned process
// has been reaped.
extern char** environ;

namespace
{
// A file that can't be opened gives an empty string, which then fails the frame count for station
// 0.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs `count` stations for `frames` frames; each exit status, -1 for one that had to be
// killed.
std::vector<int> RunStations(const std::filesystem::path& folder, int count, int frames)
{
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i)
    {
        const std::string index = std::to_string(i);
        const std::string total = std::to_string(count);
        const std::string length = std::to_string(frames);
        const std::string where = folder.string();
        // These pointers borrow from the strings above, which must live until posix_spawn returns;
        // the null entry ends the list.
        std::vector<char*> args = {
            const_cast<char*>(AFL2_P2P_STATION), const_cast<char*>(where.c_str()),
            const_cast<char*>(index.c_str()),    const_cast<char*>(total.c_str()),
            const_cast<char*>(length.c_str()),   nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, AFL2_P2P_STATION, nullptr, nullptr, args.data(), environ) == 0)
        {
            children.push_back(pid);
        }
    }
    std::vector<int> status(children.size(), -1);
    std::vector<bool> finished(children.size(), false);
    // One deadline covers the whole group, not each station.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    size_t open = children.size();
    while (open > 0 && std::chrono::steady_clock::now() < deadline)
    {
        for (size_t i = 0; i < children.size(); ++i)
        {
            int raw = 0;
            // WNOHANG returns 0 while the child still runs. A reaped pid is skipped because the
            // system may reuse it.
            if (!finished[i] && waitpid(children[i], &raw, WNOHANG) == children[i])
            {
                finished[i] = true;
                status[i] = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                --open;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (size_t i = 0; i < children.size(); ++i)
    {
        if (!finished[i])
        {
            kill(children[i], SIGKILL);
            // Collects the killed child so no zombie stays; its status remains -1.
            waitpid(children[i], nullptr, 0);
        }
    }
    if (children.size() != static_cast<size_t>(count))
    {
        // A failed spawn leaves no entry of its own: with one of four failing, the result is three
        // statuses and -2, never four zeros.
        status.push_back(-2);
    }
    return status;
}

TEST(P2PENetMatchTest, TwoAndFourProcessesPlayOneMatchToItsEnd)
{
    for (const int count : {2, 4})
    {
        SCOPED_TRACE(testing::Message() << count << " processes");
        // mkdtemp writes the final name into this array, so it must be writable.
        char pattern[] = "/tmp/afl2_p2p_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::filesystem::path folder = pattern;
        const int frames = 150;
        const std::vector<int> status = RunStations(folder, count, frames);
        EXPECT_EQ(status, std::vector<int>(static_cast<size_t>(count), 0));

        const std::string frames0 = ReadAll(folder / "frames.0");
        const std::string replay0 = ReadAll(folder / "replay.0");
        EXPECT_EQ(std::count(frames0.begin(), frames0.end(), '\n'), frames);
        // For 150 frames the replay must exceed 2400 bytes.
        EXPECT_GT(replay0.size(), static_cast<size_t>(frames) * 16);
        for (int i = 1; i < count; ++i)
        {
            const std::string index = std::to_string(i);
            EXPECT_EQ(ReadAll(folder / ("frames." + index)), frames0) << "station " << i;
            EXPECT_TRUE(ReadAll(folder / ("replay." + index)) == replay0) << "station " << i;
        }
        std::filesystem::remove_all(folder);
    }
}
}  // namespace
