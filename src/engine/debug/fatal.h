#pragma once

// Fatal stops with file and line. The default handling traces "FATAL -- <file>(<line>): <text>",
// writes a crash report (see crash.h) and ends the process with dbCrash::kCrashExitCode; a
// handler can take over first (fatalhandler.h). Formats follow db::Format and are checked at
// compile time (formatstring.h).

#include <type_traits>

#include "engine/debug/formatstring.h"

namespace dbInternal
{
// File and line are kept per thread until the next Fatalf on that thread.
void SetFileAndLine(const char* file, int line);
[[noreturn]] void FatalfUnchecked(const char* fmt, ...);

template <class... Args>
[[noreturn]] void Fatalf(db::FormatString<std::type_identity_t<Args>...> fmt, const Args&... args)
{
    FatalfUnchecked(fmt.Get(), args...);
}
}  // namespace dbInternal

#define dbFatalf(...) \
    (::dbInternal::SetFileAndLine(__FILE__, __LINE__), ::dbInternal::Fatalf(__VA_ARGS__))
