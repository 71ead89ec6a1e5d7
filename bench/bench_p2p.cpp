// The lock-step between two processes on 127.0.0.1 over the match stack of the program, beside a
// raw UDP round trip of the same datagram size measured in the same run. A forked child is the
// other machine. Each side is a whole machine of a local-network match: the session manager
// over the Steam transport's UDP socket, the message object, the job driver, the advertisement
// and match objects and the program's set-up; the parent hosts, the child joins it by address,
// and once both hold the description of two stations each runs the peer-to-peer strategy on
// the match. Both run the session manager's passes as soon as their socket is readable.
//
//   lock-step frame   the parent sends its command of a frame and waits until that frame can
//                     be executed; the child sends its own command for the frame once the
//                     parent's arrived, so a frame is a round trip through both stacks
//   raw round trip    a datagram of the size of the frame's command datagram and its echo
//
// The size of the raw datagrams is that of the largest datagram the parent sends in a frame,
// counted over a short lock-step before the benchmarks run. The ratio is printed, never
// asserted.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/gameobj/sync/p2pnetworksynchronization.h"
#include "kits/steam/datagram/udpdatagramendpoint.h"
#include "ratioreporter.h"
#include "rawudpchild.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/listener.h"
#include "shared/network/interfaces/advertisementaccount.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/sessionmanagerimpl.h"
#include "shared/network/steam/steamservice.h"
#include "shared/network/steam/steamtransport.h"
#include "shared/network/transport/transportfactory.h"

namespace
{
using Clock = std::chrono::steady_clock;

constexpr const char16_t* kMatchName = u"bench lock-step";
constexpr auto kPatience = std::chrono::seconds(20);
constexpr int kSizingFrames = 200;

bool WaitReadable(int fd, int timeoutMs)
{
    pollfd waiting{fd, POLLIN, 0};
    return poll(&waiting, 1, timeoutMs) > 0;
}

// The UDP socket of a machine, with the size of every datagram it sent while counting.
class CountingEndpoint final : public SteamKit::DatagramEndpoint
{
public:
    explicit CountingEndpoint(std::unique_ptr<SteamKit::UdpDatagramEndpoint> inner)
        : m_fd(inner->GetDescriptor()), m_inner(std::move(inner))
    {
    }
    SteamKit::DatagramResult Send(const SteamKit::DatagramAddress& to,
                                  std::span<const uint8_t> bytes) override
    {
        if (counting != nullptr)
        {
            counting->push_back(bytes.size());
        }
        return m_inner->Send(to, bytes);
    }
    SteamKit::DatagramResult Receive(std::span<uint8_t> buffer, size_t* size,
                                     SteamKit::DatagramAddress* from) override
    {
        return m_inner->Receive(buffer, size, from);
    }
    SteamKit::DatagramAddress GetBoundAddress() const override
    {
        return m_inner->GetBoundAddress();
    }
    int GetDescriptor() const { return m_fd; }

    std::vector<size_t>* counting = nullptr;  // not owned; null: nothing counted

private:
    int m_fd;
    std::unique_ptr<SteamKit::UdpDatagramEndpoint> m_inner;
};

// Hands every network event to the strategy once there is one.
class StrategyFeed final : public Net::Listener
{
public:
    StrategyFeed() : Net::Listener(Net::EventDelegate(this, &StrategyFeed::OnEvent)) {}
    void OnEvent(const Net::Event& event)
    {
        if (strategy != nullptr)
        {
            ForwardNetworkEventToStrategy(*strategy, event);
        }
    }
    P2PNetworkSynchronization* strategy = nullptr;
};

// One machine of the match. Its events reach the set-up, the match and the strategy through the
// listener registry, as in the program.
class Machine
{
public:
    // No seeks are needed here; a port of this run keeps any from meeting other runs.
    static inline uint16_t g_broadcastPort = 6112;

    explicit Machine(uint64_t user) : m_account(user)
    {
        auto udp = SteamKit::UdpDatagramEndpoint::Open({SteamKit::kLoopbackAddress, 0});
        if (udp == nullptr)
        {
            return;
        }
        auto counted = std::make_unique<CountingEndpoint>(std::move(udp));
        m_socket = counted.get();
        m_fd = counted->GetDescriptor();
        // The manager takes its transport from the factory; this one is made for it alone.
        auto sockets = std::make_shared<std::unique_ptr<Net::SteamService::SocketInterface>>(
            std::make_unique<Net::SteamService::SocketInterface>(std::move(counted), nullptr,
                                                                 g_broadcastPort));
        Net::SetTransportFactory(
            [sockets](Net::Transport::EventHandler* handler, const std::string&,
                      Plat::RecursiveMutex* lock)
            {
                auto transport =
                    std::make_unique<Net::SteamTransport>(handler, std::move(*sockets));
                transport->SetLock(lock);
                return transport;
            });
        m_sessions = std::make_unique<Net::SessionManagerImpl>("", false);
        Net::SetTransportFactory(nullptr);
        Net::MatchServices services;
        services.sessions = m_sessions.get();
        services.messages = &m_messages;
        services.jobs = &m_jobs;
        services.advertisement = &m_ads;
        m_match = std::make_unique<Net::MatchInternal>(services);
        m_ads.SetJobDriver(&m_jobs);
        m_ads.SetAccount(&m_account);
        m_ads.SetMessages(&m_messages);
        m_ads.SetMatch(m_match.get());
        m_setup = std::make_unique<NetworkMatchSetup>(
            NetworkMatchSetup::Stack{&m_ads, m_match.get(), &m_messages, &m_account, {}, {}});
        m_ads.SetEventSink([this](const Net::Event& event) { m_setup->OnAdvertisement(event); });
    }
    ~Machine()
    {
        m_feed.strategy = nullptr;
        m_strategy.reset();
        if (m_match != nullptr)
        {
            m_match->DisconnectAsync();
            for (int pass = 0; pass < 50 && !m_match->IsIdle(); ++pass)
            {
                Pump(2);
            }
            m_jobs.WaitForOwnedJobs();
        }
        m_setup.reset();
        m_match.reset();
        m_sessions.reset();
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    bool IsReady() const { return m_match != nullptr && m_sessions->GetTransport() != nullptr; }
    // "lan://127.0.0.1:PORT".
    std::string Address() const
    {
        return m_sessions->GetTransport()->GetLocalLanAddress()->ToString();
    }
    NetworkMatchSetup& Setup() { return *m_setup; }
    CountingEndpoint& Socket() { return *m_socket; }

    // Waits up to `timeoutMs` for the socket, then one pass of the whole stack; what it sent
    // leaves at once with another pass of the session manager.
    void Pump(int timeoutMs)
    {
        WaitReadable(m_fd, timeoutMs);
        m_sessions->RunPass();
        m_jobs.Step(false);
        m_ads.Process();
        m_match->Process();
        m_setup->Update();
        m_sessions->RunPass();
    }
    // Sends what the session queued now rather than at the next pass.
    void Flush() { m_sessions->RunPass(); }

    // Both machines hold the same description of two stations.
    bool HoldsMatch() const
    {
        const Net::MatchInfo* info = m_match->GetMatchInfo();
        return m_match->IsConnected() && info != nullptr && info->stations.size() == 2;
    }
    // The other station of the description, 0 when it is gone.
    uint64_t RemoteStation() const
    {
        const Net::MatchInfo* info = m_match->GetMatchInfo();
        if (!m_match->IsConnected() || info == nullptr)
        {
            return 0;
        }
        for (const Net::StationInfo& station : info->stations)
        {
            if (!station.isLocal)
            {
                return station.stationID;
            }
        }
        return 0;
    }
    uint64_t LocalStation() const { return m_match->GetSession()->GetLocalPeerId(); }

    // The strategy over this machine's match, with both stations registered.
    P2PNetworkSynchronization& StartStrategy()
    {
        P2PServices services;
        services.messages = &m_messages;
        services.match = m_match.get();
        m_strategy = std::make_unique<P2PNetworkSynchronization>(services);
        m_feed.strategy = m_strategy.get();
        const uint64_t local = LocalStation();
        const uint64_t remote = RemoteStation();
        for (const uint64_t station : {std::min(local, remote), std::max(local, remote)})
        {
            m_strategy->RegisterPeer(station, station == local);
        }
        m_strategy->PushChecksum(1);
        return *m_strategy;
    }

private:
    advertisementtest::TestAccount m_account;
    CountingEndpoint* m_socket = nullptr;  // owned by the transport
    int m_fd = -1;
    std::unique_ptr<Net::SessionManagerImpl> m_sessions;
    Net::MessageInternal m_messages;
    Net::AsyncJobDriver m_jobs;
    Net::AdvertisementInternal m_ads{nullptr};
    std::unique_ptr<Net::MatchInternal> m_match;
    std::unique_ptr<NetworkMatchSetup> m_setup;
    StrategyFeed m_feed;
    std::unique_ptr<P2PNetworkSynchronization> m_strategy;
};

SyncCommand FrameCommand(uint32_t frame)
{
    SyncCommand command;
    command.frame = frame;
    command.items.push_back({0, {1, 2, 3, 4}});
    return command;
}

// The child: joins the parent's match at `address`, then answers every frame of the parent
// with its own command for it, until the parent's station is gone.
[[noreturn]] void RunChild(const std::string& address)
{
    Machine machine(200);
    std::string error;
    if (!machine.IsReady() || !machine.Setup().JoinAddress(address, error))
    {
        _exit(1);
    }
    const auto deadline = Clock::now() + kPatience;
    while (!machine.HoldsMatch())
    {
        if (Clock::now() > deadline || machine.Setup().HasFailed())
        {
            _exit(2);
        }
        machine.Pump(5);
    }
    P2PNetworkSynchronization& strategy = machine.StartStrategy();
    uint32_t frame = 1;
    for (;;)
    {
        if (strategy.GetQueuedChecksumCount() > 0 && strategy.GetLocalQueueLength() == 0 &&
            strategy.GetMaxRemoteQueueLength() > 0)
        {
            strategy.SendSyncCommand(FrameCommand(frame));
            machine.Flush();
        }
        SyncCommand out;
        if (strategy.GetSyncCommand(out))
        {
            strategy.PushChecksum(1);
            ++frame;
            continue;
        }
        if (machine.RemoteStation() == 0)
        {
            _exit(0);
        }
        machine.Pump(1);
    }
}

// The parent's side of a match with a forked child.
struct MatchLink
{
    std::unique_ptr<Machine> machine;
    pid_t child = -1;

    ~MatchLink()
    {
        machine.reset();
        if (child > 0)
        {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
    }
};

// Forks first (the parent has no threads yet), then the parent hosts and tells the child its
// address through a pipe. False when both did not hold the match within the patience.
bool MakeMatchLink(MatchLink& link)
{
    int address[2];
    if (pipe(address) != 0)
    {
        return false;
    }
    link.child = fork();
    if (link.child == 0)
    {
        close(address[1]);
        char text[256] = {};
        size_t got = 0;
        ssize_t part = 0;
        while (got < sizeof(text) - 1 &&
               (part = read(address[0], text + got, sizeof(text) - 1 - got)) > 0)
        {
            got += static_cast<size_t>(part);
        }
        RunChild(text);
    }
    close(address[0]);
    link.machine = std::make_unique<Machine>(100);
    Machine& machine = *link.machine;
    std::string error;
    const bool hosted =
        machine.IsReady() && machine.Setup().Host(false, kMatchName, u"ember_crossing", 2, error);
    const std::string text = hosted ? machine.Address() : std::string();
    const bool told =
        write(address[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(address[1]);
    if (!hosted || !told)
    {
        std::fprintf(stderr, "bench_p2p: no match hosted %s\n", error.c_str());
        return false;
    }
    const auto deadline = Clock::now() + kPatience;
    while (!machine.HoldsMatch() && Clock::now() < deadline && !machine.Setup().HasFailed())
    {
        machine.Pump(5);
    }
    return machine.HoldsMatch();
}

// One lock-step frame of the parent: its command out, then passes until the frame can run.
bool PlayFrame(Machine& machine, P2PNetworkSynchronization& strategy, uint32_t frame)
{
    strategy.SendSyncCommand(FrameCommand(frame));
    machine.Flush();
    SyncCommand out;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!strategy.GetSyncCommand(out))
    {
        if (Clock::now() > deadline)
        {
            return false;
        }
        machine.Pump(1);
    }
    strategy.PushChecksum(1);
    return true;
}

// The first frames, untimed: the first datagrams of a joiner wait for the session's route to
// settle (the first frame takes about half a second).
bool SettleFrames(Machine& machine, P2PNetworkSynchronization& strategy, uint32_t& frame)
{
    for (int i = 0; i < 20; ++i)
    {
        if (!PlayFrame(machine, strategy, frame++))
        {
            return false;
        }
    }
    return true;
}

void BM_LockstepFrameLatency(benchmark::State& state)
{
    MatchLink link;
    if (!MakeMatchLink(link))
    {
        state.SkipWithError("the child did not join the match");
        return;
    }
    P2PNetworkSynchronization& strategy = link.machine->StartStrategy();
    uint32_t frame = 1;
    if (!SettleFrames(*link.machine, strategy, frame))
    {
        state.SkipWithError("the first frames did not come together");
        return;
    }
    for (auto _ : state)
    {
        if (!PlayFrame(*link.machine, strategy, frame++))
        {
            state.SkipWithError("a frame did not come together");
            break;
        }
    }
}
BENCHMARK(BM_LockstepFrameLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The size of the largest datagram the parent sends in a lock-step frame (0: not measured), and
// how many it sends a frame.
struct FrameDatagrams
{
    size_t largest = 0;
    double perFrame = 0.0;
};

FrameDatagrams MeasureFrameDatagrams()
{
    MatchLink link;
    if (!MakeMatchLink(link))
    {
        return {};
    }
    P2PNetworkSynchronization& strategy = link.machine->StartStrategy();
    uint32_t frame = 1;
    if (!SettleFrames(*link.machine, strategy, frame))
    {
        return {};
    }
    std::vector<size_t> sent;
    link.machine->Socket().counting = &sent;
    for (int i = 0; i < kSizingFrames; ++i)
    {
        if (!PlayFrame(*link.machine, strategy, frame++))
        {
            link.machine->Socket().counting = nullptr;
            return {};
        }
    }
    link.machine->Socket().counting = nullptr;
    FrameDatagrams out;
    out.largest = sent.empty() ? 0 : *std::max_element(sent.begin(), sent.end());
    out.perFrame = static_cast<double>(sent.size()) / kSizingFrames;
    return out;
}

FrameDatagrams g_frameDatagrams;

// Raw UDP: the child echoes every datagram.
struct RawLink
{
    std::unique_ptr<SteamKit::UdpDatagramEndpoint> socket;
    RawUdpChild child;
};

bool MakeRawLink(RawLink& link)
{
    const bool started = StartRawUdpChild(
        link.child, [](SteamKit::UdpDatagramEndpoint& socket, const SteamKit::DatagramAddress& from,
                       std::span<const uint8_t> datagram) { socket.Send(from, datagram); });
    link.socket = SteamKit::UdpDatagramEndpoint::Open({SteamKit::kLoopbackAddress, 0});
    return started && link.socket != nullptr;
}

void BM_RawUdpRoundTrip(benchmark::State& state)
{
    RawLink link;
    if (g_frameDatagrams.largest == 0 || !MakeRawLink(link))
    {
        state.SkipWithError(g_frameDatagrams.largest == 0 ? "the frame's datagram was not sized"
                                                          : "no raw link");
        return;
    }
    const std::vector<uint8_t> body(g_frameDatagrams.largest, 7);
    std::vector<uint8_t> buffer(SteamKit::kMaxDatagramSize);
    for (auto _ : state)
    {
        link.socket->Send(link.child.address, body);
        size_t size = 0;
        SteamKit::DatagramAddress from;
        // A lost datagram is not sent again: at most 1 s.
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        while (link.socket->Receive(buffer, &size, &from) != SteamKit::DatagramResult::Ok &&
               Clock::now() < deadline)
        {
            WaitReadable(link.socket->GetDescriptor(), 100);
        }
    }
}
BENCHMARK(BM_RawUdpRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Machine::g_broadcastPort = static_cast<uint16_t>(40000 + getpid() % 10000);
    g_frameDatagrams = MeasureFrameDatagrams();
    if (g_frameDatagrams.largest > 0)
    {
        std::printf(
            "lock-step frame: %.2f datagrams a frame from the host, the largest %zu bytes\n",
            g_frameDatagrams.perFrame, g_frameDatagrams.largest);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio(
        "lock-step", "a frame over the match's session on UDP", "BM_LockstepFrameLatency/real_time",
        "a raw UDP round trip of the frame's datagram", "BM_RawUdpRoundTrip/real_time");
    return 0;
}
