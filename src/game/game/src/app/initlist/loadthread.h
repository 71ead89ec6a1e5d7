#pragma once

// Loader threads. `LoadThread` owns one thread prepared for game work: it is named
// "LoadThread", has the physics kit's thread memory and runs with the floating-point state of
// the main loop. A derived class starts it at the end of its constructor (`Start`), which
// returns only once the thread runs; its destructor (`Join`) waits until `Run` has returned.
//
// `GameLoadThread` steps one initialisation list to its end and publishes its progress and
// result as single atomic words, which the owner reads without a lock. The owner must not touch
// the list until `IsFinished` is true.
//
// The thread state is guarded by `m_mutex`.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "game/game/src/app/initlist/initlistentry.h"

namespace InitList
{
class Manager;
}

class LoadThread
{
public:
    static constexpr const char* kThreadName = "LoadThread";

    virtual ~LoadThread();
    LoadThread(const LoadThread&) = delete;
    LoadThread& operator=(const LoadThread&) = delete;

    bool IsFinished() const;

protected:
    LoadThread() = default;

    // Starts the thread and waits until it runs. Called once, last in the derived constructor.
    void Start();
    // Waits until `Run` has returned and joins the thread. Every derived destructor calls it
    // first, so `Run` never outlives the object it runs on.
    void Join();

    // The work, on the loader thread.
    virtual int32_t Run() = 0;

private:
    enum State : int32_t
    {
        kNotStarted = 0,
        kRunning = 1,
        kFinished = 2,
    };

    void Body();

    mutable std::mutex m_mutex;
    State m_state = kNotStarted;  // guarded by m_mutex
    std::condition_variable m_started;
    std::condition_variable m_finished;
    std::thread m_thread;
};

// Steps an initialisation list on a loader thread: PreLoad once, then Load until it ends.
class GameLoadThread : public LoadThread
{
public:
    explicit GameLoadThread(InitList::Manager& list);
    ~GameLoadThread() override;

    // The published progress, 0..1.
    float GetProgress() const { return static_cast<float>(m_progress.load()) * 0.01f; }
    // Pending until the list has ended, then its final result.
    InitList::LoadResult GetResult() const
    {
        return static_cast<InitList::LoadResult>(m_result.load());
    }

private:
    int32_t Run() override;

    InitList::Manager& m_list;
    std::atomic<int32_t> m_result{InitList::Pending};
    std::atomic<int32_t> m_progress{0};  // percent
};
