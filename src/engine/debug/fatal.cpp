/*
 * Turns a fatal stop into a call of the installed handler or, by default, into a trace line, a
 * crash report and process exit. SetFileAndLine leaves the source position in thread-local
 * variables, and FatalfUnchecked picks it up, formats the message and chooses the path. Stops
 * raised by the base library are routed into the same function. The handler is shared by all
 * threads under a mutex, while position and re-entry flag belong to each thread.
 */
#include "engine/debug/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/base/fatalstop.h"
#include "engine/debug/crash.h"
#include "engine/debug/crashreport.h"
#include "engine/debug/fatalhandler.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"

namespace
{
struct FatalState
{
    std::mutex mutex;  // guards handler
    dbFatal::Handler handler;
};

FatalState& State()
{
    // Allocated once and not deleted, so a fatal stop during static destruction still finds a live
    // mutex and handler.
    static FatalState* state = new FatalState;
    return *state;
}

thread_local const char* t_file = nullptr;
thread_local int t_line = 0;
// Set while this thread runs the fatal handler: a fatal stop inside it takes the default path.
thread_local bool t_inHandler = false;

[[noreturn]] void DefaultFatalStop(const char* file, int line, const std::string& message)
{
    const std::string reason = db::Format("%s(%d): %s", file, line, message.c_str());
    dbTracef("FATAL -- %s", reason.c_str());
    std::fprintf(stderr, "FATAL -- %s\n", reason.c_str());
    dbInternal::ReportFatalStop(reason.c_str());
    // Ends the process without running atexit handlers or static destructors, which could fail
    // again in a broken state.
    std::_Exit(dbCrash::kCrashExitCode);
}

// Fatal stops raised by the base helpers (which cannot depend on this library) take the same
// path as ours: trace, crash report, or the handler a test installed.
void RouteBaseFatalStop(const char* file, int line, const char* message)
{
    dbInternal::SetFileAndLine(file, line);
    // The message goes in as an argument, so percent signs in it are printed as they stand.
    dbInternal::Fatalf("%s", message);
}

// The initialiser exists for its side effect: it installs the route before main; the comma
// expression only supplies a value.
const bool g_baseFatalStopsRouted = (base::SetFatalStopHandler(&RouteBaseFatalStop), true);
}  // namespace

namespace dbInternal
{
void SetFileAndLine(const char* file, int line)
{
    t_file = file;
    t_line = line;
}

void FatalfUnchecked(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string message = db::VFormat(fmt, args);
    va_end(args);
    const char* file = t_file != nullptr ? t_file : "(unknown)";
    const int line = t_line;
    // Cleared once read, so a later stop without its own position reports "(unknown)" and not this
    // one.
    t_file = nullptr;
    t_line = 0;

    dbFatal::Handler handler;
    {
        FatalState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        // The handler is copied and called without the lock, so it may call SetHandler itself or
        // replace the handler that is running.
        handler = state.handler;
    }
    if (handler && !t_inHandler)
    {
        // The destructor clears the flag when the handler throws as well as when it returns;
        // otherwise later stops on this thread would bypass the handler.
        struct Reset
        {
            ~Reset() { t_inHandler = false; }
        } reset;
        t_inHandler = true;
        handler(file, line, message);
    }
    DefaultFatalStop(file, line, message);
}
}  // namespace dbInternal

namespace dbFatal
{
Handler SetHandler(Handler handler)
{
    FatalState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Handler previous = std::move(state.handler);
    state.handler = std::move(handler);
    return previous;
}

FatalException::FatalException(std::string fileName, int lineNumber, const std::string& message)
    : std::runtime_error(message), file(std::move(fileName)), line(lineNumber)
{
}

// Saves the handler it replaces, so scopes can nest, provided they end in reverse order.
ScopedThrowingHandler::ScopedThrowingHandler()
    : m_previous(SetHandler([](const char* file, int line, const std::string& message)
                            { throw FatalException(file, line, message); }))
{
}

ScopedThrowingHandler::~ScopedThrowingHandler()
{
    SetHandler(std::move(m_previous));
}
}  // namespace dbFatal
