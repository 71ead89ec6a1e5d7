#pragma once

// The crash handler. A fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) inside
// dbCrash::CallFunctionSafe runs the crash callbacks, writes a crash report and returns false
// from the safe call; a fault on a thread outside any safe call (while one is active
// elsewhere) writes the report and ends the process with kCrashExitCode.
//
// Report: a text file "crash-<yyyymmdd>-<hhmmss>-<pid>-<n>.txt" in the crash folder (bug
// reports: "bugreport-..."), holding the reason (signal name or fatal text), the version,
// the attached crash files, the last trace lines and a backtrace. It is written with
// async-signal-safe calls only. Reports written after a caught fault or by a bug report are
// then given to the crash sender.

#include <string>

namespace dbCrash
{
// Exit code of a process stopped by the crash handler (the OS keeps its low 8 bits).
inline constexpr int kCrashExitCode = -10;

// Runs fn(arg) with fatal signals caught: true when fn returned normally, false when a fault
// was caught (the report was written and handed to the sender). Nests; each thread has its
// own. After a caught fault the state the faulting code left (its locks included) is unknown:
// the caller should end the process, as the program does.
bool CallFunctionSafe(void (*fn)(void*), void* arg);

// The user's log folder; reports go there (default: the working folder).
void SetCrashFolder(const std::string& folder);

// Path of the last report this process wrote (empty when none).
std::string GetLastReportPath();
}  // namespace dbCrash

namespace db
{
// Takes written reports off the machine.
class CrashSender
{
public:
    virtual ~CrashSender() = default;

    // reportPath is the written report; title and description are empty for crashes.
    virtual bool SendReport(const std::string& reportPath, const std::string& title,
                            const std::string& description) = 0;
};

// Stand-in sender: uploads nothing and notes in the trace that the report stays local.
class LocalCrashSender : public CrashSender
{
public:
    bool SendReport(const std::string& reportPath, const std::string& title,
                    const std::string& description) override;
};

// The sender is not owned; null restores the local stand-in.
void CrashSetSender(CrashSender* sender);
void CrashSetVersion(const char* version);

// Called (most recent first) when a fault or fatal stop is handled, before the report is
// written. A callback runs inside the signal handler: it must be brief and must not rely on
// locks the faulting code may hold. Returns an id (> 0), or 0 when all slots are taken.
using CrashCallback = void (*)(void* context);
int CrashCallbackAdd(CrashCallback callback, void* context);
void CrashCallbackRemove(int id);

// Files named in every report (settings, scripts). Returns an id (> 0), or 0 when the path is
// empty or too long or all slots are taken.
int CrashAddCrashFile(const std::string& path);
void CrashRemoveCrashFile(int id);

// Writes a report without a fault (title and description on top, the current backtrace).
// With sendAtShutdown the report is kept for CrashSendShutdownCrashReport, else it is sent
// at once. Returns false when the report could not be written.
bool CrashRunBugReport(const char* title, const char* description, bool sendAtShutdown);

// Sends the reports kept for shutdown, if any.
void CrashSendShutdownCrashReport();
}  // namespace db
