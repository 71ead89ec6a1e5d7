#pragma once

// The last trace lines, kept for crash reports. One writer at a time (the trace holds its
// lock); a signal handler may read at any time.

#include <atomic>
#include <cstddef>

#include "engine/debug/signalsafetext.h"

namespace dbInternal
{
class TraceRing
{
public:
    static constexpr size_t kLines = 32;
    static constexpr size_t kLineLength = 256;

    constexpr TraceRing() = default;

    static TraceRing& Instance();

    void Push(const char* line);

    // Calls sink(line) for each kept line, oldest first. Async-signal-safe when sink is.
    template <class Sink>
    void ForEach(Sink&& sink) const
    {
        const size_t next = m_next.load(std::memory_order_acquire);
        const size_t first = next > kLines ? next - kLines : 0;
        char line[kLineLength];
        for (size_t i = first; i < next; ++i)
        {
            m_lines[i % kLines].Get(line, sizeof(line));
            sink(static_cast<const char*>(line));
        }
    }

private:
    SignalSafeText<kLineLength> m_lines[kLines];
    std::atomic<size_t> m_next{0};
};
}  // namespace dbInternal
