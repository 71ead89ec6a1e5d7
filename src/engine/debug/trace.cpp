#include "engine/debug/trace.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/debug/format.h"
#include "engine/debug/tracehandlers.h"
#include "engine/debug/tracering.h"

namespace
{
struct HandlerEntry
{
    int id;
    dbTrace::Handler handler;
    bool removed;
};

// Recursive so that handlers may add and remove handlers; the guard of everything below.
struct TraceState
{
    std::recursive_mutex mutex;
    std::vector<HandlerEntry> handlers;
    std::vector<HandlerEntry> pendingHandlers;  // added while dispatching
    int nextId = 1;
    int dispatchDepth = 0;
    std::FILE* file = nullptr;
    bool echoToStderr = false;
    std::function<int64_t()> clock;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// Never destroyed: tracing stays usable during static destruction.
TraceState& State()
{
    static TraceState* state = new TraceState;
    return *state;
}

// Set while this thread is inside the trace; traces issued then are dropped.
thread_local bool t_inTrace = false;

int64_t NowMilliseconds(TraceState& state)
{
    if (state.clock)
    {
        return state.clock();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 state.start)
        .count();
}

std::string TimeStamp(int64_t ms)
{
    if (ms < 0)
    {
        ms = 0;
    }
    return db::Format("(%02lld:%02d:%02d.%03d) ", static_cast<long long>(ms / 3600000),
                      static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                      static_cast<int>(ms % 1000));
}

void Dispatch(TraceState& state, const std::string& line)
{
    dbInternal::TraceRing::Instance().Push(line.c_str());
    if (state.file != nullptr)
    {
        std::fputs(line.c_str(), state.file);
        std::fputc('\n', state.file);
        std::fflush(state.file);
    }
    if (state.echoToStderr)
    {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    // Handlers removed or added meanwhile are applied when the outermost dispatch ends.
    struct DispatchScope
    {
        TraceState& state;
        explicit DispatchScope(TraceState& s) : state(s) { ++state.dispatchDepth; }
        ~DispatchScope()
        {
            if (--state.dispatchDepth > 0)
            {
                return;
            }
            std::erase_if(state.handlers, [](const HandlerEntry& e) { return e.removed; });
            for (HandlerEntry& entry : state.pendingHandlers)
            {
                state.handlers.push_back(std::move(entry));
            }
            state.pendingHandlers.clear();
        }
    } scope(state);
    const size_t count = state.handlers.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (!state.handlers[i].removed)
        {
            state.handlers[i].handler(line.c_str());
        }
    }
}

// The thread's buffers for a trace's text and for each of its lines, reused from trace to
// trace so that tracing takes no heap memory once they are large enough (a trace issued while
// the thread is inside the trace is dropped before it touches them). Traces issued after the
// thread's buffers ended (during exit) use strings of their own.
thread_local bool t_buffersEnded = false;

struct TraceBuffers
{
    std::string text;
    std::string line;
    TraceBuffers() = default;
    TraceBuffers(const TraceBuffers&) = delete;
    TraceBuffers& operator=(const TraceBuffers&) = delete;
    ~TraceBuffers() { t_buffersEnded = true; }
};

TraceBuffers* ThreadBuffers()
{
    if (t_buffersEnded)
    {
        return nullptr;
    }
    thread_local TraceBuffers buffers;
    return &buffers;
}

// Splits text into lines (a trailing newline ends the last one) and emits each.
void Emit(const std::string& text, bool timeStamped)
{
    if (t_inTrace)
    {
        return;
    }
    TraceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    t_inTrace = true;
    struct Reset
    {
        ~Reset() { t_inTrace = false; }
    } reset;
    const std::string stamp = timeStamped ? TimeStamp(NowMilliseconds(state)) : std::string();
    std::string_view rest = text;
    if (!rest.empty() && rest.back() == '\n')
    {
        rest.remove_suffix(1);
    }
    while (true)
    {
        const size_t end = rest.find('\n');
        std::string_view piece = rest.substr(0, end);
        if (!piece.empty() && piece.back() == '\r')
        {
            piece.remove_suffix(1);
        }
        TraceBuffers* const buffers = ThreadBuffers();
        std::string own;
        std::string& line = buffers != nullptr ? buffers->line : own;
        line.assign(stamp);
        line.append(piece);
        Dispatch(state, line);
        if (end == std::string_view::npos)
        {
            break;
        }
        rest.remove_prefix(end + 1);
    }
}

void FormatAndEmit(const char* fmt, va_list args, bool timeStamped)
{
    if (t_inTrace)
    {
        return;  // dropped by Emit anyway, and the thread's text buffer is in use
    }
    TraceBuffers* const buffers = ThreadBuffers();
    std::string own;
    std::string& text = buffers != nullptr ? buffers->text : own;
    text.clear();
    db::VFormatAppend(text, fmt, args);
    Emit(text, timeStamped);
}
}  // namespace

namespace dbInternal
{
void TimeStampedTracefUnchecked(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    FormatAndEmit(fmt, args, true);
    va_end(args);
}

void PrintfUnchecked(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    FormatAndEmit(fmt, args, false);
    va_end(args);
}
}  // namespace dbInternal

namespace dbTrace
{
int AddHandler(Handler handler)
{
    TraceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    const int id = state.nextId++;
    HandlerEntry entry{id, std::move(handler), false};
    if (state.dispatchDepth > 0)
    {
        state.pendingHandlers.push_back(std::move(entry));
    }
    else
    {
        state.handlers.push_back(std::move(entry));
    }
    return id;
}

void RemoveHandler(int id)
{
    TraceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    std::erase_if(state.pendingHandlers, [id](const HandlerEntry& e) { return e.id == id; });
    for (auto it = state.handlers.begin(); it != state.handlers.end(); ++it)
    {
        if (it->id == id)
        {
            // A running handler must outlive its call: only mark it while dispatching.
            if (state.dispatchDepth > 0)
            {
                it->removed = true;
            }
            else
            {
                state.handlers.erase(it);
            }
            return;
        }
    }
}

bool OpenTraceFile(const std::string& path)
{
    TraceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (state.file != nullptr)
    {
        std::fclose(state.file);
        state.file = nullptr;
    }
    state.file = std::fopen(path.c_str(), "w");
    return state.file != nullptr;
}

void CloseTraceFile()
{
    TraceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (state.file != nullptr)
    {
        std::fclose(state.file);
        state.file = nullptr;
    }
}

void SetEchoToStderr(bool echo)
{
    TraceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    state.echoToStderr = echo;
}

void SetClock(std::function<int64_t()> millisecondsNow)
{
    TraceState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    state.clock = std::move(millisecondsNow);
}
}  // namespace dbTrace
