#pragma once

// The real online service program (bin/afl2online) for tests that run the program against it:
// started on 127.0.0.1 with its database in a folder the test owns, its port read from the
// line it prints, stopped by its pid. Kill and Restart serve tests of a service that goes away
// and comes back on the same port and folder.
//
//   testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"),
//                                             seedPath);
//   ASSERT_TRUE(service.Start());        // a free port
//   ... connect to 127.0.0.1:service.Port() ...
//   service.Kill();                      // SIGKILL
//   ASSERT_TRUE(service.Restart());      // the same port and data folder
//   EXPECT_EQ(service.Stop(), 0);        // SIGTERM; the exit code

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/programinstance.h"
#include "support/tempfolder.h"

namespace testsupport
{
class OnlineServiceProcess
{
public:
    // `seedFile` may be empty; `extraArguments` go after the others (e.g. "--cut-after", "N").
    // The program's output goes to DATA/afl2online.log.
    OnlineServiceProcess(std::string program, std::string dataFolder, std::string seedFile = "",
                         std::vector<std::string> extraArguments = {})
        : m_program(std::move(program)),
          m_dataFolder(std::move(dataFolder)),
          m_seedFile(std::move(seedFile)),
          m_extraArguments(std::move(extraArguments))
    {
    }
    ~OnlineServiceProcess() { Kill(); }
    OnlineServiceProcess(const OnlineServiceProcess&) = delete;
    OnlineServiceProcess& operator=(const OnlineServiceProcess&) = delete;

    // Starts the service on `port` (0: a free one) and waits up to 10 s for it to listen;
    // false when it did not (Output() tells why).
    bool Start(uint16_t port = 0)
    {
        Kill();
        std::filesystem::create_directories(m_dataFolder);
        std::vector<std::string> words = {"--listen", "127.0.0.1:" + std::to_string(port), "--data",
                                          m_dataFolder};
        if (!m_seedFile.empty())
        {
            words.push_back("--seed");
            words.push_back(m_seedFile);
        }
        words.insert(words.end(), m_extraArguments.begin(), m_extraArguments.end());
        if (!SpawnProgram(m_program.c_str(), words, m_dataFolder, m_dataFolder, LogPath(), m_pid))
        {
            return false;
        }
        const std::string prefix = "afl2online: listening tcp 127.0.0.1:";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const std::string output = Output();
            const size_t at = output.find(prefix);
            const size_t end = at == std::string::npos ? at : output.find('\n', at);
            if (end != std::string::npos)
            {
                m_port = static_cast<uint16_t>(
                    std::stoul(output.substr(at + prefix.size(), end - at - prefix.size())));
                // The lines are written at once; the HTTP side's comes after this one.
                const std::string httpPrefix = "afl2online: listening http 127.0.0.1:";
                const size_t http = output.find(httpPrefix);
                const size_t httpEnd = http == std::string::npos ? http : output.find('\n', http);
                m_httpPort =
                    httpEnd == std::string::npos
                        ? 0
                        : static_cast<uint16_t>(std::stoul(output.substr(
                              http + httpPrefix.size(), httpEnd - http - httpPrefix.size())));
                return true;
            }
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_pid = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Kill();
        return false;
    }
    // Starts it again on the port it had, with the same data folder.
    bool Restart() { return Start(m_port); }

    // SIGTERM, then its exit code (-1 when it was not running or ended by a signal).
    int Stop()
    {
        if (m_pid == 0)
        {
            return -1;
        }
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // SIGKILL: the service ends without closing anything.
    void Kill()
    {
        if (m_pid != 0)
        {
            kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_pid = 0;
        }
    }

    uint16_t Port() const { return m_port; }
    // The port of its HTTP side (the statistics reports); 0 when it printed none.
    uint16_t HttpPort() const { return m_httpPort; }
    pid_t Pid() const { return m_pid; }
    const std::string& DataFolder() const { return m_dataFolder; }
    std::string Output() const { return ReadFile(LogPath()); }

private:
    std::string LogPath() const { return m_dataFolder + "/afl2online.log"; }

    std::string m_program;
    std::string m_dataFolder;
    std::string m_seedFile;
    std::vector<std::string> m_extraArguments;
    pid_t m_pid = 0;
    uint16_t m_port = 0;
    uint16_t m_httpPort = 0;
};
}  // namespace testsupport
