// Gathering the nearest point lights of lit objects: the light manager's point-light grid
// beside a scan of every registered light. 1,000 objects among 200 lights on a 256 x 256
// ground; both give each object the same four lights (the scan keeps, as the grid does, only
// lights of the cells around the object's box), which the run checks and prints.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>
#include <vector>

#include "ratioreporter.h"
#include "shared/renderanim/lightmanager.h"

namespace
{
// Fills the `pointLights` lists of one scene's objects in two ways, times both and then compares
// their results. The scene is built on first use and shared by everything here, and both ways
// overwrite the same objects' lists. Each pass holds the manager's lock from its first object to
// its last. The teardown must come last, because the scene keeps pointers to lights and objects
// that are handed back to the manager there.
constexpr int kLights = 200;
constexpr int kObjects = 1000;
constexpr float kGround = 256.0f;

struct Scene
{
    // `objects[i]` and `boxes[i]` describe the same object, so the two vectors must grow together.
    std::vector<LightSource*> lights;
    std::vector<LitObject*> objects;
    std::vector<Math::AABBf> boxes;
};

// Built once, on the first call. The benchmarks call this before their timed loop, so the setup is
// never measured. The pointers stay in the scene after StopScene, so nothing may use them after
// it.
Scene& TheScene()
{
    static Scene scene;
    static bool made = false;
    if (!made)
    {
        made = true;
        LightManager::Create();
        LightManager& manager = *LightManager::Instance();
        manager.SetBounds(0.0f, kGround, 0.0f, kGround);
        // The fixed seed gives the same layout on each run with the same standard library, so runs
        // can be compared.
        std::mt19937 random(55);
        std::uniform_real_distribution<float> ground(0.0f, kGround);
        std::uniform_real_distribution<float> height(0.0f, 6.0f);
        std::uniform_real_distribution<float> half(0.5f, 3.0f);
        for (int i = 0; i < kLights; ++i)
        {
            // Values in braces are evaluated left to right, so the draws always go x, height, z.
            scene.lights.push_back(manager.AddPointLight(
                {1, 1, 1, 1}, {ground(random), height(random), ground(random)}));
        }
        for (int i = 0; i < kObjects; ++i)
        {
            const Math::Vector3f centre{ground(random), height(random), ground(random)};
            const float h = half(random);
            scene.objects.push_back(manager.CreateLitObject({centre, h}));
            scene.boxes.push_back({{centre.x - h, centre.y - h, centre.z - h},
                                   {centre.x + h, centre.y + h, centre.z + h}});
        }
    }
    return scene;
}

// The reference: every light is looked at; those whose cell lies in the object's cell range
// are kept nearest first, at most `limit`.
void ScanEveryLight(LitObject& object, const PointLightGrid& grid,
                    const std::vector<LightSource*>& lights, const Math::AABBf& box, uint32_t limit)
{
    // Turns an interval into an inclusive range of cells, one cell wider on each side. If the ends
    // lie 2.3 and 2.9 cells from the minimum, the range is 2 - 1 = 1 to 3 + 1 = 4.
    const auto cellRange =
        [](float low, float high, float minimum, int32_t count, int32_t& from, int32_t& to)
    {
        const float l = Math::FloorF((low - minimum) / PointLightGrid::kCellSize) - 1.0f;
        const float h = Math::CeilF((high - minimum) / PointLightGrid::kCellSize) + 1.0f;
        // The clamp compares as floats before casting, because casting a float that does not fit
        // the integer is undefined. A box over the rim ends at cell 0 or `count - 1`.
        from = l < 0.0f                            ? 0
               : l > static_cast<float>(count - 1) ? count - 1
                                                   : static_cast<int32_t>(l);
        to = h < 0.0f ? 0 : h > static_cast<float>(count - 1) ? count - 1 : static_cast<int32_t>(h);
    };
    int32_t lowX, highX, lowZ, highZ;
    cellRange(box.minimum.x, box.maximum.x, grid.GetMinX(), grid.GetWidth(), lowX, highX);
    cellRange(box.minimum.z, box.maximum.z, grid.GetMinZ(), grid.GetHeight(), lowZ, highZ);
    // Taken from the box, not from the object, so a default-made LitObject can be passed to
    // receive the result.
    const Math::Vector3f centre = (box.minimum + box.maximum) * 0.5f;
    LightList& list = object.pointLights;
    list.clear();
    // Runs parallel to `list`. Inserting into a full list writes `distances[limit]`, so `limit`
    // may be at most 7 here.
    float distances[8];
    for (LightSource* light : lights)
    {
        const Math::Vector3f& p = light->GetPosition();
        const int32_t x = grid.ColumnOf(p.x);
        const int32_t z = grid.RowOf(p.z);
        if (x < lowX || x > highX || z < lowZ || z > highZ)
        {
            continue;
        }
        // Squared distances sort like distances and need no root.
        const float d = Math::LengthSq(p - centre);
        uint32_t at = list.size();
        // The strict comparison puts a light behind those equally far, so ties keep the order of
        // `lights`.
        while (at > 0 && distances[at - 1] > d)
        {
            --at;
        }
        if (at >= limit)
        {
            continue;
        }
        // Shifts from the back so that no distance is overwritten before it is copied. With limit
        // 4, distances 1, 4, 9, 16 and d = 5, `at` is 2 and the row becomes 1, 4, 5, 9, 16; the
        // fifth light is then erased.
        for (uint32_t i = list.size(); i > at; --i)
        {
            distances[i] = distances[i - 1];
        }
        distances[at] = d;
        list.insert(list.begin() + at, light);
        if (list.size() > limit)
        {
            list.erase(list.end() - 1);
        }
    }
}

void BM_GatherPointLights(benchmark::State& state)
{
    Scene& scene = TheScene();
    LightManager& manager = *LightManager::Instance();
    for (auto _ : state)
    {
        // Taken once per pass in both benchmarks, so its cost weighs the same on each side.
        std::lock_guard lock(manager.GetLock());
        for (int i = 0; i < kObjects; ++i)
        {
            GatherPointLights(*scene.objects[i], manager.GetPointLightGrid(), scene.boxes[i], 4);
        }
        benchmark::DoNotOptimize(scene.objects.back()->pointLights.size());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_GatherPointLights)->Unit(benchmark::kMicrosecond);

void BM_ScanEveryLight(benchmark::State& state)
{
    Scene& scene = TheScene();
    LightManager& manager = *LightManager::Instance();
    for (auto _ : state)
    {
        std::lock_guard lock(manager.GetLock());
        for (int i = 0; i < kObjects; ++i)
        {
            ScanEveryLight(*scene.objects[i], manager.GetPointLightGrid(), scene.lights,
                           scene.boxes[i], 4);
        }
        benchmark::DoNotOptimize(scene.objects.back()->pointLights.size());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ScanEveryLight)->Unit(benchmark::kMicrosecond);

void PrintAgreement()
{
    Scene& scene = TheScene();
    LightManager& manager = *LightManager::Instance();
    std::lock_guard lock(manager.GetLock());
    int equal = 0;
    size_t lit = 0;
    // A separate object takes the scan's result, so the grid's list is still there to compare
    // with.
    LitObject reference;
    for (int i = 0; i < kObjects; ++i)
    {
        GatherPointLights(*scene.objects[i], manager.GetPointLightGrid(), scene.boxes[i], 4);
        ScanEveryLight(reference, manager.GetPointLightGrid(), scene.lights, scene.boxes[i], 4);
        equal += scene.objects[i]->pointLights == reference.pointLights;
        lit += reference.pointLights.size();
    }
    std::printf("lighting: %d of %d objects get the same lights from both (%.2f lights each)\n",
                equal, kObjects, static_cast<double>(lit) / kObjects);
}

// Objects go before the lights that their lists point to, and the manager goes after both.
void StopScene()
{
    Scene& scene = TheScene();
    LightManager& manager = *LightManager::Instance();
    for (LitObject* object : scene.objects)
    {
        manager.DestroyLitObject(object);
    }
    for (LightSource* light : scene.lights)
    {
        manager.RemoveLight(light);
    }
    LightManager::Destroy();
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("lighting", "gathering through the point-light grid",
                        "BM_GatherPointLights", "a scan of every light", "BM_ScanEveryLight");
    PrintAgreement();
    StopScene();
    benchmark::Shutdown();
    return 0;
}
