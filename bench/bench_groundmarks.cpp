// The marks on the ground of ash_fields, on the null device: 5,000 crater and scorch splats
// added to the terrain's splat compositor and removed again, beside a std::vector taking and
// dropping the same handles; the texture packs rebuilt with those splats present, beside the
// rebuild with the map's own splats alone; and the map's road rebuilt after a crater under it
// (the height patch applied to the mirror, then the strip's rebuild), beside a reload of the
// whole strip set (its packs and every strip).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/shaderglobals.h"
#include "game/dirt/deformation.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/stripcompositorinterface.h"
#include "game/dirt/stripribbon.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraingrid.h"
#include "game/dirt/terrainrenderstate.h"
#include "ratioreporter.h"
#include "shared/renderanim/splatcompositorinterface.h"
#include "terrainshot/groundscene.h"

namespace
{
using Handle = SplatCompositorInterface::Handle;

constexpr size_t kSplats = 5000;
constexpr const char* kTextures[] = {"crater_small", "scorch_01"};
// The seed of the splats' places: the same marks in every run.
constexpr uint32_t kMarksSeed = 0xA5F1E1D5u;
// The crater under the road: its radius in samples and its depth at the centre.
constexpr int32_t kCraterRadius = 3;
constexpr float kCraterDepth = 1.5f;

// A splat to add: centre, size, angle, texture.
struct SplatPlace
{
    Math::Vector2f centre;
    Math::Vector2f size;
    float angle = 0.0f;
    const char* texture = nullptr;
};

// The terrain of ash_fields with its drawing on the null device, for one benchmark.
class MarksScene
{
public:
    bool Start(std::string& reason)
    {
        static const bool mounted = terrainshot::MountData(AFL2_SAMPLE_DATA, AFL2_GENERATED_DATA);
        if (!mounted)
        {
            reason = "the data cannot be mounted";
            return false;
        }
        std::unique_ptr<Dirt::Terrain> terrain = terrainshot::LoadScenarioTerrain(
            std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario", reason);
        if (terrain == nullptr || !pm::StartOffscreenDevice(false, 64, 64, reason))
        {
            return false;
        }
        m_started = true;
        scene =
            std::make_unique<terrainshot::GroundScene>(std::move(terrain), *pm::Device::Instance());
        splats = scene->GetTerrain().GetSplats();
        strips = scene->GetTerrain().GetStrips();
        if (splats == nullptr || strips == nullptr)
        {
            reason = "the terrain has no splat or strip compositor";
            return false;
        }
        for (const char* texture : kTextures)
        {
            if (!splats->PrecacheTexture(texture))
            {
                reason = std::string("the splat texture ") + texture + " is not there";
                return false;
            }
        }
        return true;
    }
    ~MarksScene()
    {
        scene.reset();
        if (m_started)
        {
            pm::Device::Shutdown();
            pm::ShaderGlobals::Reset();
        }
    }

    // kSplats places spread over the whole ground, both textures in turn.
    std::vector<SplatPlace> MakePlaces() const
    {
        const float halfWidth = scene->GetTerrain().GetWorldWidth() * 0.5f;
        const float halfLength = scene->GetTerrain().GetWorldLength() * 0.5f;
        std::mt19937 random(kMarksSeed);
        std::uniform_real_distribution<float> across(-halfWidth, halfWidth);
        std::uniform_real_distribution<float> along(-halfLength, halfLength);
        std::uniform_real_distribution<float> size(2.0f, 6.0f);
        std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
        std::vector<SplatPlace> places(kSplats);
        for (size_t i = 0; i < kSplats; ++i)
        {
            const float side = size(random);
            places[i] = {{across(random), along(random)},
                         {side, side},
                         angle(random),
                         kTextures[i % std::size(kTextures)]};
        }
        return places;
    }

    // Every place as a splat on top of what lies there; false when one is refused.
    bool AddAll(const std::vector<SplatPlace>& places, std::vector<Handle>& out)
    {
        out.clear();
        for (const SplatPlace& place : places)
        {
            Handle splat;
            splats->AddSplatAt(splat, place.texture, place.centre, place.size, place.angle,
                               SplatCompositorInterface::kWhite, false, false, true);
            if (splat.IsNull())
            {
                return false;
            }
            out.push_back(splat);
        }
        return true;
    }
    void RemoveAll(const std::vector<Handle>& added)
    {
        for (const Handle& splat : added)
        {
            splats->RemoveSplat(splat);
        }
    }

    // The map's one strip, the road; the null handle when the map has none.
    StripCompositorInterface::Handle Road() const
    {
        StripCompositorInterface::HandleVector listed;
        strips->ListStrips(listed);
        return listed.empty() ? ast::NullHandle() : listed.front();
    }

    std::unique_ptr<terrainshot::GroundScene> scene;
    SplatCompositorInterface* splats = nullptr;
    StripCompositorInterface* strips = nullptr;

private:
    bool m_started = false;
};

bool StartScene(benchmark::State& state, MarksScene& marks)
{
    std::string reason;
    if (!marks.Start(reason))
    {
        state.SkipWithError(reason.c_str());
        return false;
    }
    return true;
}

void BM_SplatsAddAndRemove(benchmark::State& state)
{
    MarksScene marks;
    if (!StartScene(state, marks))
    {
        return;
    }
    const std::vector<SplatPlace> places = marks.MakePlaces();
    std::vector<Handle> added;
    added.reserve(kSplats);
    for (auto _ : state)
    {
        if (!marks.AddAll(places, added))
        {
            state.SkipWithError("a splat inside the ground was refused");
            return;
        }
        marks.RemoveAll(added);
        benchmark::DoNotOptimize(added.data());
    }
    state.counters["splats"] = static_cast<double>(added.size());
}
BENCHMARK(BM_SplatsAddAndRemove)->Unit(benchmark::kMillisecond);

// The reference: the same handles put at the end of a vector and erased again in the order
// the compositor removes them (each erase finds its handle and closes the gap).
void BM_VectorInsertAndErase(benchmark::State& state)
{
    MarksScene marks;
    if (!StartScene(state, marks))
    {
        return;
    }
    std::vector<Handle> handles;
    if (!marks.AddAll(marks.MakePlaces(), handles))
    {
        state.SkipWithError("a splat inside the ground was refused");
        return;
    }
    marks.RemoveAll(handles);
    std::vector<Handle> held;
    held.reserve(kSplats);
    for (auto _ : state)
    {
        for (const Handle& handle : handles)
        {
            held.push_back(handle);
        }
        for (const Handle& handle : handles)
        {
            const auto found = std::find(held.begin(), held.end(), handle);
            if (found != held.end())
            {
                held.erase(found);
            }
        }
        benchmark::DoNotOptimize(held.data());
    }
    state.counters["splats"] = static_cast<double>(handles.size());
}
BENCHMARK(BM_VectorInsertAndErase)->Unit(benchmark::kMillisecond);

void RebuildPacks(benchmark::State& state, bool withMarks)
{
    MarksScene marks;
    if (!StartScene(state, marks))
    {
        return;
    }
    std::vector<Handle> added;
    if (withMarks && !marks.AddAll(marks.MakePlaces(), added))
    {
        state.SkipWithError("a splat inside the ground was refused");
        return;
    }
    SplatCompositorInterface::HandleVector present;
    marks.splats->Collect(present, nullptr);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(marks.splats->RebuildPacks());
    }
    state.counters["splats"] = static_cast<double>(present.size());
    marks.RemoveAll(added);
}

void BM_RebuildPacksWithMarks(benchmark::State& state)
{
    RebuildPacks(state, true);
}
BENCHMARK(BM_RebuildPacksWithMarks)->Unit(benchmark::kMillisecond);

// The reference: the packs of the map's own splats alone.
void BM_RebuildPacksOfTheMap(benchmark::State& state)
{
    RebuildPacks(state, false);
}
BENCHMARK(BM_RebuildPacksOfTheMap)->Unit(benchmark::kMillisecond);

// A bowl of the crater's radius under the middle of the road, and the patch that puts the
// ground back.
struct CraterPatches
{
    Dirt::TerrainHeightPatch crater;
    Dirt::TerrainHeightPatch ground;
};

bool MakeCraterPatches(MarksScene& marks, const StripCompositorInterface::Handle& road,
                       CraterPatches& out)
{
    const Dirt::StripRibbon* ribbon = marks.strips->GetStripRibbon(road);
    if (ribbon == nullptr || ribbon->vertices.size() < 2)
    {
        return false;
    }
    const size_t middle = (ribbon->vertices.size() / 4) * 2;
    const float x = (ribbon->vertices[middle].x + ribbon->vertices[middle + 1].x) * 0.5f;
    const float z = (ribbon->vertices[middle].z + ribbon->vertices[middle + 1].z) * 0.5f;
    const Dirt::HeightMirror& mirror = marks.scene->GetMirror();
    const Dirt::TerrainGrid& grid = mirror.GetGrid();
    const Dirt::SampleCoord centre = Dirt::WorldToSample(grid, x, z);
    const Dirt::SampleRect rect =
        Dirt::ClampSampleRect(grid, {centre.column - kCraterRadius, centre.column + kCraterRadius,
                                     centre.row - kCraterRadius, centre.row + kCraterRadius});
    if (rect.x1 < rect.x0 || rect.z1 < rect.z0)
    {
        return false;
    }
    for (Dirt::TerrainHeightPatch* patch : {&out.crater, &out.ground})
    {
        patch->x0 = rect.x0;
        patch->z0 = rect.z0;
        patch->width = static_cast<uint32_t>(rect.x1 - rect.x0 + 1);
        patch->height = static_cast<uint32_t>(rect.z1 - rect.z0 + 1);
        patch->heights.clear();
    }
    const auto radius = static_cast<float>(kCraterRadius);
    for (int32_t row = rect.z0; row <= rect.z1; ++row)
    {
        for (int32_t column = rect.x0; column <= rect.x1; ++column)
        {
            const Dirt::GroundPoint at = Dirt::SampleToWorld(grid, column, row);
            const float ground = mirror.GetHeight(at.x, at.z);
            const auto dx = static_cast<float>(column - centre.column);
            const auto dz = static_cast<float>(row - centre.row);
            const float fall = std::max(0.0f, 1.0f - (dx * dx + dz * dz) / (radius * radius));
            out.ground.heights.push_back(ground);
            out.crater.heights.push_back(ground - kCraterDepth * fall);
        }
    }
    return true;
}

void BM_RoadAfterACrater(benchmark::State& state)
{
    MarksScene marks;
    if (!StartScene(state, marks))
    {
        return;
    }
    const StripCompositorInterface::Handle road = marks.Road();
    CraterPatches patches;
    if (road.IsNull() || !MakeCraterPatches(marks, road, patches))
    {
        state.SkipWithError("the map has no road to dig under");
        return;
    }
    Dirt::HeightMirror& mirror = marks.scene->GetMirror();
    bool dug = false;
    for (auto _ : state)
    {
        // The crater and the ground put back in turn, so that every iteration digs the same.
        dug = !dug;
        if (!mirror.Apply(dug ? patches.crater : patches.ground) ||
            !marks.strips->RefreshStrip(road))
        {
            state.SkipWithError("the patch or the rebuild was refused");
            return;
        }
        // The drawing takes the patch's chunks at its next update; not part of the rebuild.
        state.PauseTiming();
        marks.scene->GetDrawing().Update();
        state.ResumeTiming();
    }
    const Dirt::StripRibbon* ribbon = marks.strips->GetStripRibbon(road);
    state.counters["crossSections"] =
        ribbon == nullptr ? 0.0 : static_cast<double>(ribbon->vertices.size() / 2);
    state.counters["pieces"] = ribbon == nullptr ? 0.0 : static_cast<double>(ribbon->pieces.size());
}
BENCHMARK(BM_RoadAfterACrater)->Unit(benchmark::kMicrosecond);

// The reference: the whole strip set reloaded (its packs emptied and loaded again, every strip
// rebuilt and filed again).
void BM_ReloadStrips(benchmark::State& state)
{
    MarksScene marks;
    if (!StartScene(state, marks))
    {
        return;
    }
    StripCompositorInterface::HandleVector listed;
    marks.strips->ListStrips(listed);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(marks.strips->ReloadStrips());
    }
    state.counters["strips"] = static_cast<double>(listed.size());
}
BENCHMARK(BM_ReloadStrips)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("splats, 5000 on ash_fields", "adding and removing them",
                        "BM_SplatsAddAndRemove", "a vector's insert and erase of the handles",
                        "BM_VectorInsertAndErase");
    reporter.PrintRatio("splats, 5000 on ash_fields", "rebuilding the packs with them",
                        "BM_RebuildPacksWithMarks", "with the map's own splats alone",
                        "BM_RebuildPacksOfTheMap");
    reporter.PrintRatio("strips, the road of ash_fields", "one rebuild after a crater under it",
                        "BM_RoadAfterACrater", "reloading the whole strip set", "BM_ReloadStrips");
    benchmark::Shutdown();
    return 0;
}
