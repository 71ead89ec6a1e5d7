#pragma once

// Collects the trace lines written while it lives. With a marker it keeps only the lines that
// contain it, each from the marker on (or from just after it, with `dropMarker`).

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/debug/tracehandlers.h"

namespace testsupport
{
class TraceCapture
{
public:
    explicit TraceCapture(std::string marker = {}, bool dropMarker = false)
        : m_marker(std::move(marker)), m_dropMarker(dropMarker)
    {
        m_id = dbTrace::AddHandler([this](const char* line) { Keep(line); });
    }
    ~TraceCapture() { dbTrace::RemoveHandler(m_id); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    size_t Size() const { return Lines().size(); }
    size_t Count() const { return Size(); }
    // The number of kept lines that contain `text`.
    size_t Count(const std::string& text) const { return Matching(text).size(); }
    // The kept lines that contain `text`.
    std::vector<std::string> Matching(const std::string& text) const
    {
        std::vector<std::string> found;
        for (std::string& line : Lines())
        {
            if (line.find(text) != std::string::npos)
            {
                found.push_back(std::move(line));
            }
        }
        return found;
    }

private:
    void Keep(const char* line)
    {
        const std::string text(line);
        const size_t at = text.find(m_marker);
        if (at == std::string::npos)
        {
            return;
        }
        std::lock_guard lock(m_mutex);
        m_lines.push_back(text.substr(m_dropMarker ? at + m_marker.size() : at));
    }

    std::string m_marker;
    bool m_dropMarker;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    int m_id = 0;
};
}  // namespace testsupport
