/*
 * Keeps one process-wide handler behind a mutex, traces each reported error and passes its text on
 * if a handler is set.
 */
#include "game/gamemod/scripting/scriptfatalerror.h"

#include <mutex>

#include "engine/debug/trace.h"

namespace
{
std::mutex g_mutex;
FatalScriptErrorHandler g_handler;
}  // namespace

void SetFatalScriptErrorHandler(FatalScriptErrorHandler handler)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_handler = std::move(handler);
}

bool HasFatalScriptErrorHandler()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<bool>(g_handler);
}

void ReportFatalScriptError(const std::string& text)
{
    dbTracef("VESK -- fatal script error: %s", text.c_str());
    // Copied under the lock but called after its release, because a handler that sets or queries
    // the handler would deadlock on this non-recursive mutex.
    FatalScriptErrorHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_handler;
    }
    if (handler)
    {
        handler(text);
    }
}
