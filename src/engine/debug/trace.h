#pragma once

// The time-stamped trace log. Every line goes to the registered handlers, the trace file
// (when open) and stderr (when asked).
//
// Line form: "(hh:mm:ss.mmm) text" for traced lines, where the time is the clock's
// milliseconds since the trace started (hours grow past two digits after 99 hours);
// dbPrintf lines carry no time stamp. Handlers receive the line without a trailing newline;
// text with embedded newlines becomes one line per piece. Formats follow db::Format.
//
// Thread-safe behind one mutex. Handlers run under that mutex, in registration order, and
// may add or remove handlers (also themselves). A trace issued from inside a handler on the
// same thread is dropped.

#include <cstdint>
#include <functional>
#include <string>

namespace dbInternal
{
void TimeStampedTracef(const char* fmt, ...);
void Printf(const char* fmt, ...);
}  // namespace dbInternal

#define dbTracef(...) ::dbInternal::TimeStampedTracef(__VA_ARGS__)
#define dbPrintf(...) ::dbInternal::Printf(__VA_ARGS__)

namespace dbTrace
{
using Handler = std::function<void(const char* line)>;

// Returns an id (> 0) for RemoveHandler.
int AddHandler(Handler handler);
void RemoveHandler(int id);

// Opens (truncates) the trace file; each line is flushed as it is written.
bool OpenTraceFile(const std::string& path);
void CloseTraceFile();

void SetEchoToStderr(bool echo);

// Time-stamp source in milliseconds; an empty function restores the default, a steady
// clock counting from the start of the trace.
void SetClock(std::function<int64_t()> millisecondsNow);
}  // namespace dbTrace
