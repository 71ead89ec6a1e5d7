#include "engine/murmel/pooledcontainer.h"

#include <atomic>

#include "engine/murmel/murmel.h"

namespace murmel
{
namespace
{
std::atomic<int32_t> g_plays{0};
std::atomic<int32_t> g_frees{0};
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

int32_t getPlayCount()
{
    return g_plays.load();
}

int32_t getFreeCount()
{
    return g_frees.load();
}
}  // namespace murmel
