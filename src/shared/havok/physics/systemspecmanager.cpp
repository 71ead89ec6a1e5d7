/*
 * Keeps the one manager as a static object, guarded by a flag that its constructor sets and its
 * destructor clears. Calls that come before or after its life get null from Instance and do
 * nothing.
 */
#include "shared/havok/physics/systemspecmanager.h"

#include <algorithm>

namespace Phy
{
namespace
{
// Constant-initialised, so it reads false before the manager is made and after it went.
bool g_managerConstructed = false;
SystemSpecManager g_manager;
}  // namespace

SystemSpecManager::SystemSpecManager()
{
    g_managerConstructed = true;
}

SystemSpecManager::~SystemSpecManager()
{
    g_managerConstructed = false;
}

SystemSpecManager* SystemSpecManager::Instance()
{
    return g_managerConstructed ? &g_manager : nullptr;
}

void SystemSpecManager::Notify(uint32_t level)
{
    m_level = std::min(level, kHighestLevel);
    // Observers get this copy, so a nested notification that changes m_level does not alter the
    // value this round hands out.
    const uint32_t told = m_level;
    ast::Observable<SystemSpecObserver>::Notify([told](SystemSpecObserver& observer)
                                                { observer.OnSystemSpecChanged(told); });
}

void NotifySystemSpecObservers(uint32_t level)
{
    if (SystemSpecManager* manager = SystemSpecManager::Instance())
    {
        manager->Notify(level);
    }
}
}  // namespace Phy
