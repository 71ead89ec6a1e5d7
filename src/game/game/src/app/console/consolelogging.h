#pragma once

// The console's logging object: timers that run a line of Lua in the global Lua state after a
// delay (once, repeatedly, or on every update), and named text logs that Lua prints into.
// The console creates it and binds its functions into the global Lua state; the game session
// runs the timers once per frame of a match. Every operation takes the object's own recursive
// mutex, so a timer's command may add or delete timers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "engine/velloc/luabinding.h"

class LogFile;
class Velloc;

class ConsoleLogging
{
public:
    static constexpr size_t kMaxCommandLength = 255;
    static constexpr size_t kMaxLogNameLength = 31;
    static constexpr float kMaxTimerSeconds = 1.0e9f;  // about 31 years

    struct Timer
    {
        std::string command;
        int64_t intervalMs = 0;
        int64_t nextRunMs = 0;  // the 64-bit millisecond clock, which does not wrap
        bool repeat = false;
        bool finished = false;
    };

    ConsoleLogging();
    ~ConsoleLogging();
    ConsoleLogging(const ConsoleLogging&) = delete;
    ConsoleLogging& operator=(const ConsoleLogging&) = delete;

    // Binds "logprintto", "timer_add", "timer_addonce", "timer_addframe" and "timer_del".
    void Bind(Velloc& state);
    void Unbind();

    // The Lua functions
    void LogPrintTo(const char* log, const char* text);
    void AddTimer(const char* command, float seconds);
    void AddTimerOnce(const char* command, float seconds);
    void AddFrameTimer(const char* command);
    void DeleteTimer(const char* command);

    // Runs the due timers in the global Lua state, then drops the finished ones.
    void UpdateTimers();

    std::vector<Timer> GetTimers() const;

private:
    struct Log
    {
        std::string name;
        std::shared_ptr<LogFile> file;
    };

    void Add(const char* command, float seconds, bool repeat);

    mutable Plat::RecursiveMutex m_mutex;
    std::vector<Timer> m_timers;
    std::vector<Log> m_logs;
    std::vector<LuaBinding::Obj> m_bindings;
};
