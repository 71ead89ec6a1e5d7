/*
 * Formats trace lines and passes them to one atomically stored handler, skipping the formatting
 * while none is set.
 */
#include "game/gamemod/ai/aitrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
constexpr size_t kTraceBuffer = 2048;
std::atomic<AI::TraceHandler> g_handler{nullptr};
}  // namespace

void AITrace(const char* format, ...)
{
    // Loaded once, so that the null test and the call below use the same pointer even if another
    // thread changes the handler in between.
    const AI::TraceHandler handler = g_handler.load();
    if (handler == nullptr)
    {
        return;
    }
    char buffer[kTraceBuffer];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    buffer[kTraceBuffer - 1] = '\0';
    if (buffer[0] == '\0' || buffer[0] == '\n')
    {
        return;
    }
    handler(buffer);
}

void SetAITraceHandler(AI::TraceHandler handler)
{
    g_handler.store(handler);
}

AI::TraceHandler GetAITraceHandler()
{
    return g_handler.load();
}
