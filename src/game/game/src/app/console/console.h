#pragma once

// The developer console: it collects every trace line (and, later, what Lua scripts print) in
// scroll-back (a ring of 12,288 characters) in lines of at most kMaxLineLength characters, and
// reacts to input only with the switch "dev". One console per process, created by the "Debug
// Console" start-up step with the console key and font of the engine settings. It draws its
// text through the font database (nothing without the font it names); the mouse selects in
// its input line. Thread-safe (Print comes from any thread that traces).
//
// Lock order: a thread that holds a Lua state's mutex may print (and so take the console's
// lock); the console therefore never holds its own lock while it takes a Lua mutex:
// Execute echoes under the console lock and runs the command after releasing it, and
// HandleInput runs a submitted line or a key binding after releasing it.
//
// Input (with "dev"): the console key (the engine settings' "consoleKey") or a context's key
// opens the console in that context; while open, every event goes to the console: the input
// line edits, Tab completes, Enter runs the line, Escape empties it, Control+V pastes, Up and
// Down walk the history and Page Up and Page Down scroll. While closed, key bindings ("bind")
// run their command in the default context.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "engine/platform/keynames.h"
#include "engine/platform/recursivemutex.h"
#include "engine/velloc/luabinding.h"
#include "game/game/src/app/console/consoleinputline.h"
#include "game/game/src/app/console/consolelogging.h"
#include "game/game/src/app/console/consoleoutputbuffer.h"
#include "shared/font/fontdb.h"

class Console
{
public:
    static constexpr size_t kMaxLineLength = 95;
    static constexpr size_t kMaxHistory = 128;
    static constexpr size_t kMaxInputLength = 512;
    static constexpr size_t kMaxEchoLength = 508;  // longer echoes end with "..."
    static constexpr size_t kMaxContextNameLength = 127;
    static constexpr uint32_t kDefaultColour = 0xE1000000;
    static constexpr uint32_t kSelectionColour = 0xFF0A246A;
    static constexpr size_t kDrawPieceLength = 96;  // a longer stored line is drawn in pieces

    // Results of HandleInput.
    enum InputResult : int
    {
        kNotConsumed = 0,
        kOpened = 1,
        kClosed = 2,
        kConsumed = 3,
    };

    using VisibilityCallback = std::function<void(bool visible)>;
    // Runs `text` in `state`, holding `mutex` (when not null) while it does.
    using CommandExecutor =
        std::function<bool(Velloc& state, Plat::RecursiveMutex* mutex, const std::string& text)>;

    // A Lua state that commands can be sent to.
    struct Context
    {
        std::string name;  // at most kMaxContextNameLength characters
        std::string keyName;
        Plat::Input::ComboKey key;  // empty when the name names no combination
        Velloc* state = nullptr;
        Plat::RecursiveMutex* mutex = nullptr;  // null: the state needs none
        uint32_t colour = kDefaultColour;
    };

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

    // Echoes "<context name>]<text>" and runs the text with the executor in the current
    // context (the default one, the global Lua state, when `useDefaultContext` or none is
    // current). False for empty text, a context without a state, or a failed command.
    bool Execute(const std::string& text, bool useDefaultContext);
    // An empty executor restores the default one, which runs the text in the state's
    // globals and prints the error when it fails.
    void SetCommandExecutor(CommandExecutor executor);
    static bool DefaultExecutor(Velloc& state, Plat::RecursiveMutex* mutex,
                                const std::string& text);
    void RegisterContext(const std::string& name, const std::string& keyName, Velloc* state,
                         Plat::RecursiveMutex* mutex, uint32_t colour);
    // Removes every context of `state`; the default context becomes current when one was.
    void RemoveContext(const Velloc* state);
    // -1: the default context.
    void SetCurrentContext(int index);
    int GetCurrentContext() const;
    std::vector<Context> GetContexts() const;

    // The input line: Submit sends it (cut to kMaxInputLength) to the history, unless it
    // repeats the newest entry, and to Execute; the line is emptied. Set puts the cursor at
    // the end of the text.
    void SetInputText(const std::string& text);
    std::string GetInputText() const;
    // The line's cursor and anchor, in characters.
    size_t GetInputCursor() const;
    size_t GetInputAnchor() const;
    bool SubmitInput();
    // Up shows the next older history entry (the newest first), Down the next newer one
    // (the oldest first from a fresh state); both end any completion.
    void HistoryUp();
    void HistoryDown();
    std::deque<std::string> GetHistory() const;

    // Keywords for Tab completion: unique ignoring case, kept in case-insensitive order.
    void AddKeyword(const std::string& name);
    void RemoveKeyword(const std::string& name);
    // The first Tab completes the input to the first keyword beginning with it; each further
    // Tab cycles through the keywords with that beginning.
    void CompleteKeyword();
    // Ends a completion (any edit of the input line does).
    void EndCompletion();
    // Key bindings, run by a press of their combination while the console is closed. Bind
    // replaces an earlier command of the same combination; false for a name that names no
    // combination. Unbinding an unbound or unknown name does nothing.
    bool Bind(const std::string& keyName, const std::string& command);
    void Unbind(const std::string& keyName);
    // Runs the command of the first binding, in binding order, whose combination the event
    // presses; false when none does.
    bool RunKeyBinding(const Plat::InputEvent& event);
    // "'<name>' has been bound to '<command>'" for every binding, ordered ignoring case, each
    // followed by a newline.
    std::string ListBindings() const;

    // Empties the view ("cls").
    void ClearLines();
    // Lines the view is scrolled back from the newest (Page Up, Page Down).
    size_t GetScrollOffset() const;
    bool IsOpen() const;
    // Every line appended since the mark (a count of appended lines) and the new mark.
    std::vector<std::string> GetLinesSince(uint64_t& mark) const;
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
    // Orders combinations by their first three codes packed into one value, the highest first;
    // combinations that agree in those are one binding.
    struct ComboOrder
    {
        static uint32_t Pack(const Plat::Input::ComboKey& combo);
        bool operator()(const Plat::Input::ComboKey& a, const Plat::Input::ComboKey& b) const
        {
            return Pack(a) > Pack(b);
        }
    };
    static constexpr int kNoConsoleKey = -2;

    Console(VisibilityCallback callback, std::string keyName, std::string fontName);
    std::string CurrentContextName() const;
    // The input line's layout in the console font: wrapped at the rectangle's width.
    FontTextFormat InputLineFormat(const FontDB::Rect& rect) const;
    // A mouse event for the input line's selection (the left button, or any while selecting);
    // false for events it leaves to the keyboard handling.
    bool HandleMouse(const Plat::InputEvent& event);
    void AppendLine(std::string line);
    void LuaAddKeyword(const char* name);
    void LuaBind(const char* keyName, const char* command);
    void LuaUnbind(const char* keyName);
    void LuaBindList();
    // -1 for the console key, a context's index for its key, kNoConsoleKey for neither.
    int FindConsoleKey(const Plat::InputEvent& event) const;
    // The console's own keys while open; a submitted line is left in `command`.
    void ApplyConsoleKey(const Plat::InputEvent& event, std::optional<std::string>& command);
    // Empties the input line into the history; the command, or nothing for an empty line.
    std::optional<std::string> TakeSubmission();
    void Paste();
    std::optional<std::string> FindKeyBinding(const Plat::InputEvent& event) const;

    struct LessNoCase
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    mutable Plat::RecursiveMutex m_mutex;  // guards everything below
    VisibilityCallback m_visibility;
    std::string m_keyName;
    std::string m_fontName;
    Plat::Input::ComboKey m_consoleKey;
    bool m_devEnabled = false;
    bool m_open = false;
    bool m_drawing = false;  // open, or still sliding closed
    bool m_printing = false;
    float m_elapsed = 0.0f;
    float m_openHeight = 0.0f;  // fraction of the screen height, 0..0.5
    float m_cursorBlinkTime = 0.0f;
    bool m_drawingLines = false;
    bool m_mouseSelecting = false;
    FontDB::Rect m_inputRect;  // where the input line was last drawn
    ConsoleOutputBuffer m_output;
    uint64_t m_appended = 0;  // lines appended since creation
    size_t m_scrollOffset = 0;
    // The console font's line height, asked once at creation (an unknown font is reported
    // then, not at every frame); 0 draws no text.
    float m_lineHeight = 0.0f;
    // The scroll step: rows of half the screen less two; a line height of 0 gives 1.
    size_t m_linesPerPage = 1;
    std::deque<std::string> m_history;  // newest first
    int m_historyCursor = -1;
    ConsoleInputLine m_input{kMaxInputLength};
    std::map<Plat::Input::ComboKey, std::string, ComboOrder> m_keyBindings;
    std::set<std::string, LessNoCase> m_keywords;
    bool m_completing = false;
    size_t m_completionPrefixLength = 0;
    std::vector<Context> m_contexts;
    int m_currentContext = -1;
    CommandExecutor m_executor;
    std::vector<LuaBinding::Obj> m_luaFunctions;
    int m_traceHandler = 0;
    ConsoleLogging m_logging;
};
