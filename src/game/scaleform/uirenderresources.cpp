#include "game/scaleform/uirenderresources.h"

namespace
{
bool g_started = false;
}  // namespace

namespace UIRenderResources
{
void Startup()
{
    g_started = true;
}

void Shutdown()
{
    g_started = false;
}

bool IsStarted()
{
    return g_started;
}
}  // namespace UIRenderResources
