/*
 * Keeps two lists under one recursive mutex: timers holding Lua commands, and open logs looked up
 * by name. Lua reaches both through the bound functions, and UpdateTimers runs the due commands,
 * which may call back into the same object. For that reason timers are only flagged as finished
 * while commands run, and are erased at the end of UpdateTimers.
 */
#include "game/game/src/app/console/consolelogging.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/platform/time.h"
#include "engine/util/logfile.h"
#include "engine/velloc/globallua.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
std::string Cut(const char* text, size_t length)
{
    // strnlen bounds the scan, so no more than `length` characters are read.
    return std::string(text, strnlen(text, length));
}
}  // namespace

ConsoleLogging::ConsoleLogging() = default;

ConsoleLogging::~ConsoleLogging()
{
    // The bindings go first, since they refer to this object and its logs and timers.
    Unbind();
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    for (Log& log : m_logs)
    {
        log.file->Close();
    }
    m_logs.clear();
    m_timers.clear();
}

void ConsoleLogging::Bind(Velloc& state)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_bindings.push_back(LuaBinding::Bind(state, "logprintto", this, &ConsoleLogging::LogPrintTo));
    m_bindings.push_back(LuaBinding::Bind(state, "timer_add", this, &ConsoleLogging::AddTimer));
    m_bindings.push_back(
        LuaBinding::Bind(state, "timer_addonce", this, &ConsoleLogging::AddTimerOnce));
    m_bindings.push_back(
        LuaBinding::Bind(state, "timer_addframe", this, &ConsoleLogging::AddFrameTimer));
    m_bindings.push_back(LuaBinding::Bind(state, "timer_del", this, &ConsoleLogging::DeleteTimer));
}

void ConsoleLogging::Unbind()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_bindings.clear();
}

void ConsoleLogging::LogPrintTo(const char* log, const char* text)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    const char* name = log != nullptr ? log : "";
    const char* line = text != nullptr ? text : "";
    for (Log& record : m_logs)
    {
        // The match ignores case, so "Stats" and "stats" share one file.
        if (base::EqualsNoCase(record.name, name))
        {
            record.file->puts(line);
            return;
        }
    }
    auto file = std::make_shared<LogFile>();
    // A failed log is not remembered, so the next print to that name tries to create it again.
    if (!file->CreateLog(name, "txt", LogFile::kDateStamp, LogFile::kNoCrashReport,
                         LogFile::kNoAutoNewline))
    {
        return;  // the text is dropped
    }
    m_logs.push_back(Log{Cut(name, kMaxLogNameLength), file});
    file->puts(line);
}

void ConsoleLogging::Add(const char* command, float seconds, bool repeat)
{
    // The scan stops at 257 characters, which is enough to recognise a command that is too long. A
    // null command counts as empty and is refused.
    const size_t length = command != nullptr ? strnlen(command, kMaxCommandLength + 2) : 0;
    // NaN and infinities are refused as well as negative values.
    if (length == 0 || length > kMaxCommandLength + 1 || !(seconds >= 0.0f) ||
        seconds > kMaxTimerSeconds)
    {
        dbTracef("Invalid parms (consolelogging, line %d)", __LINE__);
        return;
    }
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    Timer timer;
    timer.command = Cut(command, kMaxCommandLength);
    // 0.25 seconds becomes 250 ms. At the upper limit the value is about 1e12 ms, well inside 64
    // bits.
    timer.intervalMs = static_cast<int64_t>(seconds * 1000.0f);
    timer.nextRunMs = Plat::Time::GetTimeMilliseconds64() + timer.intervalMs;
    timer.repeat = repeat;
    m_timers.push_back(std::move(timer));
}

void ConsoleLogging::AddTimer(const char* command, float seconds)
{
    Add(command, seconds, true);
}

void ConsoleLogging::AddTimerOnce(const char* command, float seconds)
{
    Add(command, seconds, false);
}

void ConsoleLogging::AddFrameTimer(const char* command)
{
    // With a zero interval the due time never moves past its creation time, so the timer is due on
    // every update.
    Add(command, 0.0f, true);
}

void ConsoleLogging::DeleteTimer(const char* command)
{
    if (command == nullptr || *command == '\0')
    {
        return;
    }
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // Cut as in Add, so that the key compares equal to the stored command.
    const std::string key = Cut(command, kMaxCommandLength);
    for (Timer& timer : m_timers)
    {
        if (timer.command == key)
        {
            // Only flagged, not erased: a timer's command may call this while UpdateTimers is
            // walking the list by index. One call flags one timer, the first that matches.
            timer.finished = true;
            return;
        }
    }
}

void ConsoleLogging::UpdateTimers()
{
    // Most frames have no timer: they do not wait for the global state's lock.
    {
        const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        if (m_timers.empty())
        {
            return;
        }
    }
    // The global state's lock first: Lua calling into this object holds it already, so both
    // paths take the two locks in the same order.
    const MTGlobalLua::ScopedState state;
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    const int64_t now = Plat::Time::GetTimeMilliseconds64();
    // Timers added by a command that runs now wait for the next update.
    const size_t present = m_timers.size();
    for (size_t i = 0; i < present && i < m_timers.size(); ++i)
    {
        if (m_timers[i].finished || now < m_timers[i].nextRunMs)
        {
            continue;
        }
        // The timer's state is settled before its command runs, so a command that deletes its own
        // timer is not overruled afterwards.
        if (m_timers[i].repeat)
        {
            // Counts from the planned time, not from now, so late updates cause no drift. Missed
            // runs are made up one per update: with an interval of 100, due at 1000 and updated at
            // 1350, the next time is 1100, which is already due again.
            m_timers[i].nextRunMs += m_timers[i].intervalMs;
        }
        else
        {
            m_timers[i].finished = true;
        }
        // A copy, because the command may add timers and make the vector reallocate its elements.
        const std::string command = m_timers[i].command;
        MTGlobalLua::RunString(command.c_str(), true);
    }
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                  [](const Timer& timer) { return timer.finished; }),
                   m_timers.end());
}

std::vector<ConsoleLogging::Timer> ConsoleLogging::GetTimers() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // Returns a copy, so the caller can read it without the lock.
    return m_timers;
}
