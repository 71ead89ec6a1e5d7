#pragma once

// Running the program in tests that need several machines on 127.0.0.1: a UDP port nobody
// listens on, the program started in a folder with its own user folder (XDG_DATA_HOME) and
// its output in a file, waited for (killed at a bound), and the lines of what it wrote.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport
{
// A loopback UDP port no one listens on now (a host takes it a moment later); 0 when none.
inline uint16_t FreeUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0)
    {
        close(fd);
    }
    return port;
}

// Starts `program` with `words` after its name, in the folder `workingFolder`, with the
// caller's environment but XDG_DATA_HOME set to `userFolder`, stdout and stderr into
// `output`. False (pid 0) when it could not be started.
inline bool SpawnProgram(const char* program, std::vector<std::string> words,
                         const std::filesystem::path& workingFolder,
                         const std::filesystem::path& userFolder,
                         const std::filesystem::path& output, pid_t& pid)
{
    words.insert(words.begin(), program);
    std::vector<char*> args;
    args.reserve(words.size() + 1);
    for (std::string& word : words)
    {
        args.push_back(word.data());
    }
    args.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        if (std::strncmp(*entry, "XDG_DATA_HOME=", 14) != 0)
        {
            variables.emplace_back(*entry);
        }
    }
    variables.push_back("XDG_DATA_HOME=" + userFolder.string());
    std::vector<char*> env;
    env.reserve(variables.size() + 1);
    for (std::string& variable : variables)
    {
        env.push_back(variable.data());
    }
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const bool started =
        posix_spawn(&pid, program, &actions, nullptr, args.data(), env.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
    {
        pid = 0;
    }
    return started;
}

// Whether the program started as `pid` still runs. Once it has ended, `pid` becomes 0 and
// `exitCode` its exit code (-1 when a signal ended it).
inline bool ProgramRunning(pid_t& pid, int& exitCode)
{
    int status = 0;
    if (pid != 0 && waitpid(pid, &status, WNOHANG) == pid)
    {
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid = 0;
    }
    return pid != 0;
}

// Waits until the program ends (ProgramRunning); one still running at `deadline` is killed,
// its exit code left as it was.
inline void AwaitProgram(pid_t& pid, int& exitCode, std::chrono::steady_clock::time_point deadline)
{
    while (ProgramRunning(pid, exitCode) && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (pid != 0)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
}

// The lines of `text` that hold `part`, each with its line end.
inline std::string LinesWith(const std::string& text, const std::string& part)
{
    std::string lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        if (text.substr(start, end - start).find(part) != std::string::npos)
        {
            lines += text.substr(start, end - start) + "\n";
        }
        start = end + 1;
    }
    return lines;
}
}  // namespace testsupport
