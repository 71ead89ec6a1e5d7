/*
 * Checks which object counts as the running application as instances come and go, the defaults an
 * application inherits, and the stored Win32 instance handle.
 */
#include "engine/platform/application.h"

#include <gtest/gtest.h>

#include "engine/platform/win32.h"

namespace
{
class TestApp : public Plat::App::Application
{
public:
    const char* GetApplicationName() override { return "Test"; }
    int Init() override { return 0; }
    int Shutdown() override { return 0; }
    int Run() override { return 0; }
    bool Loop() override { return false; }
};

TEST(Application, LastConstructedIsTheApplicationUntilDestroyed)
{
    {
        TestApp first;
        EXPECT_EQ(Plat::App::GetApplication(), &first);
        {
            TestApp second;
            EXPECT_EQ(Plat::App::GetApplication(), &second);
        }
        // Destroying the registered object clears the registration. It does not fall back to
        // first, although that object is still alive.
        EXPECT_EQ(Plat::App::GetApplication(), nullptr);
    }
    EXPECT_EQ(Plat::App::GetApplication(), nullptr);

    // An older object going away leaves the newer registration alone.
    auto* older = new TestApp;
    // Takes the registration over from older, so the delete below removes an object that is no
    // longer registered.
    TestApp newer;
    delete older;
    EXPECT_EQ(Plat::App::GetApplication(), &newer);
}

TEST(Application, Defaults)
{
    TestApp app;
    EXPECT_NE(app.GetApplicationGuid(), nullptr);
    EXPECT_TRUE(app.ShouldSleepWhenInactive());
    EXPECT_FALSE(app.IsRestartRequested());
    EXPECT_FALSE(app.IsForceActive());
    EXPECT_FALSE(app.DispatchMouseToUI(0, 1, 2, 3));
}

TEST(Win32, InstanceHandleIsKept)
{
    int module = 0;
    Plat::Win32::SetHINSTANCE(&module);
    EXPECT_EQ(Plat::Win32::GetHINSTANCE(), &module);
    // The handle is the address of a local, so it must not stay registered after the test returns.
    Plat::Win32::SetHINSTANCE(nullptr);
}
}  // namespace
