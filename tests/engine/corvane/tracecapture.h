#pragma once

// Collects the trace lines written while it lives.

#include <mutex>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"

namespace corvanetest
{
class TraceCapture
{
public:
    TraceCapture()
    {
        m_id = dbTrace::AddHandler(
            [this](const char* line)
            {
                std::lock_guard lock(m_mutex);
                m_lines.emplace_back(line);
            });
    }
    ~TraceCapture() { dbTrace::RemoveHandler(m_id); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The number of lines that contain `text`.
    size_t Count(const std::string& text) const
    {
        std::lock_guard lock(m_mutex);
        size_t count = 0;
        for (const std::string& line : m_lines)
        {
            if (line.find(text) != std::string::npos)
            {
                ++count;
            }
        }
        return count;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    int m_id = 0;
};
}  // namespace corvanetest
