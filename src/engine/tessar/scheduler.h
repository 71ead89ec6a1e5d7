#pragma once

// The job scheduler: worker threads that run queued jobs. The thread that creates the
// scheduler is its main thread and counts as processor 0; worker k is processor k. A thread
// that waits for a job runs queued jobs meanwhile instead of idling: the jobs of no affinity
// and those bound to its own processor.
//
// A job forked while another job runs is that job's child: the parent counts as finished
// only when it and all its children have finished.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Tessar
{
using JobFunction = std::function<void()>;

// Affinity masks: bit i binds a job to processor i. No bit (or no bit of an existing
// processor) lets any thread run it; with several bits the lowest existing one is taken.
inline constexpr uint32_t kAnyProcessor = 0;
inline constexpr int kMaxProcessors = 32;

struct JobState;

// Shared view of one job's completion. An empty handle counts as finished.
class JobHandle
{
public:
    JobHandle() = default;

    bool IsValid() const { return m_state != nullptr; }
    // Does not block.
    bool IsFinished() const;

private:
    friend class Scheduler;
    friend JobHandle Fork(JobFunction job, uint32_t affinityMask);
    explicit JobHandle(std::shared_ptr<JobState> state) : m_state(std::move(state)) {}

    std::shared_ptr<JobState> m_state;
};

class Scheduler
{
public:
    // Starts `workerCount` worker threads (at most kMaxProcessors - 1); a negative count takes
    // one per logical processor beyond the first, at least one. Null when a scheduler exists.
    static Scheduler* Create(int workerCount);
    // Runs every queued job to the end, then stops the workers. Only from the main thread.
    static void Destroy();
    // Null when no scheduler exists.
    static Scheduler* GetInstance();

    // The workers and the main thread.
    int GetProcessorCount() const { return m_processorCount; }
    bool IsMainThread() const;
    // 0 on the main thread, k on worker k, -1 on any other thread.
    int GetCurrentProcessor() const;

    JobHandle Schedule(JobFunction job, uint32_t affinityMask = kAnyProcessor);
    // Returns when the job has finished, running queued jobs while it waits.
    void Wait(const JobHandle& handle);

    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

private:
    friend JobHandle Fork(JobFunction job, uint32_t affinityMask);

    explicit Scheduler(int workerCount);
    ~Scheduler();

    JobHandle Enqueue(std::shared_ptr<JobState> job, uint32_t affinityMask);
    void WorkerLoop(int processor);
    // Next job the given processor may run (-1: jobs of no affinity only); mutex held.
    std::shared_ptr<JobState> PopRunnable(int processor);
    void RunJob(const std::shared_ptr<JobState>& job);
    void DrainAll();
    // Runs queued jobs on the calling thread (as `processor`), or waits for progress, until
    // `done` holds; `done` is tested under the scheduler's mutex.
    void RunJobsUntil(int processor, const std::function<bool()>& done);

    const std::thread::id m_mainThread;
    const int m_processorCount;
    std::vector<std::thread> m_workers;

    std::mutex m_mutex;                       // guards everything below
    std::condition_variable m_workAvailable;  // workers sleep here
    std::condition_variable m_progress;       // waiting threads sleep here: new job or job done
    std::deque<std::shared_ptr<JobState>> m_anyQueue;
    std::vector<std::deque<std::shared_ptr<JobState>>> m_processorQueues;
    size_t m_queued = 0;
    size_t m_running = 0;
    int m_waiters = 0;
    bool m_exit = false;
};

// Forks a job: a child of the calling job when called from inside one. When fork is disabled
// or no scheduler exists, the job runs at once on the calling thread and the handle returned
// is finished.
JobHandle Fork(JobFunction job, uint32_t affinityMask = kAnyProcessor);
void SetEnableFork(bool enable);
bool IsForkEnabled();
}  // namespace Tessar
