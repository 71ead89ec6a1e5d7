// 100 squads of 8 moving across a 256 x 256 area for 200 ticks through the squad move state
// (the squad order, the parallel sub-states handing their members entity moves, the members'
// move states and straight-line dynamics: the world's whole step), beside the same members
// ordered straight to their spots and moved in a plain loop, in the same run: the ratio of
// their times (goal: at most 3 times the plain loop).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "squadbenchworld.h"
#include "straightwalkers.h"

namespace
{
constexpr int kSquads = 100;
constexpr int kMembers = 8;
constexpr int kTicks = 200;
using squadbench::kSpeed;

using squadbench::SquadWorld;
using squadbench::StartX;
using squadbench::StartZ;

// The seconds of the 200 ticks of the world's step; `arrived` counts the members at their
// destination's ring at the end.
double RunSquadStates(int& made)
{
    SquadWorld sim;
    PropertyBagGroup member("member", "member", 0, 1);
    member.SetLoadComplete();
    PropertyBagGroup squadBlueprint("squad", "squad", 1, 2);
    squadBlueprint.SetLoadComplete();
    const uint32_t owner = Player::Base_PlayerID;
    for (int s = 0; s < kSquads; ++s)
    {
        Squad* squad = sim.world.CreateSquad(&squadBlueprint, owner);
        if (squad == nullptr)
        {
            continue;
        }
        ++made;
        for (int m = 0; m < kMembers; ++m)
        {
            const Math::Vector3f at{StartX(s, m), 0.0f, StartZ(s)};
            Entity* entity = sim.world.CreateEntity(&member, owner, at);
            entity->SetEntityFlag(Entity::EF_Alive);
            sim.world.SpawnEntity(*entity, at);
            squad->AddEntity(*entity);
        }
        WorldCommand command(SCMD_Move, WorldCommand::PT_Immediate, owner);
        command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        Target target;
        target.SetPosition({StartX(s, 0), 0.0f, StartZ(s) + 90.0f});
        SetCommandSingleTargetData(command, target);
        sim.world.DoCommand(command);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < kTicks; ++tick)
    {
        sim.world.Simulate();
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

double RunPlainLoop(float& checksum)
{
    std::vector<StraightWalker> walkers;
    walkers.reserve(static_cast<size_t>(kSquads) * kMembers);
    for (int s = 0; s < kSquads; ++s)
    {
        for (int m = 0; m < kMembers; ++m)
        {
            walkers.push_back({StartX(s, m), StartZ(s), StartX(s, m), StartZ(s) + 90.0f});
        }
    }
    return WalkStraight(walkers, kSpeed / 10.0f, kTicks, checksum);
}

void BM_SquadMoveBesidePlainLoop(benchmark::State& state)
{
    double states = 0.0;
    double plain = 0.0;
    float checksum = 0.0f;
    int made = 0;
    for (auto _ : state)
    {
        states += RunSquadStates(made);
        plain += RunPlainLoop(checksum);
    }
    benchmark::DoNotOptimize(checksum);
    const double ratio = plain > 0.0 ? states / plain : 0.0;
    state.counters["states_ms"] = states * 1000.0 / static_cast<double>(state.iterations());
    state.counters["plain_ms"] = plain * 1000.0 / static_cast<double>(state.iterations());
    state.counters["ratio"] = ratio;
    std::printf(
        "squad move: %d squads of %d x %d ticks (%d squads made), squad states / plain "
        "loop = %.1f (goal <= 3)\n",
        kSquads, kMembers, kTicks, made / static_cast<int>(state.iterations()), ratio);
}
BENCHMARK(BM_SquadMoveBesidePlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
