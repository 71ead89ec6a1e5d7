/*
 * Runs a function under fatal signal handlers, turns a fault in it into a false result, and passes
 * written reports to a sender. CallFunctionSafe publishes its jump buffer in t_jump; OnFatalSignal
 * writes the report and jumps back through it, or ends the process if the thread has none. Sending
 * waits until after the jump, because it locks and allocates, which a signal handler must not do.
 * Handlers are process-wide and counted, while the jump buffer, alternate stack and handler flag
 * are per thread. Fatal stops and bug reports write and send without passing through the handler.
 */
#include "engine/debug/crash.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/debug/crashreport.h"
#include "engine/debug/trace.h"

namespace
{
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);
constexpr size_t kAltStackSize = 128 * 1024;
constexpr size_t kReportPathSize = 1200;

// Guard of the installed handlers and the actions they replaced.
std::mutex& InstallMutex()
{
    static std::mutex mutex;
    return mutex;
}
int g_installCount = 0;
struct sigaction g_previousActions[kSignalCount];

// The innermost safe call of this thread, and whether this thread is handling a fault.
thread_local sigjmp_buf* t_jump = nullptr;
thread_local volatile sig_atomic_t t_inHandler = 0;

// An alternate signal stack for this thread, so a stack overflow can still be reported.
// Only made when the thread has none (a sanitizer may have set its own).
class AltStack
{
public:
    void Ensure()
    {
        if (m_memory)
        {
            return;
        }
        stack_t current{};
        // SS_DISABLE clear means that the thread already has an alternate stack, which is left in
        // place.
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0)
        {
            return;
        }
        m_memory = std::make_unique<char[]>(kAltStackSize);
        stack_t stack{};
        stack.ss_sp = m_memory.get();
        stack.ss_size = kAltStackSize;
        if (sigaltstack(&stack, nullptr) != 0)
        {
            // The system refused the stack; dropping the memory lets the next Ensure try again.
            m_memory.reset();
        }
    }
    ~AltStack()
    {
        if (m_memory)
        {
            // Switched off before m_memory is freed, or the system would still hold a pointer to
            // freed memory.
            stack_t stack{};
            stack.ss_flags = SS_DISABLE;
            sigaltstack(&stack, nullptr);
        }
    }

private:
    std::unique_ptr<char[]> m_memory;
};
thread_local AltStack t_altStack;

void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    if (t_inHandler != 0)
    {
        _exit(dbCrash::kCrashExitCode);  // a fault while reporting one
    }
    t_inHandler = 1;
    dbInternal::CrashReportInfo report;
    report.kind = dbInternal::CrashReportKind::Fault;
    report.signal = signal;
    report.faultAddress = info != nullptr ? info->si_addr : nullptr;
    char path[kReportPathSize];
    dbInternal::WriteCrashReport(report, path, sizeof(path));
    if (t_jump != nullptr)
    {
        // Cleared before the jump, since the handler never returns; otherwise the thread's next
        // fault would be taken for one raised while reporting.
        t_inHandler = 0;
        siglongjmp(*t_jump, signal);
    }
    // _exit runs no exit handlers or static destructors, which could trip over the broken state. A
    // parent process sees -10 as 246.
    _exit(dbCrash::kCrashExitCode);
}

void InstallHandlers()
{
    std::lock_guard<std::mutex> lock(InstallMutex());
    // Only the step from 0 to 1 installs. With a nested call the count goes 1, 2, 1, 0, and the
    // handlers stay until the last step. Installing again at 2 would save OnFatalSignal as its own
    // previous action, and the original ones would be lost.
    if (g_installCount++ > 0)
    {
        return;
    }
    // backtrace loads its unwinder on first use; do that here, not in the handler.
    void* frame[1];
    backtrace(frame, 1);
    struct sigaction action
    {
    };
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // The other fatal signals stay deliverable during the handler, so a SIGBUS raised while a
    // SIGSEGV is being reported reaches the t_inHandler test.
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i)
    {
        sigaction(kFatalSignals[i], &action, &g_previousActions[i]);
    }
}

void UninstallHandlers()
{
    std::lock_guard<std::mutex> lock(InstallMutex());
    if (--g_installCount > 0)
    {
        return;
    }
    for (size_t i = 0; i < kSignalCount; ++i)
    {
        sigaction(kFatalSignals[i], &g_previousActions[i], nullptr);
    }
}

struct PendingReport
{
    std::string path;
    std::string title;
    std::string description;
};

struct SenderState
{
    std::mutex mutex;  // guards everything here
    db::CrashSender* sender = nullptr;
    db::LocalCrashSender localSender;
    std::vector<PendingReport> shutdownReports;
};

SenderState& Senders()
{
    // Never deleted, so reports can still be sent while static objects are being destroyed.
    static SenderState* state = new SenderState;
    return *state;
}

void SendReport(const std::string& path, const std::string& title, const std::string& description)
{
    SenderState& state = Senders();
    // Held during the send: once CrashSetSender returns, the replaced sender is no longer in use
    // here. The mutex is not recursive, so a sender must not call CrashSetSender or start another
    // report's sending from inside SendReport.
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.sender == nullptr)
    {
        state.localSender.SendReport(path, title, description);
    }
    else if (!state.sender->SendReport(path, title, description))
    {
        dbTracef("CRASH -- the crash sender failed; the report stays local: %s", path.c_str());
    }
}
}  // namespace

namespace dbInternal
{
// Used by the default fatal stop: writes the report and hands it to the sender.
void ReportFatalStop(const char* reason)
{
    CrashReportInfo report;
    report.kind = CrashReportKind::Fatal;
    report.text = reason;
    char path[kReportPathSize];
    if (WriteCrashReport(report, path, sizeof(path)))
    {
        dbTracef("CRASH -- fatal stop, report written to %s", path);
        SendReport(path, std::string(), std::string());
    }
}
}  // namespace dbInternal

namespace dbCrash
{
bool CallFunctionSafe(void (*fn)(void*), void* arg)
{
    if (fn == nullptr)
    {
        dbTracef("CRASH -- CallFunctionSafe called without a function");
        return false;
    }
    // Comes before the handlers, which run on this stack: after a stack overflow the normal one
    // has no room left for them.
    t_altStack.Ensure();
    InstallHandlers();
    sigjmp_buf jump;
    sigjmp_buf* const outer = t_jump;
    // Returns 0 when called directly and the signal number after a jump from the handler. The 1
    // saves the signal mask, so the jump also unblocks the signal that was blocked while its
    // handler ran.
    const int signal = sigsetjmp(jump, 1);
    if (signal == 0)
    {
        // Set only once jump is filled; until then a fault still goes to the outer call, if there
        // is one.
        t_jump = &jump;
        fn(arg);
        t_jump = outer;
        UninstallHandlers();
        return true;
    }
    // The variable outer is not changed after sigsetjmp, so its value survives the jump. Restoring
    // it keeps t_jump from pointing into this finished frame.
    t_jump = outer;
    UninstallHandlers();
    const std::string path = GetLastReportPath();
    dbTracef("CRASH -- caught %s (signal %d), report written to %s", dbInternal::SignalName(signal),
             signal, path.c_str());
    SendReport(path, std::string(), std::string());
    return false;
}
}  // namespace dbCrash

namespace db
{
bool LocalCrashSender::SendReport(const std::string& reportPath, const std::string&,
                                  const std::string&)
{
    dbTracef("CRASH -- no crash sender: the report stays local: %s", reportPath.c_str());
    return false;
}

void CrashSetSender(CrashSender* sender)
{
    SenderState& state = Senders();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sender = sender;
}

bool CrashRunBugReport(const char* title, const char* description, bool sendAtShutdown)
{
    dbInternal::CrashReportInfo report;
    report.kind = dbInternal::CrashReportKind::BugReport;
    // Null becomes an empty string because the title is printed with %s and both texts are copied
    // into std::string below.
    report.title = title != nullptr ? title : "";
    report.text = description != nullptr ? description : "";
    char path[kReportPathSize];
    if (!dbInternal::WriteCrashReport(report, path, sizeof(path)))
    {
        dbTracef("CRASH -- bug report '%s' could not be written to %s", report.title, path);
        return false;
    }
    dbTracef("CRASH -- bug report '%s' written to %s", report.title, path);
    if (sendAtShutdown)
    {
        SenderState& state = Senders();
        std::lock_guard<std::mutex> lock(state.mutex);
        // Copies path and texts, as the caller's pointers may be gone by shutdown.
        state.shutdownReports.push_back({path, report.title, report.text});
        return true;
    }
    SendReport(path, report.title, report.text);
    // True means that the report was written; a failed send is only traced.
    return true;
}

void CrashSendShutdownCrashReport()
{
    std::vector<PendingReport> reports;
    {
        SenderState& state = Senders();
        std::lock_guard<std::mutex> lock(state.mutex);
        // Taken out under the lock and sent without it, because SendReport locks the same mutex.
        // The swap also leaves the list empty, so a second call does not send the same reports
        // again.
        reports.swap(state.shutdownReports);
    }
    for (const PendingReport& report : reports)
    {
        SendReport(report.path, report.title, report.description);
    }
}
}  // namespace db
