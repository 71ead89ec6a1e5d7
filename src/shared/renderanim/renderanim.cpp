#include "shared/renderanim/renderanim.h"

#include "engine/debug/trace.h"

namespace
{
constexpr const char* kLoaders[] = {"mesh", "meshgroup", "model", "stub", "matrixanim"};

bool g_started = false;
std::string g_dataRoot;
}  // namespace

namespace RenderAnim
{
bool Startup(const char* dataRoot)
{
    if (g_started || dataRoot == nullptr || *dataRoot == '\0')
    {
        return false;
    }
    g_started = true;
    g_dataRoot = dataRoot;
    dbTracef("RENDERANIM -- Loaders registered for '%s'", dataRoot);
    return true;
}

void Shutdown()
{
    g_started = false;
    g_dataRoot.clear();
}

bool IsStarted()
{
    return g_started;
}

const std::string& GetDataRoot()
{
    return g_dataRoot;
}

std::vector<std::string> GetLoaderNames()
{
    return g_started ? std::vector<std::string>(std::begin(kLoaders), std::end(kLoaders))
                     : std::vector<std::string>();
}
}  // namespace RenderAnim
