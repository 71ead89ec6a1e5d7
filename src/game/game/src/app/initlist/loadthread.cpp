/*
 * Runs a derived class's work on its own thread and passes start and end to the owner through
 * m_state. Body prepares the thread, publishes kRunning to release Start, calls Run, then
 * publishes kFinished to release Join. GameLoadThread's Run publishes progress after each list
 * step.
 */
#include "game/game/src/app/initlist/loadthread.h"

#include <cmath>
#include <memory>

#include "engine/platform/fpu.h"
#include "engine/platform/thread.h"
#include "game/game/src/app/initlist/initlistmanager.h"
#include "shared/havok/threadmemory.h"

LoadThread::~LoadThread()
{
    Join();
}

bool LoadThread::IsFinished() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_state == kFinished;
}

void LoadThread::Start()
{
    m_thread = std::thread([this] { Body(); });
    std::unique_lock<std::mutex> lock(m_mutex);
    // Tests for "not kNotStarted" because a short Run may already have reached kFinished when this
    // wakes.
    m_started.wait(lock, [this] { return m_state != kNotStarted; });
}

void LoadThread::Join()
{
    // The base destructor calls Join again after a derived one has joined; that second call ends
    // here.
    if (!m_thread.joinable())
    {
        return;
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_finished.wait(lock, [this] { return m_state == kFinished; });
    }
    m_thread.join();
}

void LoadThread::Body()
{
    Plat::SetThreadName(kThreadName);
    auto physicsScope = std::make_unique<Havok::HavokThreadScope>();
    // A new thread starts in the system's floating-point state; loads run in the main loop's.
    Plat::Fpu::ClearStatus();
    Plat::Fpu::Write(Plat::Fpu::Wanted());
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_state = kRunning;
    }
    m_started.notify_all();
    Run();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Released on the thread that created it, before the owner can see kFinished.
        physicsScope.reset();
        m_state = kFinished;
    }
    m_finished.notify_all();
}

GameLoadThread::GameLoadThread(InitList::Manager& list) : m_list(list)
{
    Start();
}

GameLoadThread::~GameLoadThread()
{
    Join();
}

int32_t GameLoadThread::Run()
{
    m_list.PreLoad();
    InitList::LoadResult result = InitList::Pending;
    do
    {
        result = m_list.Load();
        const float progress = m_list.LoadProgress() * 100.0f;
        // Truncates to whole percent: 0.375 becomes 37, which GetProgress returns as 0.37.
        m_progress.exchange(std::isfinite(progress)
                                ? static_cast<int32_t>(std::fmin(std::fmax(progress, 0.0f), 100.0f))
                                : 0);
    } while (result == InitList::Pending);
    m_result.exchange(result);
    return result;
}
