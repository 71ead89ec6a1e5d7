// One owner's ability container stepped with 8 always-on abilities and 8 initial recharges,
// and one producer's queue stepped with 5 orders, each beside a minimal reference in the same
// run (a plain list of 16 timers counted down; a head order advanced by its rate): microseconds
// per update and the ratio. Goals: under 2 us per container update, under 1 us per queue update.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/abilitycontainer.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
constexpr int kSteps = 2000;

template <class Step>
double MicrosecondsPerStep(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i)
    {
        step();
    }
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / kSteps;
}

void Report(benchmark::State& state, double measured, double reference)
{
    state.counters["us_per_update"] = measured;
    state.counters["reference_us"] = reference;
    state.counters["ratio"] = reference > 0.0 ? measured / reference : 0.0;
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
        const double measured = MicrosecondsPerStep([&] { container.Update(); });
        const double reference = MicrosecondsPerStep(
            [&]
            {
                for (float& timer : timers)
                {
                    timer = timer > 0.0f ? timer - 1.0f : 0.0f;
                }
                benchmark::DoNotOptimize(timers.data());
            });
        Report(state, measured, reference);
    }
}
BENCHMARK(BM_AbilityContainerUpdate)->Iterations(3)->Unit(benchmark::kMillisecond);

class SlowItem : public ProductionItem
{
public:
    Kind GetKind() const override { return PITEM_Spawn; }
    int32_t GetBuildTime(const ProductionOwner&) const override { return 1 << 30; }
    int32_t GetPostProductionDelay(const ProductionOwner&) const override { return 0; }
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
        const double measured = MicrosecondsPerStep([&] { queue.Update(); });
        const double reference = MicrosecondsPerStep(
            [&]
            {
                orders.front() -= rate;
                benchmark::DoNotOptimize(orders.data());
            });
        Report(state, measured, reference);
    }
    state.counters["queued"] = static_cast<double>(queue.GetQueued().size());
}
BENCHMARK(BM_ProductionQueueUpdate)->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace
