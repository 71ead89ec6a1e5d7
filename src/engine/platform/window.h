#pragma once

// The game window, headless: there is no window system. Activation, shut-down requests and
// message-box answers are set by the program's own stand-ins (tests, tools) instead of the
// operating system. Main thread only, except IsActive and ShutdownRequested.

#include <functional>

namespace Plat::Window
{
bool Setup(void* windowHandle);
// Back to the defaults: active, no shut-down request, 1280x720, answer 1, no message pump.
void Shutdown();

// Runs the message pump once (the stand-in for the operating system's message queue).
void ProcessMessages();
void SetMessagePump(std::function<void()> pump);

bool IsActive();
void SetActive(bool active);

bool ShutdownRequested();
void RequestShutdown();

// Client area in pixels; false (and no change) for a size below 1x1.
bool SetClientSize(int width, int height);
int GetWidth();
int GetHeight();
float GetAspectRatio();  // width / height

// Traces "PLAT -- message box '<title>': <text>" and returns the configured answer.
int ShowMessage(const char* title, const char* text, int buttons);
void SetMessageAnswer(int answer);
}  // namespace Plat::Window
