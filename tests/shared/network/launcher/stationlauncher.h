#pragma once

// Starts station processes of a test match on 127.0.0.1 and waits for them, reading what each
// prints on its standard output as it goes; one station can be killed (SIGKILL) as soon as it
// reports a given frame.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kits/steam/datagram/udpdatagramendpoint.h"

extern char** environ;

namespace launchertest
{
inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// The station id of the station with that index, in the hex form of its result file: the
// session's peer id, which the station writes to "station.<index>" once its match starts
// (empty before).
inline std::string StationText(const std::filesystem::path& folder, int index)
{
    return ReadAll(folder / ("station." + std::to_string(index)));
}

// While it lives, the stations this process starts use a broadcast port of this machine that
// no other run uses for their local-network list (the socket layer's variable
// "AFL2_LAN_PORT"). A machine that refuses a bind to 127.255.255.255 gives none (IsHad false,
// the reason in GetError).
class OwnBroadcastPort
{
public:
    static constexpr const char* kVariable = "AFL2_LAN_PORT";

    OwnBroadcastPort()
    {
        auto probe =
            SteamKit::UdpDatagramEndpoint::Open({SteamKit::kLoopbackBroadcastAddress, 0}, &m_error);
        if (probe != nullptr)
        {
            setenv(kVariable, std::to_string(probe->GetBoundAddress().port).c_str(), 1);
            m_had = true;
        }
    }
    ~OwnBroadcastPort()
    {
        if (m_had)
        {
            unsetenv(kVariable);
        }
    }
    OwnBroadcastPort(const OwnBroadcastPort&) = delete;
    OwnBroadcastPort& operator=(const OwnBroadcastPort&) = delete;

    bool IsHad() const { return m_had; }
    const std::string& GetError() const { return m_error; }

private:
    bool m_had = false;
    std::string m_error;
};

// The online service's seed of `count` stations: the user "station<index>" of each, as the
// stations log in with "--online PORT".
inline void WriteStationUsers(const std::filesystem::path& seed, int count)
{
    std::ofstream out(seed);
    for (int i = 0; i < count; ++i)
    {
        out << "user station" << i << " \"Station " << i << "\" region=eu\n";
    }
}

struct LaunchPlan
{
    int count = 2;
    int frames = 100;
    std::vector<std::vector<std::string>> options;  // per station, after the fixed arguments
    int victim = -1;                                // the station to kill, -1: none
    long killAtFrame = 0;                           // once it printed a line for this frame
};

struct StationRun
{
    int exitCode = -2;  // -1: ended by a signal; -2: not started or still running at the end
    bool killed = false;
    std::string output;  // its standard output
};

// Runs the plan's stations in `folder`; every station still running after a generous bound is
// killed and keeps exitCode -2.
inline std::vector<StationRun> RunStations(const std::filesystem::path& folder,
                                           const LaunchPlan& plan)
{
    const size_t count = static_cast<size_t>(plan.count);
    std::vector<StationRun> runs(count);
    std::vector<pid_t> pids(count, 0);
    std::vector<int> outputs(count, -1);
    for (size_t i = 0; i < count; ++i)
    {
        std::vector<std::string> words = {AFL2_P2P_STATION, folder.string(), std::to_string(i),
                                          std::to_string(plan.count), std::to_string(plan.frames)};
        if (i < plan.options.size())
        {
            words.insert(words.end(), plan.options[i].begin(), plan.options[i].end());
        }
        std::vector<char*> args;
        for (std::string& word : words)
        {
            args.push_back(word.data());
        }
        args.push_back(nullptr);
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
        {
            continue;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        pid_t pid = 0;
        const bool started =
            posix_spawn(&pid, AFL2_P2P_STATION, &actions, nullptr, args.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (!started)
        {
            close(pipeEnds[0]);
            continue;
        }
        fcntl(pipeEnds[0], F_SETFL, fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
        pids[i] = pid;
        outputs[i] = pipeEnds[0];
    }

    // The latest frame a station printed: the first number of its last complete line.
    const auto latestFrame = [](const std::string& output)
    {
        const size_t end = output.rfind('\n');
        if (end == std::string::npos)
        {
            return -1L;
        }
        const size_t begin = output.rfind('\n', end - 1);
        return std::atol(output.c_str() + (begin == std::string::npos || end == 0 ? 0 : begin + 1));
    };

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    size_t open = 0;
    for (const pid_t pid : pids)
    {
        open += pid != 0 ? 1 : 0;
    }
    while (open > 0 && std::chrono::steady_clock::now() < deadline)
    {
        std::vector<pollfd> waiting;
        for (const int fd : outputs)
        {
            if (fd >= 0)
            {
                waiting.push_back({fd, POLLIN, 0});
            }
        }
        poll(waiting.data(), waiting.size(), 20);
        for (size_t i = 0; i < count; ++i)
        {
            char buffer[4096];
            ssize_t got = 0;
            while (outputs[i] >= 0 && (got = read(outputs[i], buffer, sizeof(buffer))) > 0)
            {
                runs[i].output.append(buffer, static_cast<size_t>(got));
            }
            if (outputs[i] >= 0 && got == 0)
            {
                close(outputs[i]);
                outputs[i] = -1;
            }
            if (static_cast<int>(i) == plan.victim && pids[i] != 0 && !runs[i].killed &&
                latestFrame(runs[i].output) >= plan.killAtFrame)
            {
                kill(pids[i], SIGKILL);
                runs[i].killed = true;
            }
            int raw = 0;
            if (pids[i] != 0 && waitpid(pids[i], &raw, WNOHANG) == pids[i])
            {
                runs[i].exitCode = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                pids[i] = 0;
                --open;
            }
        }
    }
    for (size_t i = 0; i < count; ++i)
    {
        if (pids[i] != 0)
        {
            kill(pids[i], SIGKILL);
            waitpid(pids[i], nullptr, 0);
        }
        if (outputs[i] >= 0)
        {
            close(outputs[i]);
        }
    }
    return runs;
}
}  // namespace launchertest
