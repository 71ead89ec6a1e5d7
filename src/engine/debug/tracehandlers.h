#pragma once

// Where trace lines go and what stamps them: handlers, the trace file, the stderr echo and the
// clock (see trace.h for the line form). Only the code that sets the trace up includes this.
//
// Handlers run under the trace's mutex, in registration order, and may add or remove handlers
// (also themselves).

#include <cstdint>
#include <functional>
#include <string>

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
