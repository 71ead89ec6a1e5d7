#pragma once

#include <cstdint>

// The executable's entry frame: the instance handle handed to the entry routine and the
// result word that the crash-protected call fills in.
struct AppEntryFrame
{
    void* instance = nullptr;
    int32_t result = 0;
};

// Exit codes of the entry routine that do not come from the application itself.
enum AppExitCode : int32_t
{
    APPEXIT_PlatformSetupFailed = -1000,
    APPEXIT_Crashed = -10,
};

// The main routine: platform set-up, Init, the device pass with its frame loop (repeated on
// restart) and shut-down. Returns the process exit code.
int32_t AppMain(void* instance);

// Crash-protected trampoline: sets the frame's result word to -1, runs AppMain and stores its
// return value in the result word. Takes an AppEntryFrame*.
void AppMainTrampoline(void* frame);

// The entry routine's body: runs AppMain through the crash-safe call. Returns the result word,
// or ends the process at once with APPEXIT_Crashed when the crash handler caught a fault.
int32_t AppEntry(void* instance);
