// The interface mirror's snapshot channel, per step, beside a plain reference in the same run:
// for 1,000 and 5,000 mirrored entities the simulation side captures every entity's state
// into the write slot and publishes it (TripleBufferIndex::PublishWrite), and the interface
// acquires the newest slot (TripleBufferIndex::AcquireRead) and reads every state; beside the
// same states copied into a shared array under a mutex and copied out again by the reader.
// Goal: the slots at most the guarded copy's time, and the acquire alone under 1 us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/gamemodui/triplebufferindex.h"
#include "game/gamemodui/uientity.h"
#include "ratioreporter.h"

namespace
{
// The state a step captures for entity i.
UIEntityState Captured(uint32_t i, uint32_t step)
{
    UIEntityState state;
    state.flags = 0x8u | (step & 1u);
    state.controllable = static_cast<uint8_t>(i & 1u);
    state.boundsMin = {static_cast<float>(i), 0.0f, static_cast<float>(step)};
    state.boundsMax = {static_cast<float>(i) + 1.0f, 2.0f, static_cast<float>(step) + 1.0f};
    return state;
}

std::vector<std::unique_ptr<UIEntity>> MakeEntities(int count)
{
    std::vector<std::unique_ptr<UIEntity>> entities;
    entities.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        entities.push_back(std::make_unique<UIEntity>(static_cast<uint32_t>(i) + 1u, nullptr, false,
                                                      UIEntityState{}, nullptr, 0u, 0));
    }
    return entities;
}

void BM_SnapshotSlots(benchmark::State& state)
{
    const auto entities = MakeEntities(static_cast<int>(state.range(0)));
    TripleBufferIndex slots;
    uint32_t write = slots.GetWriteSlot();
    uint32_t step = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < entities.size(); ++i)
        {
            entities[i]->SetStateAt(write, Captured(static_cast<uint32_t>(i), step));
        }
        write = slots.PublishWrite();
        const uint32_t read = slots.AcquireRead();
        uint32_t seen = 0;
        for (const auto& entity : entities)
        {
            seen += entity->GetStateAt(read).flags;
        }
        benchmark::DoNotOptimize(seen);
        ++step;
    }
}
BENCHMARK(BM_SnapshotSlots)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_GuardedCopy(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    std::mutex lock;
    std::vector<UIEntityState> shared(count);
    std::vector<UIEntityState> readerCopy(count);
    uint32_t step = 0;
    for (auto _ : state)
    {
        {
            std::lock_guard held(lock);
            for (size_t i = 0; i < count; ++i)
            {
                shared[i] = Captured(static_cast<uint32_t>(i), step);
            }
        }
        {
            std::lock_guard held(lock);
            readerCopy = shared;
        }
        uint32_t seen = 0;
        for (const UIEntityState& entity : readerCopy)
        {
            seen += entity.flags;
        }
        benchmark::DoNotOptimize(seen);
        ++step;
    }
}
BENCHMARK(BM_GuardedCopy)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_Acquire(benchmark::State& state)
{
    TripleBufferIndex slots;
    for (auto _ : state)
    {
        slots.PublishWrite();
        benchmark::DoNotOptimize(slots.AcquireRead());
    }
}
BENCHMARK(BM_Acquire)->Unit(benchmark::kNanosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* n : {"1000", "5000"})
    {
        const std::string prefix = std::string("ui mirror snapshots, ") + n + " entities";
        std::printf("%s: publish and acquire per step %.1f us, guarded copy %.1f us\n",
                    prefix.c_str(), reporter.Time(std::string("BM_SnapshotSlots/") + n),
                    reporter.Time(std::string("BM_GuardedCopy/") + n));
        reporter.PrintRatio(prefix.c_str(), "the snapshot slots",
                            std::string("BM_SnapshotSlots/") + n, "the mutex-guarded copy",
                            std::string("BM_GuardedCopy/") + n, 1.0);
    }
    std::printf(
        "ui mirror snapshots: a publish and an acquire take %.1f ns (goal: the acquire "
        "under 1000 ns)\n",
        reporter.Time("BM_Acquire"));
    benchmark::Shutdown();
    return 0;
}
