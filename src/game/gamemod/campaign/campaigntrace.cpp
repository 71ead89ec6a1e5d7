/*
 * Formats each campaign trace text into a stack buffer and passes it to the installed handler, or
 * to dbTracef when none is installed.
 */
#include "game/gamemod/campaign/campaigntrace.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

#include "engine/debug/trace.h"

namespace
{
std::mutex& HandlerLock()
{
    static std::mutex lock;
    return lock;
}

CampaignTraceHandler& InstalledHandler()  // guarded by HandlerLock
{
    static CampaignTraceHandler handler;
    return handler;
}
}  // namespace

void CampaignTracef(const char* format, ...)
{
    if (format == nullptr)
    {
        return;
    }
    char text[kCampaignTraceMaxLength + 1];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (written <= 0 || text[0] == '\0' || text[0] == '\n')
    {
        return;
    }
    // The handler is copied under the lock and called after its release, so a handler that itself
    // traces or installs another one does not block on this non-recursive mutex.
    CampaignTraceHandler handler;
    {
        const std::lock_guard<std::mutex> hold(HandlerLock());
        handler = InstalledHandler();
    }
    if (handler)
    {
        handler(text);
    }
    else
    {
        // Passed through "%s" so that percent signs in the finished text are not read as a format.
        dbTracef("%s", text);
    }
}

void SetCampaignTraceHandler(CampaignTraceHandler handler)
{
    const std::lock_guard<std::mutex> hold(HandlerLock());
    InstalledHandler() = std::move(handler);
}
