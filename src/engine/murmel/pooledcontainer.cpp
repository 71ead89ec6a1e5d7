#include "engine/murmel/pooledcontainer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "engine/murmel/murmel.h"

namespace murmel
{
namespace
{
std::atomic<int32_t> g_plays{0};
std::atomic<int32_t> g_frees{0};
std::atomic<float> g_playLength{0.0f};
// The containers with a length, for the virtual clock.
std::mutex g_timedMutex;
std::vector<std::weak_ptr<PooledContainer>> g_timed;
}  // namespace

bool Start(const char* name, const Vector3* position, bool streamed, PooledHandle& handle,
           int32_t priority)
{
    ++g_plays;
    if (!initialized() || name == nullptr || name[0] == '\0')
    {
        return false;
    }
    if (handle == nullptr)
    {
        handle = std::make_shared<PooledContainer>();
    }
    PooledContainer& container = *handle;
    container.m_active = true;
    container.m_name = name;
    container.m_streamed = streamed;
    container.m_positioned = position != nullptr;
    container.m_position = position != nullptr ? *position : Vector3{};
    container.m_priority = priority;
    container.m_volume = 1.0f;
    container.m_elapsed = 0.0f;
    container.m_length = g_playLength.load();
    if (container.m_length > 0.0f)
    {
        std::lock_guard<std::mutex> lock(g_timedMutex);
        std::erase_if(g_timed, [&](const std::weak_ptr<PooledContainer>& w)
                      { return w.expired() || w.lock() == handle; });
        g_timed.push_back(handle);
    }
    return true;
}

bool play(const char* name, PooledHandle& handle, int32_t priority)
{
    return Start(name, nullptr, false, handle, priority);
}

bool play(const char* name, const Vector3& position, PooledHandle& handle, int32_t priority)
{
    return Start(name, &position, false, handle, priority);
}

bool playStreamed(const char* name, PooledHandle& handle, int32_t priority)
{
    return Start(name, nullptr, true, handle, priority);
}

bool playStreamed(const char* name, const Vector3& position, PooledHandle& handle, int32_t priority)
{
    return Start(name, &position, true, handle, priority);
}

void free(PooledHandle& handle, int32_t)
{
    if (handle == nullptr)
    {
        return;
    }
    ++g_frees;
    handle->m_active = false;
}

void setPlayLength(float seconds)
{
    g_playLength.store(seconds > 0.0f ? seconds : 0.0f);
}

void AdvanceContainers(float dt)
{
    std::lock_guard<std::mutex> lock(g_timedMutex);
    for (auto& weak : g_timed)
    {
        const std::shared_ptr<PooledContainer> container = weak.lock();
        if (container == nullptr || !container->m_active || container->m_length <= 0.0f)
        {
            weak.reset();
            continue;
        }
        container->m_elapsed += dt;
        if (container->m_elapsed >= container->m_length)
        {
            container->m_active = false;
            weak.reset();
        }
    }
    std::erase_if(g_timed, [](const std::weak_ptr<PooledContainer>& w) { return w.expired(); });
}

int32_t getPlayCount()
{
    return g_plays.load();
}

int32_t getFreeCount()
{
    return g_frees.load();
}
}  // namespace murmel
