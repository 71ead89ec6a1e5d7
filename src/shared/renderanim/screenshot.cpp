#include "shared/renderanim/screenshot.h"

#include <atomic>

#include "engine/debug/trace.h"

namespace
{
std::atomic<int32_t> g_requests{0};
}  // namespace

bool TakeScreenshot(const std::string& name, int32_t flag)
{
    ++g_requests;
    dbTracef("RENDERANIM -- Screenshot '%s' (%d) not written: the render device has no output",
             name.c_str(), flag);
    return false;
}

int32_t GetScreenshotRequestCount()
{
    return g_requests.load();
}
