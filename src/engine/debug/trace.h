#pragma once

// The time-stamped trace log. Every line goes to the registered handlers, the trace file
// (when open) and stderr (when asked); tracehandlers.h sets those up.
//
// Line form: "(hh:mm:ss.mmm) text" for traced lines, where the time is the clock's
// milliseconds since the trace started (hours grow past two digits after 99 hours);
// dbPrintf lines carry no time stamp. Handlers receive the line without a trailing newline;
// text with embedded newlines becomes one line per piece. Formats follow db::Format and are
// checked at compile time (formatstring.h).
//
// Thread-safe behind one mutex. A trace issued from inside a handler on the same thread is
// dropped.

#include <type_traits>

#include "engine/debug/formatstring.h"

namespace dbInternal
{
void TimeStampedTracefUnchecked(const char* fmt, ...);
void PrintfUnchecked(const char* fmt, ...);

template <class... Args>
void TimeStampedTracef(db::FormatString<std::type_identity_t<Args>...> fmt, const Args&... args)
{
    TimeStampedTracefUnchecked(fmt.Get(), args...);
}

template <class... Args>
void Printf(db::FormatString<std::type_identity_t<Args>...> fmt, const Args&... args)
{
    PrintfUnchecked(fmt.Get(), args...);
}
}  // namespace dbInternal

#define dbTracef(...) ::dbInternal::TimeStampedTracef(__VA_ARGS__)
#define dbPrintf(...) ::dbInternal::Printf(__VA_ARGS__)
