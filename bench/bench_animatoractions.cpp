// One action-updater pass over 1,000 running dca triggers on 200 entities (five each), each
// starting its animator action in that pass, timed beside a reference in the same run: the
// same 1,000 start records appended to the hand-off in a plain loop. The counter
// "ratio_updater_over_plain" is the pass's time over the reference's (goal: at most 2).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "../tests/game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/actions/triggerdcaactioninfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"

namespace
{
constexpr int kEntities = 200;
constexpr int kPerEntity = 5;

void BM_TriggerPassBesidePlainAppends(benchmark::State& state)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\unit", {});
    std::vector<Entity*> entities;
    entities.reserve(kEntities);
    for (int i = 0; i < kEntities; ++i)
    {
        const int row = i / 20;
        entities.push_back(sim.Spawn(unit, simtest::kPlayerA, static_cast<float>(i % 20),
                                     static_cast<float>(row)));
    }
    const TriggerDcaActionInfo info("bench_spark", 30);
    const dca::Key key = dca::GetKey("bench_spark");
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    dispatch.Clear();
    double passSeconds = 0.0;
    double plainSeconds = 0.0;
    for (auto _ : state)
    {
        ActionUpdater updater;
        for (Entity* entity : entities)
        {
            Target target;
            target.SetEntity(*entity);
            for (int k = 0; k < kPerEntity; ++k)
            {
                updater.AddActionToGroup(0, info.Execute(ConstOwnerPointer(entity), target,
                                                         DefaultActionExecuteContext()));
            }
        }
        auto t0 = std::chrono::steady_clock::now();
        updater.Update();
        passSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Untimed: the triggers stop what they started, so the animators do not fill up.
        updater.Clear();
        dispatch.Clear();

        t0 = std::chrono::steady_clock::now();
        uint32_t handle = 1;
        for (Entity* entity : entities)
        {
            for (int k = 0; k < kPerEntity; ++k)
            {
                dispatch.StartHandledAction(entity->GetID(), handle++, key, key,
                                            entity->GetOwnerID(), 1, 0.0f, 0.0f, nullptr);
            }
        }
        plainSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        dispatch.Clear();
        benchmark::ClobberMemory();
    }
    state.counters["ratio_updater_over_plain"] = passSeconds / std::max(plainSeconds, 1e-12);
    state.SetItemsProcessed(state.iterations() * kEntities * kPerEntity);
}
BENCHMARK(BM_TriggerPassBesidePlainAppends)->Unit(benchmark::kMicrosecond);
}  // namespace
