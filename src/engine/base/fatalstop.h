#pragma once

// Fatal stops of the bottom layer. The libraries above route these into the debug library's
// fatal message (file, line, crash report) by installing a handler; without one, the text goes
// to stderr and the process aborts. A handler that returns falls through to that default; a
// handler may throw (tests).

namespace base
{
using FatalStopHandler = void (*)(const char* file, int line, const char* message);

// Returns the previous handler; null restores the default.
FatalStopHandler SetFatalStopHandler(FatalStopHandler handler);

// Formats the message (plain printf forms, at most 511 characters kept) and stops.
[[noreturn]] void FatalStop(const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
}  // namespace base
