/*
 * Turns input events into edits, scrolling and Lua commands, and trace text into a scroll-back
 * drawn over the upper half of the screen. HandleInput looks for a console key, then offers the
 * event to the mouse code, the input line and the console's own keys in that order; a submitted
 * line or a binding goes to Execute, which echoes it through Print and hands it to the executor.
 * Print fills the buffer that Render draws. One recursive mutex guards the shared state, so a
 * locked method may call another that locks; private helpers without a lock rely on their caller
 * holding it.
 */
#include "game/game/src/app/console/console.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <mutex>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/tracehandlers.h"
#include "engine/platform/options.h"
#include "engine/platform/system.h"
#include "engine/velloc/globallua.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
std::unique_ptr<Console> g_console;
}  // namespace

bool Console::Create(VisibilityCallback callback, const std::string& keyName,
                     const std::string& fontName)
{
    // Goes first because the reset below builds the new console before it deletes the old one;
    // without this line two would exist for a moment.
    Destroy();
    g_console.reset(new Console(std::move(callback), keyName, fontName));
    Console* console = g_console.get();
    // The handler holds a raw pointer to the console, as do the Lua hooks and functions below, so
    // the destructor has to detach them before the object goes.
    console->m_traceHandler =
        dbTrace::AddHandler([console](const char* line) { console->Print(line); });
    if (MTGlobalLua::ScopedState state; state)
    {
        Velloc& lua = *state.Get();
        console->m_logging.Bind(lua);
        for (auto entry = lua.IterateBegin(); entry != lua.IterateEnd(); ++entry)
        {
            // Number keys are ruled out before the name is read. Names starting with an underscore
            // stay out of Tab completion, and an empty name passes this test but is dropped by
            // AddKeyword.
            if (!entry.IsNumberKey() && entry.GetType() == LUA_TFUNCTION &&
                entry.GetName()[0] != '_')
            {
                console->AddKeyword(entry.GetName());
            }
        }
        // The loop above covers the functions already present; this hook adds the names registered
        // from here on.
        lua.SetOnRegister([console](const char* name) { console->LuaAddKeyword(name); });
        lua.SetOnClear(
            [console](const char* name)
            {
                if (name != nullptr)
                {
                    console->RemoveKeyword(name);
                }
            });
        console->m_luaFunctions.push_back(
            LuaBinding::Bind(lua, "bind", console, &Console::LuaBind));
        console->m_luaFunctions.push_back(
            LuaBinding::Bind(lua, "unbind", console, &Console::LuaUnbind));
        console->m_luaFunctions.push_back(
            LuaBinding::Bind(lua, "bind_list", console, &Console::LuaBindList));
        console->m_luaFunctions.push_back(
            LuaBinding::Bind(lua, "cls", console, &Console::ClearLines));
        console->m_luaFunctions.push_back(
            LuaBinding::Bind(lua, "addkeyword", console, &Console::LuaAddKeyword));
    }
    return true;
}

void Console::Destroy()
{
    // The reset empties the pointer before the destructor runs, so Instance already returns null
    // while the console is being torn down.
    g_console.reset();
}

Console* Console::Instance()
{
    return g_console.get();
}

// Folds ASCII letters only, so "Bind" and "bind" are one keyword in the set and sort together,
// which the prefix search in CompleteKeyword relies on.
bool Console::LessNoCase::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y)
                                        { return base::ToLowerAscii(x) < base::ToLowerAscii(y); });
}

// Members initialise in the order the class declares them, so m_keyName is filled before
// m_consoleKey is derived from it. The "dev" switch is read here once; a later change to the
// options does not reach this console.
Console::Console(VisibilityCallback callback, std::string keyName, std::string fontName)
    : m_visibility(std::move(callback)),
      m_keyName(std::move(keyName)),
      m_fontName(std::move(fontName)),
      m_consoleKey(Plat::Input::GetComboKeyFromName(m_keyName)),
      m_devEnabled(Plat::Options::Exist("dev")),
      m_executor(&Console::DefaultExecutor)
{
    // Page Up and Page Down step by the rows half the screen holds, less two.
    FontDB* fonts = FontDB::Instance();
    m_lineHeight = fonts != nullptr ? fonts->GetFontHeight(m_fontName) : 0.0f;
    if (m_lineHeight > 0.0f)
    {
        // With a line height of 0.03, half the screen holds 16 rows and the step is 14. The lower
        // bound of 1 keeps a very tall font from giving a negative value, which must not be cast
        // to size_t.
        m_linesPerPage =
            static_cast<size_t>(std::max(1.0f, std::floor(0.5f / m_lineHeight) - 2.0f));
    }
}

Console::~Console()
{
    // The hooks and bound functions are dropped while the global Lua state is held, so no script
    // can call into the console halfway through. Without a state there is nothing to unhook, and
    // the function objects go with the members.
    if (MTGlobalLua::ScopedState state; state)
    {
        state->SetOnRegister({});
        state->SetOnClear({});
        m_luaFunctions.clear();
    }
    if (m_traceHandler != 0)
    {
        dbTrace::RemoveHandler(m_traceHandler);
    }
}

void Console::UpdateTimers()
{
    // Runs without the console lock, in keeping with the lock order, since timers run Lua code.
    m_logging.UpdateTimers();
}

// Works in two phases: under the lock it updates the console and at most picks a command, then it
// runs that command unlocked. An open console reports events as consumed even when nothing used
// them, so they do not fall through to the game.
int Console::HandleInput(const Plat::InputEvent& event, bool noBindings)
{
    std::optional<std::string> command;  // run once the lock is released
    bool defaultContext = false;
    {
        const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        if (!m_devEnabled)
        {
            return kNotConsumed;
        }
        const int key = FindConsoleKey(event);
        if (m_open)
        {
            if (key != kNoConsoleKey)
            {
                m_completing = false;
                // The key of the current context closes the console, while another context's key
                // only switches to it and reports kOpened again. FindConsoleKey gives -1 for the
                // console key, the same value that marks the default context, so one comparison
                // serves both.
                if (key == m_currentContext)
                {
                    m_open = false;
                    if (m_visibility)
                    {
                        // Called with the console lock held; the mutex is recursive, so the
                        // callback may query the console on this thread.
                        m_visibility(false);
                    }
                    return kClosed;
                }
                m_currentContext = key;
                return kOpened;
            }
            if (HandleMouse(event))
            {
                return kConsumed;
            }
            switch (m_input.HandleEvent(event))
            {
                case ConsoleInputLine::kEdited:
                    // An edit changes the text the completion prefix was taken from, so the next
                    // Tab must start afresh. A mere cursor move keeps the cycle going.
                    m_completing = false;
                    break;
                case ConsoleInputLine::kMoved:
                    break;
                case ConsoleInputLine::kNotUsed:
                    ApplyConsoleKey(event, command);
                    break;
            }
        }
        else if (key != kNoConsoleKey)
        {
            if (m_visibility)
            {
                m_visibility(true);
            }
            m_open = true;
            // Set here but cleared only by Render, once the closing slide has reached zero height.
            m_drawing = true;
            m_completing = false;
            m_currentContext = key;
            return kOpened;
        }
        else
        {
            if (noBindings)
            {
                return kNotConsumed;
            }
            command = FindKeyBinding(event);
            if (!command)
            {
                return kNotConsumed;
            }
            // m_currentContext keeps its value when the console closes, so a binding has to ask
            // for the default context explicitly or it would run in the one last opened.
            defaultContext = true;
        }
    }
    if (command)
    {
        // Execute takes the lock again and looks up the context itself, so a context removed in
        // between is not used through a stale index.
        Execute(*command, defaultContext);
    }
    return kConsumed;
}

int Console::FindConsoleKey(const Plat::InputEvent& event) const
{
    // The console key is tested before the contexts, and contexts in order of registration, so on
    // a shared combination the console key wins, then the earliest context.
    if (Plat::Input::IsComboKeyPressed(m_consoleKey, event))
    {
        return -1;
    }
    for (size_t index = 0; index < m_contexts.size(); ++index)
    {
        if (Plat::Input::IsComboKeyPressed(m_contexts[index].key, event))
        {
            return static_cast<int>(index);
        }
    }
    return kNoConsoleKey;
}

// Cases that break fall to the end, where the completion is ended. Tab returns early because it
// must keep the completion alive for the next Tab, and Enter because TakeSubmission has already
// ended it.
void Console::ApplyConsoleKey(const Plat::InputEvent& event, std::optional<std::string>& command)
{
    if (event.device != Plat::InputDevice_Keyboard || event.type != Plat::InputEvent_KeyPress)
    {
        return;
    }
    const size_t lines = m_output.GetLineCount();
    switch (event.key)
    {
        case Plat::Key_Tab:
            CompleteKeyword();
            return;
        case Plat::Key_Enter:
            // Only stored here; HandleInput runs it after releasing the lock.
            command = TakeSubmission();
            return;
        case Plat::Key_Escape:
            m_input.Clear();
            break;
        case Plat::Key_V:
            if (m_input.IsControlHeld())
            {
                Paste();
                return;
            }
            break;
        case Plat::Key_Up:
            HistoryUp();
            break;
        case Plat::Key_Down:
            HistoryDown();
            break;
        case Plat::Key_PageUp:
            if (m_scrollOffset + m_linesPerPage < lines)
            {
                m_scrollOffset += m_linesPerPage;
            }
            else if (m_linesPerPage < lines)
            {
                m_scrollOffset = lines - m_linesPerPage;
            }
            break;
        case Plat::Key_PageDown:
            // Stops at the newest line instead of wrapping below zero: with a step of 14, an
            // offset of 20 becomes 6 and then 0.
            m_scrollOffset = m_linesPerPage < m_scrollOffset ? m_scrollOffset - m_linesPerPage : 0;
            break;
        default:
            break;
    }
    m_completing = false;
}

void Console::Paste()
{
    const std::string text = Plat::System::GetClipboardText();
    if (!text.empty())
    {
        m_input.ReplaceSelection(base::Utf8ToUtf16(text));
    }
}

bool Console::IsOpen() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_open;
}

size_t Console::GetScrollOffset() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_scrollOffset;
}

void Console::Print(const char* text)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // The two flags stop re-entry on the same thread, which the recursive mutex would let through.
    // Text traced while a line is being stored or the output is being drawn is dropped, so it can
    // neither recurse nor change the buffer under Render.
    if (text == nullptr || *text == '\0' || m_printing || m_drawingLines)
    {
        return;
    }
    m_printing = true;
    std::string line;
    const auto flush = [this, &line]
    {
        // A run of 200 bytes is stored as lines of 95, 95 and 10. An empty run adds nothing, so
        // "\r\n" and blank lines leave no empty rows.
        for (size_t start = 0; start < line.size(); start += kMaxLineLength)
        {
            AppendLine(line.substr(start, kMaxLineLength));
        }
        line.clear();
    };
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c == '\r' || *c == '\n')
        {
            flush();
        }
        else
        {
            line.push_back(*c);
        }
    }
    flush();
    // Storing a long line may push several short ones out of the buffer, so the count can shrink
    // below the offset. The clamp leaves at least the oldest line in view.
    if (m_output.GetLineCount() > 0 && m_scrollOffset >= m_output.GetLineCount())
    {
        m_scrollOffset = m_output.GetLineCount() - 1;
    }
    m_printing = false;
}

bool Console::IsDrawing() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_drawing;
}

void Console::Render(float seconds)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // Time advances even while nothing is drawn, because the caret's blinking and HandleMouse
    // compare against it.
    m_elapsed += seconds;
    if (!m_drawing)
    {
        return;
    }
    // The console slides one screen height a second, down to half the screen.
    m_openHeight =
        m_open ? std::min(m_openHeight + seconds, 0.5f) : std::max(m_openHeight - seconds, 0.0f);
    // Drawing goes on after closing until the slide ends; from the full height of 0.5 that takes
    // half a second.
    if (!m_open && m_openHeight <= 0.0f)
    {
        m_drawing = false;
        return;
    }
    FontDB* fonts = FontDB::Instance();
    const float lineHeight = m_lineHeight;
    if (fonts == nullptr || !(lineHeight > 0.0f))
    {
        return;  // no font to lay the rows out with
    }
    // The background (the context's colour over the open area) is the renderer's; the text
    // rows are laid out upward from the bottom of the open area.
    fonts->BeginRender();
    const float rows = std::floor(0.5f / lineHeight);
    // The part of the half screen that whole rows do not fill. At a line height of 0.03, 16 rows
    // take 0.48 and 0.02 remains; it is left below the input line, so a fully open console has its
    // top row at the screen's edge.
    const float margin = 0.5f - rows * lineHeight;
    const float bottom = m_openHeight - margin;

    // The input line, behind its prompt, on as many of the lowest rows as it needs.
    const std::u16string prompt = base::Utf8ToUtf16(CurrentContextName() + "]");
    const std::u16string text = prompt + m_input.GetText();
    // Starts as a single row only to give the wrapping its width; once the rows are counted, the
    // top edge is raised to fit them, with the bottom staying in place.
    FontTextFormat layout = InputLineFormat({0.0f, 1.0f, bottom - lineHeight, bottom});
    const size_t inputRows = std::max<size_t>(1, fonts->CountTextLines(text, layout));
    layout.position.top = bottom - static_cast<float>(inputRows) * lineHeight;
    layout.layout = layout.position;
    // Kept for HandleMouse, which tests the pointer against the rectangle last drawn.
    m_inputRect = layout.position;
    // The stored time lies half a second ahead: set at 10.0 it becomes 10.5, the caret is hidden
    // until then, shows until 11.0, and the cycle restarts.
    if (m_elapsed >= m_cursorBlinkTime + 0.5f)
    {
        m_cursorBlinkTime = m_elapsed + 0.5f;  // half a second on, half a second off
    }
    layout.caret = m_elapsed > m_cursorBlinkTime;
    // The drawn text begins with the prompt, so positions in the input line are shifted by its
    // length here and in the selection below.
    layout.caretIndex = static_cast<uint32_t>(prompt.size() + m_input.GetCursor());
    layout.selection = m_input.HasSelection();
    // The cursor may stand on either side of the anchor, depending on the direction of selecting,
    // so the smaller one is the start.
    layout.selectionStart =
        static_cast<uint32_t>(prompt.size() + std::min(m_input.GetCursor(), m_input.GetAnchor()));
    layout.selectionEnd =
        static_cast<uint32_t>(prompt.size() + std::max(m_input.GetCursor(), m_input.GetAnchor()));
    layout.selectionColourTop = kSelectionColour;
    layout.selectionColourBottom = kSelectionColour;
    fonts->DrawText(layout, text);

    // The output, from the newest line the view shows toward older ones; a long line's
    // pieces of kDrawPieceLength characters are drawn with its last piece lowest.
    m_drawingLines = true;
    // Rows are counted upward from 1 at the bottom; the input line takes the first inputRows of
    // them.
    size_t row = inputRows + 1;
    const size_t count = m_output.GetLineCount();
    // With 100 lines and an offset of 10 the first index drawn is 89. An offset at or beyond the
    // count draws no output.
    for (size_t index = count > m_scrollOffset ? count - m_scrollOffset : 0; index-- > 0;)
    {
        const std::u16string_view line = m_output.GetLine(index);
        // Rounds up: 200 characters make 3 pieces of 96, 96 and 8. An empty line still takes one
        // row.
        const size_t pieces =
            std::max<size_t>(1, (line.size() + kDrawPieceLength - 1) / kDrawPieceLength);
        bool above = false;
        for (size_t piece = pieces; piece-- > 0; ++row)
        {
            const float top = m_openHeight - margin - static_cast<float>(row) * lineHeight;
            // Rows only get higher from here, so the first one that would cross the top edge ends
            // both loops.
            if (top < 0.0f)
            {
                above = true;
                break;
            }
            fonts->DrawText({0.0f, 1.0f, top, top + lineHeight},
                            line.substr(piece * kDrawPieceLength, kDrawPieceLength), m_fontName,
                            0xFFFFFFFF, false, false);
        }
        if (above)
        {
            break;
        }
    }
    // Until this point Print discards text, since the line views handed to the font code point
    // into the output buffer.
    m_drawingLines = false;
    fonts->EndRender();
}

FontTextFormat Console::InputLineFormat(const FontDB::Rect& rect) const
{
    FontTextFormat format;
    format.SetFontName(m_fontName.c_str());
    format.position = rect;
    format.layout = rect;
    format.wrapMode = FontTextFormat::kWrapLayout;
    return format;
}

std::string Console::CurrentContextName() const
{
    return m_currentContext >= 0 && static_cast<size_t>(m_currentContext) < m_contexts.size()
               ? m_contexts[static_cast<size_t>(m_currentContext)].name
               : std::string();
}

bool Console::HandleMouse(const Plat::InputEvent& event)
{
    // Mouse movement and other buttons matter only during a drag; otherwise they are left to the
    // code after this call.
    if (event.device != Plat::InputDevice_Mouse ||
        (event.key != Plat::Key_MouseLeft && !m_mouseSelecting))
    {
        return false;
    }
    FontDB* fonts = FontDB::Instance();
    if (fonts == nullptr)
    {
        return true;
    }
    // Must be the same text and format that Render draws, prompt included, or the character index
    // found would not match what is on screen.
    const std::u16string text = base::Utf8ToUtf16(CurrentContextName() + "]") + m_input.GetText();
    uint32_t hit = 0;
    if (!fonts->HitTestText(text, InputLineFormat(m_inputRect), event.x, event.y, hit))
    {
        return true;
    }
    // The position in the input text: the prompt's name is subtracted, its "]" counts as 0.
    const size_t nameLength = CurrentContextName().size();
    // A hit within the context's name has no place in the input text and changes nothing, yet the
    // event counts as handled.
    if (hit < nameLength)
    {
        return true;
    }
    const size_t position = std::min(hit - nameLength, m_input.GetText().size());
    if (position != m_input.GetCursor())
    {
        // Restarts the blink so that the caret is visible while it is being moved.
        m_cursorBlinkTime = m_elapsed;
    }
    const bool inside = event.x >= m_inputRect.left && event.x <= m_inputRect.right &&
                        event.y >= m_inputRect.top && event.y <= m_inputRect.bottom;
    if (event.type == Plat::InputEvent_KeyPress && event.key == Plat::Key_MouseLeft)
    {
        if (inside)
        {
            m_mouseSelecting = true;
            // Cursor and anchor coincide at the press, so nothing is selected yet. Moves and the
            // release then shift the cursor alone, and the stretch back to the anchor becomes the
            // selection.
            m_input.SetCursor(position, position);
        }
    }
    else if (event.type == Plat::InputEvent_KeyRelease && m_mouseSelecting)
    {
        m_mouseSelecting = false;
        m_input.SetCursor(position, m_input.GetAnchor());
    }
    else if (event.type == Plat::InputEvent_MouseMove && m_mouseSelecting)
    {
        m_input.SetCursor(position, m_input.GetAnchor());
    }
    return true;
}

std::deque<std::string> Console::GetLines() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    std::deque<std::string> lines;
    for (size_t index = 0; index < m_output.GetLineCount(); ++index)
    {
        lines.push_back(base::Utf16ToUtf8(m_output.GetLine(index)));
    }
    return lines;
}

void Console::AppendLine(std::string line)
{
    m_output.Append(base::Utf8ToUtf16(line));
    // Counts on through ClearLines and through lines the buffer discards, which makes it a steady
    // mark for GetLinesSince.
    ++m_appended;
}

std::vector<std::string> Console::GetLinesSince(uint64_t& mark) const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // With 50 lines appended and a mark of 45, 5 are wanted; if only 3 are still stored, those 3
    // are returned. A mark ahead of the count gives none and is then set back to the count.
    const uint64_t wanted = m_appended > mark ? m_appended - mark : 0;
    const size_t stored = m_output.GetLineCount();
    const size_t count = static_cast<size_t>(std::min<uint64_t>(wanted, stored));
    std::vector<std::string> lines;
    lines.reserve(count);
    for (size_t index = stored - count; index < stored; ++index)
    {
        lines.push_back(base::Utf16ToUtf8(m_output.GetLine(index)));
    }
    mark = m_appended;
    return lines;
}

void Console::ClearLines()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_output.ClearLines();
    m_scrollOffset = 0;
}

// ---------------------------------------------------------------------------------------------
// Commands

bool Console::Execute(const std::string& text, bool useDefaultContext)
{
    Velloc* state = nullptr;
    Plat::RecursiveMutex* mutex = nullptr;
    CommandExecutor executor;
    {
        const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        // The index is checked again because it may not name a context; the global Lua state
        // serves then.
        const bool useDefault = useDefaultContext || m_currentContext < 0 ||
                                static_cast<size_t>(m_currentContext) >= m_contexts.size();
        std::string echo;
        if (useDefault)
        {
            state = GlobalLua::GetState();
            mutex = &MTGlobalLua::GetMutex();
        }
        else
        {
            const Context& context = m_contexts[static_cast<size_t>(m_currentContext)];
            echo = context.name;
            state = context.state;
            mutex = context.mutex;
        }
        echo += ']';
        echo += text;
        if (echo.size() > kMaxEchoLength)
        {
            // The cut applies to the echo alone; the executor gets the full text.
            echo.resize(kMaxEchoLength);
            echo += "...";
        }
        Print(echo.c_str());
        // Copied so that a SetCommandExecutor on another thread cannot replace the function while
        // it runs.
        executor = m_executor;
    }
    // Run outside the console lock: the command takes the state's mutex and prints.
    if (text.empty() || state == nullptr || !executor)
    {
        // Reached after the echo, so an empty line or a context without a state still shows up in
        // the output.
        return false;
    }
    return executor(*state, mutex, text);
}

void Console::SetCommandExecutor(CommandExecutor executor)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // Keeps m_executor from being empty, whatever the caller passes.
    m_executor = executor ? std::move(executor) : CommandExecutor(&Console::DefaultExecutor);
}

bool Console::DefaultExecutor(Velloc& state, Plat::RecursiveMutex* mutex, const std::string& text)
{
    // Stays unowned for a null mutex and then unlocks nothing on return.
    std::unique_lock<Plat::RecursiveMutex> lock;
    if (mutex != nullptr)
    {
        lock = std::unique_lock<Plat::RecursiveMutex>(*mutex);
    }
    // RunString runs in the state's globals whatever table is current, and reports a
    // failure through the state's alert path (traced, and so printed in the console).
    return state.RunString(text.c_str(), true);
}

void Console::RegisterContext(const std::string& name, const std::string& keyName, Velloc* state,
                              Plat::RecursiveMutex* mutex, uint32_t colour)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // State and mutex are kept as plain pointers, so their owner has to call RemoveContext before
    // destroying them. A key name that yields no combination still gives a context, which
    // SetCurrentContext can select.
    m_contexts.push_back(Context{name.substr(0, kMaxContextNameLength), keyName,
                                 Plat::Input::GetComboKeyFromName(keyName), state, mutex, colour});
}

void Console::RemoveContext(const Velloc* state)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    const size_t before = m_contexts.size();
    std::erase_if(m_contexts, [state](const Context& context) { return context.state == state; });
    if (m_contexts.size() != before)
    {
        // Erasing shifts the later indices. With three contexts and index 2 current, removing the
        // first would leave 2 out of range, so the default is chosen even if the current context
        // survived.
        m_currentContext = -1;
    }
}

void Console::SetCurrentContext(int index)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_completing = false;
    // An index out of range selects the default context rather than failing.
    m_currentContext = index >= 0 && static_cast<size_t>(index) < m_contexts.size() ? index : -1;
}

int Console::GetCurrentContext() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_currentContext;
}

std::vector<Console::Context> Console::GetContexts() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_contexts;
}

// ---------------------------------------------------------------------------------------------
// The input line and its history

void Console::SetInputText(const std::string& text)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_completing = false;
    m_input.SetTextAtEnd(base::Utf8ToUtf16(text));
}

std::string Console::GetInputText() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return base::Utf16ToUtf8(m_input.GetText());
}

size_t Console::GetInputCursor() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_input.GetCursor();
}

size_t Console::GetInputAnchor() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_input.GetAnchor();
}

std::optional<std::string> Console::TakeSubmission()
{
    m_completing = false;
    std::string command = base::Utf16ToUtf8(m_input.GetText());
    // Emptied before the text is checked or shortened, so the line is clear whatever becomes of
    // the command.
    m_input.Clear();
    if (command.empty())
    {
        return std::nullopt;
    }
    // At most kMaxInputLength bytes, cut before a character that would not fit whole.
    if (command.size() > kMaxInputLength)
    {
        size_t end = kMaxInputLength;
        // Looks at the first byte to be dropped. Continuation bytes have the form 10xxxxxx, so the
        // loop steps back to the start of the character. If a three-byte character begins at 511,
        // byte 512 is a continuation and the cut moves to 511.
        while (end > 0 && (static_cast<unsigned char>(command[end]) & 0xC0) == 0x80)
        {
            --end;
        }
        command.resize(end);
    }
    // Compares the shortened text with the newest entry only, so an older duplicate may remain. At
    // 128 entries the oldest makes room.
    if (m_history.empty() || m_history.front() != command)
    {
        if (m_history.size() >= kMaxHistory)
        {
            m_history.pop_back();
        }
        m_history.push_front(command);
    }
    // The next Up begins again at the newest entry, also when the command was not added.
    m_historyCursor = -1;
    return command;
}

bool Console::SubmitInput()
{
    std::optional<std::string> command;
    {
        const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        command = TakeSubmission();
    }
    // The lock has been released by now, as Execute requires; an empty line returns false without
    // an echo.
    return command && Execute(*command, false);
}

// With 3 entries, repeated calls from a fresh state show index 0, 1, 2 and then stay at 2, the
// oldest.
void Console::HistoryUp()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_completing = false;
    if (m_history.empty())
    {
        return;
    }
    if (m_historyCursor < 0)
    {
        m_historyCursor = 0;
    }
    else if (static_cast<size_t>(m_historyCursor) + 1 < m_history.size())
    {
        ++m_historyCursor;
    }
    m_input.SetTextAtEnd(base::Utf8ToUtf16(m_history[static_cast<size_t>(m_historyCursor)]));
}

void Console::HistoryDown()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_completing = false;
    if (m_history.empty())
    {
        return;
    }
    if (m_historyCursor < 0)
    {
        // From a fresh state the walk enters at the far end, the oldest entry, and proceeds toward
        // index 0. There it stays, so going down does not bring back an empty line.
        m_historyCursor = static_cast<int>(m_history.size()) - 1;
    }
    else if (m_historyCursor > 0)
    {
        --m_historyCursor;
    }
    m_input.SetTextAtEnd(base::Utf8ToUtf16(m_history[static_cast<size_t>(m_historyCursor)]));
}

std::deque<std::string> Console::GetHistory() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_history;
}

// ---------------------------------------------------------------------------------------------
// Keywords

void Console::AddKeyword(const std::string& name)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_completing = false;
    if (!name.empty())
    {
        // A name differing only in case from a stored one is ignored, and the first spelling
        // stays.
        m_keywords.insert(name);
    }
}

void Console::LuaAddKeyword(const char* name)
{
    if (name != nullptr)
    {
        AddKeyword(name);
    }
}

void Console::RemoveKeyword(const std::string& name)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_completing = false;
    // Matches without regard to case, so the spelling need not be the one that was added.
    m_keywords.erase(name);
}

void Console::EndCompletion()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_completing = false;
}

// With the keywords bind, bind_list and cls, the input "bi" becomes "bind", then "bind_list", then
// "bind" again. Without a match the input stays as it is and no completion begins.
void Console::CompleteKeyword()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    const std::string input = base::Utf16ToUtf8(m_input.GetText());
    if (!m_completing)
    {
        // Only the length is kept: the completed text begins with the same letters, case aside, so
        // later Tabs recover the typed prefix from the input itself. An empty input matches every
        // keyword.
        m_completionPrefixLength = input.size();
    }
    const std::string prefix = input.substr(0, std::min(m_completionPrefixLength, input.size()));
    const auto begins = [&prefix](const std::string& keyword)
    {
        return keyword.size() >= prefix.size() &&
               base::EqualsNoCase(keyword.substr(0, prefix.size()), prefix);
    };
    // The set is sorted by the same case-blind rule, so the keywords with this prefix stand side
    // by side, starting here, and the first one that differs ends the run.
    const auto first = m_keywords.lower_bound(prefix);
    if (first == m_keywords.end() || !begins(*first))
    {
        return;
    }
    auto chosen = first;
    if (m_completing)
    {
        for (auto match = first; match != m_keywords.end() && begins(*match); ++match)
        {
            if (*match == input)
            {
                auto next = std::next(match);
                // Past the last match the choice wraps round to the first.
                chosen = next != m_keywords.end() && begins(*next) ? next : first;
                break;
            }
        }
    }
    m_input.SetTextAtEnd(base::Utf8ToUtf16(*chosen));
    m_completing = true;
}

// ---------------------------------------------------------------------------------------------
// Key bindings

uint32_t Console::ComboOrder::Pack(const Plat::Input::ComboKey& combo)
{
    const auto code = [&combo](int32_t index)
    {
        const Plat::InputKey key = combo.GetCode(index);
        return key == Plat::Key_None ? 0u : static_cast<uint32_t>(key) & 0xFFu;
    };
    // The third code weighs most and a missing one counts as 0. Codes 0x11 and 0x42 pack to
    // 0x4211, while 0x42 alone gives 0x42, so with the highest value first the longer combination
    // is tried first.
    return code(0) | code(1) << 8 | code(2) << 16;
}

bool Console::Bind(const std::string& keyName, const std::string& command)
{
    const Plat::Input::ComboKey combo = Plat::Input::GetComboKeyFromName(keyName);
    if (combo.IsEmpty())
    {
        return false;
    }
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // Emplace alone would keep the earlier entry. Erasing also replaces the stored combination,
    // which can differ from the new one where both pack to the same value, and whose name
    // ListBindings shows.
    m_keyBindings.erase(combo);
    m_keyBindings.emplace(combo, command);
    return true;
}

void Console::Unbind(const std::string& keyName)
{
    const Plat::Input::ComboKey combo = Plat::Input::GetComboKeyFromName(keyName);
    if (combo.IsEmpty())
    {
        return;
    }
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_keyBindings.erase(combo);
}

std::optional<std::string> Console::FindKeyBinding(const Plat::InputEvent& event) const
{
    // Releases and moves are turned away so that a binding fires once for a press and not again
    // when the key comes up.
    if (event.type != Plat::InputEvent_KeyPress)
    {
        return std::nullopt;
    }
    // Follows the order of ComboOrder, so if an event satisfies several combinations the first in
    // that order wins.
    for (const auto& [combo, command] : m_keyBindings)
    {
        if (Plat::Input::IsComboKeyPressed(combo, event))
        {
            return command;
        }
    }
    return std::nullopt;
}

// Checks neither the "dev" switch nor whether the console is open, unlike HandleInput; that
// decision is the caller's. True means that a binding was found, not that its command succeeded.
bool Console::RunKeyBinding(const Plat::InputEvent& event)
{
    std::optional<std::string> command;
    {
        const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        command = FindKeyBinding(event);
    }
    if (!command)
    {
        return false;
    }
    Execute(*command, true);
    return true;
}

std::string Console::ListBindings() const
{
    std::vector<std::string> lines;
    {
        const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        for (const auto& [combo, command] : m_keyBindings)
        {
            lines.push_back("'" + Plat::Input::GetComboKeyName(combo) + "' has been bound to '" +
                            command + "'");
        }
    }
    // The lines are copies, so sorting needs no lock. The map's order follows key codes, which
    // would look arbitrary to a reader.
    std::stable_sort(lines.begin(), lines.end(), LessNoCase{});
    std::string text;
    for (const std::string& line : lines)
    {
        text += line;
        text += '\n';
    }
    return text;
}

// The Lua functions print through the global state's print path, which reaches the console.
void Console::LuaBind(const char* keyName, const char* command)
{
    const std::string name = keyName != nullptr ? keyName : "";
    const std::string text = command != nullptr ? command : "";
    // A null key name becomes an empty one and is reported as invalid if it yields no combination.
    // A null command binds empty text, which Execute echoes but does not run.
    const std::string message = Bind(name, text) ? "'" + name + "' has been bound to '" + text + "'"
                                                 : "invalid bind key '" + name + "'";
    if (Velloc* state = GlobalLua::GetState())
    {
        state->Print(message.c_str());
    }
}

void Console::LuaUnbind(const char* keyName)
{
    Unbind(keyName != nullptr ? keyName : "");
}

void Console::LuaBindList()
{
    if (Velloc* state = GlobalLua::GetState())
    {
        state->Print("key bindings\n------------\n");
        // ListBindings has released the console lock before the list is printed. Without bindings
        // only the heading appears.
        if (const std::string list = ListBindings(); !list.empty())
        {
            state->Print(list.c_str());
        }
    }
}
