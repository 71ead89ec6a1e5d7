#pragma once

// Stations of a peer-to-peer match inside one process: each has its own match session on a
// loopback hub, and events reach only that station's listener. HubPeer holds the strategy
// alone; MatchStation runs a whole match with a test world and a simulation controller.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/testworld.h"
#include "engine/util/crc/crcblock.h"
#include "game/game/src/gameobj/network/networklistenerwrapper.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/game/src/gameobj/sync/p2pnetworksynchronization.h"
#include "game/game/src/gameobj/sync/syncerrorhandler.h"
#include "game/gameobj/simulationtestsupport.h"
#include "shared/network/session/matchsession.h"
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
        if (const Net::MessageEvent* message = Net::EventAs<Net::MessageEvent>(event))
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

// The session side of a whole-match station: records like TestSession and hands divergences
// to a SyncErrorHandler, as the game session does.
class StationSession : public simtest::TestSession, public SyncErrorHandler::Host
{
public:
    StationSession() : handler(*this) {}

    void OnSyncErrors(const std::vector<SyncErrorRecord>& errors) override
    {
        if (detectedAtFrame == 0)
        {
            detectedAtFrame = GetCurrentFrame() + 1;  // the frame being taken
        }
        TestSession::OnSyncErrors(errors);
        handler.OnSyncErrors(errors);
    }

    // SyncErrorHandler::Host
    bool FindStationUser(uint64_t station, uint64_t& userId) const override
    {
        Net::MatchPlayerInfo member;
        if (match == nullptr || !match->GetPeerInfoByStation(station, member))
        {
            return false;
        }
        userId = member.userID;
        return true;
    }
    const GameInfo& GetGameInfo() const override { return gameInfo; }
    void SimKillPlayer(int32_t playerId, int32_t reason) override
    {
        kills.push_back({playerId, reason});
    }
    int32_t GetCurrentFrame() const override
    {
        return world != nullptr ? static_cast<int32_t>(world->GetTick()) : 0;
    }
    bool IsMatchRunning() const override { return !loading; }
    void EndMatchOnSyncError(int32_t exitCode) override { endCodes.push_back(exitCode); }

    SyncErrorHandler handler;
    const World* world = nullptr;              // not owned
    const Net::MatchSession* match = nullptr;  // not owned
    bool loading = false;
    int32_t detectedAtFrame = 0;                     // 0 until the first divergence was handed over
    std::vector<std::pair<int32_t, int32_t>> kills;  // (player id, reason)
    std::vector<int32_t> endCodes;
};

// How a station leaves a match.
enum class Departure
{
    kQuitNotice,         // its strategy sends the quit notification; the link stays up
    kDropEvent,          // the links time out at once; what it had in flight is lost
    kQuitNoticeAndDrop,  // the quit notification, then a clean close of its links
};

inline const char* DepartureName(Departure how)
{
    switch (how)
    {
        case Departure::kQuitNotice:
            return "quit notice";
        case Departure::kDropEvent:
            return "drop event";
        case Departure::kQuitNoticeAndDrop:
            return "quit notice and drop";
    }
    return "?";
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
        for (size_t i = 0; i < all.size(); ++i)
        {
            session.gameInfo.GetPlayer(i).userId = Members(all)[i].userID;
        }
        session.world = &world;
        session.match = &network.GetMatch();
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

    void OnNetworkEvent(const Net::Event& event) { controller->OnNetworkEvent(event); }

    // One application frame of `dt` seconds; issues a command when `command` is set. A
    // station that left does nothing.
    void Step(float dt, bool command)
    {
        if (departed)
        {
            return;
        }
        g_World = &world;
        network.Pump();
        if (command)
        {
            controller->DoCommand(corvanetest::MakePlayerCommand(corvanetest::kAddValue, playerId,
                                                                 static_cast<int32_t>(++issued)));
        }
        if (changeValueAtFrame != 0 && world.GetTick() + 1 == changeValueAtFrame)
        {
            // The state this frame starts from differs from every other station's.
            world.GetTestPlayer(playerId)->value += 1000;
            changeValueAtFrame = 0;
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

    void Leave(Departure how, Net::LoopbackHub& hub)
    {
        if (departed)
        {
            return;
        }
        departed = true;
        if (how == Departure::kDropEvent)
        {
            hub.DropStation(station);
            return;
        }
        controller->GetStrategy().Stop();
        if (how == Departure::kQuitNoticeAndDrop)
        {
            network.LoseSession();
        }
    }

    uint32_t GetTick() const { return world.GetTick(); }

    uint64_t station;
    uint32_t playerId;
    corvanetest::TestWorld world;
    StationSession session;
    NetworkListenerWrapper listener;
    Net::NetworkSession network;
    FrameLog log;
    P2PNetworkSynchronization* sync = nullptr;
    std::unique_ptr<SimulationController> controller;
    int issued = 0;
    uint32_t changeValueAtFrame = 0;  // 0: never
    bool departed = false;
    std::vector<float> periods;
    std::vector<int32_t> localQueues;
    std::vector<int32_t> targets;
};

// Stations on one hub, stepped together on its virtual clock. Station identities are not in
// index order.
class HubMatch
{
public:
    struct Settings
    {
        size_t stations = 3;
        uint64_t latencyMicros = 10000;
        uint64_t jitterMicros = 0;
        uint64_t seed = 1;
        uint64_t stepMicros = 10000;
    };

    explicit HubMatch(const Settings& settings)
        : settings(settings),
          hub(Net::LoopbackHub::Settings{settings.seed, settings.latencyMicros,
                                         settings.jitterMicros})
    {
        for (size_t i = 0; i < settings.stations; ++i)
        {
            ids.push_back(0x1000 + 0x10 * (settings.stations - i));
        }
        for (size_t i = 0; i < settings.stations; ++i)
        {
            stations.push_back(std::make_unique<MatchStation>(hub, i, ids));
        }
    }

    // Every station steps once (each commanding on a rhythm of its own), then onStep runs and
    // the clock moves on.
    void Step()
    {
        for (size_t i = 0; i < stations.size(); ++i)
        {
            const bool command = step % static_cast<int>(3 + i) == 0;
            stations[i]->Step(static_cast<float>(settings.stepMicros) / 1e6f, command);
        }
        if (onStep)
        {
            onStep(step);
        }
        hub.Advance(settings.stepMicros);
        ++step;
    }

    // Steps until `done` holds; false when that takes more than maxSteps.
    bool RunUntil(const std::function<bool()>& done, int maxSteps = 20000)
    {
        for (int i = 0; i < maxSteps; ++i)
        {
            if (done())
            {
                return true;
            }
            Step();
        }
        return done();
    }

    // Whether every station still in the match has run `frame` frames.
    bool PresentReached(uint32_t frame) const
    {
        for (const auto& station : stations)
        {
            if (!station->departed && station->GetTick() < frame)
            {
                return false;
            }
        }
        return true;
    }

    std::vector<MatchStation*> Present() const
    {
        std::vector<MatchStation*> out;
        for (const auto& station : stations)
        {
            if (!station->departed)
            {
                out.push_back(station.get());
            }
        }
        return out;
    }

    Settings settings;
    Net::LoopbackHub hub;  // outlives the stations' endpoints
    std::vector<uint64_t> ids;
    std::vector<std::unique_ptr<MatchStation>> stations;
    std::function<void(int)> onStep;
    int step = 0;
};

}  // namespace p2ptest
