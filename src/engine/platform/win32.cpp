/*
 * Holds one opaque pointer in an atomic; it reads as null until one is set.
 */
#include "engine/platform/win32.h"

#include <atomic>

namespace Plat::Win32
{
namespace
{
std::atomic<void*> g_instance{nullptr};
}  // namespace

void SetHINSTANCE(void* instance)
{
    g_instance.store(instance);
}

void* GetHINSTANCE()
{
    return g_instance.load();
}
}  // namespace Plat::Win32
