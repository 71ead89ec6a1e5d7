#include "engine/murmel/containerpool.h"

#include "engine/debug/trace.h"
#include "engine/murmel/murmel.h"

namespace murmel
{
bool ContainerPool::play(const char* name, const char* group, PooledHandle& handle,
                         const Vector3* position)
{
    if (group == nullptr || group[0] == '\0')
    {
        dbTracef("MURMEL -- sound '%s' refused: no volume group", name != nullptr ? name : "");
        return false;
    }
    if (!Start(name, position, false, handle, 0))
    {
        return false;
    }
    handle->m_group = group;
    handle->setVolume(handle->volume());  // heard at the level of its own group
    return true;
}

void ContainerPool::release(PooledHandle& handle, int32_t stopMethod)
{
    if (handle == nullptr)
    {
        return;
    }
    free(handle, stopMethod);
    handle.reset();
}

bool ContainerPool::precache(const char* name)
{
    return murmel::precache(name);
}

size_t ContainerPool::playingCount() const
{
    return static_cast<size_t>(CountPlaying());
}
}  // namespace murmel
