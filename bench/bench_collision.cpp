// Sphere and box queries of the collision grid over 2,000 entities on a 512 x 512 play area,
// beside a brute-force scan of every entity with the same exact tests, in one run. The "ratio"
// benchmarks time both on the same queries and report scan time / grid time (goal: at least 10
// at 2,000 entities). (libspatialindex is not among the installed packages, so no R-tree runs
// beside them.)

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"

namespace
{
constexpr int kEntities = 2000;
constexpr int kQueries = 256;

struct Scene
{
    // Every member below is already constructed when this body runs, so the terrain exists before
    // the world is given its raw pointer. The world is filled first and the queries are drawn
    // afterwards from the same random sequence. Adding or reordering a draw therefore changes
    // everything generated after it.
    Scene()
    {
        world.SetTerrain(terrain.get());
        // The fixed seed makes each run build the same entities and queries, so timings from
        // different runs stay comparable.
        uint32_t state = 99;
        const auto next = [&state](float low, float high)
        {
            // The unsigned multiply and add wrap modulo 2^32, which is well defined. Dropping the
            // low 8 bits leaves 24, which a float holds exactly, and dividing by 2^24 scales them
            // to a fraction. For the range -250 to 250, a shifted value of 8388608 gives -250 +
            // 500 * 0.5 = 0.
            state = state * 1664525u + 1013904223u;
            return low + (high - low) * static_cast<float>(state >> 8) / 16777216.0f;
        };
        for (int i = 0; i < kEntities; ++i)
        {
            // Braced initialisers are evaluated left to right, so x is drawn before z with every
            // compiler. Plain function arguments would not promise that order.
            const Math::Vector3f at{next(-250.0f, 250.0f), 0.0f, next(-250.0f, 250.0f)};
            Entity* entity = world.CreateEntity(nullptr, Player::Base_PlayerID, at);
            entity->SetSize({next(0.3f, 2.0f), 1.0f, next(0.3f, 2.0f)});
            world.SpawnEntity(*entity, at);
        }
        // Taken only after the last spawn, so that the scans walk the full population the grid is
        // asked about.
        entities = world.GetEntitiesInIdOrder();
        for (int q = 0; q < kQueries; ++q)
        {
            spheres.push_back({{next(-250.0f, 250.0f), 0.0f, next(-250.0f, 250.0f)}, 12.0f});
            Math::OBBf box;
            box.centre = spheres.back().centre;
            box.extents[0] = 10.0f;
            box.extents[1] = 2.0f;
            box.extents[2] = 6.0f;
            // c and s act as the cosine and sine of a turn about the y axis. As s is never
            // negative the turn covers half a circle, which is enough for a box that looks the
            // same after 180 degrees. With c = 0.6, s is 0.8 and the axes are (0.6, 0, 0.8) and
            // (-0.8, 0, 0.6): unit length and perpendicular.
            const float c = next(-1.0f, 1.0f);
            const float s = Math::SqrtF(1.0f - c * c);
            box.axes[0] = {c, 0.0f, s};
            box.axes[2] = {-s, 0.0f, c};
            boxes.push_back(box);
        }
    }
    // Declared before the world, so it is built earlier and destroyed later than the world that
    // was handed its raw pointer.
    std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(512, 512);
    World world;
    std::vector<Entity*> entities;
    std::vector<Math::Spheref> spheres;
    std::vector<Math::OBBf> boxes;
};

Scene& GetScene()
{
    // Built on the first call and then shared by all the benchmarks here. They call this ahead of
    // their timing loops, so the setup is not measured.
    static Scene scene;
    return scene;
}

size_t GridSpheres(const Scene& scene)
{
    size_t found = 0;
    std::vector<CollisionSystem::Hit> hits;
    for (const Math::Spheref& sphere : scene.spheres)
    {
        // The hit list is reused to save allocations. Its size is added after each query, so the
        // total relies on the query starting the list afresh.
        scene.world.GetCollisionSystem().QueryEntities(sphere, CollisionSystem::kAllAttributes,
                                                       hits, nullptr);
        found += hits.size();
    }
    return found;
}

size_t ScanSpheres(const Scene& scene)
{
    size_t found = 0;
    for (const Math::Spheref& sphere : scene.spheres)
    {
        // No early exit: each call makes 256 * 2000 = 512,000 tests, and an entity touched by
        // three spheres counts three times, as it does in the grid's total.
        for (const Entity* entity : scene.entities)
        {
            found += CollisionSystem::SphereHitsBox(sphere, entity->GetBounds()) ? 1 : 0;
        }
    }
    return found;
}

size_t GridBoxes(const Scene& scene)
{
    size_t found = 0;
    std::vector<CollisionSystem::Hit> hits;
    for (const Math::OBBf& box : scene.boxes)
    {
        scene.world.GetCollisionSystem().QueryEntities(box, CollisionSystem::kAllAttributes, hits,
                                                       nullptr);
        found += hits.size();
    }
    return found;
}

size_t ScanBoxes(const Scene& scene)
{
    size_t found = 0;
    for (const Math::OBBf& box : scene.boxes)
    {
        for (const Entity* entity : scene.entities)
        {
            found += CollisionSystem::OBBHitsBox(box, entity->GetBounds()) ? 1 : 0;
        }
    }
    return found;
}

// The query function is a template argument, so one body serves all four variants and each gets
// its own instantiation to register.
template <size_t (*Run)(const Scene&)>
void BM_Queries(benchmark::State& state)
{
    const Scene& scene = GetScene();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Run(scene));
    }
    // Items are single queries, so the reported rate is queries per second and not passes over the
    // whole set.
    state.SetItemsProcessed(state.iterations() * kQueries);
}

// Times both on the same queries; the counter "ratio" is scan time / grid time.
template <size_t (*Grid)(const Scene&), size_t (*Scan)(const Scene&)>
void BM_Ratio(benchmark::State& state)
{
    const Scene& scene = GetScene();
    double gridSeconds = 0.0;
    double scanSeconds = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        const size_t a = Grid(scene);
        const auto t1 = std::chrono::steady_clock::now();
        const size_t b = Scan(scene);
        const auto t2 = std::chrono::steady_clock::now();
        // Only the totals are compared, not which entities were hit. SkipWithError does not leave
        // the function by itself, hence the return, which also keeps a ratio from being reported
        // for unequal work.
        if (a != b)
        {
            state.SkipWithError("the grid and the scan disagree");
            return;
        }
        gridSeconds += std::chrono::duration<double>(t1 - t0).count();
        scanSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // Dividing the summed times weights each iteration by its length. For example, 6 s of scanning
    // against 0.5 s of grid queries gives 12, which meets the goal of 10.
    state.counters["ratio"] = gridSeconds > 0.0 ? scanSeconds / gridSeconds : 0.0;
}
}  // namespace

BENCHMARK(BM_Queries<GridSpheres>)->Name("CollisionGrid/Sphere");
BENCHMARK(BM_Queries<ScanSpheres>)->Name("BruteForce/Sphere");
BENCHMARK(BM_Queries<GridBoxes>)->Name("CollisionGrid/Box");
BENCHMARK(BM_Queries<ScanBoxes>)->Name("BruteForce/Box");
// The time reported for these two covers grid and scan together, so the counter is the figure to
// read. Both template arguments must take the same query shape, or the totals would not be
// comparable.
BENCHMARK(BM_Ratio<GridSpheres, ScanSpheres>)->Name("Ratio/Sphere");
BENCHMARK(BM_Ratio<GridBoxes, ScanBoxes>)->Name("Ratio/Box");
