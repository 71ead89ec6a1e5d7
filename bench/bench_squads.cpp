// 100 squads of 4 to 8 members moving across a 256 x 256 area in formation (the squad move
// state, formation movement with its virtual leaders and formation orders, the members' move
// states and dynamics: the world's whole step), beside the same members moved as independent
// units with entity moves to the same goals, in the same run: microseconds per frame, the
// formation's share per squad-step and the ratio. Without a move type and cover spots in this
// world no element leapfrogs.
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
#include "game/gamemod/simulation/states/statemove.h"
#include "squadbenchworld.h"

namespace
{
constexpr int kSquads = 100;
constexpr int kTicks = 100;

using squadbench::SquadWorld;
using squadbench::StartX;
using squadbench::StartZ;

// Squads of 4 to 8 members by turns.
int MembersOf(int squad)
{
    return 4 + squad % 5;
}

struct Timing
{
    double seconds = 0.0;
    int made = 0;
};

// The world's step for kTicks ticks, the members ordered either as squads (SCMD_Move: formation
// movement with virtual leaders) or one by one (CMD_Move to the same goal each, no squad
// state), with the same members and goals.
Timing RunWorld(bool asSquads)
{
    SquadWorld sim;
    PropertyBagGroup member("member", "member", 0, 1);
    member.SetLoadComplete();
    PropertyBagGroup squadBlueprint("squad", "squad", 1, 2);
    squadBlueprint.SetLoadComplete();
    const uint32_t owner = Player::Base_PlayerID;
    Timing timing;
    for (int s = 0; s < kSquads; ++s)
    {
        Squad* squad = sim.world.CreateSquad(&squadBlueprint, owner);
        if (squad == nullptr)
        {
            continue;
        }
        ++timing.made;
        for (int m = 0; m < MembersOf(s); ++m)
        {
            const Math::Vector3f at{StartX(s, m), 0.0f, StartZ(s)};
            Entity* entity = sim.world.CreateEntity(&member, owner, at);
            entity->SetEntityFlag(Entity::EF_Alive);
            sim.world.SpawnEntity(*entity, at);
            squad->AddEntity(*entity);
        }
        Target target;
        target.SetPosition({StartX(s, 0), 0.0f, StartZ(s) + 90.0f});
        if (asSquads)
        {
            WorldCommand command(SCMD_Move, WorldCommand::PT_Immediate, owner);
            command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
            SetCommandSingleTargetData(command, target);
            sim.world.DoCommand(command);
            continue;
        }
        for (uint32_t id : squad->GetMemberIDs())
        {
            WorldCommand command(CMD_Move, WorldCommand::PT_Immediate, owner);
            command.AddReceiver(WorldCommandReceiver::RT_Entity, id);
            PackMoveTarget(command, InitMoveTarget(target));
            sim.world.DoCommand(command);
        }
    }
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < kTicks; ++tick)
    {
        sim.world.Simulate();
    }
    const auto end = std::chrono::steady_clock::now();
    timing.seconds = std::chrono::duration<double>(end - start).count();
    return timing;
}

void BM_SquadsInFormationBesideIndependentUnits(benchmark::State& state)
{
    double squads = 0.0;
    double units = 0.0;
    int made = 0;
    for (auto _ : state)
    {
        const Timing formation = RunWorld(true);
        const Timing independent = RunWorld(false);
        squads += formation.seconds;
        units += independent.seconds;
        made += formation.made;
    }
    const double iterations = static_cast<double>(state.iterations());
    const double frameSquads = squads * 1e6 / iterations / kTicks;
    const double frameUnits = units * 1e6 / iterations / kTicks;
    const double perSquadStep = (frameSquads - frameUnits) / kSquads;
    state.counters["frame_us"] = frameSquads;
    state.counters["units_frame_us"] = frameUnits;
    state.counters["ratio"] = frameUnits > 0.0 ? frameSquads / frameUnits : 0.0;
    std::printf(
        "squads: %d squads of 4 to 8 (%d made) x %d ticks on 256 x 256: %.1f us per frame in "
        "formation, %.1f us as independent units, ratio %.2f; formation work %.2f us per "
        "squad-step (goal < 10), frame %.2f ms (goal < 20)\n",
        kSquads, made / static_cast<int>(state.iterations()), kTicks, frameSquads, frameUnits,
        frameUnits > 0.0 ? frameSquads / frameUnits : 0.0, perSquadStep, frameSquads / 1000.0);
}
BENCHMARK(BM_SquadsInFormationBesideIndependentUnits)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
