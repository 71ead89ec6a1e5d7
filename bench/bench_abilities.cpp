// One owner's ability container stepped with 8 always-on abilities and 8 initial recharges,
// and one producer's queue stepped with 5 orders, each beside a minimal reference in the same
// run (a plain list of 16 timers counted down; a head order advanced by its rate): microseconds
// per update and the ratio. Goals: under 2 us per container update, under 1 us per queue update.
// Each figure is the best of several interleaved batches of this thread's CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
constexpr int kSteps = 2000;
constexpr int kBatches = 9;

// The CPU time this thread has used, in seconds.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1.0e-9;
}

template <class Step>
double MicrosecondsPerStep(Step step)
{
    const double start = ThreadSeconds();
    for (int i = 0; i < kSteps; ++i)
    {
        step();
    }
    return (ThreadSeconds() - start) * 1.0e6 / kSteps;
}

// Batches of both sides taken in turn; the best batch of each.
template <class Measured, class Reference>
void Report(benchmark::State& state, Measured measured, Reference reference)
{
    double best = 1.0e9;
    double bestReference = 1.0e9;
    for (int batch = 0; batch < kBatches; ++batch)
    {
        best = std::min(best, MicrosecondsPerStep(measured));
        bestReference = std::min(bestReference, MicrosecondsPerStep(reference));
    }
    state.counters["us_per_update"] = best;
    state.counters["reference_us"] = bestReference;
    state.counters["ratio"] = bestReference > 0.0 ? best / bestReference : 0.0;
}

void BM_AbilityContainerUpdate(benchmark::State& state)
{
    std::vector<std::unique_ptr<PropertyBagGroup>> blueprints;
    for (uint32_t id = 1; id <= 16; ++id)
    {
        auto group = std::make_unique<PropertyBagGroup>("ability" + std::to_string(id), "", 6, id);
        auto bag = std::make_unique<AbilityBag>();
        bag->activation = id <= 8 ? AbilityBag::AA_AlwaysOn : AbilityBag::AA_Timed;
        group->AddBag(AbilityBag::kKey, std::move(bag));
        group->SetLoadComplete();
        blueprints.push_back(std::move(group));
    }
    AbilityContainer container;
    for (size_t i = 0; i < blueprints.size(); ++i)
    {
        if (i < 8)
        {
            container.ActivateAbility(blueprints[i].get(), AbilityTargets{}, false, nullptr);
        }
        else
        {
            container.AddInitialRecharge(blueprints[i].get(), 1 << 30);
        }
    }
    std::vector<float> timers(16, 1.0e9f);
    for (auto _ : state)
    {
        Report(
            state, [&] { container.Update(); },
            [&]
            {
                for (float& timer : timers)
                {
                    timer = timer > 0.0f ? timer - 1.0f : 0.0f;
                }
                benchmark::DoNotOptimize(timers.data());
            });
    }
}
BENCHMARK(BM_AbilityContainerUpdate)->Iterations(1)->Unit(benchmark::kMillisecond);

class SlowItem : public ProductionItem
{
public:
    Kind GetKind() const override { return PITEM_Spawn; }
    int32_t GetBuildTime(const ProductionOwner&) const override { return 1 << 30; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
};

void BM_ProductionQueueUpdate(benchmark::State& state)
{
    simtest::SimWorld sim;
    Entity* producer = sim.Spawn(sim.blueprints.Make("hq", {}), simtest::kPlayerA, 0.0f, 0.0f);
    ProductionQueue queue{ConstOwnerPointer(producer)};
    const SlowItem item;
    for (int i = 0; i < 5; ++i)
    {
        queue.Enqueue(&item, nullptr, nullptr, 0);
    }
    std::vector<float> orders(5, 1.0e9f);
    const float rate = 1.0f;
    for (auto _ : state)
    {
        Report(
            state, [&] { queue.Update(); },
            [&]
            {
                orders.front() -= rate;
                benchmark::DoNotOptimize(orders.data());
            });
    }
    state.counters["queued"] = static_cast<double>(queue.GetQueued().size());
}
BENCHMARK(BM_ProductionQueueUpdate)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
