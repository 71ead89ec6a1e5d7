/*
 * Stands in for a window with plain state that the program sets and reads back. No events arrive
 * by themselves: ProcessMessages runs the installed pump, and activity, size and shutdown requests
 * change through the setters here. The active and shutdown flags are atomic; the other state is
 * not.
 */
#include "engine/platform/window.h"

#include <atomic>

#include "engine/debug/trace.h"

namespace Plat::Window
{
namespace
{
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
constexpr int kDefaultAnswer = 1;  // OK

void* g_handle = nullptr;
std::function<void()> g_pump;
std::atomic<bool> g_active{true};
std::atomic<bool> g_shutdownRequested{false};
int g_width = kDefaultWidth;
int g_height = kDefaultHeight;
int g_answer = kDefaultAnswer;
}  // namespace

bool Setup(void* windowHandle)
{
    g_handle = windowHandle;
    return true;
}

// Restores every variable to its initial value, so a later Setup starts without an old pump, size
// or shutdown request.
void Shutdown()
{
    g_handle = nullptr;
    g_pump = nullptr;
    g_active = true;
    g_shutdownRequested = false;
    g_width = kDefaultWidth;
    g_height = kDefaultHeight;
    g_answer = kDefaultAnswer;
}

void ProcessMessages()
{
    // A copy, so that the pump may replace or clear itself.
    std::function<void()> pump = g_pump;
    if (pump)
    {
        pump();
    }
}

void SetMessagePump(std::function<void()> pump)
{
    g_pump = std::move(pump);
}

bool IsActive()
{
    return g_active;
}

void SetActive(bool active)
{
    g_active = active;
}

bool ShutdownRequested()
{
    return g_shutdownRequested;
}

void RequestShutdown()
{
    g_shutdownRequested = true;
}

bool SetClientSize(int width, int height)
{
    // Refusing sizes below 1 also keeps GetAspectRatio from dividing by zero; a refused size
    // leaves both dimensions as they were.
    if (width < 1 || height < 1)
    {
        return false;
    }
    g_width = width;
    g_height = height;
    return true;
}

int GetWidth()
{
    return g_width;
}

int GetHeight()
{
    return g_height;
}

float GetAspectRatio()
{
    // Converted before dividing: 1280 by 720 gives about 1.78, where integers would give 1.
    return static_cast<float>(g_width) / static_cast<float>(g_height);
}

// Does not wait for anyone: it traces the message and returns the answer preset by
// SetMessageAnswer, whatever buttons were asked for.
int ShowMessage(const char* title, const char* text, int /*buttons*/)
{
    dbTracef("PLAT -- message box '%s': %s", title != nullptr ? title : "",
             text != nullptr ? text : "");
    return g_answer;
}

void SetMessageAnswer(int answer)
{
    g_answer = answer;
}
}  // namespace Plat::Window
