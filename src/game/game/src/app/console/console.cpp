#include "game/game/src/app/console/console.h"

#include <memory>
#include <mutex>

#include "engine/debug/tracehandlers.h"
#include "engine/platform/options.h"
#include "engine/velloc/globallua.h"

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
        console->m_logging.Bind(*state.Get());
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

Console::Console(VisibilityCallback callback, std::string keyName, std::string fontName)
    : m_visibility(std::move(callback)),
      m_keyName(std::move(keyName)),
      m_fontName(std::move(fontName)),
      m_devEnabled(Plat::Options::Exist("dev"))
{
}

Console::~Console()
{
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
            m_lines.push_back(line.substr(start, kMaxLineLength));
            if (m_lines.size() > kMaxLines)
            {
                m_lines.pop_front();
            }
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
