#pragma once

// Collects the trace lines that contain a text while it lives, each from that text on.

#include <mutex>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"

namespace testsupport
{
class TraceLines
{
public:
    explicit TraceLines(std::string text) : m_text(std::move(text))
    {
        m_id = dbTrace::AddHandler(
            [this](const char* line)
            {
                const std::string text(line);
                const size_t at = text.find(m_text);
                if (at != std::string::npos)
                {
                    std::lock_guard lock(m_mutex);
                    m_lines.push_back(text.substr(at));
                }
            });
    }
    ~TraceLines() { dbTrace::RemoveHandler(m_id); }
    TraceLines(const TraceLines&) = delete;
    TraceLines& operator=(const TraceLines&) = delete;

    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    size_t Count() const { return Lines().size(); }

private:
    std::string m_text;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    int m_id = 0;
};
}  // namespace testsupport
