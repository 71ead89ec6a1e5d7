// The effect core beside a reference in the same run: the object pool's allocate and free
// beside malloc and free of the same size, handle validation beside a plain vector index with a
// serial, and reading the sample effect files beside a raw pass over the same bytes. The ratios
// are printed, never asserted.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "ratioreporter.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbase.h"
#include "shared/fx/fxmemory.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxtype.h"

namespace
{
// Blocks taken and returned per iteration. The pool is built with the same number, and both
// allocation benchmarks count one allocate and free pair as one item, so their rates compare
// directly.
constexpr int kBlocks = 256;
constexpr int kHandles = 1024;

void BM_FXMemoryAllocateFree(benchmark::State& state)
{
    FXMemory pool(kBlocks);
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state)
    {
        // All 256 blocks are taken before the first is returned, so neither allocator can serve
        // the loop by handing the same block back each time. BM_MallocFree keeps the same order;
        // change both together or the ratio loses its meaning.
        for (void*& block : blocks) block = pool.Allocate();
        for (void* block : blocks) pool.Free(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_FXMemoryAllocateFree);

void BM_MallocFree(benchmark::State& state)
{
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state)
    {
        // The size comes from the pool's own constant, so the reference follows if the pool's
        // block size changes.
        for (void*& block : blocks) block = std::malloc(FXMemory::kObjectBytes);
        for (void* block : blocks) std::free(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_MallocFree);

// Times the validity check alone: the handles are made before the loop and their blocks stay
// allocated until after it.
void BM_FXHandleValidate(benchmark::State& state)
{
    FXMemory pool(kHandles);
    std::vector<FXHandle> handles;
    // No FXObject is constructed in these blocks; the cast only gives MakeHandle the pointer type
    // it takes. That is why they go back through Free below and not through delete.
    for (int i = 0; i < kHandles; ++i)
        handles.push_back(pool.MakeHandle(static_cast<FXObject*>(pool.Allocate())));
    for (auto _ : state)
    {
        int valid = 0;
        for (const FXHandle& handle : handles) valid += pool.IsValidHandle(handle) ? 1 : 0;
        benchmark::DoNotOptimize(valid);
    }
    for (const FXHandle& handle : handles) pool.Free(handle.object);
    state.SetItemsProcessed(state.iterations() * kHandles);
}
BENCHMARK(BM_FXHandleValidate);

// The reference: an index into a vector of slots, each with the serial it was handed out with.
void BM_VectorIndexValidate(benchmark::State& state)
{
    // The pointer is never read by the check; it only gives the slot an object field beside its
    // serial.
    struct Slot
    {
        void* object;
        uint16_t serial;
    };
    struct Index
    {
        uint32_t slot;
        uint16_t serial;
    };
    std::vector<Slot> slots(kHandles);
    std::vector<Index> indices;
    for (uint32_t i = 0; i < kHandles; ++i)
    {
        // Slot and index i both get serial i, at most 1023 and so within 16 bits. Every comparison
        // below therefore succeeds and valid ends at 1024 in each iteration.
        slots[i] = {&slots[i], static_cast<uint16_t>(i)};
        indices.push_back({i, static_cast<uint16_t>(i)});
    }
    for (auto _ : state)
    {
        int valid = 0;
        // The bounds test comes first, so a slot number past the end would count as 0 without
        // reading outside the vector.
        for (const Index& index : indices)
            valid += index.slot < slots.size() && slots[index.slot].serial == index.serial ? 1 : 0;
        benchmark::DoNotOptimize(valid);
    }
    state.SetItemsProcessed(state.iterations() * kHandles);
}
BENCHMARK(BM_VectorIndexValidate);

// The sample files by name, read once from the data folder.
std::map<std::string, std::vector<uint8_t>>& Samples()
{
    // The lambda runs on the first call only; later calls return the same map. Being a std::map,
    // it gives the files in name order whatever order the folder lists them in.
    static std::map<std::string, std::vector<uint8_t>> files = []
    {
        std::map<std::string, std::vector<uint8_t>> read;
        for (const auto& entry : std::filesystem::directory_iterator(AFL2_SAMPLE_EFFECTS))
        {
            if (entry.path().extension() != ".bfx")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            // The key is the file name without its extension, the form ReadSample looks up. A file
            // that cannot be opened still gets an entry, with no bytes.
            read[entry.path().stem().string()].assign(std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>());
        }
        return read;
    }();
    return files;
}

int64_t SampleBytes()
{
    int64_t bytes = 0;
    for (const auto& [name, file] : Samples()) bytes += static_cast<int64_t>(file.size());
    return bytes;
}

// Returns null for an unknown name or when the stream does not attach. It uses find because
// operator[] would add an empty file for each unknown name, while BM_ReadSampleEffects is
// iterating over the same map.
FXBase* ReadSample(const std::string& name)
{
    const auto found = Samples().find(name);
    if (found == Samples().end())
        return nullptr;
    fs::RamStream stream;
    if (!stream.Attach(found->second.data(), found->second.size()))
        return nullptr;
    return fx::ReadBinaryEffect(stream, name.c_str());
}

// References by name read the sample again (no cache: each read is a whole file read).
std::vector<FXPtr<FXBase>> g_references;
// Installed through SetFXNodeLookup while BM_ReadSampleEffects runs. It returns a raw pointer, so
// g_references holds what was read until the pass over the samples is over.
FXNodeObject* LookupSample(const char* name)
{
    FXBase* read = ReadSample(name);
    if (read != nullptr)
        g_references.emplace_back(read);
    return read;
}

void BM_ReadSampleEffects(benchmark::State& state)
{
    FXTypeMemory types;
    FXTypeMemory::Publish(&types);
    SetFXNodeLookup(&LookupSample);
    // Adds each sample's size once per pass; bytes read again through LookupSample are not added.
    int64_t read = 0;
    for (auto _ : state)
    {
        for (const auto& [name, file] : Samples())
        {
            FXPtr<FXBase> root = ReadSample(name);
            benchmark::DoNotOptimize(root.Get());
            read += static_cast<int64_t>(file.size());
        }
        // The order matters: each root is released at the end of its inner pass and the references
        // here, so nothing held by this benchmark outlives the types when they are reset.
        g_references.clear();
        types.Reset();
    }
    // The lookup and the published pointer are withdrawn before types, a local, is destroyed;
    // otherwise the pointer would be left dangling.
    SetFXNodeLookup(nullptr);
    FXTypeMemory::Publish(nullptr);
    state.SetBytesProcessed(read);
}
BENCHMARK(BM_ReadSampleEffects);

// The reference: a pass over the same bytes through the same stream, value by value.
void BM_RawReadSampleBytes(benchmark::State& state)
{
    int64_t read = 0;
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (const auto& [name, file] : Samples())
        {
            fs::RamStream stream;
            stream.Attach(file.data(), file.size());
            uint8_t byte = 0;
            for (size_t i = 0; i < file.size(); ++i)
            {
                // One call per byte, so the cost of going through the stream is part of the
                // reference. The sum, which may wrap, keeps the bytes read in use.
                stream.ReadExact(&byte, 1);
                sum += byte;
            }
            read += static_cast<int64_t>(file.size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(read);
}
BENCHMARK(BM_RawReadSampleBytes);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The classes stay registered across all the benchmarks and are unregistered only after the
    // last report.
    RegisterFXClasses();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The BM_ strings must match the function names given to BENCHMARK, so renaming a benchmark
    // means changing them here too.
    reporter.PrintRatio("fx core", "FXMemory allocate and free", "BM_FXMemoryAllocateFree",
                        "malloc and free of the same size", "BM_MallocFree");
    reporter.PrintRatio("fx core", "FXMemory handle validation", "BM_FXHandleValidate",
                        "a vector index with a serial", "BM_VectorIndexValidate");
    reporter.PrintRatio("fx core", "reading the sample effect files", "BM_ReadSampleEffects",
                        "a raw read of the same bytes", "BM_RawReadSampleBytes");
    // Without a positive time for the effect benchmark the line is left out, and Samples() is not
    // called here just to print it.
    const double read = reporter.Time("BM_ReadSampleEffects");
    if (read > 0.0)
        std::printf("fx core: %lld bytes of %zu sample effect files per read\n",
                    static_cast<long long>(SampleBytes()), Samples().size());
    UnregisterFXClasses();
    benchmark::Shutdown();
    return 0;
}
