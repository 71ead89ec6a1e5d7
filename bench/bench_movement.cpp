// Ground movement: ns per GroundDynamics::Simulate for a unit on open ground, a blocked unit and
// a re-pathing unit (and a large one that also predicts its way for the avoidance), beside the
// straight-line dynamics stepping the same kind of unit in the same run (the cost of path following
// over plain motion); and one frame of 400 moving units on a 256 x 256 map with rock fields, in
// microseconds, with the time per entity-step and the path searches per frame (their cost is
// BM_GroundRepathing's over BM_GroundOpen's), with long routes searched whole (/0) beside routes
// followed leg by leg over the path sectors (/1). Goal: under 25 us per entity-step on open ground.
// First it runs the movement acceptance world once and compares its checksum at the pinned tick
// with the one the (unoptimised) acceptance test pins: an optimised build must move the same.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "../tests/game/gamemod/ground/acceptanceworld.h"
#include "../tests/game/gamemod/ground/groundworld.h"
#include "game/gamemod/simulation/dynamics/grounddynamicspath.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"

namespace
{
using groundtest::GroundWorld;

void OpenGround(GroundWorld& ground)
{
    for (int32_t y = 20; y < 236; y += 24)
    {
        for (int32_t x = 40; x < 216; x += 24)
        {
            ground.Block(x, y, x + 2, y + 2);
        }
    }
    ground.Generate();
}

// Steps one unit to and fro between two far points.
void Shuttle(benchmark::State& state, StraightLineDynamics& dynamics)
{
    float goal = 100.5f;
    dynamics.RequestMove(GroundWorld::At(goal, goal));
    for (auto _ : state)
    {
        dynamics.Simulate();
        if (dynamics.GetMoveResult() != EntityDynamics::MR_Moving)
        {
            goal = -goal;
            dynamics.RequestMove(GroundWorld::At(goal, goal));
        }
    }
}

// One unit driving to and fro between two far points.
void BM_GroundOpen(benchmark::State& state)
{
    GroundWorld ground(256, 256);
    OpenGround(ground);
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f, 4.0f, 4.0f), -100.5f, -100.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    Shuttle(state, dynamics);
}
BENCHMARK(BM_GroundOpen);

// A large unit (size 5) the same way: its avoidance predicts 3 seconds of driving every step.
void BM_GroundOpenLarge(benchmark::State& state)
{
    GroundWorld ground(256, 256);
    OpenGround(ground);
    Entity* unit = ground.Unit(ground.Mover(5, 5.0f, 4.0f, 4.0f), -100.5f, -100.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    Shuttle(state, dynamics);
}
BENCHMARK(BM_GroundOpenLarge);

// The same stepping through the straight-line dynamics.
void BM_StraightLine(benchmark::State& state)
{
    GroundWorld ground(256, 256);
    EntityDynamicsFactory::SetGroundDynamicsEnabled(false);
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f, 4.0f, 4.0f), -100.5f, -100.5f);
    auto& dynamics = *StraightLineDynamics::OfMover(*unit->GetController());
    Shuttle(state, dynamics);
}
BENCHMARK(BM_StraightLine);

// A unit pressed against a standing wall of units: it waits blocked, re-searching.
void BM_GroundBlocked(benchmark::State& state)
{
    GroundWorld ground(64, 64);
    ground.Block(20, 0, 20, 63);
    ground.Generate();
    const PropertyBagGroup* blueprint = ground.Mover(1, 5.0f);
    for (int32_t z = -31; z < 32; z += 2)
    {
        ground.Unit(blueprint, -10.5f, static_cast<float>(z) + 0.5f);
    }
    Entity* unit = ground.Unit(blueprint, -15.5f, 0.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    SimPath path;
    SimPathPoint a;
    a.position = {-15.5f, 0.5f};
    a.direction = {1.0f, 0.0f};
    a.flags = 0x3;
    SimPathPoint b = a;
    b.position = {-5.5f, 0.5f};
    b.flags = 0x7;
    path.Append(a);
    path.Append(b);
    dynamics.RequestFollowPath(path, 1000000);
    for (auto _ : state)
    {
        dynamics.Simulate();
        if (dynamics.GetMoveResult() != EntityDynamics::MR_Moving)
        {
            dynamics.RequestFollowPath(path, 1000000);
        }
    }
}
BENCHMARK(BM_GroundBlocked);

// A unit whose goal moves on every tenth step: it re-paths each time.
void BM_GroundRepathing(benchmark::State& state)
{
    GroundWorld ground(256, 256);
    OpenGround(ground);
    Entity* unit = ground.Unit(ground.Mover(1, 5.0f, 4.0f, 4.0f), -100.5f, -100.5f);
    GroundDynamics& dynamics = GroundWorld::Ground(*unit);
    int32_t step = 0;
    for (auto _ : state)
    {
        if (step++ % 10 == 0)
        {
            const float x = static_cast<float>(step % 150) - 75.5f;
            dynamics.RequestMove(GroundWorld::At(x, 90.5f));
        }
        dynamics.Simulate();
    }
}
BENCHMARK(BM_GroundRepathing);

// A frame of 400 units crossing the map in rows.
void BM_FourHundredMovers(benchmark::State& state)
{
    GroundWorld ground(256, 256);
    OpenGround(ground);
    if (state.range(0) == 0)
    {
        ground.maps.high = nullptr;
        ground.maps.sectors = nullptr;
    }
    const PropertyBagGroup* blueprints[3] = {ground.Mover(1, 5.0f),
                                             ground.Mover(3, 4.0f, 2.0f, 4.0f),
                                             ground.Mover(1, 4.5f, 2.0f, 4.0f)};
    std::vector<Entity*> units;
    for (int32_t i = 0; i < 400; ++i)
    {
        const int32_t column = i / 40;
        const float x = -120.5f + static_cast<float>(column) * 4.0f;
        const float z = -117.5f + static_cast<float>(i % 40) * 6.0f;
        units.push_back(ground.Unit(blueprints[i % 3], x, z));
    }
    bool east = true;
    const auto order = [&]
    {
        for (size_t i = 0; i < units.size(); ++i)
        {
            const Math::Vector3f p = units[i]->GetPosition();
            GroundWorld::Ground(*units[i]).RequestMove(
                GroundWorld::At(east ? p.x + 200.0f : p.x - 200.0f, p.z));
        }
        east = !east;
    };
    order();
    int32_t frames = 0;
    const uint64_t searches = GroundDynamicsPath::GetSearchCount();
    for (auto _ : state)
    {
        ground.Step();
        if (++frames % 400 == 0)
        {
            order();
        }
    }
    // The frame time shared out over the units (the time column is the whole frame).
    state.counters["per_entity_step"] = benchmark::Counter(
        400.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["searches_per_frame"] =
        benchmark::Counter(static_cast<double>(GroundDynamicsPath::GetSearchCount() - searches) /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FourHundredMovers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    const uint32_t checksum = groundtest::PinnedTickChecksum(groundtest::RunAcceptanceCrossing());
    const bool equal = checksum == groundtest::kAcceptancePinnedChecksum;
    std::printf("movement acceptance world: checksum %08X at tick %zu (pinned %08X: %s)\n",
                checksum, groundtest::kAcceptancePinnedTick, groundtest::kAcceptancePinnedChecksum,
                equal ? "equal" : "DIFFERENT");
    if (!equal)
    {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
