#pragma once

// The base of the Steam jobs that end by a time-out of their own: the job counts the network
// manager's update intervals (NetworkManagerInternal::GetFrameDelta) and, once the time-out is
// reached, finishes and calls OnTimeout once. A subclass calls SteamAsyncJob::Process from its
// own step and marks the job finished when its call completed. Main thread.

#include <cstdint>
#include <string>

#include "shared/network/core/asyncjob.h"

namespace Net
{
class SteamAsyncJob : public AsyncJob
{
public:
    // Wait on destruction is on, nothing elapsed, not finished.
    SteamAsyncJob(std::string name, uint32_t timeoutMilliseconds);
    ~SteamAsyncJob() override = default;

    // Finished: done. A job no driver holds: done. Otherwise the last update interval is
    // counted; reaching the time-out finishes the job (traced, OnTimeout). Answers waiting
    // in both cases.
    JobState Process() override;
    // Before the job goes, when wait on destruction is set: steps the job (pumping Steam's
    // callbacks between steps, 20 ms apart) until it is done or finished. While it waits the
    // job counts the time it slept, so the time-out ends the wait even when no update runs.
    void WaitUntilDone() override;
    // Called once when the time-out is reached.
    virtual void OnTimeout() {}

    uint32_t GetTimeout() const { return m_timeout; }
    uint32_t GetElapsed() const { return m_elapsed; }
    bool IsFinished() const { return m_finished; }
    bool GetWaitOnDestruction() const { return m_waitOnDestruction; }
    void SetWaitOnDestruction(bool wait) { m_waitOnDestruction = wait; }

protected:
    void SetTimeout(uint32_t milliseconds) { m_timeout = milliseconds; }
    void SetFinished() { m_finished = true; }

private:
    // The time-out rule over `interval` more milliseconds.
    JobState Count(uint32_t interval);

    static constexpr int kWaitStepMilliseconds = 20;

    uint32_t m_timeout;
    bool m_waitOnDestruction = true;
    uint32_t m_elapsed = 0;
    bool m_finished = false;
    bool m_waiting = false;  // inside WaitUntilDone: count the sleeps, not the frame interval
};
}  // namespace Net
