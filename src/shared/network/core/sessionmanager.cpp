/*
 * Holds the installed factory in one process-wide pointer that is read at each creation, so
 * managers already made keep their type.
 */
#include "shared/network/core/sessionmanager.h"

namespace Net
{
namespace
{
SessionManagerFactory g_factory = nullptr;
}  // namespace

void SetSessionManagerFactory(SessionManagerFactory factory)
{
    g_factory = factory;
}

SessionManager* CreateSessionManager(const std::string& transportLog)
{
    if (g_factory != nullptr)
    {
        return g_factory(transportLog);
    }
    return new SessionManager(transportLog);
}
}  // namespace Net
