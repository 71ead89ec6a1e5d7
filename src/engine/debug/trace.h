#pragma once

// The time-stamped trace log. Every line goes to the registered handlers, the trace file
// (when open) and stderr (when asked); tracehandlers.h sets those up.
//
// Line form: "(hh:mm:ss.mmm) text" for traced lines, where the time is the clock's
// milliseconds since the trace started (hours grow past two digits after 99 hours);
// dbPrintf lines carry no time stamp. Handlers receive the line without a trailing newline;
// text with embedded newlines becomes one line per piece. Formats follow db::Format.
//
// Thread-safe behind one mutex. A trace issued from inside a handler on the same thread is
// dropped.

namespace dbInternal
{
void TimeStampedTracef(const char* fmt, ...);
void Printf(const char* fmt, ...);
}  // namespace dbInternal

#define dbTracef(...) ::dbInternal::TimeStampedTracef(__VA_ARGS__)
#define dbPrintf(...) ::dbInternal::Printf(__VA_ARGS__)
