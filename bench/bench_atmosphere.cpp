// The atmosphere's light grid and file, each beside its reference in the same run: 10,000
// objects sampled bilinearly from a 64 x 64 grid beside a nearest-cell lookup of the same
// points (goal: within 3x); a write and read of an atmosphere with a 64 x 64 grid beside a raw
// Chunky read of the same bytes, every chunk entered and its payload read (goal: within 2x).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "ratioreporter.h"
#include "shared/renderanim/atmospherefile.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightgridimpl.h"

namespace
{
constexpr int32_t kSide = 64;
constexpr size_t kObjects = 10000;

// The generator is seeded anew in each call, so every benchmark gets an identical grid, and the
// sampling pair and the file pair each compare like with like.
std::unique_ptr<LightGridImpl> MakeGrid()
{
    std::vector<LightGridCell> cells(static_cast<size_t>(kSide) * kSide);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (LightGridCell& cell : cells)
    {
        for (Math::Vector3f& c : cell.coefficients)
        {
            c = {value(random), value(random), value(random)};
        }
    }
    auto grid = std::make_unique<LightGridImpl>();
    grid->SetCells(-128.0f, 128.0f, -128.0f, 128.0f, kSide, kSide, std::move(cells), 0.0f);
    return grid;
}

// Built on the first call and then shared, so both sampling benchmarks look up exactly the same
// points in the same order.
const std::vector<Math::Vector3f>& Positions()
{
    static const std::vector<Math::Vector3f> positions = []
    {
        std::vector<Math::Vector3f> out(kObjects);
        std::mt19937 random(5);
        // Reaches 2 units past the grid's bounds of 128 on each side. About 3 % of the points, 1 -
        // (256 / 260) squared, fall outside, so the handling of the edges is timed as well.
        std::uniform_real_distribution<float> coordinate(-130.0f, 130.0f);
        for (Math::Vector3f& p : out)
        {
            p = {coordinate(random), 0.0f, coordinate(random)};
        }
        return out;
    }();
    return positions;
}

void BM_SampleBilinear(benchmark::State& state)
{
    const auto grid = MakeGrid();
    LightGrid::Coefficients out;
    for (auto _ : state)
    {
        for (const Math::Vector3f& p : Positions())
        {
            grid->Sample(p, out);
            // Makes the compiler treat the result as used; without it the lookup could be dropped
            // as dead work.
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kObjects));
}
BENCHMARK(BM_SampleBilinear);

void BM_SampleNearestReference(benchmark::State& state)
{
    const auto grid = MakeGrid();
    LightGrid::Coefficients out;
    for (auto _ : state)
    {
        for (const Math::Vector3f& p : Positions())
        {
            grid->SampleNearest(p, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kObjects));
}
BENCHMARK(BM_SampleNearestReference);

std::vector<uint8_t> Write(const ra::Atmosphere& atmosphere)
{
    fs::RamStream stream;
    stream.Open(1 << 20);
    {
        // The inner scope destroys the Chunky before the buffer is read, so anything its
        // destructor still does to the stream is finished by then.
        fs::Chunky chunky(stream);
        ra::WriteAtmosphere(chunky, atmosphere, nullptr);
    }
    // Copies the bytes between the two pointers, since the stream and its buffer end with this
    // function.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

void BM_WriteAndReadAtmosphere(benchmark::State& state)
{
    ra::Atmosphere atmosphere;
    atmosphere.SetLightGrid(MakeGrid());
    int64_t bytes = 0;
    for (auto _ : state)
    {
        const std::vector<uint8_t> written = Write(atmosphere);
        fs::RamStream stream;
        // The stream is attached to the bytes of the vector, which is declared first and therefore
        // outlives it.
        stream.Attach(written.data(), written.size());
        fs::Chunky chunky(stream);
        ra::Atmosphere read;
        ra::ReadAtmosphere(chunky, nullptr, read, ra::atmosphereblock::kAll, false);
        benchmark::DoNotOptimize(read.GetLightGrid());
        // The bytes count once per iteration although they are both written and read, so the
        // throughput has the same basis as that of the raw read.
        bytes += static_cast<int64_t>(written.size());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteAndReadAtmosphere);

// Every chunk of the folder entered and its payload read as raw bytes.
void ReadRaw(fs::Chunky& chunky, std::vector<uint8_t>& scratch)
{
    fs::Chunky::ChunkHeader header;
    // Walks the chunks of the current level until there are no more. A folder is entered and
    // handled by a recursive call, and the PopChunk at the end closes either kind, so each chunk
    // read is matched by one pop before the next peek.
    while (chunky.PeekNextChunk(header))
    {
        if (header.IsFolder())
        {
            chunky.ReadFolderChunk(header.GetId(), header.GetVersion());
            ReadRaw(chunky, scratch);
        }
        else
        {
            chunky.ReadDataChunk(header.GetId(), header.GetVersion());
            scratch.resize(header.GetSize());
            // A chunk may have no payload, and data() of an empty vector can be null, so the read
            // is skipped. The scratch buffer keeps its capacity, which spares an allocation for
            // most chunks.
            if (!scratch.empty())
            {
                chunky.GetAdapter().ReadBytes(scratch.data(), scratch.size());
            }
        }
        chunky.PopChunk();
    }
}

void BM_RawChunkyReadReference(benchmark::State& state)
{
    ra::Atmosphere atmosphere;
    atmosphere.SetLightGrid(MakeGrid());
    // Written once outside the loop, so only the reading is timed here.
    const std::vector<uint8_t> written = Write(atmosphere);
    std::vector<uint8_t> scratch;
    for (auto _ : state)
    {
        fs::RamStream stream;
        stream.Attach(written.data(), written.size());
        fs::Chunky chunky(stream);
        ReadRaw(chunky, scratch);
        benchmark::DoNotOptimize(scratch.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(written.size()));
}
BENCHMARK(BM_RawChunkyReadReference);
}  // namespace

// Stands in for the library's usual main because the ratios can be printed only after all
// benchmarks have run. PrintRatio finds its two results by name, so renaming a benchmark means
// changing the strings here; the last argument is the goal.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("light grid, 10,000 objects", "sampling them bilinearly",
                        "BM_SampleBilinear", "a nearest-cell lookup", "BM_SampleNearestReference",
                        3.0);
    reporter.PrintRatio("atmosphere with a 64 x 64 grid", "writing and reading it",
                        "BM_WriteAndReadAtmosphere", "a raw chunk read of the same bytes",
                        "BM_RawChunkyReadReference", 2.0);
    benchmark::Shutdown();
    return 0;
}
