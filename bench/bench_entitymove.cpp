// 500 entities walking across a 256 x 256 area for 100 ticks through the entity move state
// (commands, the state machine and the straight-line ground dynamics; and the world's whole
// step besides), beside the same straight-line motion written as a plain loop, in the same run:
// the ratio of their times (goal: the state update costs at most 3 times the plain loop).
//
// Per entity and tick the state update runs the state processor (the move state's update: its
// capability, target and jump checks, the dynamics' move result) and the ground dynamics (the
// step towards the goal, the turn, and the entity's new position, which moves its footprint and
// its box in the world's collision grid). The plain loop is read two ways, both printed:
// - arithmetic only: the step over an array of walkers, nothing else;
// - on the world's entities: the same step written as a plain loop over the same spawned
//   entities, setting their heading and position, so it pays the footprint and collision grid
//   bookkeeping that any moved entity needs; the ratio to it is what the states themselves cost.
// Times are thread CPU times, the best of the runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "../tests/engine/corvane/testworld.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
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
#include "straightwalkers.h"

namespace
{
constexpr int kEntities = 500;
constexpr int kTicks = 100;
constexpr float kSpeed = 5.0f;  // per second

float GoalX(int i)
{
    return -100.0f + static_cast<float>(i % 25) * 8.0f;
}

float StartZ(int i)
{
    const int row = i / 25;  // rows of 25
    return -120.0f + static_cast<float>(row) * 0.5f;
}

// The walkers' blueprint: a moving bag of that speed.
class WalkerBlueprints : public BlueprintAccess
{
public:
    WalkerBlueprints() { SetInstance(this); }
    ~WalkerBlueprints() override { SetInstance(nullptr); }
    bool HasBag(const PropertyBagGroup* blueprint, std::string_view bag) const override
    {
        return blueprint != nullptr && bag == "moving_ext";
    }
    float GetValue(const PropertyBagGroup* blueprint, std::string_view bag, std::string_view field,
                   float fallback) const override
    {
        if (!HasBag(blueprint, bag))
        {
            return fallback;
        }
        return field == "speed_max" ? kSpeed : field == "rotation_rate" ? 6.0f : fallback;
    }
};

using WalkerWorld = squadbench::BenchWorld<WalkerBlueprints>;

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The walkers spawned in `sim`, in id order; with `ordered` each gets its move command.
std::vector<Entity*> SpawnWalkers(WalkerWorld& sim, const PropertyBagGroup& walker, bool ordered)
{
    const uint32_t owner = Player::Base_PlayerID;
    for (int i = 0; i < kEntities; ++i)
    {
        const Math::Vector3f at{GoalX(i), 0.0f, StartZ(i)};
        Entity* entity = sim.world.CreateEntity(&walker, owner, at);
        entity->SetEntityFlag(Entity::EF_Alive);
        sim.world.SpawnEntity(*entity, at);
        if (!ordered)
        {
            continue;
        }
        Target target;
        target.SetPosition({GoalX(i), 0.0f, 120.0f});
        WorldCommand command(CMD_Move, WorldCommand::PT_Immediate, owner);
        command.AddReceiver(WorldCommandReceiver::RT_Entity, entity->GetID());
        PackMoveTarget(command, InitMoveTarget(target));
        sim.world.DoCommand(command);
    }
    std::vector<Entity*> entities;
    sim.world.CollectEntities(entities, false);
    return entities;
}

// The seconds of the 100 ticks: the state update (each entity's state processor and dynamics,
// in id order) with `wholeStep` false, the world's whole step with it true.
double RunStates(bool wholeStep)
{
    WalkerWorld sim;
    PropertyBagGroup walker("walker", "walker", 0, 1);
    walker.SetLoadComplete();
    std::vector<EntityController*> controllers;
    for (Entity* entity : SpawnWalkers(sim, walker, true))
    {
        controllers.push_back(entity->GetController());
    }
    const double start = ThreadSeconds();
    for (int tick = 0; tick < kTicks; ++tick)
    {
        if (wholeStep)
        {
            sim.world.Simulate();
            continue;
        }
        for (EntityController* controller : controllers)
        {
            controller->GetStateProcessor().Update();
            controller->GetDynamics()->Simulate();
        }
    }
    return ThreadSeconds() - start;
}

// The plain loop on the world's entities: the same walk, written out, moving the spawned
// entities themselves (heading and position, so footprint and collision grid follow).
double RunPlainLoopOnEntities(float& checksum)
{
    WalkerWorld sim;
    PropertyBagGroup walker("walker", "walker", 0, 1);
    walker.SetLoadComplete();
    const std::vector<Entity*> entities = SpawnWalkers(sim, walker, false);
    std::vector<Math::Vector2f> goals;
    for (int i = 0; i < kEntities; ++i)
    {
        goals.push_back({GoalX(i), 120.0f});
    }
    const float step = kSpeed / 10.0f;
    const double start = ThreadSeconds();
    for (int tick = 0; tick < kTicks; ++tick)
    {
        for (size_t i = 0; i < entities.size(); ++i)
        {
            Entity& entity = *entities[i];
            const Math::Vector3f at = entity.GetPosition();
            const float dx = goals[i].x - at.x;
            const float dz = goals[i].y - at.z;
            const float distance = std::sqrt(dx * dx + dz * dz);
            if (distance <= step)
            {
                entity.SetPosition({goals[i].x, at.y, goals[i].y});
                continue;
            }
            entity.SetHeading({dx / distance, 0.0f, dz / distance});
            entity.SetPosition({at.x + dx * step / distance, at.y, at.z + dz * step / distance});
        }
        benchmark::ClobberMemory();
    }
    const double seconds = ThreadSeconds() - start;
    for (const Entity* entity : entities)
    {
        checksum += entity->GetPosition().z;
    }
    return seconds;
}

double RunPlainLoop(float& checksum)
{
    std::vector<StraightWalker> walkers;
    walkers.reserve(kEntities);
    for (int i = 0; i < kEntities; ++i)
    {
        walkers.push_back({GoalX(i), StartZ(i), GoalX(i), 120.0f});
    }
    const double start = ThreadSeconds();
    WalkStraight(walkers, kSpeed / 10.0f, kTicks, checksum);
    return ThreadSeconds() - start;
}

void BM_MoveStateBesidePlainLoop(benchmark::State& state)
{
    double states = 1e9;
    double steps = 1e9;
    double plain = 1e9;
    double plainOnEntities = 1e9;
    float checksum = 0.0f;
    for (auto _ : state)
    {
        states = std::min(states, RunStates(false));
        steps = std::min(steps, RunStates(true));
        plain = std::min(plain, RunPlainLoop(checksum));
        plainOnEntities = std::min(plainOnEntities, RunPlainLoopOnEntities(checksum));
    }
    benchmark::DoNotOptimize(checksum);
    const auto ratio = [](double measured, double reference)
    { return reference > 0.0 ? measured / reference : 0.0; };
    state.counters["states_ms"] = states * 1000.0;
    state.counters["plain_ms"] = plain * 1000.0;
    state.counters["plain_entities_ms"] = plainOnEntities * 1000.0;
    state.counters["step_ms"] = steps * 1000.0;
    state.counters["ratio"] = ratio(states, plain);
    state.counters["ratio_entities"] = ratio(states, plainOnEntities);
    std::printf(
        "entity move: %d entities x %d ticks (best of %d, thread CPU time)\n"
        "  state update %.3f ms, plain loop %.3f ms, plain loop on the entities %.3f ms, "
        "whole step %.3f ms\n"
        "  state update / plain loop (arithmetic only) = %.1f (goal <= 3)\n"
        "  state update / plain loop on the entities (same footprint and grid bookkeeping) = %.1f "
        "(goal <= 3)\n"
        "  whole step / plain loop = %.1f\n",
        kEntities, kTicks, static_cast<int>(state.iterations()), states * 1000.0, plain * 1000.0,
        plainOnEntities * 1000.0, steps * 1000.0, ratio(states, plain),
        ratio(states, plainOnEntities), ratio(steps, plain));
}
BENCHMARK(BM_MoveStateBesidePlainLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
