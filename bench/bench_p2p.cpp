// Lock-step over ENet between two processes on 127.0.0.1, beside a raw ENet round trip
// measured in the same run. A forked child is the other station: it echoes raw packets, or runs
// the peer-to-peer strategy in step with the parent. The lock-step case sends a frame and waits
// until that frame can be executed, so its time per frame is the latency of one lock-step frame.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include "game/game/src/gameobj/sync/p2pnetworksynchronization.h"
#include "shared/network/session/networkevents.h"
#include "shared/network/session/networksession.h"
#include "shared/network/transport/enettransport.h"

namespace
{
constexpr uint64_t kParent = 0x100;
constexpr uint64_t kChild = 0x200;
constexpr uint32_t kRawChannel = 0x52415721;  // "RAW!"

std::vector<Net::MatchPlayerInfo> Members()
{
    return {{1, kParent, u"parent"}, {2, kChild, u"child"}};
}

// A linked pair: the parent's transport, and the child's pid.
struct Link
{
    std::unique_ptr<Net::ENetTransport> transport;
    pid_t child = -1;
};

// The child's station: in lock-step mode it runs the strategy as fast as frames come; otherwise
// it sends every raw packet back. It ends when the parent's link is gone.
[[noreturn]] void RunChild(uint16_t parentPort, bool lockstep)
{
    Net::ENetTransport::Settings settings;
    settings.localStation = kChild;
    auto owned = Net::ENetTransport::Create(settings);
    if (owned == nullptr || !owned->Connect(parentPort))
    {
        _exit(1);
    }
    Net::ENetTransport& transport = *owned;
    while (transport.GetLinkedCount() == 0)
    {
        transport.Service(5);
    }
    std::unique_ptr<P2PNetworkSynchronization> sync;
    Net::NetworkSession session(std::move(owned), Members(),
                                [&](const Net::Event& event)
                                {
                                    if (sync != nullptr)
                                    {
                                        ForwardNetworkEventToStrategy(*sync, event);
                                    }
                                });
    session.GetMessages().CreateChannel(kRawChannel, true, true);
    if (lockstep)
    {
        P2PServices services;
        services.messages = &session.GetMessages();
        services.match = &session.GetMatch();
        sync = std::make_unique<P2PNetworkSynchronization>(services);
        sync->RegisterPeer(kParent, false);
        sync->RegisterPeer(kChild, true);
        sync->PushChecksum(1);
    }
    uint32_t frame = 1;
    std::vector<Net::StationLinkEvent> events;
    for (;;)
    {
        if (sync != nullptr)
        {
            transport.Service(0);
            session.Pump();
            if (sync->GetQueuedChecksumCount() > 0 && sync->GetLocalQueueLength() == 0)
            {
                SyncCommand command;
                command.frame = frame;
                command.items.push_back({0, {1, 2, 3, 4}});
                sync->SendSyncCommand(command);
            }
            SyncCommand out;
            if (sync->GetSyncCommand(out))
            {
                sync->PushChecksum(1);
                ++frame;
            }
            if (session.GetMatch().GetRemoteStations().empty())
            {
                _exit(0);
            }
            transport.Service(1);
            continue;
        }
        transport.Service(1);
        events.clear();
        transport.Poll(events);
        for (const Net::StationLinkEvent& event : events)
        {
            if (event.kind == Net::StationLinkEvent::kMessage)
            {
                transport.Send(kParent, event.channel, event.body);
            }
            else if (event.kind == Net::StationLinkEvent::kPeerLost)
            {
                _exit(0);
            }
        }
    }
}

bool MakeLink(Link& link, bool lockstep)
{
    Net::ENetTransport::Settings settings;
    settings.localStation = kParent;
    link.transport = Net::ENetTransport::Create(settings);
    if (link.transport == nullptr)
    {
        return false;
    }
    const uint16_t port = link.transport->GetPort();
    link.child = fork();
    if (link.child == 0)
    {
        link.transport.release();  // the parent's host is not the child's to close
        RunChild(port, lockstep);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (link.transport->GetLinkedCount() == 0 && std::chrono::steady_clock::now() < deadline)
    {
        link.transport->Service(5);
    }
    return link.transport->GetLinkedCount() == 1;
}

void EndLink(Link& link)
{
    if (link.transport != nullptr)
    {
        link.transport->Disconnect();
    }
    if (link.child > 0)
    {
        kill(link.child, SIGTERM);
        waitpid(link.child, nullptr, 0);
    }
}

void BM_RawENetRoundTrip(benchmark::State& state)
{
    Link link;
    if (!MakeLink(link, false))
    {
        state.SkipWithError("no link");
        EndLink(link);
        return;
    }
    std::vector<Net::StationLinkEvent> events;
    const std::vector<uint8_t> body(24, 7);
    for (auto _ : state)
    {
        link.transport->Send(kChild, kRawChannel, body);
        bool back = false;
        while (!back)
        {
            link.transport->Service(1);
            events.clear();
            link.transport->Poll(events);
            for (const Net::StationLinkEvent& event : events)
            {
                back = back || event.kind == Net::StationLinkEvent::kMessage;
            }
        }
    }
    EndLink(link);
}
BENCHMARK(BM_RawENetRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LockstepFrameLatency(benchmark::State& state)
{
    Link link;
    if (!MakeLink(link, true))
    {
        state.SkipWithError("no link");
        EndLink(link);
        return;
    }
    Net::ENetTransport& transport = *link.transport;
    std::unique_ptr<P2PNetworkSynchronization> sync;
    Net::NetworkSession session(std::move(link.transport), Members(),
                                [&](const Net::Event& event)
                                {
                                    if (sync != nullptr)
                                    {
                                        ForwardNetworkEventToStrategy(*sync, event);
                                    }
                                });
    P2PServices services;
    services.messages = &session.GetMessages();
    services.match = &session.GetMatch();
    sync = std::make_unique<P2PNetworkSynchronization>(services);
    sync->RegisterPeer(kParent, true);
    sync->RegisterPeer(kChild, false);
    sync->PushChecksum(1);
    uint32_t frame = 1;
    for (auto _ : state)
    {
        SyncCommand command;
        command.frame = frame;
        command.items.push_back({0, {1, 2, 3, 4}});
        sync->SendSyncCommand(command);
        SyncCommand out;
        while (!sync->GetSyncCommand(out))
        {
            transport.Service(1);
            session.Pump();
        }
        sync->PushChecksum(1);
        ++frame;
    }
    sync.reset();
    transport.Disconnect();
    kill(link.child, SIGTERM);
    waitpid(link.child, nullptr, 0);
}
BENCHMARK(BM_LockstepFrameLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
