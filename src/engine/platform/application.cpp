/*
 * Keeps one process-wide pointer to the application object, set by the constructor and read
 * through GetApplication, and supplies default answers for operations a program need not override.
 */
#include "engine/platform/application.h"

#include <atomic>

namespace Plat::App
{
namespace
{
std::atomic<Application*> g_application{nullptr};
}  // namespace

Application::Application()
{
    g_application.store(this);
}

Application::~Application()
{
    Application* self = this;
    // Succeeds only while this object is still the registered one, so destroying an older
    // application leaves a newer registration in place.
    g_application.compare_exchange_strong(self, nullptr);
}

const char* Application::GetApplicationGuid()
{
    return "{5e0b7c1a-3f2d-4c8e-9a61-2d4f8b7e0c35}";
}

void Application::ShutdownDevices() {}

void Application::Restart(int /*kind*/) {}

bool Application::ShouldSleepWhenInactive()
{
    return true;
}

bool Application::IsRestartRequested()
{
    return false;
}

void Application::ClearRestartRequest() {}

bool Application::IsForceActive()
{
    return false;
}

bool Application::DispatchMouseToUI(int /*message*/, int /*x*/, int /*y*/, int /*flags*/)
{
    return false;
}

Application* GetApplication()
{
    return g_application.load();
}
}  // namespace Plat::App
