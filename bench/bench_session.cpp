// Peer sessions between two processes on 127.0.0.1 over the Steam transport's UDP sockets, each
// measure beside raw UDP between the same two processes in the same run. A forked child is the
// other machine: it joins the parent's session (or, for the raw references, opens a bare socket)
// and answers. Each side runs the session manager's passes as soon as its socket is readable,
// except in the case that measures the network thread's 20 ms period.
//
//   round trip    a 64-byte reliable message and its echo, beside a raw UDP ping-pong of 64 bytes
//   throughput    batches of 64 reliable 1 KiB messages, each batch answered once it arrived,
//                 beside the same batches as raw UDP datagrams
//   under loss    200 reliable messages a second each way for 2 s with 5 % of the datagrams of
//                 each side lost (the kit's loss switch), beside the same at 0 %: share
//                 delivered within 1.5 s of the end and the 99th percentile of the delay
//
// Goals are printed, never asserted: round trip within 1.5 times the raw one; under loss at
// least 99 % delivered and the 99th percentile under 1 s.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kits/steam/datagram/lossydatagramendpoint.h"
#include "kits/steam/datagram/udpdatagramendpoint.h"
#include "ratioreporter.h"
#include "rawudpchild.h"
#include "shared/network/session/session.h"
#include "shared/network/session/sessionmanagerimpl.h"
#include "shared/network/steam/steamservice.h"
#include "shared/network/steam/steamtransport.h"
#include "shared/network/transport/transportfactory.h"

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int32_t kEchoChannel = 1;    // sent back as it came
constexpr int32_t kStreamChannel = 2;  // counted; every kStreamBatch answered with one byte
constexpr int32_t kLoadChannel = 3;    // stamped with the send time; delays recorded
constexpr int32_t kStartLoadChannel = 4;
constexpr int32_t kReadyChannel = 5;  // the child joined
constexpr size_t kRoundTripBytes = 64;
constexpr size_t kStreamBytes = 1024;
constexpr int kStreamBatch = 64;
constexpr int kLoadRate = 200;
constexpr auto kLoadTime = std::chrono::seconds(2);
constexpr auto kDrainTime = std::chrono::milliseconds(1500);

enum class Pumping
{
    kWhenReadable,
    kThread,  // the session manager's network thread, every 20 ms
};

// Nanoseconds of the system-wide monotonic clock, comparable between the two processes.
uint64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

// A UDP socket on 127.0.0.1 and its descriptor, with the kit's loss switch when `loss` > 0.
struct Socket
{
    std::unique_ptr<SteamKit::DatagramEndpoint> endpoint;
    int fd = -1;
};

Socket OpenSocket(double loss, uint64_t seed)
{
    auto udp = SteamKit::UdpDatagramEndpoint::Open({SteamKit::kLoopbackAddress, 0});
    if (udp == nullptr)
    {
        return {};
    }
    Socket socket;
    socket.fd = udp->GetDescriptor();
    socket.endpoint = std::move(udp);
    if (loss > 0.0)
    {
        socket.endpoint = std::make_unique<SteamKit::LossyDatagramEndpoint>(
            std::move(socket.endpoint), SteamKit::DatagramLoss{loss, seed});
    }
    return socket;
}

bool WaitReadable(int fd, int timeoutMs)
{
    pollfd waiting{fd, POLLIN, 0};
    return poll(&waiting, 1, timeoutMs) > 0;
}

class AcceptAll final : public Net::Session::ConnectionCallback
{
public:
    bool ValidateCustomData(const std::vector<uint8_t>&, uint64_t, uint32_t,
                            Net::SessionReason&) override
    {
        return true;
    }
};

// One machine of the session: a session manager over a Steam transport on its own socket, and
// its one session.
class Station
{
public:
    Station(Socket socket, Pumping pumping) : m_fd(socket.fd), m_pumping(pumping)
    {
        // The manager takes its transport from the factory; this one is made for it alone.
        auto sockets = std::make_shared<std::unique_ptr<Net::SteamService::SocketInterface>>(
            std::make_unique<Net::SteamService::SocketInterface>(std::move(socket.endpoint),
                                                                 nullptr, BroadcastPort()));
        Net::SetTransportFactory(
            [sockets](Net::Transport::EventHandler* handler, const std::string&,
                      Plat::RecursiveMutex* lock)
            {
                auto transport =
                    std::make_unique<Net::SteamTransport>(handler, std::move(*sockets));
                transport->SetLock(lock);
                return transport;
            });
        m_manager = std::make_unique<Net::SessionManagerImpl>("", pumping == Pumping::kThread);
        Net::SetTransportFactory(nullptr);
        m_session = m_manager->RegisterSession();
        if (m_session != nullptr)
        {
            m_session->Initialize(&m_callback);
        }
    }
    ~Station()
    {
        if (m_session != nullptr)
        {
            m_session->Disconnect(Net::SessionReason::Success());
            m_manager->UnregisterSession(m_session);
        }
    }

    bool IsReady() const { return m_session != nullptr && m_manager->GetTransport() != nullptr; }
    std::string Address() const
    {
        return m_manager->GetTransport()->GetLocalLanAddress()->ToString();
    }
    Net::Session& Session() { return *m_session; }

    // Waits up to `timeoutMs` for traffic (the thread's passes, or the socket readable), runs a
    // pass when the station pumps itself and hands every event to `handle`; what the handler
    // sent leaves at once with another pass.
    void Pump(int timeoutMs, const std::function<void(const Net::SessionEvent&)>& handle)
    {
        if (m_pumping == Pumping::kWhenReadable)
        {
            WaitReadable(m_fd, timeoutMs);
            m_manager->RunPass();
        }
        else
        {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        bool any = false;
        while (Net::SessionEventPtr event = m_session->GetEvent())
        {
            if (event->GetType() == Net::SessionEvent::kNewPeerAccepted)
            {
                const auto& accepted = static_cast<const Net::NewPeerAcceptedEventEx&>(*event);
                m_remote = accepted.peer.isLocal ? m_remote : accepted.peer.id;
            }
            handle(*event);
            any = true;
        }
        if (any)
        {
            Flush();
        }
    }

    // Sends what the session queued now rather than at the next pass (the thread's passes send
    // on their own).
    void Flush()
    {
        if (m_pumping == Pumping::kWhenReadable)
        {
            m_manager->RunPass();
        }
    }

    // The other machine's peer id, once it joined; 0 before.
    uint16_t GetRemoteId() const { return m_remote; }

    // No seeks are needed here; a port of this run keeps any from meeting other runs.
    static uint16_t BroadcastPort() { return g_broadcastPort; }
    static inline uint16_t g_broadcastPort = 6112;

private:
    int m_fd;
    Pumping m_pumping;
    AcceptAll m_callback;
    std::unique_ptr<Net::SessionManagerImpl> m_manager;
    Net::Session* m_session = nullptr;
    uint16_t m_remote = 0;
};

// `bytes` bytes that do not compress, so that the session sends what the raw references send.
std::vector<uint8_t> Payload(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    uint32_t state = 12345;
    for (uint8_t& byte : data)
    {
        state = state * 1'103'515'245u + 12'345u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return data;
}

// The 99th percentile of `delays` (ms); 0 when empty.
double Percentile99(std::vector<double> delays)
{
    if (delays.empty())
    {
        return 0.0;
    }
    std::sort(delays.begin(), delays.end());
    return delays[std::min(delays.size() - 1, delays.size() * 99 / 100)];
}

std::vector<uint8_t> Stamped(size_t bytes)
{
    std::vector<uint8_t> data = Payload(bytes);
    const uint64_t now = MonotonicNs();
    std::memcpy(data.data(), &now, sizeof(now));
    return data;
}

double DelayMs(const std::vector<uint8_t>& data)
{
    uint64_t sent = 0;
    if (data.size() < sizeof(sent))
    {
        return 0.0;
    }
    std::memcpy(&sent, data.data(), sizeof(sent));
    return static_cast<double>(MonotonicNs() - sent) / 1e6;
}

// What one side of the load saw.
struct LoadResult
{
    uint32_t sent = 0;
    std::vector<double> delays;  // ms, one per message received in time
};

// Sends kLoadRate stamped messages a second to `peer` for kLoadTime, records the delays of those
// received meanwhile and during the drain.
LoadResult RunLoad(Station& station, uint16_t peer)
{
    LoadResult result;
    const auto start = Clock::now();
    const auto stop = start + kLoadTime;
    const auto end = stop + kDrainTime;
    while (Clock::now() < end)
    {
        const auto now = Clock::now();
        if (now < stop)
        {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
            const auto due = static_cast<uint32_t>(1 + elapsed * kLoadRate / 1000);
            while (result.sent < due)
            {
                station.Session().SendData(peer, kLoadChannel, Net::Session::kReliableSequenced,
                                           Stamped(64));
                ++result.sent;
            }
            station.Flush();
        }
        station.Pump(1,
                     [&](const Net::SessionEvent& event)
                     {
                         if (event.GetType() != Net::SessionEvent::kGameDataReceived)
                         {
                             return;
                         }
                         const auto& data = static_cast<const Net::GameDataReceivedEvent&>(event);
                         if (data.channel == kLoadChannel)
                         {
                             result.delays.push_back(DelayMs(data.data));
                         }
                     });
    }
    return result;
}

// The child: joins the parent's session, then answers until the parent is gone. Its share of a
// load run goes back to the parent through `results`.
[[noreturn]] void RunSessionChild(const std::string& parent, Pumping pumping, double loss,
                                  int results)
{
    Station station(OpenSocket(loss, 2), pumping);
    if (!station.IsReady() || !station.Session().Connect(parent, 0, {'c'}))
    {
        _exit(1);
    }
    int streamed = 0;
    bool load = false;
    bool ready = false;
    for (;;)
    {
        if (!ready && station.Session().GetState() == Net::Session::STATE_CONNECTED &&
            station.Session().GetLocalPeerId() != 0 && station.GetRemoteId() != 0)
        {
            ready = true;
            station.Session().SendData(station.GetRemoteId(), kReadyChannel,
                                       Net::Session::kReliableSequenced, {1});
            station.Flush();
        }
        bool parentGone = false;
        station.Pump(5,
                     [&](const Net::SessionEvent& event)
                     {
                         if (event.GetType() == Net::SessionEvent::kPeerDisconnection ||
                             event.GetType() == Net::SessionEvent::kConnection)
                         {
                             const bool failed =
                                 event.GetType() == Net::SessionEvent::kPeerDisconnection ||
                                 static_cast<const Net::ConnectionEvent&>(event).reason.code !=
                                     Net::SessionReason::kSuccess;
                             parentGone = parentGone || failed;
                             return;
                         }
                         if (event.GetType() != Net::SessionEvent::kGameDataReceived)
                         {
                             return;
                         }
                         const auto& data = static_cast<const Net::GameDataReceivedEvent&>(event);
                         if (data.channel == kEchoChannel)
                         {
                             station.Session().SendData(data.source.id, kEchoChannel,
                                                        Net::Session::kReliableSequenced,
                                                        data.data);
                         }
                         else if (data.channel == kStreamChannel && ++streamed == kStreamBatch)
                         {
                             streamed = 0;
                             station.Session().SendData(data.source.id, kStreamChannel,
                                                        Net::Session::kReliableSequenced, {1});
                         }
                         else if (data.channel == kStartLoadChannel)
                         {
                             // Answered at once, so that the parent's load starts after ours.
                             station.Session().SendData(data.source.id, kStartLoadChannel,
                                                        Net::Session::kReliableSequenced, {1});
                             load = true;
                         }
                     });
        if (parentGone)
        {
            _exit(0);
        }
        if (load)
        {
            const LoadResult result = RunLoad(station, station.GetRemoteId());
            const uint32_t header[2] = {result.sent, static_cast<uint32_t>(result.delays.size())};
            bool written = write(results, header, sizeof(header)) == sizeof(header);
            const size_t bytes = result.delays.size() * sizeof(double);
            written = written &&
                      write(results, result.delays.data(), bytes) == static_cast<ssize_t>(bytes);
            _exit(written ? 0 : 1);
        }
    }
}

// The parent's side of a session with a forked child.
struct SessionLink
{
    std::unique_ptr<Station> station;
    pid_t child = -1;
    int results = -1;  // the child's load results

    ~SessionLink()
    {
        station.reset();
        if (child > 0)
        {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
        if (results >= 0)
        {
            close(results);
        }
    }
};

// Forks first (the parent has no threads yet), then the parent hosts and tells the child its
// address through a pipe. False when the child did not join (and say so) within 10 s.
bool MakeSessionLink(SessionLink& link, Pumping pumping, double loss)
{
    int address[2];
    int results[2];
    if (pipe(address) != 0 || pipe(results) != 0)
    {
        return false;
    }
    link.child = fork();
    if (link.child == 0)
    {
        close(address[1]);
        close(results[0]);
        char text[256] = {};
        size_t got = 0;
        ssize_t part = 0;
        while (got < sizeof(text) - 1 &&
               (part = read(address[0], text + got, sizeof(text) - 1 - got)) > 0)
        {
            got += static_cast<size_t>(part);
        }
        RunSessionChild(text, pumping, loss, results[1]);
    }
    close(address[0]);
    close(results[1]);
    link.results = results[0];
    link.station = std::make_unique<Station>(OpenSocket(loss, 1), pumping);
    const std::string text = link.station->IsReady() ? link.station->Address() : std::string();
    const bool told =
        write(address[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(address[1]);
    if (!told || text.empty() || !link.station->Session().Host(text, 0, {'p'}))
    {
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    bool ready = false;
    while (!ready && Clock::now() < deadline)
    {
        link.station->Pump(
            5,
            [&](const Net::SessionEvent& event)
            {
                ready = ready || (event.GetType() == Net::SessionEvent::kGameDataReceived &&
                                  static_cast<const Net::GameDataReceivedEvent&>(event).channel ==
                                      kReadyChannel);
            });
    }
    return ready && link.station->GetRemoteId() != 0;
}

// Waits until a message arrives on `channel` (at most 5 s: the child may be gone).
void AwaitMessage(Station& station, int32_t channel)
{
    bool back = false;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!back && Clock::now() < deadline)
    {
        station.Pump(
            100,
            [&](const Net::SessionEvent& event)
            {
                back = back ||
                       (event.GetType() == Net::SessionEvent::kGameDataReceived &&
                        static_cast<const Net::GameDataReceivedEvent&>(event).channel == channel);
            });
    }
}

void SessionRoundTrip(benchmark::State& state, Pumping pumping)
{
    SessionLink link;
    if (!MakeSessionLink(link, pumping, 0.0))
    {
        state.SkipWithError("the child did not join");
        return;
    }
    Station& station = *link.station;
    const std::vector<uint8_t> body = Payload(kRoundTripBytes);
    for (auto _ : state)
    {
        station.Session().SendData(station.GetRemoteId(), kEchoChannel,
                                   Net::Session::kReliableSequenced, body);
        station.Flush();
        AwaitMessage(station, kEchoChannel);
    }
}

void BM_SessionRoundTrip(benchmark::State& state)
{
    SessionRoundTrip(state, Pumping::kWhenReadable);
}
BENCHMARK(BM_SessionRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SessionRoundTripThreadPeriod(benchmark::State& state)
{
    SessionRoundTrip(state, Pumping::kThread);
}
BENCHMARK(BM_SessionRoundTripThreadPeriod)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SessionThroughput(benchmark::State& state)
{
    SessionLink link;
    if (!MakeSessionLink(link, Pumping::kWhenReadable, 0.0))
    {
        state.SkipWithError("the child did not join");
        return;
    }
    Station& station = *link.station;
    const std::vector<uint8_t> body = Payload(kStreamBytes);
    for (auto _ : state)
    {
        for (int i = 0; i < kStreamBatch; ++i)
        {
            station.Session().SendData(station.GetRemoteId(), kStreamChannel,
                                       Net::Session::kReliableSequenced, body);
        }
        station.Flush();
        AwaitMessage(station, kStreamChannel);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStreamBatch *
                            static_cast<int64_t>(kStreamBytes));
}
BENCHMARK(BM_SessionThroughput)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Raw UDP: the child echoes 64-byte datagrams and answers every kStreamBatch larger ones.
struct RawLink
{
    Socket socket;
    RawUdpChild child;
};

bool MakeRawLink(RawLink& link)
{
    const bool started = StartRawUdpChild(
        link.child,
        [streamed = 0](SteamKit::UdpDatagramEndpoint& socket, const SteamKit::DatagramAddress& from,
                       std::span<const uint8_t> datagram) mutable
        {
            if (datagram.size() == kRoundTripBytes)
            {
                socket.Send(from, datagram);
            }
            else if (++streamed == kStreamBatch)
            {
                streamed = 0;
                const uint8_t answer = 1;
                socket.Send(from, std::span(&answer, 1));
            }
        });
    link.socket = OpenSocket(0.0, 0);
    return started && link.socket.endpoint != nullptr;
}

// Waits until a datagram arrives (at most 1 s: a lost one is not sent again).
void AwaitDatagram(Socket& socket)
{
    std::vector<uint8_t> buffer(SteamKit::kMaxDatagramSize);
    size_t size = 0;
    SteamKit::DatagramAddress from;
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while (socket.endpoint->Receive(buffer, &size, &from) != SteamKit::DatagramResult::Ok &&
           Clock::now() < deadline)
    {
        WaitReadable(socket.fd, 100);
    }
}

void BM_RawUdpRoundTrip(benchmark::State& state)
{
    RawLink link;
    if (!MakeRawLink(link))
    {
        state.SkipWithError("no raw link");
        return;
    }
    const std::vector<uint8_t> body = Payload(kRoundTripBytes);
    for (auto _ : state)
    {
        link.socket.endpoint->Send(link.child.address, body);
        AwaitDatagram(link.socket);
    }
}
BENCHMARK(BM_RawUdpRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RawUdpThroughput(benchmark::State& state)
{
    RawLink link;
    if (!MakeRawLink(link))
    {
        state.SkipWithError("no raw link");
        return;
    }
    const std::vector<uint8_t> body = Payload(kStreamBytes);
    for (auto _ : state)
    {
        for (int i = 0; i < kStreamBatch; ++i)
        {
            link.socket.endpoint->Send(link.child.address, body);
        }
        AwaitDatagram(link.socket);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStreamBatch *
                            static_cast<int64_t>(kStreamBytes));
}
BENCHMARK(BM_RawUdpThroughput)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reliable delivery both ways at kLoadRate under `loss`; prints the delivered share and the
// 99th percentile of the delay.
void ReportLoad(double loss)
{
    SessionLink link;
    if (!MakeSessionLink(link, Pumping::kWhenReadable, loss))
    {
        std::printf("session under %.0f %% loss: not measured (the child did not join)\n",
                    loss * 100);
        return;
    }
    Station& station = *link.station;
    station.Session().SendData(station.GetRemoteId(), kStartLoadChannel,
                               Net::Session::kReliableSequenced, {1});
    station.Flush();
    AwaitMessage(station, kStartLoadChannel);
    LoadResult ours = RunLoad(station, station.GetRemoteId());
    // The child's half.
    uint32_t header[2] = {};
    LoadResult theirs;
    if (read(link.results, header, sizeof(header)) == sizeof(header))
    {
        theirs.sent = header[0];
        theirs.delays.resize(header[1]);
        const size_t bytes = theirs.delays.size() * sizeof(double);
        size_t got = 0;
        ssize_t part = 0;
        while (got < bytes &&
               (part = read(link.results, reinterpret_cast<char*>(theirs.delays.data()) + got,
                            bytes - got)) > 0)
        {
            got += static_cast<size_t>(part);
        }
        theirs.delays.resize(got / sizeof(double));
    }
    const uint32_t offered = ours.sent + theirs.sent;
    std::vector<double> delays = ours.delays;
    delays.insert(delays.end(), theirs.delays.begin(), theirs.delays.end());
    const double delivered = offered == 0 ? 0.0 : static_cast<double>(delays.size()) / offered;
    std::printf(
        "session under %.0f %% loss, %d reliable messages a second each way: %zu of %u "
        "delivered within %.1f s of the end (%.4f, goal: 0.99), 99th percentile delay %.1f ms "
        "(goal: under 1000)\n",
        loss * 100, kLoadRate, delays.size(), offered,
        std::chrono::duration<double>(kDrainTime).count(), delivered, Percentile99(delays));
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Station::g_broadcastPort = static_cast<uint16_t>(40000 + getpid() % 10000);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("session round trip", "a 64-byte reliable message pumped when readable",
                        "BM_SessionRoundTrip/real_time", "a raw UDP ping-pong",
                        "BM_RawUdpRoundTrip/real_time", 1.5);
    const double threadPeriod = reporter.Time("BM_SessionRoundTripThreadPeriod/real_time");
    if (threadPeriod > 0.0)
    {
        std::printf("session round trip with the network thread's 20 ms period: %.2f ms\n",
                    threadPeriod);
    }
    reporter.PrintRatio("session throughput", "64 reliable 1 KiB messages and their answer",
                        "BM_SessionThroughput/real_time", "the same as raw UDP datagrams",
                        "BM_RawUdpThroughput/real_time");
    ReportLoad(0.0);
    ReportLoad(0.05);
    return 0;
}
