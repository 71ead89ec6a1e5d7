/*
 * Opens its file lazily: Open stores path and mode, the first WriteLine uses them, and Close ends
 * both. A file already open stays in use until Close, so switching files needs Close before Open.
 */
#include "game/game/src/app/tracefile.h"

void TraceFile::Open(const std::string& path, Mode mode)
{
    std::lock_guard lock(m_mutex);
    m_path = path;
    m_mode = mode;
}

void TraceFile::WriteLine(const char* text)
{
    std::lock_guard lock(m_mutex);
    if (m_file == nullptr && !m_path.empty())
    {
        m_file = std::fopen(m_path.c_str(), m_mode == Mode::Append ? "a" : "w");
        m_path.clear();  // one attempt per Open
    }
    if (m_file != nullptr)
    {
        std::fprintf(m_file, "%s\n", text);
        // Flushed per line, so lines already written survive a crash of the program.
        std::fflush(m_file);
    }
}

void TraceFile::Close()
{
    std::lock_guard lock(m_mutex);
    if (m_file != nullptr)
    {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_path.clear();
}
