#include "shared/havok/havok.h"

namespace
{
bool g_started = false;
std::string g_error;
}  // namespace

namespace Havok
{
void Startup(const char* dataRoot)
{
    if (g_started)
    {
        g_error = "the physics kit runs already";
        return;
    }
    if (dataRoot == nullptr || *dataRoot == '\0')
    {
        g_error = "no data root";
        return;
    }
    g_error.clear();
    g_started = true;
}

void Shutdown()
{
    g_started = false;
    g_error.clear();
}

bool IsStarted()
{
    return g_started;
}

const std::string& GetErrorText()
{
    return g_error;
}
}  // namespace Havok
