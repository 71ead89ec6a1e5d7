// The presentation's command-function work per frame, each beside a reference in the same run.
// The orphan cull: 1,000 moving orphans over a budget of 500, scored by visibility, size and
// age and culled through the stable ranking, beside a std::stable_sort of the same records by
// score.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/util/resource/refbase.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/orphanmanager.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "ratioreporter.h"

namespace
{
constexpr int kOrphans = 1000;
constexpr int32_t kBudget = 500;

// Destroys what the bench registered.
class BenchFactory final : public Viz::Factory
{
public:
    Viz::Object* CreateObject(const char*, int32_t, int32_t, void*) override { return nullptr; }
    void DestroyObject(Viz::Object* object) override { delete object; }
    fs::ChunkId GetChunkId() const override { return fs::ChunkId("BNCH"); }
    Viz::Object* LoadObject(fs::Chunky&, int32_t) override { return nullptr; }
    void SaveObject(fs::Chunky&, Viz::Object*) override {}
    bool CanSave() const override { return false; }
};

// 1,000 registered visuals without models, of sizes from tiny to large, one in five hidden,
// all still moving.
class OrphanScene
{
public:
    OrphanScene()
    {
        Viz::Manager::Initialize();
        Viz::Manager* manager = Viz::Manager::Instance();
        auto* factory = new BenchFactory;
        manager->RegisterFactory(factory, "bench");
        for (int i = 0; i < kOrphans; ++i)
        {
            auto* visual = new AnimatorVisual(-1, Inv::RefBase(), Math::Matrix43f::Identity(),
                                              static_cast<uint32_t>(i + 1));
            manager->AddObject(visual, factory);
            visual->Initialise();
            const float e = 0.05f + static_cast<float>((i * 37) % 100) * 0.05f;
            manager->SetObjectBounds(visual->GetId(), {{-e, -e, -e}, {e, e, e}});
            visual->SetVisible(i % 5 != 0);
            visual->SetPhysicsSettled(false);
            visuals.push_back(visual);
        }
    }
    ~OrphanScene() { Viz::Manager::Shutdown(); }
    OrphanScene(const OrphanScene&) = delete;
    OrphanScene& operator=(const OrphanScene&) = delete;

    std::vector<AnimatorVisual*> visuals;
};

// Every orphan taken again, one second old, the budget under the count.
void Refill(Phy::OrphanManager& manager, const std::vector<AnimatorVisual*>& visuals)
{
    for (AnimatorVisual* visual : visuals) manager.LetGo(visual);
    manager.SetBudget(2 * kOrphans);
    for (AnimatorVisual* visual : visuals) manager.Take(visual);
    manager.SetBudget(kBudget);
    manager.Update(1.0f);
}

void BM_OrphanCull(benchmark::State& state)
{
    OrphanScene scene;
    Phy::OrphanManager manager(0.2f, 1.0f, -1.0f);
    for (auto _ : state)
    {
        state.PauseTiming();
        Refill(manager, scene.visuals);
        state.ResumeTiming();
        manager.Update(2.0f);  // three seconds since the last cull: this one culls
        benchmark::DoNotOptimize(manager.GetOrphanCount());
    }
    if (manager.GetOrphanCount() != static_cast<size_t>(kBudget))
        state.SkipWithError("the cull kept another number of orphans than the budget");
    state.SetItemsProcessed(state.iterations() * kOrphans);
}
BENCHMARK(BM_OrphanCull);

// The reference: the same records, copied and stable-sorted by score.
void BM_StableSortByScore(benchmark::State& state)
{
    std::vector<Phy::OrphanManager::Orphan> records(kOrphans);
    for (int i = 0; i < kOrphans; ++i)
    {
        records[static_cast<size_t>(i)].score =
            (i % 5 == 0 ? 1000.0f : 0.0f) + static_cast<float>((i * 37) % 100) * 0.1f;
        records[static_cast<size_t>(i)].age = 1.0f;
    }
    std::vector<Phy::OrphanManager::Orphan> sorted;
    for (auto _ : state)
    {
        state.PauseTiming();
        sorted = records;
        state.ResumeTiming();
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.score < b.score; });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * kOrphans);
}
BENCHMARK(BM_StableSortByScore);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("command functions, 1000 orphans", "the orphan cull", "BM_OrphanCull",
                        "a std::stable_sort of their records by score", "BM_StableSortByScore");
    benchmark::Shutdown();
    return 0;
}
