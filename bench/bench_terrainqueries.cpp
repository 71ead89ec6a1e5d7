// The terrain's simulation queries on 513 x 513 samples in 16 x 16 chunks of hills with ponds,
// each beside a reference in the same run:
//  - "Heights": GetGroundHeight and GetGroundHeightAndNormal at 1,000,000 fixed points beside a
//    plain bilinear read of the same array (goal: within 2x; allocations: 0);
//  - "Rays/0" and "Rays/1": IntersectRay for 100,000 rays without and with water beside a
//    brute-force test of every triangle of the chunks each ray crosses (goal: 5x faster). The
//    hits must agree within 1e-4 and by surface; hits on the same surface within 0.05 are
//    counted as edge ties (the triangles of neighbouring cells overlap by 0.02, so a ray
//    through the overlap meets the first cell's where the brute force takes the nearer), and
//    every other difference as disagree (none are expected);
//  - "Craters": 1,000 craters of 10 x 10 beside a memcpy of their rectangles (below).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "countingallocator.h"
#include "engine/corvane/collision/terraindeformmanager.h"
#include "game/dirt/deformation.h"
#include "game/dirt/heightfixtures.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"

namespace
{
using Math::Vector3f;

constexpr uint32_t kSamples = 513;
constexpr uint32_t kChunks = 16;
constexpr int32_t kPoints = 1000000;
constexpr int32_t kRays = 100000;

// Uses the steady clock, so a change of the system time during a run cannot distort an interval.
double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The world is built on the first call and then shared by the height and ray benchmarks. Each
// calls this before its timed loop, so the building is not measured. It is handed out const
// because both rely on the same unchanged ground.
const heighttest::HeightWorld& World()
{
    static const heighttest::HeightWorld world(
        kSamples, kSamples, kChunks, kChunks,
        [](int32_t c, int32_t r)
        {
            // The two waves together stay between -6.8 and 6.8; the short second one gives slopes
            // within a chunk, not just from chunk to chunk.
            return 6.0f * std::sin(0.05f * static_cast<float>(c)) *
                       std::cos(0.04f * static_cast<float>(r)) +
                   0.8f * std::sin(0.5f * static_cast<float>(c + r));
        },
        {{3, 4, 1.5f}, {4, 4, 1.5f}, {10, 12, -2.0f}, {11, 12, -2.0f}, {7, 7, 0.0f}});
    return world;
}

// The reference: the bilinear height of the raw array, the same cell and fractions.
float BilinearHeight(const Dirt::HeightFieldData& data, float x, float z)
{
    // World coordinates have their origin at the middle sample and a spacing of 1. With 513
    // samples the shift is 256, so x = 10.25 gives u = 266.25, which is column 266 and fraction
    // 0.25.
    const float u = x + static_cast<float>(data.width / 2);
    const float v = z + static_cast<float>(data.height / 2);
    // Written as negated comparisons so that a NaN coordinate also returns here and never reaches
    // the integer casts.
    if (!(u >= 0.0f) || !(v >= 0.0f))
    {
        return 0.0f;
    }
    // The last cell starts two samples before the width. On the far edge u = 512 is held to column
    // 511 with fraction 1, so the reads of h[1] and h[width + 1] stay inside the array.
    const int32_t last = static_cast<int32_t>(data.width) - 2;
    const int32_t column = std::min(static_cast<int32_t>(u), last);
    const int32_t row = std::min(static_cast<int32_t>(v), static_cast<int32_t>(data.height) - 2);
    const float fx = u - static_cast<float>(column);
    const float fz = v - static_cast<float>(row);
    // h points at the cell's first corner: h[0] and h[1] lie on this row, h[width] and h[width +
    // 1] on the next.
    const float* h = data.heights.data() + static_cast<size_t>(row) * data.width + column;
    const float low = h[0] + (h[1] - h[0]) * fx;
    const float high = h[data.width] + (h[data.width + 1] - h[data.width]) * fx;
    return low + (high - low) * fz;
}

// Each iteration runs the same points through three separately timed loops: height, height with
// normal, and the bilinear reference. Only the first two are covered by the allocation count.
void BM_HeightsBesideBilinear(benchmark::State& state)
{
    const heighttest::HeightWorld& world = World();
    const Dirt::HeightCollisionImp& collision = world.Collision();
    // The fixed seed gives the same points in every run, so results can be compared between runs.
    std::mt19937 random(513);
    // The terrain reaches from -256 to 256, so about 3 points in 100 fall outside it and the
    // queries' handling of such points is part of the measured cost.
    std::uniform_real_distribution<float> position(-260.0f, 260.0f);
    std::vector<Dirt::GroundPoint> points(kPoints);
    for (Dirt::GroundPoint& p : points)
    {
        p = {position(random), position(random)};
    }
    double heightSeconds = 0.0;
    double normalSeconds = 0.0;
    double bilinearSeconds = 0.0;
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        float sum = 0.0f;
        const uint64_t before = g_heapAllocations.load();
        auto start = std::chrono::steady_clock::now();
        for (const Dirt::GroundPoint& p : points)
        {
            sum += collision.GetGroundHeight(p);
        }
        heightSeconds += Seconds(start);
        start = std::chrono::steady_clock::now();
        for (const Dirt::GroundPoint& p : points)
        {
            Vector3f normal;
            // Adding normal.x to the sum uses the normal, so the compiler cannot drop the work of
            // computing it.
            sum += collision.GetGroundHeightAndNormal(p, normal) + normal.x;
        }
        normalSeconds += Seconds(start);
        // Read before the bilinear loop starts, so the difference belongs to the two query loops
        // alone.
        allocations += g_heapAllocations.load() - before;
        start = std::chrono::steady_clock::now();
        for (const Dirt::GroundPoint& p : points)
        {
            sum += BilinearHeight(*world.manager->GetBaseData(), p.x, p.z);
        }
        bilinearSeconds += Seconds(start);
        // One sum runs through all three loops; keeping it alive here keeps each of them from
        // being optimised away.
        benchmark::DoNotOptimize(sum);
    }
    // Times are summed over all iterations and divided by all queries: 5 iterations make 5,000,000
    // queries, so 0.1 s in total would be 20 ns each.
    const double queries = static_cast<double>(state.iterations()) * kPoints;
    state.counters["height_ns"] = heightSeconds * 1e9 / queries;
    state.counters["height_normal_ns"] = normalSeconds * 1e9 / queries;
    state.counters["bilinear_ns"] = bilinearSeconds * 1e9 / queries;
    state.counters["height_ratio"] = heightSeconds / bilinearSeconds;
    state.counters["height_normal_ratio"] = normalSeconds / bilinearSeconds;
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_HeightsBesideBilinear)->Unit(benchmark::kMillisecond)->Iterations(5);

struct Ray
{
    Vector3f origin;
    Vector3f direction;
};

// Builds the same rays on each call from a fixed seed. Changing the number or order of the random
// draws changes every ray after that point, and with it the hit counts.
std::vector<Ray> MakeRays()
{
    const heighttest::HeightWorld& world = World();
    std::mt19937 random(100000);
    std::uniform_real_distribution<float> position(-250.0f, 250.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> above(2.0f, 20.0f);
    std::uniform_real_distribution<float> down(0.5f, 1.5f);
    std::vector<Ray> rays(kRays);
    for (int32_t i = 0; i < kRays; ++i)
    {
        Ray& ray = rays[static_cast<size_t>(i)];
        ray.origin = {position(random), 0.0f, position(random)};
        // One in ten starts outside, past an edge.
        if (i % 10 == 0)
        {
            // 262 is 6 units beyond the terrain's edge at 256, on the side the origin was already
            // nearer to.
            ray.origin.x = ray.origin.x < 0.0f ? -262.0f : 262.0f;
        }
        // Rays from outside start 8 to 26 above the queried height instead of 2 to 20. They fall
        // 0.3 for each unit of x, so over the 6 units to the edge they lose 1.8 and arrive at
        // least 6.2 above that height.
        ray.origin.y = world.Collision().GetGroundHeight({ray.origin.x, ray.origin.z}) +
                       above(random) + (i % 10 == 0 ? 6.0f : 0.0f);
        // The direction is not normalised. Its y lies between -1.5 and -0.5, so every ray goes
        // down towards the ground.
        ray.direction = {unit(random), -down(random), unit(random)};
        if (i % 10 == 0)
        {
            // Turns the outside rays back towards the terrain with a shallow slope, which makes
            // them cross more chunks than the steeper ones.
            ray.direction.x = ray.origin.x < 0.0f ? 1.0f : -1.0f;
            ray.direction.y = -0.3f;
        }
    }
    return rays;
}

// Every triangle of every chunk whose ground rectangle the ray's projection crosses before the
// ray drops below the terrain's lowest point.
heighttest::RayHit BruteForceCrossedChunks(const heighttest::HeightWorld& world, const Ray& ray,
                                           bool includeWater, float lowest)
{
    const Dirt::TerrainGrid& grid = world.grid;
    const Dirt::HeightFieldInterface& field = *world.manager->GetCurrentHeightField();
    const Dirt::WaterHeights* water = world.manager->GetWaterHeights();
    // The direction must have a horizontal part, since the lines below divide by this length.
    const float xz =
        std::sqrt(ray.direction.x * ray.direction.x + ray.direction.z * ray.direction.z);
    const Math::Vector2f flat{ray.direction.x / xz, ray.direction.z / xz};
    // The horizontal distance after which the ray is below the lowest point. With origin height
    // 10, lowest -6 and direction (3, -2, 4), xz is 5, the ray falls 0.4 per unit, and the reach
    // is 16 / 0.4 = 40. A ray that does not descend gets a practically endless reach.
    const float reach =
        ray.direction.y < 0.0f ? (ray.origin.y - lowest) / (-ray.direction.y / xz) : 1e30f;
    // best and bestDistance are handed to every field test below, so the nearest hit carries over
    // between chunks and between ground and water; the order of the chunks does not decide the
    // result.
    heighttest::RayHit best;
    float bestDistance = 0.0f;
    for (int32_t row = 0; row < static_cast<int32_t>(grid.chunksZ); ++row)
    {
        for (int32_t column = 0; column < static_cast<int32_t>(grid.chunksX); ++column)
        {
            const Dirt::WorldRect rect = Dirt::ChunkWorldRect(grid, column, row);
            int32_t count = 0;
            Math::Vector2f points[2];
            // The rectangle is widened by 0.02 on each side because triangles overlap their
            // neighbours by that much; a ray passing just beside a chunk can still meet one of its
            // triangles.
            if (!Math::ClipRayToRect(
                    {ray.origin.x, ray.origin.z}, flat,
                    {rect.minX - 0.02f, rect.maxX + 0.02f, rect.minZ - 0.02f, rect.maxZ + 0.02f},
                    count, points))
            {
                continue;
            }
            const auto along = [&](const Math::Vector2f& p)
            { return (p.x - ray.origin.x) * flat.x + (p.y - ray.origin.z) * flat.y; };
            // flat has length 1, so along gives the distance from the origin. A chunk is skipped
            // when its last clip point is behind the origin, or when the ray enters it only beyond
            // the reach. With a single clip point the reach is not checked, and the chunk is
            // simply tested.
            if (along(points[count - 1]) < 0.0f || (count == 2 && along(points[0]) > reach))
            {
                continue;
            }
            const Dirt::SampleRect& samples = grid.GetChunkRect(column, row);
            const Vector3f centre{(rect.minX + rect.maxX) * 0.5f, 0.0f,
                                  (rect.minZ + rect.maxZ) * 0.5f};
            // Both ends of the sample rectangle are included, hence the + 1: a chunk of 32 cells
            // has 33 samples a side. The lambda turns the chunk's local indices into indices of
            // the whole field.
            heighttest::BruteForceField(
                samples.x1 - samples.x0 + 1, samples.z1 - samples.z0 + 1, centre,
                [&](int32_t f, int32_t g)
                { return field.GetHeightAt(samples.x0 + f, samples.z0 + g); },
                Dirt::kSurfaceGround, ray.origin, ray.direction, best, bestDistance);
            // Null when water is left out or when this chunk has no pond; the water heights are
            // not touched at all in the first case.
            const Dirt::HeightFieldData* pond =
                includeWater ? water->GetWaterChunk(column, row) : nullptr;
            if (pond != nullptr)
            {
                heighttest::BruteForceField(
                    static_cast<int32_t>(pond->width), static_cast<int32_t>(pond->height), centre,
                    [&](int32_t f, int32_t g) {
                        return pond->GetHeightAt(static_cast<uint32_t>(f),
                                                 static_cast<uint32_t>(g));
                    },
                    Dirt::kSurfaceWater, ray.origin, ray.direction, best, bestDistance);
            }
        }
    }
    // The triangle overlap also sticks out past the terrain's outer edge. A nearest hit out there
    // is turned into a miss as a whole, without falling back to a farther one.
    const Dirt::WorldRect extent = Dirt::TerrainWorldRect(grid);
    if (best.hit && (best.point.x < extent.minX || best.point.x > extent.maxX ||
                     best.point.z < extent.minZ || best.point.z > extent.maxZ))
    {
        best = {};
    }
    return best;
}

void BM_RaysBesideBruteForce(benchmark::State& state)
{
    // The argument 0 or 1 is the number after the slash in the benchmark's name and switches water
    // on for both sides alike.
    const bool includeWater = state.range(0) != 0;
    const heighttest::HeightWorld& world = World();
    const std::vector<Ray> rays = MakeRays();
    float lowest = Math::kMaxFloat;
    for (uint32_t row = 0; row < kChunks; ++row)
    {
        for (uint32_t column = 0; column < kChunks; ++column)
        {
            const Dirt::ChunkHeightBounds& b =
                world.bounds.At(static_cast<int32_t>(column), static_cast<int32_t>(row));
            // Finds the lowest height any hit can have, which bounds the reach of the brute force.
            // Water minimums count only when water is tested; otherwise groundMin is just repeated
            // and changes nothing.
            lowest = std::min({lowest, b.groundMin, includeWater ? b.waterMin : b.groundMin});
        }
    }
    // The walk's hits are stored for the second loop, which keeps the comparison out of the walk's
    // own time.
    std::vector<heighttest::RayHit> walked(rays.size());
    double walkSeconds = 0.0;
    double bruteSeconds = 0.0;
    int64_t hits = 0;
    int64_t agree = 0;
    int64_t ties = 0;
    int64_t disagree = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < rays.size(); ++i)
        {
            Vector3f normal;
            heighttest::RayHit& hit = walked[i];
            hit.hit = world.Collision().IntersectRay(rays[i].origin, rays[i].direction,
                                                     includeWater, hit.point, normal, hit.surface);
        }
        walkSeconds += Seconds(start);
        start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < rays.size(); ++i)
        {
            const heighttest::RayHit expected =
                BruteForceCrossedChunks(world, rays[i], includeWater, lowest);
            const heighttest::RayHit& got = walked[i];
            // Two misses agree. Two hits agree when every coordinate is within 1e-4 and the
            // surface is the same, so a water hit never matches a ground hit at the same spot.
            const bool same = got.hit == expected.hit &&
                              (!got.hit || (std::fabs(got.point.x - expected.point.x) <= 1e-4f &&
                                            std::fabs(got.point.y - expected.point.y) <= 1e-4f &&
                                            std::fabs(got.point.z - expected.point.z) <= 1e-4f &&
                                            got.surface == expected.surface));
            // Both hit the same surface within the 0.02 overlap of neighbouring cells.
            const bool tie = !same && got.hit && expected.hit && got.surface == expected.surface &&
                             std::fabs(got.point.x - expected.point.x) <= 0.05f &&
                             std::fabs(got.point.y - expected.point.y) <= 0.05f &&
                             std::fabs(got.point.z - expected.point.z) <= 0.05f;
            // hits counts the walk's results only. Each ray adds one to exactly one of agree, ties
            // and disagree, so those three always add up to the number of rays tested.
            hits += got.hit ? 1 : 0;
            agree += same ? 1 : 0;
            ties += tie ? 1 : 0;
            disagree += !same && !tie ? 1 : 0;
        }
        bruteSeconds += Seconds(start);
    }
    const double count = static_cast<double>(state.iterations()) * kRays;
    state.counters["walk_ns"] = walkSeconds * 1e9 / count;
    state.counters["brute_force_ns"] = bruteSeconds * 1e9 / count;
    // Brute-force time over walk time, so larger is better and 5 or more meets the goal.
    state.counters["speedup"] = bruteSeconds / walkSeconds;
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["agree"] = static_cast<double>(agree);
    state.counters["edge_ties"] = static_cast<double>(ties);
    state.counters["disagree"] = static_cast<double>(disagree);
}
// A single iteration is enough, as it already covers 100,000 rays; the hit counters are therefore
// totals over one pass.
BENCHMARK(BM_RaysBesideBruteForce)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

// ---- craters ----
// "Craters": 1,000 limited craters of 10 x 10 at fixed points of a flat 513 x 513 terrain, each
// with the refresh of its chunk height bounds and its height patch, beside a memcpy of the same
// rectangles of heights (12 x 12 with the border samples), in one run.
namespace
{
constexpr int32_t kCraters = 1000;

void BM_CratersBesideRectangleCopies(benchmark::State& state)
{
    // Craters change the ground, so this benchmark builds a terrain of its own and leaves the
    // shared World() alone.
    const std::unique_ptr<Dirt::Terrain> terrain =
        Dirt::BuildTerrain(*Dirt::TerrainData::MakeFlat(kSamples, kSamples, 500.0f, 500.0f));
    auto* deformation = dynamic_cast<Dirt::DeformationImp*>(terrain->GetDeformation());
    TerrainDeformKind::Definition definition;
    definition.mapWidth = 10;
    definition.mapHeight = 10;
    // One layer of 10 * 10 = 100 values, matching mapWidth and mapHeight, each lowering by 0.01.
    definition.layers.assign(1, std::vector<float>(100, -0.01f));
    TerrainDeformKind kind;
    std::string error;
    // The definition is moved from here and must not be read afterwards.
    TerrainDeformKind::Make(std::move(definition), kind, error);
    std::mt19937 random(11);
    // Keeping centres within 240 of the middle leaves room up to the edge at 256 for the whole 10
    // x 10 crater and its border samples.
    std::uniform_real_distribution<float> along(-240.0f, 240.0f);
    std::vector<Math::Vector2f> centres;
    for (int32_t i = 0; i < kCraters; ++i)
    {
        const float x = along(random);
        centres.push_back({x, along(random)});
    }
    // A separate array of the terrain's size, so the copies read memory that the craters never
    // write.
    const std::vector<float> heights(static_cast<size_t>(kSamples) * kSamples, 0.0f);
    std::vector<float> copy(12 * 12);
    double craterSeconds = 0.0;
    double copySeconds = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (const Math::Vector2f& centre : centres)
        {
            // The terrain is not rebuilt between iterations, so from the second one on the craters
            // land on ground that was already deformed.
            deformation->Deform(centre.x, centre.y, 10.0f, 10.0f, 0.0f, kind, false);
        }
        craterSeconds += Seconds(start);
        benchmark::DoNotOptimize(deformation->GetLastPatch().heights.data());
        start = std::chrono::steady_clock::now();
        for (const Math::Vector2f& centre : centres)
        {
            // A centre's sample is at x + 256, so + 250 starts the 12 samples 6 before it. Centres
            // from -240 to 240 give starts from 10 to 490; the last column is then 501, so the
            // cast never sees a negative value and the copy stays inside the 513 samples.
            const auto x0 = static_cast<size_t>(centre.x + 250.0f);
            const auto z0 = static_cast<size_t>(centre.y + 250.0f);
            for (size_t row = 0; row < 12; ++row)
            {
                std::memcpy(copy.data() + row * 12, heights.data() + (z0 + row) * kSamples + x0,
                            12 * sizeof(float));
            }
            // Every rectangle goes into the same buffer, so it is marked as used after each one;
            // otherwise the compiler could keep only the last copy.
            benchmark::DoNotOptimize(copy.data());
        }
        copySeconds += Seconds(start);
    }
    const double count = static_cast<double>(state.iterations()) * kCraters;
    state.counters["crater_ns"] = craterSeconds * 1e9 / count;
    state.counters["memcpy_ns"] = copySeconds * 1e9 / count;
    // How many times the cost of the bare copy a crater takes, with its bounds refresh and patch
    // included.
    state.counters["ratio"] = craterSeconds / copySeconds;
}
BENCHMARK(BM_CratersBesideRectangleCopies)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
