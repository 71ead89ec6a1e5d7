#pragma once

// Stations of a peer-to-peer match inside one process: each is a whole network stack of its
// own over the datagram hub (hubstations.h): station 1 hosts a local-network match, the others
// join it in the order of their ids, and once the description reached every station the
// lock-step runs. Each station's events reach only that station's listener. HubPeer holds the
// strategy alone; MatchStation runs a whole match with a test world and a simulation
// controller.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/testworld.h"
#include "engine/util/crc/crcblock.h"
#include "game/game/src/gameobj/network/networklistenerwrapper.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/game/src/gameobj/sync/p2pnetworksynchronization.h"
#include "game/game/src/gameobj/sync/syncerrorhandler.h"
#include "game/gameobj/hubstations.h"
#include "game/gameobj/simulationtestsupport.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"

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

// The stations of one match by their station ids (1 hosts, the others join in id order), with
// the faults the tests play: a station that stops (silent, its links time out), a cut between
// two stations, a stall of a station's sends, duplicated sends, and messages a station sends
// of its own (a hostile peer: whatever it writes, the session names it as the sender).
class StationHub
{
public:
    struct Settings
    {
        uint64_t seed = 1;
        uint64_t latencyMicros = 0;
        uint64_t jitterMicros = 0;
    };

    StationHub() : StationHub(Settings{}) {}
    explicit StationHub(const Settings& settings)
        : m_stations(static_cast<uint32_t>(settings.latencyMicros / 1000),
                     static_cast<uint32_t>(settings.jitterMicros / 1000), settings.seed)
    {
    }

    // Makes and connects the stations 1 .. the highest of `all` unless they exist (a station
    // between them that `all` leaves out quits the match at once); false when the match did not
    // come together.
    bool Ensure(std::vector<uint64_t> all)
    {
        if (!m_byStation.empty())
        {
            return true;
        }
        const uint64_t highest = *std::max_element(all.begin(), all.end());
        for (uint64_t station = 1; station <= highest; ++station)
        {
            m_stations.Add(100 + station);
        }
        if (!m_stations.Connect(static_cast<uint32_t>(std::max<uint64_t>(highest, 2))))
        {
            ADD_FAILURE() << "the stations did not connect";
            return false;
        }
        for (size_t i = 0; i < m_stations.machines.size(); ++i)
        {
            const uint64_t station = m_stations.machines[i]->Station();
            EXPECT_EQ(station, i + 1);
            m_byStation[station] = i;
        }
        for (uint64_t station = 1; station <= highest; ++station)
        {
            if (std::find(all.begin(), all.end(), station) == all.end())
            {
                MachineOf(station).match->DisconnectAsync();
            }
        }
        m_base = m_stations.clock.NowMilliseconds();
        // A joiner's first sends to the host wait for its route to settle.
        Pump(100);
        return true;
    }

    hubstations::Machine& MachineOf(uint64_t station)
    {
        return *m_stations.machines.at(m_byStation.at(station));
    }
    ProgramMatch Program(uint64_t station)
    {
        return hubstations::Stations::Program(MachineOf(station));
    }
    void SetSink(uint64_t station, hubstations::Stations::Sink sink)
    {
        m_stations.SetSink(m_byStation.at(station), std::move(sink));
    }

    // One pass of a station's stack (none once it stopped).
    void StepStation(uint64_t station)
    {
        hubstations::Machine& machine = MachineOf(station);
        if (!machine.paused)
        {
            ProgramMatch::Scope scope(Program(station));
            matchtest::StepMachine(machine);
        }
    }
    // Every station steps `rounds` times, ten milliseconds apart: what was sent arrives.
    void Pump(int rounds = 4)
    {
        for (int i = 0; i < rounds; ++i)
        {
            for (const auto& [station, index] : m_byStation)
            {
                StepStation(station);
            }
            Advance(10000);
        }
    }
    // Pumps until `done` holds (at most `limitMicros` of virtual time); false when it never does.
    bool PumpUntil(const std::function<bool()>& done, uint64_t limitMicros = 60000000)
    {
        for (uint64_t spent = 0; spent < limitMicros; spent += 10000)
        {
            if (done())
            {
                return true;
            }
            for (const auto& [station, index] : m_byStation)
            {
                StepStation(station);
            }
            Advance(10000);
        }
        return done();
    }

    void Advance(uint64_t micros)
    {
        m_micros += micros;
        const uint64_t due = m_micros / 1000;
        if (due > m_stations.clock.NowMilliseconds() - m_base)
        {
            m_stations.clock.Advance(due - (m_stations.clock.NowMilliseconds() - m_base));
        }
        for (auto it = m_stalls.begin(); it != m_stalls.end();)
        {
            if (GetNow() >= it->second)
            {
                CutSends(it->first, false);
                it = m_stalls.erase(it);
            }
            else
            {
                ++it;
            }
        }
        for (auto it = m_duplicating.begin(); it != m_duplicating.end();)
        {
            if (--it->second <= 0)
            {
                SetSendFaults(it->first, 0.0, 0.0);
                it = m_duplicating.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    // Microseconds since the stations connected.
    uint64_t GetNow() const { return m_micros; }

    // The station's game falls silent, nobody told: its session stays up, its game messages
    // go nowhere.
    void StopStation(uint64_t station) { MachineOf(station).messages.AttachMatchSession(nullptr); }
    // The station is gone without a word: it sends nothing more and its peers' links time out.
    void DropStation(uint64_t station)
    {
        hubstations::Machine& machine = MachineOf(station);
        machine.paused = true;
        m_stations.hub.SetSilent(hubstations::Stations::Endpoint(machine), true);
    }
    void SetPartition(uint64_t a, uint64_t b, bool on)
    {
        m_stations.SetCut(MachineOf(a), MachineOf(b), on);
    }
    // The station's sends are lost until `untilMicros`; the session sends them again after.
    void Stall(uint64_t station, uint64_t untilMicros)
    {
        CutSends(station, true);
        m_stalls[station] = untilMicros;
    }
    // The station's sends arrive twice for the next `count` advances.
    void DuplicateNext(uint64_t station, int32_t count)
    {
        SetSendFaults(station, 0.0, 1.0);
        m_duplicating[station] = count;
    }
    // Station `from` sends `body` on `channel` to `to` through its own session; a sender that
    // is no station of the match reaches nobody.
    void Inject(uint64_t from, uint64_t to, uint32_t channel, const std::vector<uint8_t>& body)
    {
        if (m_byStation.count(from) == 0 || to > 0xFFFF)
        {
            return;
        }
        MachineOf(from).Session().SendData(static_cast<uint16_t>(to), static_cast<int32_t>(channel),
                                           0, body);
    }

    hubstations::Stations& Stations() { return m_stations; }

private:
    void CutSends(uint64_t station, bool cut) { SetSendFaults(station, cut ? 1.0 : 0.0, 0.0); }
    void SetSendFaults(uint64_t station, double loss, double duplicate)
    {
        const hubstations::Machine& from = MachineOf(station);
        for (const auto& [other, index] : m_byStation)
        {
            if (other == station)
            {
                continue;
            }
            SteamKit::DatagramLinkFaults faults = m_stations.defaultFaults;
            faults.lossRate = loss;
            faults.duplicateRate = duplicate;
            m_stations.hub.SetLinkFaults(hubstations::Stations::Endpoint(from),
                                         hubstations::Stations::Endpoint(MachineOf(other)), faults);
        }
    }

    hubstations::Stations m_stations;
    std::map<uint64_t, size_t> m_byStation;
    std::map<uint64_t, uint64_t> m_stalls;  // station -> until (micros)
    std::map<uint64_t, int32_t> m_duplicating;
    uint64_t m_micros = 0;
    uint64_t m_base = 0;
};

// A station whose events are kept, not handled, until Deliver hands them to its strategy.
class HubPeer
{
public:
    HubPeer(StationHub& hub, uint64_t station, const std::vector<uint64_t>& all)
        : m_hub(hub), m_station(station)
    {
        hub.Ensure(all);
        hub.SetSink(station, [this](const Net::Event& event) { OnEvent(event); });
        const ProgramMatch match = hub.Program(station);
        P2PServices services;
        services.messages = match.GetMessages();
        services.match = match.GetMatch();
        services.clockMicros = [&hub] { return static_cast<int64_t>(hub.GetNow()); };
        sync = std::make_unique<P2PNetworkSynchronization>(services);
        for (const uint64_t peer : all)
        {
            sync->RegisterPeer(peer, peer == station);
        }
    }
    ~HubPeer() { m_hub.SetSink(m_station, {}); }

    // Steps the station's stack; SYNC messages and match events go to the strategy, and the
    // other messages of the channel are kept by type.
    void Pump() { m_hub.Pump(); }
    // This machine leaves the match: its session goes.
    void LoseSession() { m_hub.MachineOf(m_station).match->PeerRemoveAll(); }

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

    std::unique_ptr<P2PNetworkSynchronization> sync;
    std::vector<Net::MessageEvent> received;

private:
    StationHub& m_hub;
    uint64_t m_station;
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
        if (!match.GetStationPlayer(station, member))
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
    const World* world = nullptr;  // not owned
    ProgramMatch match;            // the station's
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
    MatchStation(StationHub& hub, size_t index, const std::vector<uint64_t>& all)
        : station(all[index]),
          playerId(Player::Base_PlayerID + static_cast<uint32_t>(index)),
          world(static_cast<uint32_t>(all.size())),
          m_hub(hub)
    {
        hub.Ensure(all);
        hub.SetSink(station, [this](const Net::Event& event) { listener.OnEvent(event); });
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
            session.gameInfo.GetPlayer(i).userId = 100 + all[i];
        }
        session.world = &world;
        session.match = hub.Program(station);
        P2PServices services;
        services.messages = session.match.GetMessages();
        services.match = session.match.GetMatch();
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
    ~MatchStation() { m_hub.SetSink(station, {}); }

    void OnNetworkEvent(const Net::Event& event) { controller->OnNetworkEvent(event); }

    // One application frame of `dt` seconds; issues a command when `command` is set. A
    // station that left does nothing.
    void Step(float dt, bool command)
    {
        if (departed)
        {
            // Its stack still runs: a station that quit keeps its links until it closes them;
            // once its match is closed the machine is gone.
            m_hub.StepStation(station);
            if (closing && session.match.GetMatch()->IsIdle())
            {
                m_hub.DropStation(station);
                closing = false;
            }
            return;
        }
        g_World = &world;
        m_hub.StepStation(station);
        ProgramMatch::Scope scope(session.match);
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

    void Leave(Departure how, StationHub& hub)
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
            session.match.Leave();
            closing = true;
        }
    }

    uint32_t GetTick() const { return world.GetTick(); }

    uint64_t station;
    uint32_t playerId;
    corvanetest::TestWorld world;
    StationSession session;
    NetworkListenerWrapper listener;
    FrameLog log;
    P2PNetworkSynchronization* sync = nullptr;
    std::unique_ptr<SimulationController> controller;
    int issued = 0;
    uint32_t changeValueAtFrame = 0;  // 0: never
    bool departed = false;
    bool closing = false;  // left its match, which is still closing
    std::vector<float> periods;
    std::vector<int32_t> localQueues;
    std::vector<int32_t> targets;

private:
    StationHub& m_hub;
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
          hub(StationHub::Settings{settings.seed, settings.latencyMicros, settings.jitterMicros})
    {
        for (size_t i = 0; i < settings.stations; ++i)
        {
            ids.push_back(settings.stations - i);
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
    StationHub hub;  // outlives the stations
    std::vector<uint64_t> ids;
    std::vector<std::unique_ptr<MatchStation>> stations;
    std::function<void(int)> onStep;
    int step = 0;
};

}  // namespace p2ptest
