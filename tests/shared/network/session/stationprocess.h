/*
 * Runs a child program with its standard output on a pipe and gathers that output in one growing
 * string. There is no background reader: text arrives only while WaitForLine or Wait runs, and
 * Output and Result show what those calls have read so far. Wait also reaps the process and drains
 * the pipe, so call it before Result when the last lines matter.
 */
#pragma once

// One session station process (afl2_session_station) of a multi-process test: started with its
// arguments, its standard output read line by line as it goes, waited for or killed by its pid.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace sessiontest
{
class StationProcess
{
public:
    using Clock = std::chrono::steady_clock;

    explicit StationProcess(std::vector<std::string> arguments)
    {
        // The program path becomes argv[0]. It goes in before the pointers below are taken, since
        // an insertion moves the strings.
        arguments.insert(arguments.begin(), AFL2_SESSION_STATION);
        std::vector<char*> argv;
        for (std::string& word : arguments)
        {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        int ends[2];
        if (pipe(ends) != 0)
        {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        posix_spawn_file_actions_addclose(&actions, ends[1]);
        const bool started =
            posix_spawn(&m_pid, AFL2_SESSION_STATION, &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its copy of the write end, or the pipe would never report its end
        // and the drain in Wait would not finish.
        close(ends[1]);
        if (!started)
        {
            m_pid = 0;
            close(ends[0]);
            return;
        }
        // Non-blocking, so that the loop in Read stops once the pipe is empty.
        fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        m_output = ends[0];
    }
    ~StationProcess()
    {
        if (m_pid != 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
        {
            close(m_output);
        }
    }
    StationProcess(const StationProcess&) = delete;
    StationProcess& operator=(const StationProcess&) = delete;

    bool IsStarted() const { return m_pid != 0 || m_exitCode != kRunning; }

    // The rest of the first whole line starting with `prefix`, waiting up to `limit`; nothing
    // when none came.
    std::optional<std::string> WaitForLine(
        const std::string& prefix, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto deadline = Clock::now() + limit;
        for (;;)
        {
            std::istringstream lines(m_text);
            // Reaching eof means the last line has no newline yet, so a half-written "sent 10" is
            // not taken for a whole line.
            for (std::string line; std::getline(lines, line) && !lines.eof();)
            {
                if (line.compare(0, prefix.size(), prefix) == 0)
                {
                    return line.substr(prefix.size());
                }
            }
            // With a limit of zero this gives up before reading, so only text already gathered is
            // searched.
            if (m_output < 0 || Clock::now() >= deadline)
            {
                return std::nullopt;
            }
            Read(20);
        }
    }

    // Waits for the process to end (killing it after `limit`); its exit code, -1 when a signal
    // ended it.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(40))
    {
        const auto deadline = Clock::now() + limit;
        while (m_pid != 0 && Clock::now() < deadline)
        {
            // Reading while waiting keeps the pipe from filling up, which would block the child in
            // its write.
            Read(20);
            Reap(false);
        }
        if (m_pid != 0)
        {
            kill(m_pid, SIGKILL);
            Reap(true);
        }
        // The process has ended, but its last output may still be in the pipe.
        while (m_output >= 0)
        {
            Read(0);
        }
        return m_exitCode;
    }

    void Kill(int signal) const
    {
        if (m_pid != 0)
        {
            kill(m_pid, signal);
        }
    }

    // The fields of the "result" line (key=value words); empty when it printed none.
    std::map<std::string, std::string> Result()
    {
        std::map<std::string, std::string> fields;
        std::istringstream words(
            WaitForLine("result ", std::chrono::milliseconds(0)).value_or(std::string()));
        for (std::string word; words >> word;)
        {
            const size_t equals = word.find('=');
            if (equals != std::string::npos)
            {
                fields[word.substr(0, equals)] = word.substr(equals + 1);
            }
        }
        return fields;
    }

    const std::string& Output() const { return m_text; }

private:
    // Distinct from exit codes (0 to 255) and from the -1 for a signal; Wait also returns it when
    // the process never started.
    static constexpr int kRunning = -2;

    void Read(int waitMs)
    {
        if (m_output < 0)
        {
            return;
        }
        pollfd waiting{m_output, POLLIN, 0};
        poll(&waiting, 1, waitMs);
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(m_output, buffer, sizeof(buffer))) > 0)
        {
            m_text.append(buffer, static_cast<size_t>(got));
        }
        // Zero is the end of the pipe; -1, as when nothing is there yet, leaves it open.
        if (got == 0)
        {
            close(m_output);
            m_output = -1;
        }
    }
    void Reap(bool block)
    {
        int raw = 0;
        if (m_pid != 0 && waitpid(m_pid, &raw, block ? 0 : WNOHANG) == m_pid)
        {
            m_exitCode = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            // Once reaped, the pid may be reused, so clearing it keeps Kill and the destructor
            // from signalling another process.
            m_pid = 0;
        }
    }

    pid_t m_pid = 0;
    int m_output = -1;
    int m_exitCode = kRunning;
    std::string m_text;
};
}  // namespace sessiontest
