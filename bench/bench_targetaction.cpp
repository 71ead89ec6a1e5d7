// The targeted action: one update of a recalculating targeted action whose circle of 30 covers
// 500 entities (gathering them through the area search, keeping the known ones), beside a
// reference in the same run: the same membership test as a plain loop over every entity of the
// world. Prints both times and their ratio (goal: at most 1.5 times the reference), each the
// best of several interleaved batches of this thread's CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "../tests/game/gamemod/simulation/simworld.h"
#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/actions/targetaction.h"
#include "game/gamemod/simulation/actions/targetactionstate.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

namespace
{
constexpr int kInside = 500;
constexpr int kRounds = 200;
constexpr int kBatches = 9;

// The CPU time this thread has used, in seconds.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1.0e-9;
}

struct Field
{
    Field()
    {
        actions.MakeCurrent();
        sim.world.GetCollisionSystem().SetPlayArea(512.0f, 512.0f);
        const PropertyBagGroup* unit = sim.blueprints.Make("unit", {});
        for (int i = 0; i < kInside; ++i)
        {
            const float a = static_cast<float>(i) * 2.39996f;
            const float r = 29.0f * std::sqrt(static_cast<float>(i + 1) / kInside);
            sim.Spawn(unit, simtest::kEnemy, r * std::cos(a), r * std::sin(a));
        }
        info.area = NewCircleAreaInfo(30.0f);
        info.validation = CreateTargetValidation(TV_All);
        info.preferSquads = false;
        info.excludeSelf = false;
        Target centre;
        centre.SetPosition({0.0f, 0.0f, 0.0f});
        state = info.ExecuteOnTarget(centre);
    }
    int Reference() const
    {
        int found = 0;
        for (uint32_t id = Entity::Base_EntityID; id < Entity::Base_EntityID + kInside + 1; ++id)
        {
            const Entity* entity = sim.world.GetEntityFromID(id);
            if (entity != nullptr && entity->IsAliveAndSpawned() &&
                IsEntityInArea({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, *info.area, *entity))
            {
                ++found;
            }
        }
        return found;
    }
    simtest::SimWorld sim;
    ActionWorld actions;
    TargetAction info;
    std::unique_ptr<Action> state;
};

void BM_TargetActionUpdate(benchmark::State& run)
{
    Field field;
    for (auto _ : run)
    {
        benchmark::DoNotOptimize(field.state->Update());
    }
}
BENCHMARK(BM_TargetActionUpdate);

void BM_PlainAreaLoop(benchmark::State& run)
{
    Field field;
    for (auto _ : run)
    {
        benchmark::DoNotOptimize(field.Reference());
    }
}
BENCHMARK(BM_PlainAreaLoop);

// The ratio in one run: batches of both sides taken in turn, the best batch of each.
void BM_Ratio(benchmark::State& run)
{
    Field field;
    for (auto _ : run)
    {
        double update = 1.0e9;
        double reference = 1.0e9;
        int found = 0;
        for (int batch = 0; batch < kBatches; ++batch)
        {
            const double t0 = ThreadSeconds();
            for (int i = 0; i < kRounds; ++i)
            {
                benchmark::DoNotOptimize(field.state->Update());
            }
            const double t1 = ThreadSeconds();
            for (int i = 0; i < kRounds; ++i)
            {
                found = field.Reference();
                benchmark::DoNotOptimize(found);
            }
            const double t2 = ThreadSeconds();
            update = std::min(update, (t1 - t0) / kRounds);
            reference = std::min(reference, (t2 - t1) / kRounds);
        }
        const auto* state = dynamic_cast<const TargetActionState*>(field.state.get());
        std::printf(
            "targeted action over %d entities: update %.2f us, plain loop %.2f us "
            "(found %d, gathered %zu), ratio %.2f (goal at most 1.5)\n",
            kInside, update * 1e6, reference * 1e6, found,
            state != nullptr ? state->GetCurrentEntities().size() : size_t{0},
            reference > 0.0 ? update / reference : 0.0);
    }
}
BENCHMARK(BM_Ratio)->Iterations(1);
}  // namespace
