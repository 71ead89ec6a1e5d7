#pragma once

// Helpers of the debug library's tests: scratch folders, file reading and child processes for
// paths that end the process.

#include <sys/wait.h>
#include <unistd.h>
#include "support/tempfolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace dbtest
{
using TempFolder = testsupport::TempFolder;

using testsupport::ReadFile;

inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// Runs body in a forked child that ends with body's result. Returns the child's exit status
// (0..255), or 1000 + the signal that killed it.
inline int RunInChild(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
    {
        return -1;
    }
    if (WIFEXITED(status))
    {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -1;
}

// What the OS keeps of the crash handler's exit code.
inline constexpr int kCrashStatus = -10 & 0xFF;
}  // namespace dbtest
