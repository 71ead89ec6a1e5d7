#pragma once

// Writing crash reports: the crash folder, version, crash files and callbacks they use, and
// the report file itself. Everything here that a report reads is kept in signal-safe storage.

#include <cstddef>

namespace dbInternal
{
enum class CrashReportKind
{
    Fault,      // a fatal signal
    Fatal,      // a fatal stop (dbFatalf)
    BugReport,  // asked for by the program
};

struct CrashReportInfo
{
    CrashReportKind kind = CrashReportKind::Fault;
    int signal = 0;
    const void* faultAddress = nullptr;
    const char* title = nullptr;  // bug reports
    const char* text = nullptr;   // fatal message or bug-report description
};

// Runs the crash callbacks, then writes the report; async-signal-safe apart from what the
// callbacks do. The path is copied into path (terminated). Returns false when no file could be
// created; the report then goes to stderr.
bool WriteCrashReport(const CrashReportInfo& info, char* path, size_t pathSize);

// The default fatal stop's report: written, traced and handed to the crash sender.
void ReportFatalStop(const char* reason);

// Name of a fatal signal ("SIGSEGV"...), or "signal" for others.
const char* SignalName(int signal);
}  // namespace dbInternal
