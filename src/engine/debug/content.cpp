/*
 * Formats content messages into single lines and sends each to the log file, if one is open, and
 * to the trace. Opening, closing and writing share one process-wide state, whose mutex keeps a
 * line from being written to a file that another thread is closing. Messages may arrive before
 * OpenLog or after CloseLog; they then reach only the trace and, for errors, the counter.
 */
#include "engine/debug/content.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/debug/format.h"
#include "engine/debug/trace.h"

namespace
{
struct ContentState
{
    std::mutex mutex;  // guards file and path
    std::FILE* file = nullptr;
    std::string path;
    // Atomic and outside the mutex, so GetErrorCount never waits for a file write.
    std::atomic<size_t> errors{0};
};

ContentState& State()
{
    // Never deleted, so destructors that run at process exit can still log.
    static ContentState* state = new ContentState;
    return *state;
}

std::string SeverityName(int messageType)
{
    switch (messageType)
    {
        case dbContent::MT_Note:
            return "NOTE";
        case dbContent::MT_Error:
            return "ERROR";
        default:
            return db::Format("TYPE %d", messageType);
    }
}
}  // namespace

namespace dbContent
{
void LogMessageUnchecked(int messageType, int contentType, const char* source, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string text = db::VFormat(fmt, args);
    va_end(args);
    std::string line = db::Format("%s [%d] %s: %s", SeverityName(messageType).c_str(), contentType,
                                  source != nullptr ? source : "-", text.c_str());
    // Keeps one message on one line: a text with "\r\n" in it gets two spaces there.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    {
        ContentState& state = State();
        if (messageType == MT_Error)
        {
            state.errors.fetch_add(1, std::memory_order_relaxed);
        }
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.file != nullptr)
        {
            std::fprintf(state.file, "%s\n", line.c_str());
            // Flushed after each line, so what was logged before a crash is not lost in the
            // stream's buffer.
            std::fflush(state.file);
        }
    }
    // Traced after the lock is released, so two threads' lines may stand in another order here
    // than in the file.
    dbTracef("CONTENT -- %s", line.c_str());
}

bool OpenLog(const std::string& path)
{
    ContentState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.file != nullptr)
    {
        // The old stream is closed first, as the new path may name the same file; the assignment
        // below replaces the stale pointer while the lock is still held.
        std::fclose(state.file);
    }
    state.file = std::fopen(path.c_str(), "w");
    if (state.file == nullptr)
    {
        state.path.clear();
        return false;
    }
    state.path = path;
    std::fputs("-- AFL2 Warnings Log --\n", state.file);
    std::fflush(state.file);
    return true;
}

void CloseLog()
{
    ContentState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.file != nullptr)
    {
        std::fclose(state.file);
        // Null makes later messages skip the file and a second CloseLog do nothing.
        state.file = nullptr;
    }
}

std::string GetLogPath()
{
    ContentState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.path;
}

size_t GetErrorCount()
{
    return State().errors.load(std::memory_order_relaxed);
}
}  // namespace dbContent
