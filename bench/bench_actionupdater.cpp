// One pass of the action updater over 10,000 running actions in 100 groups, timed beside a
// naive reference in the same run: a std::vector of owning pointers swept each tick (update,
// and stop and erase what finished). The counter "ratio_updater_over_naive" is the updater's
// time over the reference's (goal: at most 1.5).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/gamemod/simulation/actions/actionupdater.h"

namespace
{
constexpr int kActions = 10000;
constexpr int kGroups = 100;

// Goes on for ever and counts its updates.
class TickingAction final : public Action
{
public:
    void Stop() override {}
    bool Update() override
    {
        ++updates;
        return true;
    }
    bool IsAlive() const override { return true; }
    const char* GetName() const override { return "TickingAction"; }
    int64_t updates = 0;
};

void NaiveSweep(std::vector<std::unique_ptr<Action>>& actions)
{
    for (size_t i = 0; i < actions.size();)
    {
        if (actions[i]->Update())
        {
            ++i;
            continue;
        }
        actions[i]->Stop();
        actions.erase(actions.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void BM_ActionUpdaterBesideNaiveSweep(benchmark::State& state)
{
    ActionUpdater updater;
    for (int i = 0; i < kActions; ++i)
    {
        updater.AddActionToGroup(i % kGroups, std::make_unique<TickingAction>());
    }
    std::vector<std::unique_ptr<Action>> naive;
    naive.reserve(kActions);
    for (int i = 0; i < kActions; ++i)
    {
        naive.push_back(std::make_unique<TickingAction>());
    }
    double updaterSeconds = 0.0;
    double naiveSeconds = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        updater.Update();
        const auto t1 = std::chrono::steady_clock::now();
        NaiveSweep(naive);
        const auto t2 = std::chrono::steady_clock::now();
        updaterSeconds += std::chrono::duration<double>(t1 - t0).count();
        naiveSeconds += std::chrono::duration<double>(t2 - t1).count();
        benchmark::ClobberMemory();
    }
    state.counters["ratio_updater_over_naive"] = updaterSeconds / std::max(naiveSeconds, 1e-12);
    state.counters["groups"] = static_cast<double>(updater.GetGroupCount());
    state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_ActionUpdaterBesideNaiveSweep)->Unit(benchmark::kMicrosecond);
}  // namespace
