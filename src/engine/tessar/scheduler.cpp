/*
 * Runs jobs on worker threads and on threads that wait for jobs. Schedule and Fork put a JobState
 * into the shared queue or one processor's queue; WorkerLoop and RunJobsUntil pop it under
 * m_mutex, run it unlocked and then report progress. A job counts as finished only when its
 * function and its forked children are done, which CompletePart passes up the chain of parents.
 * Idle workers sleep on m_workAvailable, waiting threads on m_progress. Create comes first, and
 * Destroy, on the thread that called Create, drains the queues before the workers are joined.
 */
#include "engine/tessar/scheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/platform/fpu.h"
#include "engine/platform/system.h"
#include "engine/platform/thread.h"

namespace Tessar
{
struct JobState : std::enable_shared_from_this<JobState>
{
    JobFunction function;
    std::shared_ptr<JobState> parent;  // the job that forked this one, kept until it finishes
    // A job that forks two children goes from 1 to 3. Its own return leaves 2, and whichever part
    // ends last brings it to 0 and finishes it.
    std::atomic<int> pending{1};       // the job itself plus its unfinished children
    std::atomic<bool> finished{false};
};
}  // namespace Tessar

namespace
{
using Tessar::JobState;

std::atomic<Tessar::Scheduler*> s_instance{nullptr};
std::mutex s_lifetimeMutex;  // serialises Create and Destroy
std::atomic<bool> s_forkEnabled{true};

thread_local JobState* t_currentJob = nullptr;
thread_local const Tessar::Scheduler* t_workerOf = nullptr;
thread_local int t_processor = -1;

// Counts one part of a job as done; the last part finishes it and counts for its parent.
void CompletePart(JobState* job)
{
    // The caller must keep the first job alive; each job's parent pointer then keeps the next one
    // up valid during the climb. The climb stops at the first job that still has parts left.
    while (job != nullptr && job->pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        job->finished.store(true, std::memory_order_release);
        job = job->parent.get();
    }
}

// Runs a job's function on this thread as the current job and drops what it captured.
void Execute(JobState* job)
{
    // Jobs nest on one thread when a job waits and runs others meanwhile, so the outer job is put
    // back afterwards. Otherwise its later forks would not be counted as its children.
    JobState* previous = t_currentJob;
    t_currentJob = job;
    try
    {
        job->function();
    }
    catch (const std::exception& e)
    {
        dbFatalf("TESSAR -- a job ended with an exception: %s", e.what());
    }
    catch (...)
    {
        dbFatalf("TESSAR -- a job ended with an exception");
    }
    // Captures are released before CompletePart can mark the job finished, so a waiter that sees
    // it finished knows they are gone.
    job->function = nullptr;
    t_currentJob = previous;
}

// The lowest set bit below the processor count wins: with 4 processors, mask 6 gives 1. Mask 0, or
// 16 with its bit out of range, gives -1, the shared queue.
int ProcessorFromMask(uint32_t affinityMask, int processorCount)
{
    for (int processor = 0; processor < processorCount; ++processor)
    {
        if ((affinityMask & (uint32_t{1} << processor)) != 0)
        {
            return processor;
        }
    }
    return -1;
}
}  // namespace

namespace Tessar
{
bool JobHandle::IsFinished() const
{
    // The acquire pairs with the release in CompletePart, so a caller that reads true also sees
    // what the job wrote. An empty handle counts as finished.
    return m_state == nullptr || m_state->finished.load(std::memory_order_acquire);
}

Scheduler* Scheduler::Create(int workerCount)
{
    if (workerCount < 0)
    {
        workerCount = std::max(1, Plat::GetLogicalProcessorCount() - 1);
    }
    // The main thread is processor 0 and takes one of the kMaxProcessors places. With a count of 0
    // there are no workers, and queued jobs run only inside Wait or DrainAll.
    workerCount = std::min(workerCount, kMaxProcessors - 1);
    std::lock_guard<std::mutex> lock(s_lifetimeMutex);
    if (s_instance.load() != nullptr)
    {
        dbTracef("TESSAR -- the scheduler exists already");
        return nullptr;
    }
    auto* scheduler = new Scheduler(workerCount);
    s_instance.store(scheduler);
    dbTracef("TESSAR -- scheduler started with %d workers", workerCount);
    return scheduler;
}

void Scheduler::Destroy()
{
    std::lock_guard<std::mutex> lock(s_lifetimeMutex);
    Scheduler* scheduler = s_instance.load();
    if (scheduler == nullptr)
    {
        return;
    }
    if (!scheduler->IsMainThread())
    {
        dbFatalf("Tessar::Scheduler::Destroy called off the main thread");
    }
    // The instance stays published while draining, so running jobs can still fork into the queues.
    scheduler->DrainAll();
    s_instance.store(nullptr);
    delete scheduler;
}

Scheduler* Scheduler::GetInstance()
{
    return s_instance.load();
}

bool Scheduler::IsMainThread() const
{
    return std::this_thread::get_id() == m_mainThread;
}

int Scheduler::GetCurrentProcessor() const
{
    if (IsMainThread())
    {
        return 0;
    }
    return t_workerOf == this ? t_processor : -1;
}

JobHandle Scheduler::Schedule(JobFunction job, uint32_t affinityMask)
{
    auto state = std::make_shared<JobState>();
    state->function = std::move(job);
    return Enqueue(std::move(state), affinityMask);
}

// The waiting thread runs queued jobs instead of just blocking, so a worker may wait inside a job
// without idling its processor. A job must not wait for its own handle, as it cannot finish before
// its function returns.
void Scheduler::Wait(const JobHandle& handle)
{
    JobState* target = handle.m_state.get();
    if (target == nullptr)
    {
        return;
    }
    RunJobsUntil(GetCurrentProcessor(),
                 [target] { return target->finished.load(std::memory_order_acquire); });
}

void Scheduler::RunJobsUntil(int processor, const std::function<bool()>& done)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested with m_mutex held, so it must not take that mutex itself. RunJob
    // takes it before notifying, so a job finishing between this test and the wait cannot go
    // unnoticed.
    while (!done())
    {
        if (std::shared_ptr<JobState> job = PopRunnable(processor))
        {
            lock.unlock();
            RunJob(job);
            lock.lock();
            continue;
        }
        ++m_waiters;
        m_progress.wait(lock);
        --m_waiters;
    }
}

Scheduler::Scheduler(int workerCount)
    : m_mainThread(std::this_thread::get_id()),
      m_processorCount(workerCount + 1),
      m_processorQueues(static_cast<size_t>(workerCount) + 1)
{
    m_workers.reserve(static_cast<size_t>(workerCount));
    for (int processor = 1; processor <= workerCount; ++processor)
    {
        m_workers.emplace_back(&Scheduler::WorkerLoop, this, processor);
    }
}

Scheduler::~Scheduler()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that a worker cannot miss it between its test of m_exit and its
        // wait. Workers leave only once they find nothing to run.
        m_exit = true;
    }
    m_workAvailable.notify_all();
    for (std::thread& worker : m_workers)
    {
        worker.join();
    }
}

JobHandle Scheduler::Enqueue(std::shared_ptr<JobState> job, uint32_t affinityMask)
{
    const int processor = ProcessorFromMask(affinityMask, m_processorCount);
    JobHandle handle(job);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (processor < 0)
        {
            m_anyQueue.push_back(std::move(job));
        }
        else
        {
            m_processorQueues[static_cast<size_t>(processor)].push_back(std::move(job));
        }
        ++m_queued;
        if (processor < 0)
        {
            m_workAvailable.notify_one();
        }
        else if (processor > 0)
        {
            m_workAvailable.notify_all();  // only that worker may take it
        }
        // Threads in RunJobsUntil sleep on m_progress, not m_workAvailable, and may be able to run
        // the new job. For processor 0 this is the only wake-up.
        if (m_waiters > 0)
        {
            m_progress.notify_all();
        }
    }
    return handle;
}

void Scheduler::WorkerLoop(int processor)
{
    t_workerOf = this;
    t_processor = processor;
    std::string name = "Tessar worker " + std::to_string(processor);
    name.resize(std::min<size_t>(name.size(), 15));  // the system's limit for thread names
    Plat::SetThreadName(name.c_str());
    Plat::Fpu::Write(Plat::Fpu::Wanted());  // a new thread starts in the system's state

    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        if (std::shared_ptr<JobState> job = PopRunnable(processor))
        {
            lock.unlock();
            if (Plat::Fpu::CheckAndRestore())
            {
                dbTracef("TESSAR -- fp state restored");
            }
            RunJob(job);
            lock.lock();
            continue;
        }
        if (m_exit)
        {
            return;
        }
        m_workAvailable.wait(lock);
    }
}

std::shared_ptr<JobState> Scheduler::PopRunnable(int processor)
{
    // A processor's own queue goes before the shared one. Processor -1, a thread that is neither
    // main nor a worker, takes shared jobs only. The caller holds m_mutex.
    std::deque<std::shared_ptr<JobState>>* queue = &m_anyQueue;
    if (processor >= 0 && !m_processorQueues[static_cast<size_t>(processor)].empty())
    {
        queue = &m_processorQueues[static_cast<size_t>(processor)];
    }
    if (queue->empty())
    {
        return nullptr;
    }
    std::shared_ptr<JobState> job = std::move(queue->front());
    queue->pop_front();
    --m_queued;
    // Both counts change under one lock, so DrainAll never sees a job that is neither queued nor
    // running.
    ++m_running;
    return job;
}

void Scheduler::RunJob(const std::shared_ptr<JobState>& job)
{
    Execute(job.get());
    CompletePart(job.get());
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_running;
    if (m_waiters > 0)
    {
        m_progress.notify_all();
    }
}

// The main thread runs its own jobs and those of no affinity until nothing is queued or
// running any more; jobs may queue further jobs meanwhile.
void Scheduler::DrainAll()
{
    RunJobsUntil(0, [this] { return m_queued == 0 && m_running == 0; });
}

JobHandle Fork(JobFunction job, uint32_t affinityMask)
{
    auto state = std::make_shared<JobState>();
    state->function = std::move(job);
    Scheduler* scheduler = Scheduler::GetInstance();
    if (scheduler == nullptr || !s_forkEnabled.load())
    {
        // Runs the job to its end before returning, so the current job needs no extra pending part
        // for it.
        Execute(state.get());
        CompletePart(state.get());
        return JobHandle(std::move(state));
    }
    if (t_currentJob != nullptr)
    {
        // Counted before the child is queued, or a fast child could finish the parent early.
        // Relaxed order is enough because the running parent still holds its own part.
        t_currentJob->pending.fetch_add(1, std::memory_order_relaxed);
        state->parent = t_currentJob->shared_from_this();
    }
    return scheduler->Enqueue(std::move(state), affinityMask);
}

void SetEnableFork(bool enable)
{
    s_forkEnabled.store(enable);
}

bool IsForkEnabled()
{
    return s_forkEnabled.load();
}
}  // namespace Tessar
