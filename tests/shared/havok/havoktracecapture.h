#pragma once

// Captures the trace lines written while it lives, and sets the command line of the test (with
// or without "-show_havok_errors") for the same time.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "engine/platform/options.h"

class HavokTraceCapture
{
public:
    explicit HavokTraceCapture(bool showHavokErrors)
    {
        const char* withOption[] = {"test", "-show_havok_errors"};
        const char* without[] = {"test"};
        if (showHavokErrors)
        {
            Plat::Options::SetCommandLine(2, withOption);
        }
        else
        {
            Plat::Options::SetCommandLine(1, without);
        }
        m_handler = dbTrace::AddHandler([this](const char* line) { m_lines.emplace_back(line); });
    }
    ~HavokTraceCapture()
    {
        dbTrace::RemoveHandler(m_handler);
        const char* without[] = {"test"};
        Plat::Options::SetCommandLine(1, without);
    }
    HavokTraceCapture(const HavokTraceCapture&) = delete;
    HavokTraceCapture& operator=(const HavokTraceCapture&) = delete;

    // Lines that contain the text.
    size_t Count(const std::string& text) const
    {
        return static_cast<size_t>(std::count_if(m_lines.begin(), m_lines.end(),
                                                 [&text](const std::string& line)
                                                 { return line.find(text) != std::string::npos; }));
    }
    const std::vector<std::string>& GetLines() const { return m_lines; }

private:
    int m_handler = 0;
    std::vector<std::string> m_lines;
};
