// Structure layouts as a plan makes them: a 40-segment fence and a 10 x 10 field over a map
// with 200 standing entities, each placement through the one spot check, beside a naive layout
// that tests every cell of the layout's bounding box for occupants. Both run in the same
// process; the run prints the ratio of their times (the layout tests only the cells it places
// on).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/constructionplanmanager.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"

namespace
{
// The world keeps standing entities and is never stepped here, so every layout run meets the same
// occupants. The post blueprint is what the layouts place; the rocks only occupy ground.
struct Map
{
    Map()
    {
        world.SetTerrain(terrain.get());
        // A post one cell wide: copies 1 m apart.
        auto box = std::make_unique<EntityExtInfo>();
        box->simBoxX = 0.5f;
        box->simBoxZ = 0.5f;
        post.AddBag(EntityExtInfo::kKey, std::move(box));
        post.AddBag(ConstructionExtInfo::kKey, std::make_unique<ConstructionExtInfo>());
        post.AddBag(StructureExtInfo::kKey, std::make_unique<StructureExtInfo>());
        rock.SetLoadComplete();
        post.SetLoadComplete();
        for (int i = 0; i < 200; ++i)
        {
            // Both 37 and 53 share no factor with 200, so the remainders run through 0 to 199
            // without repeating and no two rocks share an x or a z. For i = 3 they are 111 and
            // 159, which puts the rock at (11, 59).
            const Math::Vector3f at{static_cast<float>((i * 37) % 200) - 100.0f, 0.0f,
                                    static_cast<float>((i * 53) % 200) - 100.0f};
            Entity* entity = world.CreateEntity(&rock, Player::InvalidID, at);
            world.SpawnEntity(*entity, at);
        }
    }
    // Declared before world because world is handed a raw pointer to it: the terrain is built
    // first and destroyed last.
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(256, 256);
    ModWorld world;
    PropertyBagGroup rock{"ebps\\rock", "rock", 0, 1};
    PropertyBagGroup post{"ebps\\post", "post", 0, 2};
};

// The map is built at the first call and then shared by both layouts and both methods, so they all
// work against the same entities.
Map& TheMap()
{
    static Map map;
    return map;
}

// Every cell of the box between the two points, each tested against every occupant.
size_t NaiveLayout(const Math::Vector3f& from, const Math::Vector3f& to)
{
    size_t free = 0;
    // The corners may come in either order, since the loops take the minimum and maximum on each
    // axis. Both ends are included, so two points in one cell still give one cell to test.
    const PathCell a = GroundDynamicsUtils::WorldToCell(from.x, from.z);
    const PathCell b = GroundDynamicsUtils::WorldToCell(to.x, to.z);
    // The list is fetched once per call rather than once per cell, but its cost still belongs to
    // the naive time.
    const std::vector<Entity*> entities = TheMap().world.GetEntitiesInIdOrder();
    for (int32_t y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
    {
        for (int32_t x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
        {
            bool taken = false;
            // The loop does not stop at the first hit, so the work is always cells times entities.
            // At one cell per metre the 10 x 10 field costs 100 x 200 = 20000 comparisons.
            for (const Entity* entity : entities)
            {
                taken |= GroundDynamicsUtils::WorldToCell(
                             entity->GetPosition().x, entity->GetPosition().z) == PathCell{x, y};
            }
            free += taken ? 0u : 1u;
        }
    }
    return free;
}

struct Layout
{
    // Passed on as the layout kind, 1 for the fence and 2 for the field. PrintRatios also picks
    // its label by comparing it with 1.
    int32_t kind;
    Math::Vector3f from;
    Math::Vector3f to;
};
const Layout kFence{1, {-20.0f, 0.0f, -20.0f}, {19.0f, 0.0f, -20.0f}};  // 40 posts at 1
// The far corner is 9 rather than 10 because both ends hold a post: 0 to 9 makes ten positions a
// side.
const Layout kField{2, {0.0f, 0.0f, 0.0f}, {9.0f, 0.0f, 9.0f}};

void Placements(benchmark::State& state, const Layout& layout)
{
    // The vector lives outside the loop, so clearing it drops the last run's placements without
    // giving up its storage, and later runs need not grow it again.
    std::vector<StructurePlacement> out;
    for (auto _ : state)
    {
        out.clear();
        benchmark::DoNotOptimize(ComputeStructurePlacements(
            layout.kind, layout.to, nullptr, TheMap().post, layout.from, false, out));
    }
}

void Naive(benchmark::State& state, const Layout& layout)
{
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(NaiveLayout(layout.from, layout.to));
    }
}

void BM_FencePlacements(benchmark::State& state)
{
    Placements(state, kFence);
}
void BM_FenceNaive(benchmark::State& state)
{
    Naive(state, kFence);
}
void BM_FieldPlacements(benchmark::State& state)
{
    Placements(state, kField);
}
void BM_FieldNaive(benchmark::State& state)
{
    Naive(state, kField);
}
BENCHMARK(BM_FencePlacements);
BENCHMARK(BM_FenceNaive);
BENCHMARK(BM_FieldPlacements);
BENCHMARK(BM_FieldNaive);

// Returns the total for all runs, not an average. Callers comparing two results must use the same
// run count, as PrintRatios does with 50 on each side.
template <typename F>
double Seconds(int runs, F&& run)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
    {
        run();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times both methods itself, apart from the registered benchmarks, because the ratio needs both
// results in one place.
void PrintRatios()
{
    for (const Layout* layout : {&kFence, &kField})
    {
        std::vector<StructurePlacement> out;
        const double placements =
            Seconds(50,
                    [&]
                    {
                        out.clear();
                        ComputeStructurePlacements(layout->kind, layout->to, nullptr, TheMap().post,
                                                   layout->from, false, out);
                    });
        const double naive = Seconds(50, [&] { NaiveLayout(layout->from, layout->to); });
        // The vector is cleared before each run, so its size is the placement count of the last
        // run alone. The ratio is naive over layout: 20 ms against 4 ms prints 5.0, and values
        // above 1 mean the layout is faster.
        std::printf("%s: %zu placements, naive box / layout time ratio %.1f\n",
                    layout->kind == 1 ? "fence" : "field", out.size(),
                    placements > 0.0 ? naive / placements : 0.0);
    }
}
}  // namespace

// A main of its own lets the ratios follow the benchmarks. They are printed even when a
// command-line filter leaves some benchmarks out.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    benchmark::Shutdown();
    return 0;
}
