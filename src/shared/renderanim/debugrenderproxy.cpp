/*
 * Holds one registered proxy pointer and forwards each frame call to it, doing nothing while none
 * is registered.
 */
#include "shared/renderanim/debugrenderproxy.h"

namespace
{
DebugRenderProxy* g_proxy = nullptr;
}  // namespace

namespace DebugRender
{
void RegisterProxy(DebugRenderProxy* proxy)
{
    g_proxy = proxy;
}

DebugRenderProxy* GetProxy()
{
    return g_proxy;
}

void OnFrame()
{
    if (g_proxy != nullptr)
    {
        g_proxy->DrawFrame();
    }
}
}  // namespace DebugRender
