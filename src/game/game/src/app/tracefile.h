#pragma once

// A text file of trace lines that is made with the first line written, so that a run that traces
// nothing leaves no file: made anew (the AI trace) or appended to (the campaign trace). One
// attempt to open per Open. Any thread; one lock guards the file.

#include <cstdio>
#include <mutex>
#include <string>

class TraceFile
{
public:
    enum class Mode
    {
        Replace,
        Append,
    };

    TraceFile() = default;
    ~TraceFile() { Close(); }
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Remembers the file; the first WriteLine opens it.
    void Open(const std::string& path, Mode mode);
    // Writes the text and a line feed, flushed at once.
    void WriteLine(const char* text);
    void Close();

private:
    std::mutex m_mutex;  // guards the fields below
    std::string m_path;
    Mode m_mode = Mode::Replace;
    std::FILE* m_file = nullptr;
};
