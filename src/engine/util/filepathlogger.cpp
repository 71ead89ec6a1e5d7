/*
 * Writes file-open events to a set of log files, each with its own filter by alias and source.
 * AddList opens a log before it publishes the list, and OnFileOpened then runs each event past
 * every list. One mutex covers both the lists and their sets of seen paths, so testing for a
 * repeat and writing the line happen as one step.
 */
#include "engine/util/filepathlogger.h"

#include <string_view>

#include "engine/base/asciicase.h"

namespace
{
bool Matches(const std::string& wanted, std::string_view given)
{
    return wanted.empty() || base::EqualsNoCase(wanted, given);
}

// One line per entry: line breaks inside a comment would start lines of their own.
std::string OneLine(std::string_view text)
{
    std::string line(text);
    for (char& c : line)
    {
        // Each break becomes one space, so a "\r\n" pair leaves two.
        if (c == '\n' || c == '\r')
        {
            c = ' ';
        }
    }
    return line;
}
}  // namespace

FilePathLogger::FilePathLogger() = default;
FilePathLogger::~FilePathLogger() = default;

bool FilePathLogger::AddList(const char* aliasRoot, const char* sourceName, const char* fileName,
                             bool everyOpen)
{
    // Held by pointer because a List contains a LogFile, which cannot be copied or moved when the
    // vector grows.
    auto list = std::make_unique<List>();
    list->aliasRoot = aliasRoot != nullptr ? aliasRoot : "";
    list->sourceName = sourceName != nullptr ? sourceName : "";
    list->everyOpen = everyOpen;
    // On failure the list is dropped before it reaches m_lists, so GetListCount counts only lists
    // whose log was opened.
    if (!list->file.CreateLog(fileName, "txt", LogFile::kNoDateStamp, LogFile::kNoCrashReport,
                              LogFile::kAutoNewline, LogFile::kNoAutoFlush))
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lists.push_back(std::move(list));
    return true;
}

void FilePathLogger::AddComment(const char* text)
{
    const std::string line = "# " + OneLine(text != nullptr ? text : "");
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& list : m_lists)
    {
        list->file.puts(line.c_str());
    }
}

size_t FilePathLogger::GetListCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lists.size();
}

std::string FilePathLogger::GetListPath(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return index < m_lists.size() ? m_lists[index]->file.GetPath() : std::string();
}

void FilePathLogger::OnFileOpened(const fs::FilePath::OpenEvent& event)
{
    std::string path(event.alias);
    path += ':';
    path += event.relativePath;
    // Serves only to spot repeats: "Data:A.txt" and "data:a.txt" count as one file, and the line
    // written keeps the spelling of the first open.
    const std::string key = base::ToLowerAscii(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& list : m_lists)
    {
        if (!Matches(list->aliasRoot, event.alias) || !Matches(list->sourceName, event.sourceName))
        {
            continue;
        }
        if (list->everyOpen || list->seen.insert(key).second)
        {
            list->file.puts(path.c_str());
        }
    }
}
