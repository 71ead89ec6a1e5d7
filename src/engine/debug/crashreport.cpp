/*
 * Keeps the data a crash report needs in fixed global storage and writes the report with plain
 * system calls. The db and dbCrash functions fill that storage ahead of time: folder, version,
 * crash files and callbacks. WriteCrashReport then runs the callbacks, builds a unique file name,
 * writes the body and remembers the path. Adding and removing entries is serialised by one mutex,
 * while a report reads the slots through atomics without it. A slot's id is therefore its
 * publication flag: stored last when a slot is filled, cleared first when it is freed.
 */
#include "engine/debug/crashreport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>

#include "engine/debug/crash.h"
#include "engine/debug/signalsafetext.h"
#include "engine/debug/tracering.h"

namespace dbInternal
{
namespace
{
constexpr size_t kPathLength = 1024;
constexpr int kSlots = 16;

struct CrashFileSlot
{
    // Zero marks a free slot. A reader loads the id before it looks at the path, so the path must
    // be complete before the id is stored.
    std::atomic<int> id{0};
    SignalSafeText<kPathLength> path;
};

struct CallbackSlot
{
    std::atomic<int> id{0};
    // Callback and context are atomics as well, because a report can read them while another
    // thread changes the slot.
    std::atomic<db::CrashCallback> callback{nullptr};
    std::atomic<void*> context{nullptr};
};

// constinit makes the compiler reject any initialiser that would need code at startup, so these
// objects are already usable when a crash happens during static initialisation.
constinit SignalSafeText<kPathLength> g_folder;
constinit SignalSafeText<128> g_version;
constinit SignalSafeText<kPathLength> g_lastReport;
constinit CrashFileSlot g_crashFiles[kSlots];
constinit CallbackSlot g_callbacks[kSlots];
// Callbacks and crash files draw from the same counter, so an id names one registration of either
// kind and a crash file's id matches no callback. It starts at 1 because 0 means a free slot or a
// failed add.
constinit std::atomic<int> g_nextId{1};
// Numbers the reports of this process, so that two reports made within the same second still get
// different names.
constinit std::atomic<int> g_sequence{0};

// Guards slot allocation (never taken by a report).
std::mutex& SlotMutex()
{
    // Built on first use, so a static initialiser in another source file can already register a
    // callback or crash file.
    static std::mutex mutex;
    return mutex;
}

// Buffered output to a file descriptor with write(2) only.
class ReportWriter
{
public:
    // The descriptor is borrowed: the destructor flushes the buffer but does not close it. A
    // writer must therefore go out of scope before its descriptor is closed.
    explicit ReportWriter(int fd) : m_fd(fd) {}
    ~ReportWriter() { Flush(); }
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    ReportWriter& Text(const char* text)
    {
        // A null text prints nothing, so optional fields of CrashReportInfo can be passed on
        // unchecked.
        for (; text != nullptr && *text != '\0'; ++text)
        {
            if (m_used == sizeof(m_buffer))
            {
                Flush();
            }
            m_buffer[m_used++] = *text;
        }
        return *this;
    }

    // Digits are collected from the lowest up, padded with zeros to minDigits, then reversed. The
    // sign is not counted as a digit: -5 with minDigits 2 gives "-05".
    ReportWriter& Number(long long value, int minDigits = 1)
    {
        char digits[24];
        int count = 0;
        // Negating in unsigned arithmetic also works for the smallest long long, whose positive
        // value does not fit the signed type.
        unsigned long long magnitude =
            value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
        // The do loop makes zero print as "0". Twenty digits hold the largest 64-bit value, and
        // with sign and terminator they fit the 24-character buffers.
        do
        {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0 && count < 20);
        while (count < minDigits && count < 20)
        {
            digits[count++] = '0';
        }
        char text[24];
        int used = 0;
        if (value < 0)
        {
            text[used++] = '-';
        }
        while (count > 0)
        {
            text[used++] = digits[--count];
        }
        text[used] = '\0';
        return Text(text);
    }

    // Prints at full pointer width with leading zeros. With 8-byte pointers, 0x1a2b becomes
    // 0x0000000000001a2b.
    ReportWriter& Hex(uintptr_t value)
    {
        char text[2 + 2 * sizeof(uintptr_t) + 1] = "0x";
        for (size_t i = 0; i < 2 * sizeof(uintptr_t); ++i)
        {
            // Takes the highest four bits first: with 8-byte pointers the shift runs from 60 down
            // to 0.
            const unsigned nibble = (value >> (4 * (2 * sizeof(uintptr_t) - 1 - i))) & 0xF;
            text[2 + i] = "0123456789abcdef"[nibble];
        }
        text[sizeof(text) - 1] = '\0';
        return Text(text);
    }

    void Flush()
    {
        size_t done = 0;
        while (done < m_used)
        {
            // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
            // On an error or a zero result the rest of the buffer is dropped, which keeps a report
            // from looping forever on a broken descriptor.
            const ssize_t n = write(m_fd, m_buffer + done, m_used - done);
            if (n <= 0)
            {
                break;
            }
            done += static_cast<size_t>(n);
        }
        m_used = 0;
    }

private:
    int m_fd;
    char m_buffer[512];
    size_t m_used = 0;
};

struct CivilTime
{
    long long year;
    int month, day, hour, minute, second;
};

// UTC calendar time from a time_t without the C library (gmtime is not signal-safe).
CivilTime ToCivil(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division rounds toward zero, so times before 1970 need a borrow: -1 becomes day -1 with
    // 86399 seconds left, that is 23:59:59 on 31 December 1969.
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    // Moves day 0 from 1 January 1970 to 1 March of year 0, where the first era starts.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // mp is the month counted from March as 0, so 10 and 11 are January and February. These belong
    // to the next calendar year, hence the extra 1 in the year below.
    const long long mp = (5 * dayOfYear + 2) / 153;
    CivilTime t{};
    t.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

// Runs the callbacks in the order they were added. Slots are reused, so their positions do not
// show that order, but ids only grow; slots with ids 7, 3 and 5 run as 3, 5, 7.
void RunCallbacks()
{
    int ids[kSlots];
    int indexes[kSlots];
    int count = 0;
    for (int i = 0; i < kSlots; ++i)
    {
        const int id = g_callbacks[i].id.load(std::memory_order_acquire);
        if (id == 0)
        {
            continue;
        }
        // Insertion sort into stack arrays, which needs no allocation.
        int at = count++;
        while (at > 0 && ids[at - 1] > id)
        {
            ids[at] = ids[at - 1];
            indexes[at] = indexes[at - 1];
            --at;
        }
        ids[at] = id;
        indexes[at] = i;
    }
    for (int i = 0; i < count; ++i)
    {
        const CallbackSlot& slot = g_callbacks[indexes[i]];
        const db::CrashCallback callback = slot.callback.load(std::memory_order_acquire);
        // The id is read again just before the call. A callback removed since the scan, for
        // instance by an earlier callback, is skipped, and so is a slot that has been given to a
        // new registration.
        if (callback != nullptr && slot.id.load(std::memory_order_acquire) == ids[i])
        {
            callback(slot.context.load(std::memory_order_acquire));
        }
    }
}

// Copies a into out starting at used; returns the new length (always terminated).
size_t Append(char* out, size_t size, size_t used, const char* text)
{
    while (*text != '\0' && used + 1 < size)
    {
        out[used++] = *text++;
    }
    out[used] = '\0';
    return used;
}

// Same digit scheme as ReportWriter::Number, but for values of zero or more: the callers pass date
// parts, the process id and the sequence number, with a minDigits of at most 4.
size_t AppendNumber(char* out, size_t size, size_t used, long long value, int minDigits)
{
    char digits[24];
    int count = 0;
    do
    {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 20);
    while (count < minDigits)
    {
        digits[count++] = '0';
    }
    char text[24];
    int i = 0;
    while (count > 0)
    {
        text[i++] = digits[--count];
    }
    text[i] = '\0';
    return Append(out, size, used, text);
}

// "<folder>/<prefix>-<yyyymmdd>-<hhmmss>-<pid>-<n>.txt"
void BuildReportPath(char* path, size_t size, const char* prefix, const CivilTime& t)
{
    char folder[kPathLength];
    g_folder.Get(folder, sizeof(folder));
    // With no folder set, the report goes to the current directory. A folder that already ends in
    // a slash gets no second one.
    size_t used = Append(path, size, 0, folder[0] != '\0' ? folder : ".");
    if (used > 0 && path[used - 1] != '/')
    {
        used = Append(path, size, used, "/");
    }
    used = Append(path, size, used, prefix);
    used = Append(path, size, used, "-");
    used = AppendNumber(path, size, used, t.year, 4);
    used = AppendNumber(path, size, used, t.month, 2);
    used = AppendNumber(path, size, used, t.day, 2);
    used = Append(path, size, used, "-");
    used = AppendNumber(path, size, used, t.hour, 2);
    used = AppendNumber(path, size, used, t.minute, 2);
    used = AppendNumber(path, size, used, t.second, 2);
    used = Append(path, size, used, "-");
    used = AppendNumber(path, size, used, getpid(), 1);
    used = Append(path, size, used, "-");
    // fetch_add returns the old value, so the first report ends in "-1.txt". It is atomic, so
    // reports from two threads get different numbers.
    used = AppendNumber(path, size, used, g_sequence.fetch_add(1) + 1, 1);
    Append(path, size, used, ".txt");
}

// Works on any open descriptor, which lets WriteCrashReport use it for both the file and stderr.
// The same time value goes into the file name and the body, so the two agree.
void WriteBody(int fd, const CrashReportInfo& info, const CivilTime& t)
{
    ReportWriter out(fd);
    out.Text("AFL2 crash report\n");
    switch (info.kind)
    {
        case CrashReportKind::Fault:
            out.Text("Reason: ").Text(SignalName(info.signal)).Text(" (signal ");
            out.Number(info.signal).Text(") at address ");
            out.Hex(reinterpret_cast<uintptr_t>(info.faultAddress)).Text("\n");
            break;
        case CrashReportKind::Fatal:
            out.Text("Reason: FATAL ").Text(info.text).Text("\n");
            break;
        case CrashReportKind::BugReport:
            out.Text("Reason: bug report\nTitle: ").Text(info.title).Text("\n");
            out.Text("Description: ").Text(info.text).Text("\n");
            break;
    }
    // One stack buffer serves the version and then each crash file path; Text copies it into the
    // writer before it is filled again.
    char text[kPathLength];
    g_version.Get(text, sizeof(text));
    out.Text("Version: ").Text(text).Text("\n");
    out.Text("Process: ").Number(getpid()).Text("\n");
    out.Text("Time: ").Number(t.year, 4).Text("-").Number(t.month, 2).Text("-");
    out.Number(t.day, 2).Text(" ").Number(t.hour, 2).Text(":").Number(t.minute, 2);
    out.Text(":").Number(t.second, 2).Text(" UTC\n");
    out.Text("Crash files:\n");
    for (const CrashFileSlot& slot : g_crashFiles)
    {
        // The acquire load pairs with the release store in CrashAddCrashFile: once the id is seen,
        // the path stored before it is visible too.
        if (slot.id.load(std::memory_order_acquire) != 0)
        {
            slot.path.Get(text, sizeof(text));
            out.Text("  ").Text(text).Text("\n");
        }
    }
    out.Text("Last trace lines:\n");
    TraceRing::Instance().ForEach([&out](const char* line)
                                  { out.Text("  ").Text(line).Text("\n"); });
    out.Text("Backtrace:\n");
    // backtrace_symbols_fd writes straight to the descriptor, so buffered text must go out first
    // or the frames would appear above it.
    out.Flush();
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
}
}  // namespace

const char* SignalName(int signal)
{
    switch (signal)
    {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

bool WriteCrashReport(const CrashReportInfo& info, char* path, size_t pathSize)
{
    // Callbacks come first so that what they set, such as the version or another crash file, still
    // gets into this report.
    RunCallbacks();
    const CivilTime t = ToCivil(static_cast<long long>(time(nullptr)));
    // The extra 128 characters leave room for the prefix, time, process id and sequence number
    // after the longest folder.
    char reportPath[kPathLength + 128];
    BuildReportPath(reportPath, sizeof(reportPath),
                    info.kind == CrashReportKind::BugReport ? "bugreport" : "crash", t);
    // The caller gets the path before the file is opened, so after a false return it holds the
    // name that was tried.
    Append(path, pathSize, 0, reportPath);
    // O_EXCL makes open fail on an existing name instead of overwriting an earlier report.
    const int fd = open(reportPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        static const char kNote[] = "crash report could not be created; writing it here:\n";
        static_cast<void>(write(STDERR_FILENO, kNote, sizeof(kNote) - 1));
        WriteBody(STDERR_FILENO, info, t);
        return false;
    }
    WriteBody(fd, info, t);
    close(fd);
    // Set after the body is written and the file closed, so the stored path names a finished
    // report. A report that went to stderr leaves the previous path in place.
    g_lastReport.Set(reportPath);
    // A crash or fatal stop is told where its user looks, in one line: the report's path.
    if (info.kind != CrashReportKind::BugReport)
    {
        // The line is put together first and sent with a single write, so output from other
        // threads is less likely to split it.
        char line[sizeof(reportPath) + 64];
        size_t used = Append(line, sizeof(line), 0, "CRASH -- crash report written to ");
        used = Append(line, sizeof(line), used, reportPath);
        used = Append(line, sizeof(line), used, "\n");
        static_cast<void>(write(STDERR_FILENO, line, used));
    }
    return true;
}
}  // namespace dbInternal

namespace dbCrash
{
void SetCrashFolder(const std::string& folder)
{
    dbInternal::g_folder.Set(folder.c_str());
}

std::string GetLastReportPath()
{
    char path[dbInternal::kPathLength];
    dbInternal::g_lastReport.Get(path, sizeof(path));
    return path;
}
}  // namespace dbCrash

namespace db
{
void CrashSetVersion(const char* version)
{
    dbInternal::g_version.Set(version);
}

// Returns the id to pass to CrashCallbackRemove, or 0 for a null callback or when all 16 slots are
// taken.
int CrashCallbackAdd(CrashCallback callback, void* context)
{
    using namespace dbInternal;
    if (callback == nullptr)
    {
        return 0;
    }
    std::lock_guard<std::mutex> lock(SlotMutex());
    for (CallbackSlot& slot : g_callbacks)
    {
        if (slot.id.load() == 0)
        {
            const int id = g_nextId.fetch_add(1);
            slot.callback.store(callback);
            slot.context.store(context);
            // Stored last with release order, so a report that sees the id also sees the callback
            // and context stored above.
            slot.id.store(id, std::memory_order_release);
            return id;
        }
    }
    return 0;
}

void CrashCallbackRemove(int id)
{
    using namespace dbInternal;
    if (id == 0)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(SlotMutex());
    for (CallbackSlot& slot : g_callbacks)
    {
        if (slot.id.load() == id)
        {
            // Clearing the id first withdraws the slot before its contents go, so a report that
            // starts now skips it.
            slot.id.store(0, std::memory_order_release);
            slot.callback.store(nullptr);
            slot.context.store(nullptr);
        }
    }
}

int CrashAddCrashFile(const std::string& path)
{
    using namespace dbInternal;
    // Refuses a path that would not fit with its terminator instead of listing a shortened one:
    // the longest accepted is 1023 bytes.
    if (path.empty() || path.size() >= kPathLength)
    {
        return 0;
    }
    std::lock_guard<std::mutex> lock(SlotMutex());
    for (CrashFileSlot& slot : g_crashFiles)
    {
        if (slot.id.load() == 0)
        {
            const int id = g_nextId.fetch_add(1);
            slot.path.Set(path.c_str());
            slot.id.store(id, std::memory_order_release);
            return id;
        }
    }
    return 0;
}

void CrashRemoveCrashFile(int id)
{
    using namespace dbInternal;
    if (id == 0)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(SlotMutex());
    for (CrashFileSlot& slot : g_crashFiles)
    {
        if (slot.id.load() == id)
        {
            // As for callbacks, the slot is withdrawn before its path is emptied.
            slot.id.store(0, std::memory_order_release);
            slot.path.Set("");
        }
    }
}
}  // namespace db
