#pragma once

// Machines of a network match in one test process, each with its own whole stack over the
// datagram hub (session, message object, job driver, match: shared/network/interfaces/
// matchmachine.h), stepped together on the hub's virtual clock. The first machine hosts a
// local-network match, the others join it, and the description reaches every machine before
// the game starts; from then on each machine is the game's running match while it runs
// (ProgramMatch::Scope). Every event of a machine, match and message events alike, goes to
// that machine's own sink only.

#include <functional>
#include <memory>
#include <vector>

#include "game/game/src/gameobj/network/programmatch.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/interfaces/matchmachine.h"
#include "support/hubtransport.h"

namespace hubstations
{
using matchtest::Machine;

class Stations
{
public:
    using Sink = std::function<void(const Net::Event&)>;

    explicit Stations(uint32_t latencyMs = 5, uint32_t reorderMs = 0, uint64_t seed = 23)
        : hub(clock, seed), netClock(clock)
    {
        Net::NetworkClock::Install(&netClock);
        SteamKit::DatagramLinkFaults faults;
        faults.latencyMs = latencyMs;
        faults.reorderWindowMs = reorderMs;
        hub.SetDefaultFaults(faults);
        defaultFaults = faults;
    }
    ~Stations()
    {
        machines.clear();
        Net::NetworkClock::Install(nullptr);
    }
    Stations(const Stations&) = delete;
    Stations& operator=(const Stations&) = delete;

    // A machine of one player `userID`; its events go to `sink`.
    Machine& Add(uint64_t userID, Sink sink = {})
    {
        auto forward = std::make_shared<Sink>(std::move(sink));
        machines.push_back(std::make_unique<Machine>(hub, userID,
                                                     [forward](const Net::Event& event)
                                                     {
                                                         if (*forward)
                                                         {
                                                             (*forward)(event);
                                                         }
                                                     }));
        sinks.push_back(forward);
        Machine& machine = *machines.back();
        // The machine's own message events reach its match (the 'GSTP' channel) and its sink,
        // never the listener registry.
        Net::MatchInternal* match = machine.match.get();
        machine.messages.SetSink(
            [forward, match](const Net::Event& event)
            {
                if (const auto* message = Net::EventAs<Net::MessageEvent>(event))
                {
                    match->OnMessageEvent(*message);
                }
                if (*forward)
                {
                    (*forward)(event);
                }
            });
        return machine;
    }
    // Replaces a machine's sink (its index in `machines`).
    void SetSink(size_t index, Sink sink) { *sinks[index] = std::move(sink); }

    static ProgramMatch Program(Machine& machine)
    {
        return ProgramMatch(machine.match.get(), &machine.messages);
    }
    static uint64_t Station(const Machine& machine) { return machine.Station(); }

    // One pass of every machine not paused, then the clock moves on.
    void Step(uint32_t ms = 10)
    {
        for (auto& machine : machines)
        {
            if (!machine->paused)
            {
                ProgramMatch::Scope scope(Program(*machine));
                matchtest::StepMachine(*machine);
            }
        }
        clock.Advance(ms);
    }
    bool RunUntil(const std::function<bool()>& done, uint32_t limitMs = 30'000)
    {
        for (uint32_t spent = 0; spent < limitMs; spent += 10)
        {
            if (done())
            {
                return true;
            }
            Step();
        }
        return done();
    }

    // The first machine hosts a match of `slots` slots; every other machine joins it, then
    // every machine holds the host's description with every station in it. False when that
    // does not happen in time.
    bool Connect(uint32_t slots = 8)
    {
        Machine& host = *machines.front();
        if (!host.StartHost(slots, 1) || !RunUntil([&] { return host.match->IsConnected(); }))
        {
            return false;
        }
        for (size_t i = 1; i < machines.size(); ++i)
        {
            Machine& joiner = *machines[i];
            if (!joiner.StartJoin(host) || !RunUntil([&] { return Settled(i + 1); }))
            {
                return false;
            }
        }
        return RunUntil([&] { return Settled(machines.size()); });
    }
    // The first `count` machines are connected and hold the host's description of `count`
    // stations, every player seated.
    bool Settled(size_t count) const
    {
        const Net::MatchInfo* hosts = machines.front()->match->GetMatchInfo();
        if (hosts == nullptr || hosts->stations.size() != count)
        {
            return false;
        }
        for (size_t i = 0; i < count; ++i)
        {
            const Net::MatchInfo* own = machines[i]->match->GetMatchInfo();
            if (!machines[i]->match->IsConnected() || own == nullptr ||
                own->changeNumber != hosts->changeNumber || own->stations.size() != count)
            {
                return false;
            }
        }
        return true;
    }

    // The machine's endpoint on the hub.
    static SteamKit::DatagramAddress Endpoint(const Machine& machine)
    {
        return {SteamKit::kLoopbackAddress, machine.transport.GetPort()};
    }
    // Datagrams between the two machines are lost (both ways) or carried again.
    void SetCut(const Machine& a, const Machine& b, bool cut)
    {
        SteamKit::DatagramLinkFaults faults = defaultFaults;
        faults.lossRate = cut ? 1.0 : 0.0;
        hub.SetLinkFaults(Endpoint(a), Endpoint(b), faults);
        hub.SetLinkFaults(Endpoint(b), Endpoint(a), faults);
    }

    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub;
    testsupport::HubClock netClock;
    SteamKit::DatagramLinkFaults defaultFaults;
    std::vector<std::unique_ptr<Machine>> machines;
    std::vector<std::shared_ptr<Sink>> sinks;
};
}  // namespace hubstations
