// The presentation's command-function work per frame, each beside a reference in the same run.
// The orphan cull: 1,000 moving orphans over a budget of 500, scored by visibility, size and
// age and culled through the stable ranking, beside a std::stable_sort of the same records by
// score. Sound bindings: 512 playing sounds following their markers on one visual (position,
// orientation, velocity, fog fade and controls), beside a plain loop copying the same marker
// positions; the counter "ratio_bindings_over_copy" is the bindings' time over the copy's (goal:
// at most 2). Footfalls: the footfall triggers of 1,000 visuals in one frame (names composed from
// the ground and unit type, falling back to the defaults the art has), beside starting the same
// names composed in advance; the counter "ratio_footfalls_over_lookups" (goal: at most 2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/util/resource/refbase.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/commandfunctions/materialtriggerfunctions.h"
#include "game/simvis/commandfunctions/soundcommandfunctions.h"
#include "game/simvis/orphanmanager.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "ratioreporter.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcadata.h"

namespace
{
constexpr int kOrphans = 1000;
constexpr int32_t kBudget = 500;

// Destroys what the bench registered.
class BenchFactory final : public Viz::Factory
{
public:
    Viz::Object* CreateObject(const char*, int32_t, int32_t, void*) override { return nullptr; }
    // The visuals come from new in OrphanScene, and nothing there deletes them; this is the
    // matching delete.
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
    // The manager must exist before the factory is registered, and the factory before AddObject
    // names it as the visual's owner. Bounds and flags are set last, through the id and pointer of
    // a visual already added and initialised.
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
            // Half-extent of a cube around the origin. 37 shares no factor with 100, so the
            // remainders run through 0 to 99 in scattered order, ten times over the 1,000 visuals:
            // i = 0 gives 0.05, i = 1 gives 0.05 + 37 * 0.05 = 1.9, and the largest is 5.0.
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

    // Plain pointers that hold no ownership; they are valid only until the destructor shuts the
    // manager down.
    std::vector<AnimatorVisual*> visuals;
};

// Every orphan taken again, one second old, the budget under the count.
void Refill(Phy::OrphanManager& manager, const std::vector<AnimatorVisual*>& visuals)
{
    // Lets go of all visuals, not just the ones still held: after a cull half of them are already
    // gone, and before the first iteration none has been taken.
    for (AnimatorVisual* visual : visuals) manager.LetGo(visual);
    // Room for twice the count while the orphans are taken, so the budget is not exceeded until it
    // drops to 500 below. With the small budget already set, Take would run over it halfway
    // through.
    manager.SetBudget(2 * kOrphans);
    for (AnimatorVisual* visual : visuals) manager.Take(visual);
    manager.SetBudget(kBudget);
    manager.Update(1.0f);
}

void BM_OrphanCull(benchmark::State& state)
{
    OrphanScene scene;
    // Declared after the scene, so it is destroyed first, while the visuals it refers to still
    // exist.
    Phy::OrphanManager manager(0.2f, 1.0f, -1.0f);
    for (auto _ : state)
    {
        // The refill touches all 1,000 visuals and would swamp the cull, so it runs with the clock
        // stopped.
        state.PauseTiming();
        Refill(manager, scene.visuals);
        state.ResumeTiming();
        manager.Update(2.0f);  // three seconds since the last cull: this one culls
        benchmark::DoNotOptimize(manager.GetOrphanCount());
    }
    // Checks the state left by the last iteration. If the timed Update had not culled, 1,000
    // orphans would remain and the time would mean nothing, so the benchmark is reported as
    // failed.
    if (manager.GetOrphanCount() != static_cast<size_t>(kBudget))
        state.SkipWithError("the cull kept another number of orphans than the budget");
    // Counts the orphans ranked, not the 500 removed, so the rate compares directly with the sort
    // of 1,000 records.
    state.SetItemsProcessed(state.iterations() * kOrphans);
}
BENCHMARK(BM_OrphanCull);

// The reference: the same records, copied and stable-sorted by score.
void BM_StableSortByScore(benchmark::State& state)
{
    std::vector<Phy::OrphanManager::Orphan> records(kOrphans);
    for (int i = 0; i < kOrphans; ++i)
    {
        // Hidden records (one in five, as in the scene) score above all visible ones: i = 5 gives
        // 1000 + 85 * 0.1 = 1008.5, i = 1 gives 3.7. The pattern repeats every 100 records, so
        // each score occurs ten times and the sort has ties whose order it must keep.
        records[static_cast<size_t>(i)].score =
            (i % 5 == 0 ? 1000.0f : 0.0f) + static_cast<float>((i * 37) % 100) * 0.1f;
        records[static_cast<size_t>(i)].age = 1.0f;
    }
    std::vector<Phy::OrphanManager::Orphan> sorted;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Restores the unsorted order outside the timing; otherwise every iteration after the
        // first would sort sorted data.
        sorted = records;
        state.ResumeTiming();
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.score < b.score; });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * kOrphans);
}
BENCHMARK(BM_StableSortByScore);

constexpr int32_t kBindings = 512;

// A visual whose marker i stands at positions[i].
class ManyMarkers final : public AnimatorVisual
{
public:
    ManyMarkers()
        : AnimatorVisual(-1, Inv::RefBase(), Math::Matrix43f::Identity(), 1u), positions(kBindings)
    {
    }
    // Any name resolves to marker 0; the bindings below are given their handles directly as
    // indices.
    int32_t FindMarker(const char* /*name*/) const override { return 0; }
    // The class is final and the copy loop knows its exact type, so the compiler could fold this
    // body into that loop. Keeping it out of line makes the reference pay for a real call per
    // marker.
    [[gnu::noinline]] bool GetMarkerTransform(int32_t handle, Math::Matrix43f& out) const override
    {
        if (handle < 0 || handle >= kBindings)
        {
            return false;
        }
        out = Math::Matrix43f::Identity();
        // Row 3 holds the translation; the copy loop reads the position back from the same row.
        out.SetRow(3, positions[static_cast<size_t>(handle)]);
        return true;
    }
    std::vector<Math::Vector3f> positions;
};

// Gives each marker a new place every frame, since z is the frame number: marker 3 in frame 8
// stands at (3, 1, 8). It runs before either clock starts, so neither side is charged for it.
void Move(ManyMarkers& visual, int frame)
{
    for (int32_t i = 0; i < kBindings; ++i)
    {
        visual.positions[static_cast<size_t>(i)] = {
            static_cast<float>(i), static_cast<float>(frame % 7), static_cast<float>(frame)};
    }
}

void BM_SoundBindingsBesidePositionCopy(benchmark::State& state)
{
    // The driver is initialised before the sound system starts, and the sound is defined before it
    // is played. The end of the function undoes this in reverse.
    murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0);
    murmel::startup(murmel::Setup{});
    murmel::defineSound("bench_loop", {true, {"sound_fow", "Velocity", "rpm"}});
    ManyMarkers visual;
    AnimatorDCAContext& context = visual.GetDCAContext();
    std::vector<SimVis::SoundUpdate*> bindings;
    for (int32_t i = 0; i < kBindings; ++i)
    {
        murmel::PooledHandle handle;
        murmel::play("bench_loop", murmel::Vector3{}, handle, 1);
        // Binding i follows marker i, so both sides visit the same 512 markers in the same order.
        // The bindings are owned here and deleted by hand after the loop.
        bindings.push_back(new SimVis::SoundUpdate(i, handle, {}, 0));
    }
    std::vector<Math::Vector3f> copied(kBindings);
    double bindingSeconds = 0.0;
    double copySeconds = 0.0;
    bool bindingsFirst = true;
    int frame = 0;
    for (auto _ : state)
    {
        Move(visual, ++frame);
        for (int turn = 0; turn < 2; ++turn)
        {
            const auto t0 = std::chrono::steady_clock::now();
            // Picks the side for this turn so that each runs once per frame. With bindingsFirst
            // true, turn 0 takes the bindings and turn 1 the copy; with it false, turn 0 compares
            // true with false and takes the copy, leaving the bindings for turn 1.
            if ((turn == 0) == bindingsFirst)
            {
                for (SimVis::SoundUpdate* binding : bindings)
                {
                    benchmark::DoNotOptimize(binding->Update(context, 1.0f / 30.0f));
                }
                bindingSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            }
            else
            {
                Math::Matrix43f marker;
                for (int32_t i = 0; i < kBindings; ++i)
                {
                    if (visual.GetMarkerTransform(i, marker))
                    {
                        copied[static_cast<size_t>(i)] = marker.Row(3);
                    }
                }
                copySeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            }
        }
        bindingsFirst = !bindingsFirst;
        benchmark::ClobberMemory();
    }
    // The floor keeps the division defined if no copy time was recorded.
    state.counters["ratio_bindings_over_copy"] = bindingSeconds / std::max(copySeconds, 1e-12);
    state.SetItemsProcessed(state.iterations() * kBindings);
    // The bindings hold sound handles, so they go before the sound system shuts down, and the
    // driver is released last.
    for (SimVis::SoundUpdate* binding : bindings)
    {
        delete binding;
    }
    murmel::shutdown();
    murmel::AudioDriver::Release();
}
BENCHMARK(BM_SoundBindingsBesidePositionCopy)->Unit(benchmark::kMicrosecond);

constexpr int kFootfallVisuals = 1000;

// Starts the actions the art has: a sorted list of keys searched per start.
class FootfallContext final : public dca::Context
{
public:
    explicit FootfallContext(const std::vector<dca::Key>& known) : m_known(known) {}
    dca::ActionHandle StartAction(dca::Key action, int32_t /*flag*/, float /*parameter*/,
                                  const Math::Matrix43f* /*transform*/) override
    {
        // Needs the list sorted by the key's own order. A hit returns id 1; the reference loop
        // reads id 0 as not started and moves on to its next name.
        const bool found = std::binary_search(m_known.begin(), m_known.end(), action);
        return found ? dca::ActionHandle{1, Dictionary::Key::INVALID} : dca::ActionHandle{};
    }
    const char* GetName() const override { return "footfall"; }
    int32_t FindMarker(const char*) const override { return -1; }
    bool GetMarkerTransform(int32_t, Math::Matrix43f&) override { return false; }
    bool IntersectRay(const Math::Rayf&, Math::Vector3f&) const override { return false; }

private:
    // A reference, not a copy: the list must outlive the context and stay sorted while it is in
    // use.
    const std::vector<dca::Key>& m_known;
};

void BM_FootfallsBesidePrecomposedLookups(benchmark::State& state)
{
    const char* grounds[] = {"mud", "sand", "rock", "ash"};
    const char* units[] = {"rifleman", "scout", "engineer"};
    // The art has the defaults and the riflemen's footfalls on mud and sand.
    std::vector<dca::Key> known = {dca::GetKey("Terrain\\default\\footfall\\default"),
                                   dca::GetKey("Terrain\\mud\\footfall\\rifleman"),
                                   dca::GetKey("Terrain\\sand\\footfall\\default"),
                                   dca::GetKey("Terrain\\default\\footfall\\scout")};
    // Must come before the first binary search, both in the context and in the setup loop below.
    std::sort(known.begin(), known.end());
    FootfallContext context(known);
    const dca::Key terrainMaterial = dca::GetKey("current_terrain_material");
    std::vector<dca::Data> data;
    std::vector<dca::ActionCommand> commands;
    std::vector<std::vector<dca::Key>> precomposed;  // the tries of each visual, in order
    data.reserve(kFootfallVisuals);
    commands.reserve(kFootfallVisuals);
    for (int i = 0; i < kFootfallVisuals; ++i)
    {
        const char* ground = grounds[i % 4];
        // The ground changes with each visual and the unit every four, so all twelve pairs come up
        // in turn: i = 5 is sand with scout. Only mud with rifleman has a key naming both; the
        // other pairs must fall back.
        const char* unit = units[(i / 4) % 3];
        dca::DataBP bp;
        bp.AddStateValue(terrainMaterial, dca::GetKey(ground));
        data.emplace_back(bp);
        dca::ActionCommand command;
        command.arguments.push_back({dca::GetKey(unit), dca::Key::INVALID});
        commands.push_back(command);
        std::vector<dca::Key> tries;
        for (const std::string& name : SimVis::FallbackNames(
                 [](std::string_view a, std::string_view b)
                 { return std::string("Terrain\\").append(a).append("\\footfall\\").append(b); },
                 ground, unit))
        {
            tries.push_back(dca::GetKey(name));
            // Stops at the first name the art has, so the list holds the misses and then the hit,
            // and the reference makes only the lookups needed to reach it.
            if (std::binary_search(known.begin(), known.end(), tries.back()))
            {
                break;
            }
        }
        precomposed.push_back(tries);
    }
    const std::unique_ptr<dca::CommandFunction> footfall =
        SimVis::MakeMaterialTriggerFunction("trigger_footfall");
    double triggerSeconds = 0.0;
    double lookupSeconds = 0.0;
    bool triggersFirst = true;
    for (auto _ : state)
    {
        for (int turn = 0; turn < 2; ++turn)
        {
            const auto t0 = std::chrono::steady_clock::now();
            if ((turn == 0) == triggersFirst)
            {
                for (size_t i = 0; i < commands.size(); ++i)
                {
                    // The ground comes from the visual's data and the unit from the command's
                    // argument, so the names are composed inside the timed section; that is the
                    // work the ratio exposes.
                    footfall->Execute({&commands[i], &context, nullptr}, 0.0f, context, &data[i]);
                }
                triggerSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            }
            else
            {
                for (const std::vector<dca::Key>& tries : precomposed)
                {
                    for (const dca::Key key : tries)
                    {
                        if (context.StartAction(key, 0, 0.0f, nullptr).id != 0)
                        {
                            break;
                        }
                    }
                }
                lookupSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            }
        }
        triggersFirst = !triggersFirst;
        benchmark::ClobberMemory();
    }
    // Uses the two sums taken inside the loop. The time the library prints for this benchmark
    // covers both sides together.
    state.counters["ratio_footfalls_over_lookups"] =
        triggerSeconds / std::max(lookupSeconds, 1e-12);
    state.SetItemsProcessed(state.iterations() * kFootfallVisuals);
}
BENCHMARK(BM_FootfallsBesidePrecomposedLookups)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The benchmarks are found by these strings, so renaming one means changing it here too. This
    // must follow the run, which feeds the reporter.
    reporter.PrintRatio("command functions, 1000 orphans", "the orphan cull", "BM_OrphanCull",
                        "a std::stable_sort of their records by score", "BM_StableSortByScore");
    benchmark::Shutdown();
    return 0;
}
