// Job scheduler throughput: schedule-and-wait of single small jobs, batches waited for at
// the end, and fan-out through forked children.

#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "engine/tessar/scheduler.h"

namespace
{
// Measures jobs per second through one scheduler instance. The benchmark library runs SetUp before
// each run and TearDown after it, so the instance is built from the run's argument and destroyed
// outside the timed loop. The bodies therefore fetch it with GetInstance instead of keeping it
// between runs.
class SchedulerFixture : public benchmark::Fixture
{
public:
    void SetUp(benchmark::State& state) override
    {
        Tessar::Scheduler::Create(static_cast<int>(state.range(0)));
    }
    void TearDown(benchmark::State&) override { Tessar::Scheduler::Destroy(); }
};

BENCHMARK_DEFINE_F(SchedulerFixture, ScheduleAndWaitOne)(benchmark::State& state)
{
    Tessar::Scheduler* scheduler = Tessar::Scheduler::GetInstance();
    // A plain int is enough here, since each job is waited for before the next is scheduled.
    int counter = 0;
    for (auto _ : state)
    {
        scheduler->Wait(scheduler->Schedule([&counter] { ++counter; }));
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations());
}
// Rates use wall time, because CPU time of the calling thread would miss work done on other
// threads.
BENCHMARK_REGISTER_F(SchedulerFixture, ScheduleAndWaitOne)->Arg(0)->Arg(1)->Arg(3)->UseRealTime();

BENCHMARK_DEFINE_F(SchedulerFixture, ScheduleBatchThenWait)(benchmark::State& state)
{
    Tessar::Scheduler* scheduler = Tessar::Scheduler::GetInstance();
    constexpr int kBatch = 256;
    // Atomic because jobs of one batch may overlap.
    std::atomic<int> counter{0};
    std::vector<Tessar::JobHandle> handles(kBatch);
    for (auto _ : state)
    {
        for (Tessar::JobHandle& handle : handles)
        {
            handle = scheduler->Schedule([&counter] { counter.fetch_add(1); });
        }
        for (const Tessar::JobHandle& handle : handles)
        {
            scheduler->Wait(handle);
        }
    }
    // Counts jobs, not batches: 10 iterations give 2560 items.
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK_REGISTER_F(SchedulerFixture, ScheduleBatchThenWait)->Arg(1)->Arg(3)->UseRealTime();

BENCHMARK_DEFINE_F(SchedulerFixture, ForkFanOut)(benchmark::State& state)
{
    Tessar::Scheduler* scheduler = Tessar::Scheduler::GetInstance();
    constexpr int kChildren = 64;
    std::atomic<int> counter{0};
    for (auto _ : state)
    {
        scheduler->Wait(scheduler->Schedule(
            [&counter]
            {
                for (int i = 0; i < kChildren; ++i)
                {
                    // The capture refers to the benchmark's own counter, not to the parent job's
                    // closure.
                    Tessar::Fork([&counter] { counter.fetch_add(1); });
                }
            }));
    }
    // The parent job is left out: 10 iterations run 650 jobs but count 640.
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK_REGISTER_F(SchedulerFixture, ForkFanOut)->Arg(1)->Arg(3)->UseRealTime();
}  // namespace
