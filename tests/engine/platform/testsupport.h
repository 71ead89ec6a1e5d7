#pragma once

// Helpers of the platform library's tests: scratch folders, captured trace lines and
// environment variables restored on exit.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "support/tempfolder.h"

#include "engine/debug/tracehandlers.h"

namespace plattest
{
using TempFolder = testsupport::TempFolder;

// Collects trace lines for its lifetime.
class TraceCapture
{
public:
    TraceCapture()
    {
        m_id = dbTrace::AddHandler(
            [this](const char* line)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.emplace_back(line);
            });
    }
    ~TraceCapture() { dbTrace::RemoveHandler(m_id); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Lines containing text.
    std::vector<std::string> Matching(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> found;
        for (const std::string& line : m_lines)
        {
            if (line.find(text) != std::string::npos)
            {
                found.push_back(line);
            }
        }
        return found;
    }

private:
    int m_id = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Sets (or with nullopt unsets) an environment variable and restores it on exit.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
        {
            m_old = old;
        }
        Apply(value);
    }
    ~ScopedEnv() { Apply(m_old); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Apply(const std::optional<std::string>& value)
    {
        if (value)
        {
            setenv(m_name.c_str(), value->c_str(), 1);
        }
        else
        {
            unsetenv(m_name.c_str());
        }
    }

    std::string m_name;
    std::optional<std::string> m_old;
};
}  // namespace plattest
