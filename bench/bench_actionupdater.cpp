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

#include "game/gamemod/simulation/actions/core/actionupdater.h"

namespace
{
constexpr int kActions = 10000;
constexpr int kGroups = 100;

// Goes on for ever and counts its updates. Update stays an out-of-line call, as it is for
// the updater in its library, so that the reference in this file cannot inline it.
class TickingAction final : public Action
{
public:
    void Stop() override {}
    [[gnu::noinline]] bool Update() override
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
    // A group's actions are made together, as a list run makes them.
    for (int i = 0; i < kActions; ++i)
    {
        updater.AddActionToGroup(i / (kActions / kGroups), std::make_unique<TickingAction>());
    }
    std::vector<std::unique_ptr<Action>> naive;
    naive.reserve(kActions);
    for (int i = 0; i < kActions; ++i)
    {
        naive.push_back(std::make_unique<TickingAction>());
    }
    double updaterSeconds = 0.0;
    double naiveSeconds = 0.0;
    // The two take turns going first, so neither always finds the cache as the other left it.
    bool updaterFirst = true;
    for (auto _ : state)
    {
        for (int turn = 0; turn < 2; ++turn)
        {
            const auto t0 = std::chrono::steady_clock::now();
            if ((turn == 0) == updaterFirst)
            {
                updater.Update();
                updaterSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            }
            else
            {
                NaiveSweep(naive);
                naiveSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            }
        }
        updaterFirst = !updaterFirst;
        benchmark::ClobberMemory();
    }
    state.counters["ratio_updater_over_naive"] = updaterSeconds / std::max(naiveSeconds, 1e-12);
    state.counters["groups"] = static_cast<double>(updater.GetGroupCount());
    state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_ActionUpdaterBesideNaiveSweep)->Unit(benchmark::kMicrosecond);
}  // namespace
