// 500 entities walking across a 256 x 256 area for 100 ticks through the entity move state
// (commands, the state machine and the straight-line ground dynamics; and the world's whole
// step besides), beside the same straight-line motion written as a plain loop, in the same run:
// the ratio of their times (goal: the state update costs at most 3 times the plain loop).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "../tests/engine/corvane/testworld.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "game/gamemod/simulation/blueprintaccess.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionregistry.h"
#include "game/gamemod/simulation/gameeventsys.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/modentityfactory.h"
#include "game/gamemod/simulation/modsquadfactory.h"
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

// The seconds of the 100 ticks: the state update (each entity's state processor and dynamics,
// in id order) with `wholeStep` false, the world's whole step with it true.
double RunStates(bool wholeStep)
{
    WalkerWorld sim;
    PropertyBagGroup walker("walker", "walker", 0, 1);
    walker.SetLoadComplete();
    const uint32_t owner = Player::Base_PlayerID;
    for (int i = 0; i < kEntities; ++i)
    {
        const Math::Vector3f at{GoalX(i), 0.0f, StartZ(i)};
        Entity* entity = sim.world.CreateEntity(&walker, owner, at);
        entity->SetEntityFlag(Entity::EF_Alive);
        sim.world.SpawnEntity(*entity, at);
        Target target;
        target.SetPosition({GoalX(i), 0.0f, 120.0f});
        WorldCommand command(CMD_Move, WorldCommand::PT_Immediate, owner);
        command.AddReceiver(WorldCommandReceiver::RT_Entity, entity->GetID());
        PackMoveTarget(command, InitMoveTarget(target));
        sim.world.DoCommand(command);
    }
    std::vector<Entity*> entities;
    sim.world.CollectEntities(entities, false);
    std::vector<EntityController*> controllers;
    controllers.reserve(entities.size());
    for (Entity* entity : entities)
    {
        controllers.push_back(entity->GetController());
    }
    const auto start = std::chrono::steady_clock::now();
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
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

double RunPlainLoop(float& checksum)
{
    std::vector<StraightWalker> walkers;
    walkers.reserve(kEntities);
    for (int i = 0; i < kEntities; ++i)
    {
        walkers.push_back({GoalX(i), StartZ(i), GoalX(i), 120.0f});
    }
    return WalkStraight(walkers, kSpeed / 10.0f, kTicks, checksum);
}

void BM_MoveStateBesidePlainLoop(benchmark::State& state)
{
    double states = 0.0;
    double steps = 0.0;
    double plain = 0.0;
    float checksum = 0.0f;
    for (auto _ : state)
    {
        states += RunStates(false);
        steps += RunStates(true);
        plain += RunPlainLoop(checksum);
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["states_ms"] = states * 1000.0 / static_cast<double>(state.iterations());
    state.counters["plain_ms"] = plain * 1000.0 / static_cast<double>(state.iterations());
    state.counters["step_ms"] = steps * 1000.0 / static_cast<double>(state.iterations());
    state.counters["ratio"] = plain > 0.0 ? states / plain : 0.0;
    std::printf(
        "entity move: %d entities x %d ticks, state update / plain loop = %.1f (goal <= 3), "
        "whole step / plain loop = %.1f\n",
        kEntities, kTicks, plain > 0.0 ? states / plain : 0.0, plain > 0.0 ? steps / plain : 0.0);
}
BENCHMARK(BM_MoveStateBesidePlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
