/*
 * Keeps jobs in one ordered list and steps them from a copy, so that a step may change the list
 * freely. A serial given on adding ties each copied entry to its live one. Removing a job only
 * nulls its entry; the erasing is left to the purge that ends a pass, or to the destructor. An
 * entry leaves the list before its job is released, so a job's destructor that calls back into the
 * driver works on a list without that entry.
 */
#include "shared/network/core/asyncjobdriver.h"

#include "engine/debug/trace.h"

namespace Net
{
AsyncJobDriver::~AsyncJobDriver()
{
    // One entry at a time: a job's destructor may remove or delete other jobs of this driver.
    while (!m_entries.empty())
    {
        // Copied, since the erase below destroys the element.
        const JobEntry entry = m_entries.front();
        m_entries.erase(m_entries.begin());
        if (entry.job == nullptr)
        {
            continue;
        }
        if (entry.owned)
        {
            dbTracef(
                "AsyncJobDriver::~AsyncJobDriver() - dynamically allocated job %s is still "
                "running",
                entry.job->GetName().c_str());
        }
        Release(entry);
    }
}

void AsyncJobDriver::AddJob(AsyncJob* job)
{
    Append(job, true);
}

void AsyncJobDriver::RegisterJob(AsyncJob* job)
{
    Append(job, false);
}

void AsyncJobDriver::Append(AsyncJob* job, bool owned)
{
    if (job == nullptr)
    {
        return;
    }
    if (job->GetDriver() != nullptr)
    {
        // A second entry would step it twice, or delete it twice.
        dbTracef("AsyncJobDriver::AddJob - error, job %s is already held by a driver",
                 job->GetName().c_str());
        // The caller keeps a refused job, even one passed to AddJob.
        return;
    }
    job->SetDriver(this);
    JobEntry entry;
    entry.job = job;
    entry.state = kJobReady;
    entry.owned = owned;
    // If a job with serial 4 is deleted during a pass and a new one lands at the same address with
    // serial 5, the snapshot's entry no longer matches, and the new job waits for the next pass.
    entry.serial = m_nextSerial++;
    m_entries.push_back(entry);
}

bool AsyncJobDriver::Step(bool readyOnly)
{
    // Jobs added during the pass are not in the snapshot and wait for the next pass.
    const JobList snapshot = m_entries;
    bool stepped = false;
    for (const JobEntry& taken : snapshot)
    {
        if (taken.job == nullptr)
        {
            continue;
        }
        const bool considered = readyOnly ? taken.state == kJobReady : taken.state != kJobFinished;
        // FindLive compares pointers without following them, so a job that an earlier step deleted
        // is never touched here.
        if (!considered || FindLive(taken) == nullptr)
        {
            continue;
        }
        const JobState state = taken.job->Process();
        stepped = true;
        // Process may have added, removed or deleted jobs, itself among them.
        if (JobEntry* live = FindLive(taken))
        {
            live->state = state;
        }
    }
    Purge();
    return stepped;
}

bool AsyncJobDriver::IsJobRunning(const char* name, const AsyncJob* except) const
{
    if (name == nullptr)
    {
        return false;
    }
    for (const JobEntry& entry : m_entries)
    {
        // Compares the text of the name, not the pointer. Through `except` a job can ask whether
        // another of its name runs.
        if (entry.job != nullptr && entry.job != except && entry.state != kJobFinished &&
            entry.job->GetName() == name)
        {
            return true;
        }
    }
    return false;
}

void AsyncJobDriver::CollectJobs(JobList& list, const char* name) const
{
    for (const JobEntry& entry : m_entries)
    {
        if (entry.job != nullptr && entry.state != kJobFinished &&
            (name == nullptr || entry.job->GetName() == name))
        {
            list.push_back(entry);
        }
    }
}

void AsyncJobDriver::CollectReadyJobs(JobList& list) const
{
    for (const JobEntry& entry : m_entries)
    {
        if (entry.job != nullptr && entry.state == kJobReady)
        {
            list.push_back(entry);
        }
    }
}

bool AsyncJobDriver::FindJob(const AsyncJob* job, JobEntry& entry) const
{
    if (job == nullptr)
    {
        return false;
    }
    for (const JobEntry& held : m_entries)
    {
        if (held.job == job && held.state != kJobFinished)
        {
            // Written only on success; otherwise the caller's entry stays as it was.
            entry = held;
            return true;
        }
    }
    return false;
}

bool AsyncJobDriver::HasJob(const AsyncJob* job) const
{
    if (job == nullptr)
    {
        return false;
    }
    for (const JobEntry& held : m_entries)
    {
        if (held.job == job)
        {
            return true;
        }
    }
    return false;
}

void AsyncJobDriver::RemoveJob(const AsyncJob* job)
{
    if (job == nullptr)
    {
        return;
    }
    for (JobEntry& entry : m_entries)
    {
        if (entry.job == job)
        {
            // The job stays alive; it no longer names this driver.
            if (entry.job->GetDriver() == this)
            {
                entry.job->SetDriver(nullptr);
            }
            // Nulled rather than erased, so the positions held by the index loops in Purge and
            // WaitForOwnedJobs stay valid.
            entry.job = nullptr;
        }
    }
}

void AsyncJobDriver::WaitForOwnedJobs()
{
    // By index with the size read anew, so owned jobs appended during a wait are waited for too.
    for (uint32_t i = 0; i < m_entries.size(); ++i)
    {
        const JobEntry entry = m_entries[i];
        if (entry.owned && entry.job != nullptr && entry.state != kJobFinished)
        {
            entry.job->WaitUntilDone();
        }
    }
}

AsyncJobDriver::JobEntry* AsyncJobDriver::FindLive(const JobEntry& taken)
{
    for (JobEntry& entry : m_entries)
    {
        if (entry.job == taken.job && entry.serial == taken.serial && entry.state != kJobFinished)
        {
            return &entry;
        }
    }
    return nullptr;
}

void AsyncJobDriver::Purge()
{
    // One entry at a time: deleting a job may remove, delete or add others.
    for (uint32_t i = 0; i < m_entries.size();)
    {
        const JobEntry entry = m_entries[i];
        if (entry.job != nullptr && entry.state != kJobFinished)
        {
            ++i;
            continue;
        }
        // `i` stays put: with entry 1 of three erased, the former entry 2 is now at 1 and is
        // examined next.
        m_entries.erase(m_entries.begin() + i);
        if (entry.job != nullptr)
        {
            Release(entry);
        }
    }
}

void AsyncJobDriver::Release(const JobEntry& entry)
{
    if (entry.job->GetDriver() == this)
    {
        // Cleared before the delete, so that the job's destructor does not call RemoveJob on this
        // driver.
        entry.job->SetDriver(nullptr);
    }
    if (entry.owned)
    {
        delete entry.job;
    }
}
}  // namespace Net
