#pragma once

// A diagnostic log of the files the program opens through FilePath. It keeps any number of
// lists, each a log file in the log folder (see LogFile) that names the files opened under
// one alias root and served by one source, or any. Registered with FilePath as a listener.
//
// A list names each file once, in the order of first opening, as "<alias>:<path>"; a list
// made with everyOpen names every open of every file. Comments go to every list, as lines
// "# <text>", so the lists show the phases of a run. Thread-safe.

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/util/logfile.h"

class FilePathLogger : public fs::FilePath::Listener
{
public:
    FilePathLogger();
    ~FilePathLogger() override;
    FilePathLogger(const FilePathLogger&) = delete;
    FilePathLogger& operator=(const FilePathLogger&) = delete;

    // aliasRoot and sourceName compare without regard to case; "" (or null) matches any.
    // False when the log file cannot be created.
    bool AddList(const char* aliasRoot, const char* sourceName, const char* fileName,
                 bool everyOpen);
    void AddComment(const char* text);

    size_t GetListCount() const;
    std::string GetListPath(size_t index) const;

    // fs::FilePath::Listener
    void OnFileOpened(const fs::FilePath::OpenEvent& event) override;

private:
    struct List
    {
        std::string aliasRoot;
        std::string sourceName;
        bool everyOpen = false;
        std::set<std::string> seen;  // lower-case paths already listed
        LogFile file;
    };

    mutable std::mutex m_mutex;  // guards m_lists
    std::vector<std::unique_ptr<List>> m_lists;
};
