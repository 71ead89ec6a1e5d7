// afl2online: the online service of the program's Steam kit, on this machine only.
//
//   afl2online --listen 127.0.0.1:PORT --data DIR [--seed FILE] [--http-port PORT|off]
//              [--cut-after BYTES]
//
// Port 0 takes a free port. Once listening it prints "afl2online: listening tcp
// 127.0.0.1:PORT", then the lines of its UDP port and of its HTTP side ("listening http", on
// the listen address, a free port unless --http-port names one; "off": none), and writes the
// TCP port to DIR/ports. SIGTERM (or SIGINT) closes the database and ends it with exit code 0.
// A bad command line or a listen address outside 127.0.0.0/8 ends it with exit code 2, a
// service that cannot start (database, seed file, port) with 1. --cut-after is a test switch:
// every file transfer of the HTTP side closes its connection after that many body bytes.

#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "services/afl2online/clock.h"
#include "services/afl2online/onlineservice.h"

namespace
{
volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int)
{
    g_stop = 1;
}

int Usage(const char* problem)
{
    std::fprintf(stderr,
                 "afl2online: %s\nusage: afl2online --listen 127.0.0.1:PORT --data DIR "
                 "[--seed FILE] [--http-port PORT|off] [--cut-after BYTES]\n",
                 problem);
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    Afl2Online::ServiceOptions options;
    std::string httpPort;
    std::string cutAfter;
    for (int i = 1; i < argc; ++i)
    {
        const std::string word = argv[i];
        if (i + 1 >= argc || (word != "--listen" && word != "--data" && word != "--seed" &&
                              word != "--http-port" && word != "--cut-after"))
        {
            return Usage(("unknown or incomplete argument \"" + word + "\"").c_str());
        }
        std::string& target = word == "--listen"      ? options.listen
                              : word == "--data"      ? options.dataFolder
                              : word == "--seed"      ? options.seedFile
                              : word == "--http-port" ? httpPort
                                                      : cutAfter;
        if (!target.empty())
        {
            return Usage(("\"" + word + "\" given twice").c_str());
        }
        target = argv[++i];
        if (target.empty())
        {
            return Usage(("\"" + word + "\" needs a value").c_str());
        }
    }
    if (options.listen.empty() || options.dataFolder.empty())
    {
        return Usage("--listen and --data are needed");
    }
    uint32_t address = 0;
    uint16_t port = 0;
    std::string error;
    if (!Afl2Online::ParseListenAddress(options.listen, address, port, error))
    {
        return Usage(error.c_str());
    }
    if (httpPort == "off")
    {
        options.httpPort.reset();
    }
    else if (!httpPort.empty())
    {
        uint16_t value = 0;
        if (!Afl2Online::ParsePort(httpPort, value))
        {
            return Usage(("the HTTP port \"" + httpPort + "\" is not 0 to 65535 or off").c_str());
        }
        options.httpPort = value;
    }
    if (!cutAfter.empty())
    {
        uint64_t bytes = 0;
        const char* end = cutAfter.data() + cutAfter.size();
        const auto [stop, problem] = std::from_chars(cutAfter.data(), end, bytes);
        if (cutAfter[0] < '0' || cutAfter[0] > '9' || problem != std::errc() || stop != end)
        {
            return Usage(("the byte count \"" + cutAfter + "\" is not a decimal number").c_str());
        }
        options.cutAfterBytes = bytes;
    }

    struct sigaction action
    {
    };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Afl2Online::SystemClock clock;
    Afl2Online::OnlineService service(clock);
    if (!service.Start(options, error))
    {
        std::fprintf(stderr, "afl2online: %s\n", error.c_str());
        return 1;
    }
    std::printf("afl2online: listening tcp 127.0.0.1:%u\n",
                static_cast<unsigned>(service.GetPort()));
    std::printf("afl2online: listening udp 127.0.0.1:%u\n",
                static_cast<unsigned>(service.GetUdpPort()));
    if (service.GetHttpPort() != 0)
    {
        std::printf("afl2online: listening http 127.0.0.1:%u\n",
                    static_cast<unsigned>(service.GetHttpPort()));
    }
    std::fflush(stdout);
    while (g_stop == 0)
    {
        service.RunOnce(100);
    }
    service.Stop();
    std::fprintf(stderr, "afl2online: stopped\n");
    return 0;
}
