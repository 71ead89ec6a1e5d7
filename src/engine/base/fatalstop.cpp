/*
 * Keeps one process-wide handler in an atomic, so it can be swapped while another thread is
 * stopping.
 */
#include "engine/base/fatalstop.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
std::atomic<base::FatalStopHandler> g_handler{nullptr};
}  // namespace

namespace base
{
FatalStopHandler SetFatalStopHandler(FatalStopHandler handler)
{
    return g_handler.exchange(handler);
}

void FatalStop(const char* file, int line, const char* fmt, ...)
{
    char message[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof(message), fmt, args);
    va_end(args);

    // Loaded once, so a concurrent swap to null cannot slip in between the test and the call.
    const FatalStopHandler handler = g_handler.load();
    if (handler != nullptr)
    {
        handler(file, line, message);
    }
    std::fprintf(stderr, "FATAL -- %s(%d): %s\n", file, line, message);
    std::abort();
}
}  // namespace base
