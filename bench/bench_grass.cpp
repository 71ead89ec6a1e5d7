// The grass of one chunk built for a frame: the sample ash grass on every cell of a 32 x 32
// chunk seen from close by (every tuft at its full three quads), beside a plain loop that writes
// the same number of vertices from one quad (the cost of the writes alone; goal: under 8 times
// as long), on the null device.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "game/dirt/grass.h"
#include "game/dirt/grassgeometry.h"
#include "game/dirt/terraingrid.h"
#include "ratioreporter.h"
#include "shared/renderanim/renderanim.h"

namespace
{
constexpr uint32_t kSide = 32;

// Holds everything one benchmark needs, from data aliases to filled cells, so each benchmark
// function makes its own and the destructor undoes it before the next one starts.
struct GrassChunk
{
    // Leaves early with the cause in reason when the device, the animation system or the grass
    // type fails. The caller then skips, and the destructor clears up whatever was set up by that
    // point.
    bool Start(std::string& reason)
    {
        fs::FilePath::AddAlias("DATA", "bench-grass", AFL2_SAMPLE_DATA, 100);
        fs::FilePath::AddAlias("DATA", "bench-grass-generated", AFL2_GENERATED_DATA, 101);
        if (!pm::StartOffscreenDevice(false, 64, 64, reason))
        {
            return false;
        }
        // Kept in a member because the destructor may call ra::Shutdown only after a startup that
        // succeeded.
        started = ra::Startup("Data:");
        grid.Build(65, 65, 2, 2);
        grass = std::make_unique<Dirt::GrassManager>(grid);
        // The test short-circuits, so no type is added when the startup failed; both failures give
        // the same reason.
        if (!started || !grass->AddType("ash_grass"))
        {
            reason = "the sample grass is not there";
            return false;
        }
        grass->Rebuild();
        auto cells = std::make_unique<Dirt::GrassCellGrid>();
        cells->width = cells->height = kSide;
        cells->seed = 0xFFFFFFFF;
        for (uint32_t z = 0; z < kSide; ++z)
        {
            for (uint32_t x = 0; x < kSide; ++x)
            {
                // The values depend on x and z alone, so both benchmarks get identical cells. The
                // x % 8 value runs through 0 to 7 and the last one stays within 0 to 31: x = 10, z
                // = 4 gives 2 and (50 + 12) % 32 = 30.
                cells->cells.push_back({0.01f, 0.02f, 1.0f, 1, static_cast<uint8_t>(x % 8), 230,
                                        static_cast<uint8_t>((x * 5 + z * 3) % 32)});
            }
        }
        grass->SetCells(0, 0, std::move(cells));
        for (int32_t row = 0; row < static_cast<int32_t>(kSide); ++row)
        {
            // Columns 0 to 31 of each row, so the spans cover the whole chunk.
            spans.Add(row, 0, static_cast<int32_t>(kSide) - 1);
        }
        return true;
    }
    ~GrassChunk()
    {
        // Members are destroyed only after this body has run, so without the explicit reset the
        // manager would outlive the animation system and the device.
        grass.reset();
        if (started)
        {
            ra::Shutdown();
        }
        pm::Device::Shutdown();
        fs::FilePath::RemoveAlias("DATA", "bench-grass");
        fs::FilePath::RemoveAlias("DATA", "bench-grass-generated");
    }

    uint32_t Build(std::vector<Dirt::GrassVertex>& out) const
    {
        out.clear();
        return grass->BuildGrassVertices({{-16.0f, 6.0f, -24.0f}}, 0, 0, spans,
                                         Dirt::GrassDistances{}, 2.0f, 0xFFFFFFFF, out);
    }

    Dirt::TerrainGrid grid;
    std::unique_ptr<Dirt::GrassManager> grass;
    Dirt::GrassSpans spans;
    bool started = false;
};

void BM_GrassChunk(benchmark::State& state)
{
    // Set up outside the timed loop, so the start of the device and the data loading do not count.
    GrassChunk chunk;
    std::string reason;
    if (!chunk.Start(reason))
    {
        state.SkipWithError(reason.c_str());
        return;
    }
    std::vector<Dirt::GrassVertex> out;
    uint32_t vertices = 0;
    for (auto _ : state)
    {
        vertices = chunk.Build(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_GrassChunk)->Unit(benchmark::kMicrosecond);

// The reference: as many vertices, each quad copied from one template and moved.
void BM_PlainQuads(benchmark::State& state)
{
    GrassChunk chunk;
    std::string reason;
    if (!chunk.Start(reason))
    {
        state.SkipWithError(reason.c_str());
        return;
    }
    std::vector<Dirt::GrassVertex> built;
    // One untimed build, made only to learn how many vertices the loop below has to write.
    const uint32_t vertices = chunk.Build(built);
    // Corners as x, y, z, u, v; v runs against y, so the bottom edge has v = 1.
    const Dirt::GrassVertex quad[4] = {
        {0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {0, 1, 0, 0, 0}, {1, 1, 0, 1, 0}};
    std::vector<Dirt::GrassVertex> out;
    for (auto _ : state)
    {
        // clear() keeps the capacity, so from the second iteration on the push_backs do not
        // allocate.
        out.clear();
        for (uint32_t q = 0; q < vertices / 4; ++q)
        {
            // The shift cycles through 0 to 31: quad 33 has shift 1, which moves its corner (1, 1,
            // 0) to (2, 1, 1).
            const auto shift = static_cast<float>(q & 31);
            for (const Dirt::GrassVertex& v : quad)
            {
                out.push_back({v.x + shift, v.y, v.z + shift, v.u, v.v});
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_PlainQuads)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The two benchmark names must match the registered functions, and the reporter has their
    // times only after the run above.
    reporter.PrintRatio("grass, one 32 x 32 chunk", "building its tufts", "BM_GrassChunk",
                        "writing as many vertices", "BM_PlainQuads", 8.0);
    benchmark::Shutdown();
    return 0;
}
