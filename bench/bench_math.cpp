// The quadtree's sphere and frustum queries over 10,000 proxies beside a brute-force scan of the
// same proxies in the same run, and the cost of OBBOverlap and Segment2DistanceSq per call.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/math/basis.h"
#include "engine/math/camera.h"
#include "engine/math/frustumtests.h"
#include "engine/math/intersection2.h"
#include "engine/math/intersection3.h"
#include "engine/math/rotation.h"
#include "engine/math/staticquadtree.h"

namespace
{
using Math::Vector3f;
using MathCollision::Internal::StaticQuadtree;

// The standard fixes mt19937's sequence for a seed, so a benchmark gets the same shapes in each
// run. Every draw advances the engine: adding, removing or reordering one changes all the values
// after it.
class Random
{
public:
    explicit Random(uint32_t seed) : m_engine(seed) {}
    // Keeps the top 24 of the engine's 32 bits, which a float holds exactly, and divides by 2^24,
    // so the fraction lies in [0, 1). For Uniform(-760, 740) the engine value 0x80000000 becomes
    // 8388608 / 16777216 = 0.5 and gives -10.
    float Uniform(float low, float high)
    {
        return low + (high - low) * static_cast<float>(m_engine() >> 8) / 16777216.0f;
    }
    Vector3f Vector3(float low, float high)
    {
        // A braced list is evaluated left to right, so x, y and z take their draws in that order.
        return {Uniform(low, high), Uniform(low, high), Uniform(low, high)};
    }
    Math::Quaternionf Rotation()
    {
        Math::Quaternionf q{Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
        return Math::QuaternionNormalize(q);
    }

private:
    std::mt19937 m_engine;
};

// 10,000 proxies over the map: objects of 1 to 20 units, a few large ones.
struct World
{
    static constexpr int kProxies = 10000;

    World()
    {
        Random random(77);
        // Sized once, before the loop: each proxy is given the address of its element, and growing
        // the vector later could move the elements.
        users.resize(kProxies);
        for (int i = 0; i < kProxies; ++i)
        {
            Vector3f low = random.Vector3(-760.0f, 740.0f);
            low.y = random.Uniform(0.0f, 30.0f);
            // Every fiftieth box, 200 in all, may be up to 120 units a side. The others end by 760
            // in x and z, since their low corner is at most 740.
            const Vector3f size = random.Vector3(1.0f, i % 50 == 0 ? 120.0f : 20.0f);
            boxes.push_back({low, low + size});
            proxies.push_back(tree.CreateProxy(&users[static_cast<size_t>(i)]));
            proxies.back()->SetBounds(boxes.back());
        }
    }

    StaticQuadtree tree;
    std::vector<int> users;
    std::vector<Math::AABBf> boxes;
    // Declared after the tree and the users, so the proxies are destroyed before both.
    std::vector<std::unique_ptr<MathCollision::Proxy>> proxies;
};

// Built on the first call and shared by both quadtree benchmarks, which thus query the same boxes.
const World& TheWorld()
{
    static const World world;
    return world;
}

// Runs the tree query and the scan of every box on the same shapes in turn; brute_time_ratio is
// the scan's time over the tree's.
template <class Shape, class TreeQuery, class BoxTest>
void CompareWithScan(benchmark::State& state, const std::vector<Shape>& shapes, TreeQuery query,
                     BoxTest test)
{
    using Clock = std::chrono::steady_clock;
    // Fetched before the loop, so building the world is in neither of the two times.
    const World& world = TheWorld();
    Clock::duration treeTime{};
    Clock::duration scanTime{};
    size_t next = 0;
    StaticQuadtree::Results found;
    int64_t results = 0;
    for (auto _ : state)
    {
        // Cycles through the shapes, so `shapes` must not be empty.
        const Shape& shape = shapes[next++ % shapes.size()];
        found.resize(0);
        const auto t0 = Clock::now();
        query(world.tree, shape, found);
        const auto t1 = Clock::now();
        uint32_t scanned = 0;
        for (const Math::AABBf& box : world.boxes)
        {
            scanned += test(shape, box) ? 1 : 0;
        }
        // Makes the compiler finish the count before t2 is read.
        benchmark::DoNotOptimize(scanned);
        const auto t2 = Clock::now();
        treeTime += t1 - t0;
        scanTime += t2 - t1;
        results += found.size();
        // Only the counts are compared, outside both timed spans. The box test must therefore
        // accept exactly the boxes that the tree's query reports.
        if (scanned != found.size())
        {
            state.SkipWithError("the tree and the scan found different proxies");
            break;
        }
    }
    const double n = static_cast<double>(state.iterations());
    const double tree = std::chrono::duration<double, std::micro>(treeTime).count();
    const double scan = std::chrono::duration<double, std::micro>(scanTime).count();
    // The library's own time covers the query and the scan together; these counters separate them.
    // With 500 us in the tree and 20,000 us in the scan over 100 iterations, tree_us is 5, scan_us
    // 200 and brute_time_ratio 40.
    state.counters["tree_us"] = n > 0 ? tree / n : 0;
    state.counters["scan_us"] = n > 0 ? scan / n : 0;
    state.counters["brute_time_ratio"] = tree > 0 ? scan / tree : 0;
    state.counters["found"] = n > 0 ? static_cast<double>(results) / n : 0;
}

void BM_QuadtreeSphereVersusScan(benchmark::State& state)
{
    Random random(5);
    std::vector<Math::Spheref> spheres;
    for (int i = 0; i < 256; ++i)
    {
        // The centre's height also spans -700 to 700, while the boxes lie between 0 and 150. A
        // sphere centred above 230 or below -80 reaches none, so the average in "found" includes
        // empty queries.
        spheres.push_back({random.Vector3(-700, 700), random.Uniform(10.0f, 80.0f)});
    }
    CompareWithScan(
        state, spheres,
        [](const StaticQuadtree& tree, const Math::Spheref& s, StaticQuadtree::Results& out)
        { tree.QuerySphere(s, ~0u, out); },
        [](const Math::Spheref& s, const Math::AABBf& box)
        { return Math::SphereIntersectsAABB(s, box); });
}
BENCHMARK(BM_QuadtreeSphereVersusScan);

void BM_QuadtreeFrustumVersusScan(benchmark::State& state)
{
    // Game cameras: 60 to 120 units above the ground, looking down at a point ahead.
    Random random(6);
    std::vector<Math::Frustum> frustums;
    for (int i = 0; i < 256; ++i)
    {
        Math::Camera camera;
        Vector3f position = random.Vector3(-600, 600);
        position.y = random.Uniform(60.0f, 120.0f);
        // The target is at least 40 units ahead in z, so the view is never straight down and the
        // up vector (0, 1, 0) is never parallel to it.
        const Vector3f target{position.x + random.Uniform(-80, 80), 0.0f,
                              position.z + random.Uniform(40, 120)};
        camera.SetTransform(Math::Matrix4LookAt(target, position, {0, 1, 0}));
        camera.SetFarDistance(400.0f);
        // Taken last, after the transform and the far distance are set.
        frustums.push_back(camera.GetFrustum());
    }
    CompareWithScan(
        state, frustums,
        [](const StaticQuadtree& tree, const Math::Frustum& f, StaticQuadtree::Results& out)
        { tree.QueryFrustum(f, ~0u, out); },
        [](const Math::Frustum& f, const Math::AABBf& box)
        { return Math::FrustumIntersectsBox(f, box); });
}
BENCHMARK(BM_QuadtreeFrustumVersusScan);

void BM_OBBOverlap(benchmark::State& state)
{
    Random random(8);
    std::vector<Math::OBBf> boxes(1024);
    for (Math::OBBf& box : boxes)
    {
        box.centre = random.Vector3(-6, 6);
        // The rotation is normalised, so rows 0 to 2 are perpendicular unit axes.
        const Math::Matrix43f axes = Math::Matrix43FromQuaternion(random.Rotation(), {});
        for (int k = 0; k < 3; ++k)
        {
            box.axes[k] = axes.Row(k);
            box.extents[k] = random.Uniform(0.5f, 3.0f);
        }
    }
    size_t i = 0;
    for (auto _ : state)
    {
        // Tests neighbouring boxes; the second index wraps, so box 1023 is paired with box 0. The
        // index arithmetic is part of the measured time.
        benchmark::DoNotOptimize(Math::OBBOverlap(boxes[i % 1024], boxes[(i + 1) % 1024]));
        ++i;
    }
}
BENCHMARK(BM_OBBOverlap);

void BM_Segment2DistanceSq(benchmark::State& state)
{
    Random random(9);
    // Filled before the loop, so the time holds no random draws.
    std::vector<Math::Segment2f> segments(1024);
    for (Math::Segment2f& s : segments)
    {
        s = {{random.Uniform(-10, 10), random.Uniform(-10, 10)},
             {random.Uniform(-8, 8), random.Uniform(-8, 8)}};
    }
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            Math::Segment2DistanceSq(segments[i % 1024], segments[(i + 1) % 1024]));
        ++i;
    }
}
BENCHMARK(BM_Segment2DistanceSq);
}  // namespace
