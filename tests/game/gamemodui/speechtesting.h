#pragma once

// Helpers of the speech tests: a capture of the content warnings and trace lines, and the
// silent audio library started for a test.

#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"

namespace speechtest
{
class TraceLines
{
public:
    TraceLines()
    {
        m_id = dbTrace::AddHandler([this](const char* line) { m_lines.emplace_back(line); });
    }
    ~TraceLines() { dbTrace::RemoveHandler(m_id); }
    TraceLines(const TraceLines&) = delete;
    TraceLines& operator=(const TraceLines&) = delete;

    size_t Count(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& line : m_lines)
        {
            n += line.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    const std::vector<std::string>& Lines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

private:
    int m_id = 0;
    std::vector<std::string> m_lines;
};

// The silent library runs while the object lives; sounds last `length` seconds (0: endless).
class AudioRunning
{
public:
    explicit AudioRunning(float length = 0.0f)
    {
        murmel::AudioDriver* driver = murmel::AudioDriver::Create();
        if (!driver->isInitialized())
        {
            driver->init(false, 44100, 80, 16, 2, 0, 0);
        }
        murmel::startup(murmel::Setup{});
        murmel::setPlayLength(length);
    }
    ~AudioRunning()
    {
        murmel::setPlayLength(0.0f);
        murmel::shutdown();
    }
    AudioRunning(const AudioRunning&) = delete;
    AudioRunning& operator=(const AudioRunning&) = delete;
};
}  // namespace speechtest
