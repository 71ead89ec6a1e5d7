#pragma once

// Stations of peer-to-peer sessions over the datagram hub, stepped on its virtual clock the way
// the session thread pumps them: the transport's receive step, the session's update, then the
// transport's send step; every event is taken as an owner would take it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "shared/network/session/session.h"
#include "shared/network/session/sessionmessage.h"
#include "support/hubtransport.h"

namespace sessiontest
{
using testsupport::HubTransport;

// Accepts every joiner unless told to refuse.
class TestCallback final : public Net::Session::ConnectionCallback
{
public:
    bool ValidateCustomData(const std::vector<uint8_t>& customData, uint64_t peerId,
                            uint32_t peerFlags, Net::SessionReason& reason) override
    {
        (void)peerId;
        (void)peerFlags;
        asked.push_back(customData);
        if (refuseData.empty() || customData != refuseData)
        {
            return true;
        }
        reason = refusal;
        return false;
    }

    std::vector<uint8_t> refuseData;  // joiners presenting these bytes are refused
    Net::SessionReason refusal{5, "Session is full"};
    std::vector<std::vector<uint8_t>> asked;
};

struct Station
{
    Station(SteamKit::DatagramHub& hub, HubTransport::Mode mode)
        : transport(hub, mode),
          platform(transport.GetPort()),
          session(Net::SessionContext{
              &transport, &lock, mode == HubTransport::Mode::kPeerToPeer ? &platform : nullptr})
    {
        session.Reset(Net::SessionReason::Success());
        session.Initialize(&callback);
    }

    // The station's address of the transport's kind (peer-to-peer ones on the match channel).
    std::string Address() const
    {
        return usesPlatform ? transport.PeerText(Net::SessionPlatform::kChannelMatch)
                            : transport.LanText();
    }

    // Events of one type taken so far.
    template <class Event>
    std::vector<const Event*> EventsOf(Net::SessionEvent::Type type) const
    {
        std::vector<const Event*> found;
        for (const auto& event : events)
        {
            if (event->GetType() == type)
            {
                found.push_back(static_cast<const Event*>(event.get()));
            }
        }
        return found;
    }

    HubTransport transport;
    testsupport::FakeSessionPlatform platform;
    Plat::RecursiveMutex lock;
    TestCallback callback;
    bool usesPlatform = false;
    bool paused = false;  // not pumped (a machine that stopped)
    std::vector<Net::SessionEventPtr> events;
    Net::Session session;  // last: goes before the transport it sends through
};

class SessionFixture : public ::testing::Test
{
protected:
    SessionFixture() : hub(clock, 17), netClock(clock) { Net::NetworkClock::Install(&netClock); }
    ~SessionFixture() override
    {
        stations.clear();
        Net::NetworkClock::Install(nullptr);
    }

    Station& AddStation(HubTransport::Mode mode = HubTransport::Mode::kLocalNetwork)
    {
        stations.push_back(std::make_unique<Station>(hub, mode));
        stations.back()->usesPlatform = mode == HubTransport::Mode::kPeerToPeer;
        return *stations.back();
    }

    // One pass of every station, `ms` later.
    void Step(uint32_t ms = 20)
    {
        clock.Advance(ms);
        for (auto& station : stations)
        {
            if (station->paused)
            {
                continue;
            }
            station->transport.Process();
            station->session.Update();
            station->transport.Update();
            while (Net::SessionEventPtr event = station->session.GetEvent())
            {
                station->events.push_back(std::move(event));
            }
        }
    }
    void Run(uint32_t totalMs, uint32_t stepMs = 20)
    {
        for (uint32_t done = 0; done < totalMs; done += stepMs)
        {
            Step(stepMs);
        }
    }
    // Steps until `done` holds or `limitMs` passed; true when it held.
    template <class Predicate>
    bool RunUntil(Predicate done, uint32_t limitMs = 30'000, uint32_t stepMs = 20)
    {
        for (uint32_t spent = 0; spent < limitMs; spent += stepMs)
        {
            if (done())
            {
                return true;
            }
            Step(stepMs);
        }
        return done();
    }

    // A host at its own address, then every joiner connected to it.
    void HostAndJoin(Station& host, const std::vector<Station*>& joiners, uint64_t lobbyId = 0)
    {
        ASSERT_TRUE(host.session.Host(host.Address(), lobbyId, {'h'}));
        Step();
        Join(host, joiners, lobbyId);
    }
    void Join(Station& host, const std::vector<Station*>& joiners, uint64_t lobbyId = 0)
    {
        for (Station* joiner : joiners)
        {
            ASSERT_TRUE(joiner->session.Connect(host.Address(), lobbyId, {'j'}));
            ASSERT_TRUE(RunUntil(
                [&]
                {
                    return joiner->session.GetState() == Net::Session::STATE_CONNECTED &&
                           joiner->session.GetLocalPeerId() != 0;
                }));
        }
        // Let the route checks between the joiners settle.
        Run(1000);
    }

    uint64_t NowMs() const { return clock.NowMilliseconds(); }

    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub;
    testsupport::HubClock netClock;
    std::vector<std::unique_ptr<Station>> stations;
};

// A session packet's message type, from a packet in the transport's 16-byte form; 0 when it
// carries no session message.
inline uint8_t MessageTypeOf(const Net::Transport::Buffer& packet)
{
    constexpr size_t kAt = Net::Transport::kHeaderSize + Net::SessionMessage::Header::kSize;
    if (packet.size() <= kAt || packet[Net::Transport::kHeaderSize] != 16)
    {
        return 0;
    }
    const uint8_t flags = packet[Net::Transport::kHeaderSize + 1];
    return (flags & Net::SessionMessage::Header::kCompressed) ? 0xFF : packet[kAt];
}
}  // namespace sessiontest
