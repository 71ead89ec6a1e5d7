#pragma once

// The application framework: the program derives its one application object from
// Plat::App::Application and the entry routine drives it through the virtual operations
// below (their order is the slot order the outer loop relies on).

namespace Plat::App
{
class Application
{
public:
    // Registers this object as the process's application (the last one constructed wins).
    Application();
    // Unregisters this object when it is the registered one.
    virtual ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Identity
    virtual const char* GetApplicationGuid();
    virtual const char* GetApplicationName() = 0;

    // Life cycle (see the outer loop): Init once, then Run / Loop... / ShutdownDevices per
    // pass, Shutdown at the end.
    virtual int Init() = 0;      // 0 = success
    virtual int Shutdown() = 0;  // the process exit code
    virtual int Run() = 0;       // device start, 0 = success
    virtual void ShutdownDevices();
    virtual void Restart(int kind);
    virtual bool Loop() = 0;  // one frame; false ends the frame loop

    // Outer-loop queries
    virtual bool ShouldSleepWhenInactive();
    virtual bool IsRestartRequested();
    virtual void ClearRestartRequest();
    virtual bool IsForceActive();

    // A mouse message offered to the UI; true when it was consumed.
    virtual bool DispatchMouseToUI(int message, int x, int y, int flags);
};

// The registered application, nullptr when there is none.
Application* GetApplication();
}  // namespace Plat::App
