#pragma once

// A piece of online work that spans frames: a named object whose step the main thread calls,
// through the job driver that holds it, until it reports that it has finished. A step never
// blocks; it does a little work and answers the job's new state.

#include <cstdint>
#include <string>

#include "shared/network/core/networkmemorypool.h"

namespace Net
{
class AsyncJobDriver;

// What a step answers; the driver keeps the last answer of each job.
enum JobState : int32_t
{
    kJobReady = 0,     // step again in this frame (also the state of a job not stepped yet)
    kJobWaiting = 1,   // step again next frame
    kJobFinished = 2,  // the driver drops the job after the current pass
};

class AsyncJob : public NetworkMemoryPool
{
public:
    explicit AsyncJob(std::string name);
    // A job deleted while a driver holds it is forgotten by that driver.
    virtual ~AsyncJob();
    AsyncJob(const AsyncJob&) = delete;
    AsyncJob& operator=(const AsyncJob&) = delete;

    // Blocks until the job's outside work has completed; nothing by default.
    virtual void WaitUntilDone();
    // One step.
    virtual JobState Process() = 0;

    const std::string& GetName() const { return m_name; }
    // Asks the job to stop: a job that can give up checks the mark in its step and finishes.
    virtual void MarkCancelled() { m_cancelled = true; }
    bool IsCancelled() const { return m_cancelled; }
    // The driver that holds the job, or null. AddJob and RegisterJob set it.
    AsyncJobDriver* GetDriver() const { return m_driver; }
    void SetDriver(AsyncJobDriver* driver) { m_driver = driver; }

private:
    std::string m_name;
    AsyncJobDriver* m_driver = nullptr;  // not owned
    bool m_cancelled = false;
};
}  // namespace Net
