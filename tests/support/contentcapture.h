#pragma once

// Collects the content messages (the "CONTENT -- " trace lines, without that prefix) written
// while it lives.

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"

namespace testsupport
{
class ContentCapture
{
public:
    ContentCapture()
    {
        m_id = dbTrace::AddHandler(
            [this](const char* line)
            {
                if (const char* content = std::strstr(line, "CONTENT -- "))
                {
                    std::lock_guard lock(m_mutex);
                    m_lines.emplace_back(content + std::strlen("CONTENT -- "));
                }
            });
    }
    ~ContentCapture() { dbTrace::RemoveHandler(m_id); }
    ContentCapture(const ContentCapture&) = delete;
    ContentCapture& operator=(const ContentCapture&) = delete;

    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    size_t Size() const { return Lines().size(); }
    // The number of messages that contain `text`.
    size_t Count(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& line : Lines())
        {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

private:
    int m_id = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};
}  // namespace testsupport
