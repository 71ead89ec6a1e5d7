/*
 * Routes trace text from each source to a replaceable handler, and supplies handlers that write to
 * one log file per source. DeveloperTrace reads the handler from an atomic slot without locking,
 * while the files themselves are guarded by g_filesMutex. OpenDeveloperTraces installs the file
 * writers over whatever handlers were set, and CloseDeveloperTraces takes them out again.
 */
#include "game/game/src/app/console/developertraces.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/util/logfile.h"

namespace
{
constexpr const char* kFileNames[kDeveloperTraceSourceCount] = {
    "VESK-trace.txt", "AI-trace.txt", "Campaign-trace.txt", "Wargear-trace.txt"};

std::array<std::atomic<DeveloperTraceHandler>, kDeveloperTraceSourceCount> g_handlers{};
// The files, open from OpenDeveloperTraces to CloseDeveloperTraces. Sources may trace from
// any thread.
std::mutex g_filesMutex;  // guards g_files and g_open
std::array<std::unique_ptr<LogFile>, kDeveloperTraceSourceCount> g_files;
bool g_open = false;

// Turns a source into an array index, or -1 when the value is out of range; callers then do
// nothing or return an empty name.
int Index(DeveloperTraceSource source)
{
    const int index = static_cast<int>(source);
    return index >= 0 && index < kDeveloperTraceSourceCount ? index : -1;
}

// A handler receives only the text, not its source, so each file needs a function of its own with
// the index built in.
template <int kIndex>
void WriteLine(const char* text)
{
    std::string line(text != nullptr ? text : "");
    // The logs are opened with kAutoNewline, so line ends are stripped first: "hit\r\n" is passed
    // on as "hit".
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    {
        line.pop_back();
    }
    std::lock_guard<std::mutex> lock(g_filesMutex);
    // Null when the file could not be created, or when a handler loaded just before
    // CloseDeveloperTraces runs after it.
    if (g_files[kIndex] != nullptr)
    {
        g_files[kIndex]->puts(line.c_str());
    }
}

// Entry i must write to file i, in the same order as kFileNames and the source values.
constexpr DeveloperTraceHandler kWriters[kDeveloperTraceSourceCount] = {
    &WriteLine<0>, &WriteLine<1>, &WriteLine<2>, &WriteLine<3>};
}  // namespace

void SetDeveloperTraceHandler(DeveloperTraceSource source, DeveloperTraceHandler handler)
{
    if (const int index = Index(source); index >= 0)
    {
        g_handlers[index].store(handler);
    }
}

void DeveloperTrace(DeveloperTraceSource source, const char* text)
{
    if (const int index = Index(source); index >= 0)
    {
        // Loaded once into a local, so a concurrent change to null cannot come between the test
        // and the call.
        if (DeveloperTraceHandler handler = g_handlers[index].load())
        {
            handler(text);
        }
    }
}

const char* GetDeveloperTraceFileName(DeveloperTraceSource source)
{
    const int index = Index(source);
    return index >= 0 ? kFileNames[index] : "";
}

void OpenDeveloperTraces(bool developerMode)
{
    std::lock_guard<std::mutex> lock(g_filesMutex);
    // A second call while open changes nothing, so handlers set since the first call stay.
    if (!developerMode || g_open)
    {
        return;
    }
    for (int i = 0; i < kDeveloperTraceSourceCount; ++i)
    {
        auto file = std::make_unique<LogFile>();
        if (file->CreateLog(kFileNames[i], "txt", LogFile::kNoDateStamp, LogFile::kNoCrashReport,
                            LogFile::kAutoNewline, LogFile::kAutoFlush))
        {
            g_files[i] = std::move(file);
        }
        // Installed even if the file failed to open; WriteLine then drops the text.
        g_handlers[i].store(kWriters[i]);
    }
    g_open = true;
}

void CloseDeveloperTraces()
{
    std::lock_guard<std::mutex> lock(g_filesMutex);
    if (!g_open)
    {
        return;
    }
    for (int i = 0; i < kDeveloperTraceSourceCount; ++i)
    {
        // Removes only the writer installed here; a handler set later through
        // SetDeveloperTraceHandler stays in place.
        if (g_handlers[i].load() == kWriters[i])
        {
            g_handlers[i].store(nullptr);
        }
        g_files[i].reset();
    }
    g_open = false;
}
