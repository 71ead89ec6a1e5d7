#include "game/game/src/app/console/console.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "engine/base/asciicase.h"
#include "engine/debug/tracehandlers.h"
#include "engine/platform/options.h"
#include "engine/velloc/globallua.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
std::unique_ptr<Console> g_console;
}  // namespace

bool Console::Create(VisibilityCallback callback, const std::string& keyName,
                     const std::string& fontName)
{
    Destroy();
    g_console.reset(new Console(std::move(callback), keyName, fontName));
    Console* console = g_console.get();
    console->m_traceHandler =
        dbTrace::AddHandler([console](const char* line) { console->Print(line); });
    if (MTGlobalLua::ScopedState state; state)
    {
        Velloc& lua = *state.Get();
        console->m_logging.Bind(lua);
        for (auto entry = lua.IterateBegin(); entry != lua.IterateEnd(); ++entry)
        {
            if (!entry.IsNumberKey() && entry.GetType() == LUA_TFUNCTION &&
                entry.GetName()[0] != '_')
            {
                console->AddKeyword(entry.GetName());
            }
        }
        lua.SetOnRegister([console](const char* name) { console->LuaAddKeyword(name); });
        lua.SetOnClear(
            [console](const char* name)
            {
                if (name != nullptr)
                {
                    console->RemoveKeyword(name);
                }
            });
        console->m_bindings.push_back(LuaBinding::Bind(lua, "cls", console, &Console::ClearLines));
        console->m_bindings.push_back(
            LuaBinding::Bind(lua, "addkeyword", console, &Console::LuaAddKeyword));
    }
    return true;
}

void Console::Destroy()
{
    g_console.reset();
}

Console* Console::Instance()
{
    return g_console.get();
}

bool Console::LessNoCase::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y)
                                        { return base::ToLowerAscii(x) < base::ToLowerAscii(y); });
}

Console::Console(VisibilityCallback callback, std::string keyName, std::string fontName)
    : m_visibility(std::move(callback)),
      m_keyName(std::move(keyName)),
      m_fontName(std::move(fontName)),
      m_devEnabled(Plat::Options::Exist("dev")),
      m_executor(&Console::DefaultExecutor)
{
}

Console::~Console()
{
    if (MTGlobalLua::ScopedState state; state)
    {
        state->SetOnRegister({});
        state->SetOnClear({});
        m_bindings.clear();
    }
    if (m_traceHandler != 0)
    {
        dbTrace::RemoveHandler(m_traceHandler);
    }
}

void Console::UpdateTimers()
{
    m_logging.UpdateTimers();
}

int Console::HandleInput(const Plat::InputEvent&, bool)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // The console opens with its key once the platform names key combinations; until then it
    // only collects output.
    return kNotConsumed;
}

void Console::Print(const char* text)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    if (text == nullptr || *text == '\0' || m_printing)
    {
        return;
    }
    m_printing = true;
    std::string line;
    const auto flush = [this, &line]
    {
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
    m_printing = false;
}

bool Console::IsDrawing() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_open;
}

void Console::Render(float seconds)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_elapsed += seconds;
}

std::deque<std::string> Console::GetLines() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_lines;
}

void Console::AppendLine(std::string line)
{
    m_lines.push_back(std::move(line));
    ++m_appended;
    if (m_lines.size() > kMaxLines)
    {
        m_lines.pop_front();
    }
}

std::vector<std::string> Console::GetLinesSince(uint64_t& mark) const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    const uint64_t wanted = m_appended > mark ? m_appended - mark : 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(wanted, m_lines.size()));
    std::vector<std::string> lines(m_lines.end() - static_cast<std::ptrdiff_t>(count),
                                   m_lines.end());
    mark = m_appended;
    return lines;
}

void Console::ClearLines()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_lines.clear();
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
            echo.resize(kMaxEchoLength);
            echo += "...";
        }
        Print(echo.c_str());
        executor = m_executor;
    }
    // Run outside the console lock: the command takes the state's mutex and prints.
    if (text.empty() || state == nullptr || !executor)
    {
        return false;
    }
    return executor(*state, mutex, text);
}

void Console::SetCommandExecutor(CommandExecutor executor)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_executor = executor ? std::move(executor) : CommandExecutor(&Console::DefaultExecutor);
}

bool Console::DefaultExecutor(Velloc& state, Plat::RecursiveMutex* mutex, const std::string& text)
{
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
    m_contexts.push_back(
        Context{name.substr(0, kMaxContextNameLength), keyName, state, mutex, colour});
}

void Console::RemoveContext(const Velloc* state)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    const size_t before = m_contexts.size();
    std::erase_if(m_contexts, [state](const Context& context) { return context.state == state; });
    if (m_contexts.size() != before)
    {
        m_currentContext = -1;
    }
}

void Console::SetCurrentContext(int index)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_completing = false;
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
    m_input = text.substr(0, std::min(text.size(), kMaxInputLength));
}

std::string Console::GetInputText() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_input;
}

bool Console::SubmitInput()
{
    std::string command;
    {
        const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        m_completing = false;
        command.swap(m_input);
        if (command.empty())
        {
            return false;
        }
        if (m_history.empty() || m_history.front() != command)
        {
            if (m_history.size() >= kMaxHistory)
            {
                m_history.pop_back();
            }
            m_history.push_front(command);
        }
        m_historyCursor = -1;
    }
    return Execute(command, false);
}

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
    m_input = m_history[static_cast<size_t>(m_historyCursor)];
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
        m_historyCursor = static_cast<int>(m_history.size()) - 1;
    }
    else if (m_historyCursor > 0)
    {
        --m_historyCursor;
    }
    m_input = m_history[static_cast<size_t>(m_historyCursor)];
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
    m_keywords.erase(name);
}

void Console::EndCompletion()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_completing = false;
}

void Console::CompleteKeyword()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    if (!m_completing)
    {
        m_completionPrefixLength = m_input.size();
    }
    const std::string prefix =
        m_input.substr(0, std::min(m_completionPrefixLength, m_input.size()));
    const auto begins = [&prefix](const std::string& keyword)
    {
        return keyword.size() >= prefix.size() &&
               base::EqualsNoCase(keyword.substr(0, prefix.size()), prefix);
    };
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
            if (*match == m_input)
            {
                auto next = std::next(match);
                chosen = next != m_keywords.end() && begins(*next) ? next : first;
                break;
            }
        }
    }
    m_input = *chosen;
    m_completing = true;
}
