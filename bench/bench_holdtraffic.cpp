// Hold traffic: 10 bunkers, each with 4 squads of 2 that walk in on SCMD_Load, are let out one
// squad at a time by CMD_UnloadSquads at tick 200 and stand about; 400 ticks of the world's step.
// Beside it in the same run, the same world stepped while a plain loop teleports the members
// into the bunkers' slots at tick 0 and out again at tick 200, with no states involved. Prints
// both times, their ratio (the goal: at most 4) and how many squads were held when the unload
// was ordered.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/holdworld.h"
#include "game/gamemod/simulation/modcommandids.h"

namespace
{
constexpr int kHolds = 10;
constexpr int kSquadsPerHold = 4;
constexpr int kTicks = 400;
constexpr int kUnloadTick = 200;

using Clock = std::chrono::steady_clock;

struct Traffic : holdtest::HoldWorld
{
    Traffic()
    {
        for (int h = 0; h < kHolds; ++h)
        {
            const float x = static_cast<float>(h) * 24.0f - 108.0f;
            Entity* bunker = Bunker(
                {holdtest::Marker(0, 0.0f, -3.0f, true), holdtest::Marker(1, -1.5f, 3.0f),
                 holdtest::Marker(2, -0.5f, 3.0f), holdtest::Marker(3, 0.5f, 3.0f),
                 holdtest::Marker(4, 1.5f, 3.0f)},
                "bunker" + std::to_string(h), [](HoldExtInfo& info) { info.numSlots = 12; }, x,
                0.0f);
            bunkers.push_back(bunker);
            for (int s = 0; s < kSquadsPerHold; ++s)
            {
                squads.push_back(sim.SpawnSquad(squadBlueprint, soldier, holdtest::kPlayerA, 2,
                                                x - 4.0f + 2.5f * static_cast<float>(s), 10.0f));
            }
        }
    }
    void Order(const WorldCommandReceiver::Type type, uint32_t id, uint32_t commandID,
               const Target* target)
    {
        WorldCommand command(commandID, WorldCommand::PT_Immediate, holdtest::kPlayerA);
        command.AddReceiver(type, id);
        if (target != nullptr)
        {
            SingleTargetData(*target).Write(command);
        }
        sim.world.DoCommand(command);
    }
    // The states at work: load orders, then unload orders.
    double RunWithStates()
    {
        const auto start = Clock::now();
        for (size_t i = 0; i < squads.size(); ++i)
        {
            Target hold;
            hold.SetEntity(*bunkers[i / kSquadsPerHold]);
            Order(WorldCommandReceiver::RT_Squad, squads[i]->GetID(), SCMD_Load, &hold);
        }
        for (int tick = 0; tick < kTicks; ++tick)
        {
            if (tick == kUnloadTick)
            {
                heldAtUnload = CountHeld();
                for (Entity* bunker : bunkers)
                {
                    Order(WorldCommandReceiver::RT_Entity, bunker->GetID(), CMD_UnloadSquads,
                          nullptr);
                }
            }
            Step();
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    // The plain loop: members put at the slots and back out.
    double RunTeleported()
    {
        const auto start = Clock::now();
        for (int tick = 0; tick < kTicks; ++tick)
        {
            if (tick == 0 || tick == kUnloadTick)
            {
                for (size_t i = 0; i < squads.size(); ++i)
                {
                    const Math::Vector3f at = bunkers[i / kSquadsPerHold]->GetPosition();
                    for (uint32_t id : squads[i]->GetMemberIDs())
                    {
                        Entity* member = sim.world.GetEntityFromID(id);
                        const float dz = tick == 0 ? 3.0f : 10.0f;
                        member->GetController()->GetDynamics()->RequestTeleport(
                            {at.x + static_cast<float>(id % 4) * 0.5f, at.z + dz}, true);
                    }
                }
            }
            Step();
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    size_t CountHeld() const
    {
        size_t held = 0;
        for (Entity* bunker : bunkers)
        {
            held += HoldOf(bunker).GetSquadsHeld().size();
        }
        return held;
    }

    std::vector<Entity*> bunkers;
    std::vector<Squad*> squads;
    size_t heldAtUnload = 0;
};

void BM_HoldTrafficBesideTeleportedMembers(benchmark::State& state)
{
    double withStates = 0.0;
    double teleported = 0.0;
    size_t heldAfter = 0;
    size_t heldBefore = 0;
    for (auto _ : state)
    {
        {
            Traffic traffic;
            withStates += traffic.RunWithStates();
            heldAfter = traffic.CountHeld();
            heldBefore = traffic.heldAtUnload;
        }
        {
            Traffic traffic;
            teleported += traffic.RunTeleported();
        }
    }
    const double runs = static_cast<double>(state.iterations());
    const double ratio = teleported > 0.0 ? withStates / teleported : 0.0;
    state.counters["states_ms"] = withStates * 1.0e3 / runs;
    state.counters["teleported_ms"] = teleported * 1.0e3 / runs;
    state.counters["ratio"] = ratio;
    std::printf(
        "hold traffic: %d holds x %d squads over %d ticks: states %.2f ms, teleported %.2f ms, "
        "ratio %.2f (goal <= 4), squads held %zu at the unload order, %zu at the end\n",
        kHolds, kSquadsPerHold, kTicks, withStates * 1.0e3 / runs, teleported * 1.0e3 / runs, ratio,
        heldBefore, heldAfter);
}
BENCHMARK(BM_HoldTrafficBesideTeleportedMembers)->Unit(benchmark::kMillisecond)->Iterations(2);
}  // namespace
