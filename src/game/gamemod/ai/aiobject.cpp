/*
 * Implements the counted handle through which weak references notice a record's end: the record's
 * destructor kills it, and whichever side lets go last, record or holder, frees it.
 */
#include "game/gamemod/ai/aiobject.h"

#include <algorithm>

void AIObjectHandle::Retain(AIObjectHandle* handle)
{
    if (handle != nullptr)
    {
        ++handle->m_refs;
    }
}

void AIObjectHandle::Release(AIObjectHandle* handle)
{
    // A live record still points to its handle, so zero holders alone must not free it.
    if (handle != nullptr && --handle->m_refs <= 0 && !handle->m_alive)
    {
        delete handle;
    }
}

void AIObjectHandle::Kill(AIObjectHandle* handle)
{
    if (handle == nullptr)
    {
        return;
    }
    if (handle->m_refs <= 0)
    {
        delete handle;
        return;
    }
    handle->m_alive = false;
}

AIObject::AIObject(uint32_t id) : m_id(id), m_handle(new AIObjectHandle()) {}

AIObject::~AIObject()
{
    AIObjectHandle::Kill(m_handle);
}

void AIStatsObject::RemoveAttacker(AICombatTask* task)
{
    auto at = std::find(m_attackers.begin(), m_attackers.end(), task);
    if (at != m_attackers.end())
    {
        m_attackers.erase(at);
    }
}
