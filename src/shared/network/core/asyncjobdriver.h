#pragma once

// A list of jobs stepped together, in the order they were added. Jobs added during a step pass
// wait for the next pass; a job removed or deleted during a pass is not stepped after that.
// Finished jobs are dropped at the end of each pass, and deleted when the driver owns them.
// Main thread only. Up to 16 jobs use no heap memory.

#include <cstdint>

#include "engine/base/smallvector.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/core/networkmemorypool.h"

namespace Net
{
class AsyncJobDriver : public NetworkMemoryPool
{
public:
    struct JobEntry
    {
        AsyncJob* job = nullptr;  // null: removed, purged at the end of the next pass
        JobState state = kJobReady;
        bool owned = false;
        uint32_t serial = 0;  // tells apart two jobs that had the same address in turn
    };
    using JobList = ast::smallvector<JobEntry, 16>;

    AsyncJobDriver() = default;
    // Deletes the owned jobs still held (tracing each), lets the others go.
    virtual ~AsyncJobDriver();
    AsyncJobDriver(const AsyncJobDriver&) = delete;
    AsyncJobDriver& operator=(const AsyncJobDriver&) = delete;

    // Adding: the driver takes ownership of a job added with AddJob; RegisterJob holds a job
    // that its owner keeps (the long-lived services, the caches). Both set the job's driver.
    // A null job does nothing; a job that a driver already holds is refused with a trace.
    void AddJob(AsyncJob* job);
    void RegisterJob(AsyncJob* job);

    // One pass: steps every job in a state other than finished, or with `readyOnly` only the
    // jobs in the ready state, then drops the finished ones. Answers whether a job was stepped.
    bool Step(bool readyOnly);

    // Queries. A job whose last answer was "finished" counts as not running at once.
    bool IsJobRunning(const char* name, const AsyncJob* except) const;
    // Appends every entry with a job that is not finished, named exactly `name` unless null.
    void CollectJobs(JobList& list, const char* name) const;
    // Appends every entry with a job in the ready state: those a ready-only pass would step,
    // for a caller that bounds its passes and reports what still asks to run.
    void CollectReadyJobs(JobList& list) const;
    // The first entry holding the job that is not finished; false when there is none.
    bool FindJob(const AsyncJob* job, JobEntry& entry) const;
    // Whether any entry holds the job, whatever its state.
    bool HasJob(const AsyncJob* job) const;

    // Forgets the job without deleting it; a job the driver does not hold and null do nothing.
    void RemoveJob(const AsyncJob* job);
    // WaitUntilDone on every owned job that is not finished, in list order.
    void WaitForOwnedJobs();

private:
    void Append(AsyncJob* job, bool owned);
    // The live entry of a snapshot entry, when it is still held and not finished.
    JobEntry* FindLive(const JobEntry& taken);
    void Purge();
    // An entry that has left the list: the job no longer names this driver; deleted if owned.
    void Release(const JobEntry& entry);

    JobList m_entries;
    uint32_t m_nextSerial = 1;
};
}  // namespace Net
