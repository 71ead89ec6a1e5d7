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
#include "support/tracecapture.h"

namespace plattest
{
using TempFolder = testsupport::TempFolder;

using TraceCapture = testsupport::TraceCapture;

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
