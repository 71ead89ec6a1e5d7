/*
 * Counts a job's running time against its limit and can block until the job ends. Process is
 * stepped from outside or from the loop in WaitUntilDone, and m_waiting decides which time a step
 * adds: the frame interval or the sleep step. m_finished is the stop flag both share.
 */
#include "shared/network/steam/steamasyncjob.h"

#include "engine/debug/trace.h"
#include "engine/platform/time.h"
#include "kits/steam/steamcallbacks.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkmanagerinternal.h"

namespace Net
{
SteamAsyncJob::SteamAsyncJob(std::string name, uint32_t timeoutMilliseconds)
    : AsyncJob(std::move(name)), m_timeout(timeoutMilliseconds)
{
}

JobState SteamAsyncJob::Process()
{
    if (m_finished)
    {
        return kJobFinished;
    }
    if (GetDriver() == nullptr || !GetDriver()->HasJob(this))
    {
        return kJobFinished;
    }
    uint32_t interval = kWaitStepMilliseconds;
    if (!m_waiting)
    {
        const NetworkManagerInternal* manager = NetworkManagerInternal::Get();
        interval = manager != nullptr ? manager->GetFrameDelta() : 0;
    }
    return Count(interval);
}

JobState SteamAsyncJob::Count(uint32_t interval)
{
    m_elapsed += interval;
    // With a limit of 50 and a first step of 16, two sleeps of 20 give 36 and then 56, which ends
    // the job.
    if (m_elapsed >= m_timeout)
    {
        m_finished = true;
        dbTracef("SteamAsyncJob::Process: job %s timed out (elapsed=%f)", GetName().c_str(),
                 static_cast<double>(m_elapsed) * 0.001);
        OnTimeout();
    }
    return kJobWaiting;
}

void SteamAsyncJob::WaitUntilDone()
{
    if (!m_waitOnDestruction)
    {
        return;
    }
    dbTracef("SteamAsyncJob::~SteamAsyncJob: waiting for completion of job %s (timeout=%f)",
             GetName().c_str(), static_cast<double>(m_timeout) * 0.001);
    JobState state = Process();
    // Set only after the first step, which still counts the frame interval because nothing has
    // slept yet.
    m_waiting = true;
    while (state != kJobFinished && !m_finished)
    {
        Plat::Sleep(kWaitStepMilliseconds);
        SteamAPI_RunCallbacks();
        state = Process();
    }
    m_waiting = false;
    dbTracef("SteamAsyncJob::~SteamAsyncJob: job %s completed", GetName().c_str());
}
}  // namespace Net
