// A stand-in for the external downloader, started by the downloader link's tests. It serves
// the socket "downloadManagerPipe" in the user storage folder (found as the game finds it, from
// XDG_DATA_HOME), accepts one connection and answers its messages as a script says, then ends
// when the game closes the connection.
//
//   fake_downloader <application name>
//   AFL2_FAKE_DOWNLOADER_SCRIPT  the script: lines "PREFIX<tab>REPLY"; a message that starts
//                                with PREFIX is answered with REPLY, "$MSG" replaced by the
//                                message. Without it the program ends at once (exit 3).
//   AFL2_FAKE_DOWNLOADER_LOG     appends "arg <application name>", each message received, and
//                                "end <exit code>" once served.
//
// Exit codes: 0 after the game closed the connection, 2 when nobody connected or spoke within
// 10 s, 3 without a script, 4 when the socket could not be served.

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "downloaderwire.h"
#include "engine/platform/file.h"

namespace
{
constexpr int kWaitMilliseconds = 10000;

struct Rule
{
    std::string prefix;
    std::string reply;
};

std::vector<Rule> ReadScript(const char* path)
{
    std::vector<Rule> rules;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
        {
            continue;
        }
        rules.push_back(Rule{line.substr(0, tab), line.substr(tab + 1)});
    }
    return rules;
}

std::string Replaced(std::string reply, const std::string& message)
{
    const size_t at = reply.find("$MSG");
    if (at != std::string::npos)
    {
        reply.replace(at, 4, message);
    }
    return reply;
}

bool WaitReadable(int socket)
{
    pollfd watched{socket, POLLIN, 0};
    return poll(&watched, 1, kWaitMilliseconds) == 1;
}
}  // namespace

int main(int argc, char** argv)
{
    const char* scriptPath = std::getenv("AFL2_FAKE_DOWNLOADER_SCRIPT");
    const char* logPath = std::getenv("AFL2_FAKE_DOWNLOADER_LOG");
    std::ofstream log;
    if (logPath != nullptr)
    {
        log.open(logPath, std::ios::app);
        log << "arg " << (argc > 1 ? argv[1] : "") << (argc > 2 ? " (and more)" : "") << "\n"
            << std::flush;
    }
    if (scriptPath == nullptr)
    {
        return 3;
    }
    const std::vector<Rule> rules = ReadScript(scriptPath);

    if (!Plat::File::Setup(argc > 1 ? argv[1] : "AFL2"))
    {
        return 4;
    }
    const std::string path = Plat::File::GetPathUserStorage() + "downloadManagerPipe";
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path))
    {
        return 4;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());
    const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    const mode_t previous = umask(077);  // the socket is created 0600
    const bool bound = listener >= 0 &&
                       bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    umask(previous);
    if (!bound || listen(listener, 1) != 0)
    {
        return 4;
    }
    if (!WaitReadable(listener))
    {
        unlink(path.c_str());
        return 2;
    }
    const int game = accept(listener, nullptr, nullptr);
    int code = 0;
    while (true)
    {
        if (!WaitReadable(game))
        {
            code = 2;
            break;
        }
        std::string message;
        if (!downloaderwire::ReceiveText(game, message, 0))
        {
            break;  // the game closed the connection
        }
        if (log.is_open())
        {
            log << message << "\n" << std::flush;
        }
        for (const Rule& rule : rules)
        {
            if (message.rfind(rule.prefix, 0) == 0)
            {
                downloaderwire::SendText(game, Replaced(rule.reply, message));
            }
        }
    }
    close(game);
    close(listener);
    unlink(path.c_str());
    if (log.is_open())
    {
        log << "end " << code << "\n";
    }
    return code;
}
