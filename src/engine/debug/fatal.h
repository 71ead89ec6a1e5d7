#pragma once

// Fatal stops with file and line. The default handling traces "FATAL -- <file>(<line>): <text>",
// writes a crash report (see crash.h) and ends the process with dbCrash::kCrashExitCode.
// A handler that returns falls through to the default handling; a handler may throw (tests).

#include <functional>
#include <stdexcept>
#include <string>

namespace dbInternal
{
// File and line are kept per thread until the next Fatalf on that thread.
void SetFileAndLine(const char* file, int line);
[[noreturn]] void Fatalf(const char* fmt, ...);
}  // namespace dbInternal

#define dbFatalf(...) \
    (::dbInternal::SetFileAndLine(__FILE__, __LINE__), ::dbInternal::Fatalf(__VA_ARGS__))

namespace dbFatal
{
// Must not return (when it does, the default handling follows).
using Handler = std::function<void(const char* file, int line, const std::string& message)>;

// Returns the previous handler; an empty handler restores the default.
Handler SetHandler(Handler handler);

struct FatalException : std::runtime_error
{
    FatalException(std::string file, int line, const std::string& message);

    std::string file;
    int line;
};

// Installs a handler that throws FatalException for its lifetime.
class ScopedThrowingHandler
{
public:
    ScopedThrowingHandler();
    ~ScopedThrowingHandler();
    ScopedThrowingHandler(const ScopedThrowingHandler&) = delete;
    ScopedThrowingHandler& operator=(const ScopedThrowingHandler&) = delete;

private:
    Handler m_previous;
};
}  // namespace dbFatal
