#pragma once

// Holds the session manager's lock (from a session's context) for a scope; a context without a
// lock (a test's single thread) holds nothing.

#include "engine/platform/recursivemutex.h"
#include "shared/network/session/sessionplatform.h"

namespace Net
{
class SessionLock
{
public:
    explicit SessionLock(const SessionContext& context) : m_lock(context.lock)
    {
        if (m_lock)
        {
            m_lock->Enter();
        }
    }
    ~SessionLock()
    {
        if (m_lock)
        {
            m_lock->Leave();
        }
    }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

private:
    Plat::RecursiveMutex* m_lock;
};
}  // namespace Net
