// The in-game UI's hit testing per frame: eight ray picks (the hover, click and tooltip
// questions of one frame: two rays, each asked four times in a row) and one drag-box pick over 500
// and 2,000 unit visuals on a grid, through the per-frame cache, beside a brute-force loop over
// every visual with the same tests (each visual's own ray test, each visual's frustum test).
// Both give the same hits in the same run; the times per frame and their ratio are printed
// (goal: the cached picks at most 0.3 times the brute-force loop).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/frustum.h"
#include "engine/math/frustumtests.h"
#include "engine/math/obb.h"
#include "engine/util/resource/refbase.h"
#include "game/gamemodui/newcamerahittesting.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroups.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "ratioreporter.h"

namespace
{
namespace HT = NewCameraHitTesting;

// Measures one frame of UI picking on two identical worlds. Scene fills the visual manager with
// BoxUnit objects, links each to a UIEntity and holds the rays, camera and drag box. The cached
// benchmark asks NewCameraHitTesting through the scene's record, while the brute-force one calls
// the tests of the units in scene.units directly. Both store one frame's hit total in a static map
// keyed by unit count. After the run, main reads those maps and the reporter's times, so the
// benchmarks must have finished first.
constexpr float kSpacing = 4.0f;
constexpr float kHalf = 1.0f;

// The scene makes its units with new and hands them over through AddObject, so creating and
// loading have nothing to do here. DestroyObject is the part that matters: its delete matches that
// new.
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

// A unit visual without a model: its own tests are those of its box.
class BoxUnit final : public AnimatorVisual
{
public:
    BoxUnit(const Math::AABBf& box, uint32_t handle)
        : AnimatorVisual(-1, Inv::RefBase(), Math::Matrix43f::Identity(), handle), m_box(box)
    {
    }
    bool IntersectRay(const Math::Rayf& ray, float& distance, bool /*precise*/) const override
    {
        // The box is rebuilt for every call, so this cost is part of each ray test. The extents
        // come from kHalf and not from m_box, which fits only while every unit is a cube of side 2
        // * kHalf. Other shapes would need extents worked out from the minimum and maximum.
        Math::OBBf box;
        box.centre = (m_box.minimum + m_box.maximum) * 0.5f;
        box.extents[0] = box.extents[1] = box.extents[2] = kHalf;
        Math::Vector3f at;
        if (!box.IntersectRay(ray, at))
        {
            // On a miss, distance keeps whatever the caller had in it.
            return false;
        }
        distance = Math::Length(at - ray.origin);
        return true;
    }
    bool IsVisibleIn(const Math::Frustum& frustum) const override
    {
        return Math::FrustumIntersectsBox(frustum, m_box);
    }
    const Math::AABBf& Box() const { return m_box; }

private:
    Math::AABBf m_box;
};

// Builds the camera's axes from the viewing direction. The forward vector must have unit length,
// since up is not normalised again, and must not be vertical, or the cross product with the y axis
// is zero and there is no right vector. For a view tilted 45 degrees down along +z, right is (1,
// 0, 0) and up is about (0, 0.71, 0.71).
Math::Camera LookingFrom(const Math::Vector3f& position, const Math::Vector3f& forward)
{
    const Math::Vector3f right = Math::Normalized(Math::Cross({0.0f, 1.0f, 0.0f}, forward));
    const Math::Vector3f up = Math::Cross(forward, right);
    Math::Matrix4f transform = Math::Matrix4f::Identity();
    transform.SetRow3(0, right);
    transform.SetRow3(1, up);
    transform.SetRow3(2, forward);
    transform.SetRow3(3, position);
    Math::Camera camera;
    camera.SetTransform(transform);
    return camera;
}

// A square grid of linked unit visuals around the origin, a camera above it looking down at
// 45 degrees, two rays at units near the middle and a drag box around the screen's centre.
class Scene
{
public:
    explicit Scene(int count)
    {
        Viz::Manager::Initialize();
        visuals = Viz::Manager::Instance();
        auto* factory = new BenchFactory;
        visuals->RegisterFactory(factory, "bench");
        // Finds the smallest square that holds count units: 23 for 500 (22 * 22 is only 484) and
        // 45 for 2,000. The last row stays partly empty.
        int side = 1;
        while (side * side < count)
        {
            ++side;
        }
        for (int i = 0; i < count; ++i)
        {
            // The remainder gives the column and the quotient below gives the row. With a side of
            // 23, column 0 lies at (0 - 11.5) * 4 = -46 and column 22 at 42.
            const float x =
                (static_cast<float>(i % side) - static_cast<float>(side) * 0.5f) * kSpacing;
            const float z =
                (static_cast<float>(i / side) - static_cast<float>(side) * 0.5f) * kSpacing;
            const Math::AABBf box{{x - kHalf, 0.0f, z - kHalf},
                                  {x + kHalf, 2.0f * kHalf, z + kHalf}};
            // Visual and entity get the same number, counted from 1.
            auto* visual = new BoxUnit(box, static_cast<uint32_t>(i + 1));
            visuals->AddObject(visual, factory);
            visual->Initialise();
            // The manager gets the very box the unit tests itself against, so a pick that starts
            // from the manager's bounds and one that asks the unit work on the same shape.
            visuals->SetObjectBounds(visual->GetId(), box);
            visuals->SetObjectVisible(visual, true);
            entities.push_back(std::make_unique<UIEntity>(static_cast<uint32_t>(i + 1), nullptr,
                                                          false, UIEntityState{}, nullptr, 0u, 0));
            // The link is made known to both ends, so the visual leads to its entity and the
            // entity to its visual.
            auto* link = new UIAnimator(visual, entities.back().get());
            visual->SetUI(link);
            entities.back()->SetAnimator(link);
            units.push_back(visual);
        }
        const Math::Vector3f down = Math::Normalized({0.0f, -1.0f, 1.0f});
        for (const Math::Vector3f target :
             {Math::Vector3f{0.0f, 1.0f, 0.0f}, Math::Vector3f{kSpacing, 1.0f, kSpacing}})
        {
            // Each ray starts 80 units back from its target along the viewing direction.
            rays.push_back({target - down * 80.0f, down});
        }
        // Same starting point and direction as the first ray, which therefore runs along the
        // camera's forward axis.
        camera = LookingFrom(Math::Vector3f{0.0f, 1.0f, 0.0f} - down * 80.0f, down);
        record = HT::Create(nullptr);
    }
    ~Scene()
    {
        // Teardown reverses the constructor: first the record, then the manager it was made after.
        // The entities are members, so they are destroyed only after this body has ended and
        // outlive both.
        HT::Destroy(record);
        Viz::Manager::Shutdown();
    }
    // A copy would destroy the same record and shut the one manager down a second time.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Viz::Manager* visuals = nullptr;
    HT::Record* record = nullptr;
    std::vector<std::unique_ptr<UIEntity>> entities;
    // Plain pointers for the brute-force loop; the scene never deletes them itself.
    std::vector<BoxUnit*> units;
    std::vector<Math::Rayf> rays;
    Math::Camera camera;
    const Math::Rect2f box{0.4f, 0.6f, 0.4f, 0.6f};
};

// Must stay even while there are two rays. With 8, picks 0 to 3 give ray 0 and picks 4 to 7 give
// ray 1; with 9, pick 8 would give index 2, past the end of Scene::rays.
constexpr int kRayPicks = 8;
// The questions about one ray come together: the first ray's four, then the second's.
size_t RayOf(int pick)
{
    return static_cast<size_t>(pick / (kRayPicks / 2));
}

// Held in a function's static so the totals outlive the benchmark function, which the library may
// call several times while it settles the iteration count. Each call overwrites the entry for its
// unit count.
std::map<int, size_t>& CachedHits()
{
    static std::map<int, size_t> hits;
    return hits;
}
std::map<int, size_t>& BruteHits()
{
    static std::map<int, size_t> hits;
    return hits;
}

void BM_CachedPicks(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Scene scene(count);
    VisualGroupTemp group;
    size_t hits = 0;
    for (auto _ : state)
    {
        // Reset in every iteration, so the stored total is that of one frame and does not depend
        // on how many iterations ran.
        hits = 0;
        for (int pick = 0; pick < kRayPicks; ++pick)
        {
            HT::PickVisuals(*scene.record, scene.rays[RayOf(pick)], nullptr, group, nullptr);
            hits += group.size();
        }
        HT::SelectInRect(scene.box, scene.camera, nullptr, group);
        hits += group.size();
        // The frame change is kept off the clock, but it has to happen: without it, later
        // iterations would ask again within the same frame, and the cache's work for a new frame
        // would hardly show in the time.
        state.PauseTiming();
        scene.visuals->Update(0.016f);  // the next frame
        state.ResumeTiming();
    }
    CachedHits()[count] = hits;
}
BENCHMARK(BM_CachedPicks)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_BruteForce(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Scene scene(count);
    Math::Rect2f rect = scene.box;
    Math::Frustum frustum;
    // Camera and drag box never change, so the frustum is made once, outside the timed loop. The
    // cached side passes the box and camera to SelectInRect in every iteration instead.
    Math::Camera::BuildRectFrustum(scene.camera, frustum, rect, scene.camera.GetViewportRect(),
                                   scene.camera.GetBaseAspect());
    std::vector<const Visual*> found;
    size_t hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int pick = 0; pick < kRayPicks; ++pick)
        {
            const Math::Rayf& ray = scene.rays[RayOf(pick)];
            // Clearing keeps the vector's capacity, so after the first rounds the loop no longer
            // pays for allocations.
            found.clear();
            for (const BoxUnit* unit : scene.units)
            {
                float distance = 0.0f;
                if (unit->IntersectRay(ray, distance, true))
                {
                    found.push_back(unit);
                }
            }
            hits += found.size();
        }
        found.clear();
        for (const BoxUnit* unit : scene.units)
        {
            if (unit->IsVisibleIn(frustum))
            {
                found.push_back(unit);
            }
        }
        hits += found.size();
        benchmark::DoNotOptimize(found.data());
        // The same untimed update as in the cached benchmark, so both sides go through the same
        // pauses and frame changes.
        state.PauseTiming();
        scene.visuals->Update(0.016f);
        state.ResumeTiming();
    }
    BruteHits()[count] = hits;
}
BENCHMARK(BM_BruteForce)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int n : {500, 2000})
    {
        // The count is also the suffix the library gives each benchmark's name, as in
        // BM_CachedPicks/500, so this list must match the Arg values registered above.
        const std::string arg = std::to_string(n);
        const std::string prefix = "ui hit testing, " + arg + " unit visuals";
        // A difference in hits shows only in the printed word; the exit status stays 0.
        std::printf(
            "%s: per frame %.1f us with the cache, %.1f us brute force; hits %zu and %zu (%s)\n",
            prefix.c_str(), reporter.Time("BM_CachedPicks/" + arg),
            reporter.Time("BM_BruteForce/" + arg), CachedHits()[n], BruteHits()[n],
            CachedHits()[n] == BruteHits()[n] ? "the same" : "DIFFERENT");
        reporter.PrintRatio(prefix.c_str(), "the cached picks", "BM_CachedPicks/" + arg,
                            "the brute-force loop", "BM_BruteForce/" + arg, 0.3);
    }
    benchmark::Shutdown();
    return 0;
}
