#pragma once

// Stations of a peer-to-peer match inside one process: each has its own match session on a
// loopback hub, and events reach only that station's listener. HubPeer holds the strategy
// alone; MatchStation runs a whole match with a test world and a simulation controller.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/testworld.h"
#include "engine/util/crcblock.h"
#include "game/game/src/gameobj/networklistenerwrapper.h"
#include "game/game/src/gameobj/p2pnetworksynchronization.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/gameobj/simulationtestsupport.h"
#include "shared/network/session/networkevents.h"
#include "shared/network/session/networksession.h"
#include "shared/network/transport/loopbackhub.h"

namespace p2ptest
{
inline std::vector<Net::MatchPlayerInfo> Members(const std::vector<uint64_t>& stations)
{
    std::vector<Net::MatchPlayerInfo> members;
    for (size_t i = 0; i < stations.size(); ++i)
    {
        members.push_back({100 + i, stations[i], u"player" + std::u16string(1, u'0' + i)});
    }
    return members;
}

// A station whose events are kept, not handled, until Deliver hands them to its strategy.
class HubPeer
{
public:
    HubPeer(Net::LoopbackHub& hub, uint64_t station, const std::vector<uint64_t>& all)
        : session(hub.AddStation(station), Members(all),
                  [this](const Net::Event& event) { OnEvent(event); })
    {
        P2PServices services;
        services.messages = &session.GetMessages();
        services.match = &session.GetMatch();
        services.clockMicros = [&hub] { return static_cast<int64_t>(hub.GetNow()); };
        sync = std::make_unique<P2PNetworkSynchronization>(services);
        for (const uint64_t peer : all)
        {
            sync->RegisterPeer(peer, peer == station);
        }
    }

    // Pumps the session; SYNC messages and match events go to the strategy, and the other
    // messages of the channel are kept by type.
    void Pump() { session.Pump(); }

    void OnEvent(const Net::Event& event)
    {
        if (const Net::MessageEvent* message = Net::AsMessageEvent(event))
        {
            received.push_back(*message);
        }
        ForwardNetworkEventToStrategy(*sync, event);
    }

    // The messages of a type received so far.
    std::vector<Net::MessageEvent> Received(uint32_t type) const
    {
        std::vector<Net::MessageEvent> out;
        for (const Net::MessageEvent& message : received)
        {
            if (!message.body.empty() && message.body[0] == type)
            {
                out.push_back(message);
            }
        }
        return out;
    }

    Net::NetworkSession session;
    std::unique_ptr<P2PNetworkSynchronization> sync;
    std::vector<Net::MessageEvent> received;
};

// One executed frame as a station saw it.
struct FrameLogEntry
{
    uint32_t frame = 0;
    std::vector<StationCommands> items;
    uint32_t carried = 0;   // the checksum the merged command carried
    uint32_t checksum = 0;  // the world's after the frame
    friend bool operator==(const FrameLogEntry& a, const FrameLogEntry& b) = default;
};

class FrameLog : public SyncCommandRecorder
{
public:
    void RecordSyncCommand(const SyncCommand& command) override
    {
        entries.push_back({command.frame, command.items, command.checksum, 0});
    }
    std::vector<FrameLogEntry> entries;
};

inline uint32_t WorldChecksum(const World& world)
{
    CRCBlock block;
    world.GetSyncToken(block);
    return block.GetCRCValue();
}

// A whole station: world, session, controller with the peer-to-peer strategy.
class MatchStation
{
public:
    MatchStation(Net::LoopbackHub& hub, size_t index, const std::vector<uint64_t>& all)
        : station(all[index]),
          playerId(Player::Base_PlayerID + static_cast<uint32_t>(index)),
          world(static_cast<uint32_t>(all.size())),
          network(hub.AddStation(station), Members(all),
                  [this](const Net::Event& event) { listener.OnEvent(event); })
    {
        world.SetRandomSeed(77);
        std::vector<simtest::Slot> slots;
        for (size_t i = 0; i < all.size(); ++i)
        {
            slots.push_back({i == index ? GameInfo::LocalHuman : GameInfo::RemoteHuman, all[i],
                             static_cast<int32_t>(Player::Base_PlayerID + i)});
        }
        session.SetSlots(GT_MULTIPLAYER_SKIRMISH, slots);
        P2PServices services;
        services.messages = &network.GetMessages();
        services.match = &network.GetMatch();
        services.clockMicros = [&hub] { return static_cast<int64_t>(hub.GetNow()); };
        auto strategy = std::make_unique<P2PNetworkSynchronization>(services);
        for (const uint64_t peer : all)
        {
            strategy->RegisterPeer(peer, peer == station);
        }
        sync = strategy.get();
        controller = std::make_unique<SimulationController>(std::move(strategy), &log, session);
        listener.AddDelegate(NetworkEventDelegate(this, &MatchStation::OnNetworkEvent));
    }

    void OnNetworkEvent(const Net::Event& event)
    {
        ForwardNetworkEventToStrategy(controller->GetStrategy(), event);
    }

    // One application frame of `dt` seconds; issues a command when `command` is set.
    void Step(float dt, bool command)
    {
        g_World = &world;
        network.Pump();
        if (command)
        {
            controller->DoCommand(corvanetest::MakePlayerCommand(corvanetest::kAddValue, playerId,
                                                                 static_cast<int32_t>(++issued)));
        }
        const bool due = controller->Update(dt);
        if (controller->Simulate(due) == 1)
        {
            log.entries.back().checksum = WorldChecksum(world);
            periods.push_back(sync->GetQueueState().GetCurrentPeriod());
            localQueues.push_back(sync->GetLocalQueueLength());
            targets.push_back(sync->GetQueueState().GetTargetQueue());
        }
    }

    uint32_t GetTick() const { return world.GetTick(); }

    uint64_t station;
    uint32_t playerId;
    corvanetest::TestWorld world;
    simtest::TestSession session;
    NetworkListenerWrapper listener;
    Net::NetworkSession network;
    FrameLog log;
    P2PNetworkSynchronization* sync = nullptr;
    std::unique_ptr<SimulationController> controller;
    int issued = 0;
    std::vector<float> periods;
    std::vector<int32_t> localQueues;
    std::vector<int32_t> targets;
};
}  // namespace p2ptest
