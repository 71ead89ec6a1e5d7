#pragma once

// The computer player's trace: every line of the AI goes through AITrace to the handler the
// application shell sets at start-up (its writer of "AI-trace.txt") and clears at shut-down.
// Without a handler the lines are dropped. Any thread; the handler is read atomically.

namespace AI
{
using TraceHandler = void (*)(const char* text);
}  // namespace AI

// Formats into a 2048-character buffer (longer text is cut, always terminated) and hands the
// text to the handler, unless it is empty or begins with a line feed.
void AITrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Null clears the handler.
void SetAITraceHandler(AI::TraceHandler handler);
AI::TraceHandler GetAITraceHandler();
