// The ground's level-of-detail generator on a 513 x 513 field of 16 x 16 chunks: the level
// propagation beside one linear pass over the same samples, and the rebuild of the meshes
// under one crater beside the rebuild of every chunk mesh (goal: under 1/20), on the null
// device.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/camera.h"
#include "engine/prismel/device.h"
#include "engine/prismel/occlusionquery.h"
#include "engine/prismel/offscreenstart.h"
#include "game/dirt/chunkmanager.h"
#include "game/dirt/chunkmesh.h"
#include "game/dirt/generator.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightfielddata.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/terraingrid.h"
#include "ratioreporter.h"

namespace
{
// 513 samples make 512 cells, so each of the 16 chunks along a side spans 32 cells; chunk 5 covers
// columns 160 to 192 and shares its border samples with its neighbours. The fixed sample and chunk
// numbers in the crater benchmark rest on this split.
constexpr uint32_t kSamples = 513;
constexpr uint32_t kChunks = 16;

// Rolling ground of the benchmark's own making: a few hills and a ridge.
struct Ground
{
    Ground()
    {
        grid.Build(kSamples, kSamples, kChunks, kChunks);
        // This sizes the arrays; the loop below then overwrites each height.
        data = Dirt::HeightFieldData::Flat(kSamples, kSamples, 1.0f);
        for (uint32_t r = 0; r < kSamples; ++r)
        {
            for (uint32_t c = 0; c < kSamples; ++c)
            {
                const float x = static_cast<float>(c) / 64.0f;
                const float z = static_cast<float>(r) / 64.0f;
                const float hill = (x - 4.0f) * (x - 4.0f) + (z - 3.0f) * (z - 3.0f);
                const float ridge = (x + z - 7.0f) * (x + z - 7.0f);
                // The hill peaks at column 256, row 192 (x = 4, z = 3), where the ridge is also at
                // its crest, giving 12 + 6 = 18. The last term adds a fine ripple of 0 to 0.2 from
                // sample to sample, here (1792 + 2496) % 5 = 3, so 0.15, which keeps neighbouring
                // cells from being smooth.
                data.heights[c + r * kSamples] = 12.0f / (1.0f + hill) + 6.0f / (1.0f + ridge) +
                                                 0.05f * static_cast<float>((c * 7 + r * 13) % 5);
            }
        }
        // The field works on data through this pointer, which is why the benchmarks can write
        // data.heights and read data.levels directly. data is declared before field, so it is
        // destroyed after it.
        field = std::make_unique<Dirt::HeightFieldFlatImp>(&data);
        chunks = std::make_unique<Dirt::RenderChunkManager>(grid);
        for (int32_t r = 0; r < static_cast<int32_t>(kChunks); ++r)
        {
            for (int32_t c = 0; c < static_cast<int32_t>(kChunks); ++c)
            {
                chunks->GetChunks().Set(c, r, std::make_unique<Dirt::TChunk>(c, r));
            }
        }
        bounds.Resize(kChunks, kChunks);
    }

    Dirt::TerrainGrid grid;
    Dirt::HeightFieldData data;
    std::unique_ptr<Dirt::HeightFieldFlatImp> field;
    std::unique_ptr<Dirt::RenderChunkManager> chunks;
    Dirt::ChunkHeightBoundsArray bounds;
};

void BM_BuildLevels(benchmark::State& state)
{
    Ground ground;
    for (auto _ : state)
    {
        // Levels are cleared outside the timed part. Without the clear, each iteration after the
        // first would start from levels that are already raised and measure different work.
        state.PauseTiming();
        ground.field->ClearLevels();
        state.ResumeTiming();
        Dirt::Generator::BuildLevels(ground.bounds, nullptr, *ground.chunks, *ground.field);
        benchmark::DoNotOptimize(ground.data.levels.data());
    }
}
BENCHMARK(BM_BuildLevels)->Unit(benchmark::kMillisecond);

// The reference: every sample read once through the same interface, its level raised.
void BM_LinearPass(benchmark::State& state)
{
    Ground ground;
    for (auto _ : state)
    {
        state.PauseTiming();
        ground.field->ClearLevels();
        state.ResumeTiming();
        float sum = 0.0f;
        for (int32_t r = 0; r < static_cast<int32_t>(kSamples); ++r)
        {
            for (int32_t c = 0; c < static_cast<int32_t>(kSamples); ++c)
            {
                // Rows are the outer loop, so the reads follow the array's own order, c + r *
                // kSamples, and the reference is a straight walk through memory.
                sum += ground.field->GetHeightAt(c, r);
                ground.field->RaiseLevel(c, r, 1);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LinearPass)->Unit(benchmark::kMillisecond);

// The ground with its meshes on the null device and the world pass's visible set of all chunks.
struct MeshedGround : Ground
{
    // Must succeed before the benchmark loops run: it starts the device, builds the meshes on it
    // and fills pass view 0, which UpdateDirtyMeshes takes. On failure it returns false with the
    // cause in reason, and the caller skips the benchmark.
    bool Start(std::string& reason)
    {
        if (!pm::StartOffscreenDevice(false, 64, 64, reason))
        {
            return false;
        }
        device = pm::Device::Instance();
        Dirt::Generator::BuildChunkMeshes(*device, *chunks, *field, nullptr);
        Math::Camera camera;
        Math::Matrix4f transform;
        // The camera stands 300 up and 1200 back along z so that the whole terrain should fit in
        // its view; the count below checks that it does.
        transform.SetRow3(3, {0.0f, 300.0f, -1200.0f});
        camera.SetTransform(transform);
        camera.Update();
        Dirt::Generator::ComputeVisibleSet(camera, camera.GetFrustum(), chunks->GetPassView(0),
                                           *chunks);
        // All 16 * 16 = 256 chunks must be listed, so that the crater update and the full rebuild
        // are measured against the same complete view.
        if (chunks->GetPassView(0).entries.size() != kChunks * kChunks)
        {
            reason = "not every chunk is in view";
            return false;
        }
        return true;
    }
    ~MeshedGround()
    {
        // The base class would free the chunks only after this body has run, so they are released
        // here, while the device that their meshes were built on still exists.
        chunks.reset();
        pm::Device::Shutdown();
    }

    // Null until Start has the device running; not owned through this pointer.
    pm::Device* device = nullptr;
};

void BM_CraterMeshUpdate(benchmark::State& state)
{
    MeshedGround ground;
    std::string reason;
    if (!ground.Start(reason))
    {
        state.SkipWithError(reason.c_str());
        return;
    }
    int32_t rebuilt = 0;
    float depth = -2.0f;
    for (auto _ : state)
    {
        // A crater inside chunk (5, 9), deeper each time.
        for (int32_t r = 295; r < 302; ++r)
        {
            for (int32_t c = 165; c < 172; ++c)
            {
                // The 7 x 7 samples are set to an absolute height, not lowered by an amount.
                // Columns 165 to 171 and rows 295 to 301 lie well inside chunk (5, 9), whose
                // samples run from 160 to 192 and from 288 to 320, so no border sample shared with
                // another chunk changes.
                ground.data.heights[static_cast<size_t>(c + r * 513)] = depth;
            }
        }
        depth -= 0.01f;
        // Heights are written straight into the array, so the tree has to be told which chunk
        // changed before the update. The pair is column, then row, as in BM_RebuildAllMeshes.
        ground.chunks->GetTree().MarkNodesDirty({{5, 9}});
        rebuilt = Dirt::Generator::UpdateDirtyMeshes(*ground.device, ground.chunks->GetPassView(0),
                                                     *ground.chunks, *ground.field, nullptr);
    }
    // The count comes from the last iteration; it is not a sum over the run.
    state.counters["meshes"] = rebuilt;
}
BENCHMARK(BM_CraterMeshUpdate)->Unit(benchmark::kMicrosecond);

void BM_RebuildAllMeshes(benchmark::State& state)
{
    MeshedGround ground;
    std::string reason;
    if (!ground.Start(reason))
    {
        state.SkipWithError(reason.c_str());
        return;
    }
    std::vector<std::pair<int32_t, int32_t>> all;
    for (int32_t r = 0; r < static_cast<int32_t>(kChunks); ++r)
    {
        for (int32_t c = 0; c < static_cast<int32_t>(kChunks); ++c)
        {
            all.emplace_back(c, r);
        }
    }
    int32_t rebuilt = 0;
    for (auto _ : state)
    {
        // The heights stay as they are here; marking every chunk again in each iteration is what
        // gives the update its work.
        ground.chunks->GetTree().MarkNodesDirty(all);
        rebuilt = Dirt::Generator::UpdateDirtyMeshes(*ground.device, ground.chunks->GetPassView(0),
                                                     *ground.chunks, *ground.field, nullptr);
    }
    state.counters["meshes"] = rebuilt;
}
BENCHMARK(BM_RebuildAllMeshes)->Unit(benchmark::kMicrosecond);
}  // namespace

// A main of its own is needed because the ratios compare separate benchmarks: the reporter passed
// to the run is asked for their times afterwards.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("terrain levels, 513 x 513", "the level propagation", "BM_BuildLevels",
                        "one linear pass over the samples", "BM_LinearPass");
    const double crater = reporter.Time("BM_CraterMeshUpdate");
    const double all = reporter.Time("BM_RebuildAllMeshes");
    // Both times must be positive before one is divided by the other. With 20 for the crater and
    // 600 for all meshes, the line reads 1/30, which meets the goal.
    if (crater > 0.0 && all > 0.0)
    {
        std::printf(
            "terrain meshes, 16 x 16 chunks: the meshes under one crater take 1/%.0f of a "
            "rebuild of every chunk mesh (goal: under 1/20)\n",
            all / crater);
    }
    else
    {
        std::printf("terrain meshes, 16 x 16 chunks: not measured\n");
    }
    benchmark::Shutdown();
    return 0;
}
