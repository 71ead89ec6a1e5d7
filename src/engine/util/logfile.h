#pragma once

// A text log in the log folder, created by name: CreateLog("pooldump", "txt") opens
// "<log folder>/pooldump-20240131-235959.txt" (with the date stamp) or
// "<log folder>/pooldump.txt" (without). The program sets the log folder to the folder of
// the "LOG" alias at start-up; until then logs go to the working folder.
//
// CreateLog kinds (numbers as callers pass them):
//   date stamp     0 none (an old file of the name is replaced), 1 "-yyyymmdd-hhmmss" after
//                  the name (an existing file of that name gets "-2", "-3"... instead)
//   crash report   0 the file is named in crash reports while open, 1 not
//   auto newline   0 text is written as given, 1 a line break after every puts/printf
//   auto flush     0 flushed when closed, 1 after every write
// Names come from scripts too, so a name or extension with a path separator, a colon, "..",
// or a control character is refused, as is an empty or over-long one.
//
// A failed CreateLog leaves the log closed; writes to a closed log are dropped and return
// false. Thread-safe: each write is one piece in the file.

#include <cstdio>
#include <mutex>
#include <string>

class LogFile
{
public:
    enum DateStampKind
    {
        kNoDateStamp = 0,
        kDateStamp = 1,
    };
    enum CrashReportKind
    {
        kCrashReport = 0,
        kNoCrashReport = 1,
    };
    enum AutoNewlineKind
    {
        kNoAutoNewline = 0,
        kAutoNewline = 1,
    };
    enum AutoFlushKind
    {
        kNoAutoFlush = 0,
        kAutoFlush = 1,
    };
    static constexpr size_t kMaxNameLength = 200;

    LogFile();
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens a new log (closing one that is open). An extension of null or "" adds none, and
    // none is added when the name already ends with it.
    bool CreateLog(const char* name, const char* extension = "txt", int dateStamp = kDateStamp,
                   int crashReport = kNoCrashReport, int autoNewline = kNoAutoNewline,
                   int autoFlush = kNoAutoFlush);
    bool IsOpened() const;
    void Close();

    bool puts(const char* text);
    bool printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Flush();

    // The real path of the open (or last opened) file.
    std::string GetPath() const;

    static void SetLogFolder(const std::string& folder);
    static std::string GetLogFolder();
    // The alias path "Log:<name>.<extension>" of a file in the log folder; "" for a name
    // CreateLog would refuse.
    static std::string MakeFilename(const char* name, const char* extension);

private:
    bool WriteLocked(const char* text, size_t length);
    void CloseLocked();

    // Guards everything below.
    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    std::string m_path;
    int m_crashFileId = 0;
    bool m_autoNewline = false;
    bool m_autoFlush = false;
};
