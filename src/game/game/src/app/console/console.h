#pragma once

// The developer console: it collects every trace line (and, later, what Lua scripts print) in
// its scroll-back of at most kMaxLines lines of at most kMaxLineLength characters, and reacts
// to input only with the switch "dev". One console per process, created by the "Debug
// Console" start-up step with the console key and font of the engine settings. Headless, it
// is never drawn. Thread-safe (Print comes from any thread that traces).

#include <deque>
#include <functional>
#include <string>

#include "engine/platform/input.h"
#include "engine/platform/recursivemutex.h"
#include "game/game/src/app/console/consolelogging.h"

class Console
{
public:
    static constexpr size_t kMaxLines = 1024;
    static constexpr size_t kMaxLineLength = 95;

    // Results of HandleInput.
    enum InputResult : int
    {
        kNotConsumed = 0,
        kOpened = 1,
        kClosed = 2,
        kConsumed = 3,
    };

    using VisibilityCallback = std::function<void(bool visible)>;

    // Builds the console and makes it the instance; true.
    static bool Create(VisibilityCallback callback, const std::string& keyName,
                       const std::string& fontName);
    static void Destroy();
    // Null when no console exists.
    static Console* Instance();

    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // 0 without the "dev" switch or when the console does not take the event.
    int HandleInput(const Plat::InputEvent& event, bool noBindings);
    // Appends text, split into lines of at most kMaxLineLength characters.
    void Print(const char* text);
    bool IsDrawing() const;
    void Render(float seconds);

    const std::string& GetKeyName() const { return m_keyName; }
    const std::string& GetFontName() const { return m_fontName; }
    bool IsDevEnabled() const { return m_devEnabled; }
    std::deque<std::string> GetLines() const;
    // Runs the Lua timers (once per frame of a match).
    void UpdateTimers();
    ConsoleLogging& GetLogging() { return m_logging; }

private:
    Console(VisibilityCallback callback, std::string keyName, std::string fontName);

    mutable Plat::RecursiveMutex m_mutex;  // guards everything below
    VisibilityCallback m_visibility;
    std::string m_keyName;
    std::string m_fontName;
    bool m_devEnabled = false;
    bool m_open = false;
    bool m_printing = false;
    float m_elapsed = 0.0f;
    std::deque<std::string> m_lines;
    int m_traceHandler = 0;
    ConsoleLogging m_logging;
};
