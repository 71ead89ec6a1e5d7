/*
 * Runs the application from process entry to exit code. AppEntry guards the whole run against
 * crashes and reaches AppMain through a trampoline. AppMain sets up the platform, calls the
 * application's Init once, and then repeats Run, the frame loop and ShutdownDevices for as long as
 * a restart is requested.
 */
#include "game/game/src/app/appmain.h"

#include <cstdlib>

#include "engine/debug/crash.h"
#include "engine/debug/trace.h"
#include "engine/platform/application.h"
#include "engine/platform/file.h"
#include "engine/platform/fpu.h"
#include "engine/platform/input.h"
#include "engine/platform/options.h"
#include "engine/platform/system.h"
#include "engine/platform/time.h"
#include "engine/platform/win32.h"
#include "engine/platform/window.h"

namespace
{
constexpr int kInactiveSleepMs = 50;
constexpr const char* kRunOptionsFile = "runoptions.cfg";

// Stops at the first layer that fails, leaving the later ones untouched. The application's name is
// needed by the file layer.
bool SetupPlatform(Plat::App::Application& app)
{
    return Plat::Options::Setup(kRunOptionsFile) && Plat::File::Setup(app.GetApplicationName()) &&
           Plat::Input::Setup(false, false) && Plat::Window::Setup(nullptr);
}

// Takes the layers down in the reverse order of their set-up.
void ShutdownPlatform()
{
    Plat::Window::Shutdown();
    Plat::Input::Shutdown();
    Plat::File::Shutdown();
    Plat::Options::Shutdown();
}

// Drivers, libraries and plug-ins may change the floating-point state behind our back; the
// frame must always start with the program's own.
void ResetFloatingPointState()
{
    Plat::Fpu::ClearStatus();
    if (Plat::Fpu::CheckAndRestore())
    {
        dbTracef("APP -- Resetting fp control word.");
    }
}

void RunFrameLoop(Plat::App::Application& app)
{
    // The application's Loop decides when to stop and runs at least once. It is also called while
    // the window is inactive; the sleep only slows the loop down then, and input is not polled.
    do
    {
        ResetFloatingPointState();
        Plat::Window::ProcessMessages();
        if (Plat::Window::IsActive() || app.IsForceActive())
        {
            Plat::Input::Poll();
        }
        else if (app.ShouldSleepWhenInactive())
        {
            Plat::Sleep(kInactiveSleepMs);
        }
    } while (app.Loop());
}

// Messages have to be processed while waiting, since activation itself arrives as a window
// message.
void WaitForActiveWindow()
{
    while (!Plat::Window::IsActive())
    {
        Plat::Window::ProcessMessages();
        Plat::Sleep(kInactiveSleepMs);
    }
}
}  // namespace

int32_t AppMain(void* instance)
{
    Plat::Win32::SetHINSTANCE(instance);
    Plat::App::Application* app = Plat::App::GetApplication();
    if (app == nullptr || !SetupPlatform(*app))
    {
        dbTracef("APP -- The Application Failed to Initialize the Platform");
        return APPEXIT_PlatformSetupFailed;
    }

    // Any code but 0 is a failure and becomes the process result. Shutdown is not called on an
    // application whose Init failed.
    if (const int32_t code = app->Init(); code != 0)
    {
        dbTracef("APP -- The Application Failed to Initialize, code: %i", code);
        ShutdownPlatform();
        return code;
    }

    for (;;)
    {
        // Cleared before each run; a request left from the previous round would otherwise restart
        // the application again after every normal end.
        app->ClearRestartRequest();
        if (const int32_t code = app->Run(); code != 0)
        {
            dbTracef("APP -- The application failed to initialize it's devices, code: %i", code);
            app->Shutdown();
            ShutdownPlatform();
            return code;
        }

        RunFrameLoop(*app);
        // Only the devices go down here. What Init built survives a restart and is released by
        // Shutdown on the final round.
        app->ShutdownDevices();

        if (!app->IsRestartRequested())
        {
            const int32_t result = app->Shutdown();
            ShutdownPlatform();
            if (Plat::System::InWindowsMediaCenter())
            {
                Plat::System::RelaunchWindowsMediaCenter();
            }
            return result;
        }
        WaitForActiveWindow();
    }
}

// The guarded call passes a single untyped pointer, so argument and result travel in the frame.
void AppMainTrampoline(void* frame)
{
    auto* entry = static_cast<AppEntryFrame*>(frame);
    entry->result = -1;
    entry->result = AppMain(entry->instance);
}

int32_t AppEntry(void* instance)
{
    AppEntryFrame frame;
    frame.instance = instance;
    if (!dbCrash::CallFunctionSafe(&AppMainTrampoline, &frame))
    {
        // Ends the process at once, without destructors or exit handlers, because they would run
        // on state the crash may have damaged.
        std::_Exit(APPEXIT_Crashed);
    }
    return frame.result;
}
