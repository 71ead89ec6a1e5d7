#include "engine/prismel/device.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/prismel/nullhardware.h"

namespace
{
class DeviceTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        pm::Device::Shutdown();
        pm::SetNullHardware(pm::NullHardware::Standard());
    }

    // Inspects the devices and starts the first one.
    static pm::Device* StartFirst(int32_t shaderOption = 0)
    {
        pm::DeviceOptionList options;
        if (!pm::Device::InspectDevices(options) || pm::Device::GetDeviceList().empty() ||
            !pm::Device::Setup(pm::Device::GetDeviceList().front(), "DATA:Shaders", options,
                               shaderOption))
        {
            return nullptr;
        }
        return pm::Device::Instance();
    }

    static pm::ModeSettings FullScreen(int32_t width, int32_t height, uint8_t bits = 32)
    {
        pm::ModeSettings mode;
        mode.width = width;
        mode.height = height;
        mode.bitsPerPixel = bits;
        mode.surfaceFlags = pm::kSurfaceFlagsAll;
        return mode;
    }
};

TEST_F(DeviceTest, StandardHardwareStartsAndStops)
{
    pm::DeviceOptionList options;
    ASSERT_TRUE(pm::Device::InspectDevices(options));
    EXPECT_FALSE(options.empty());
    ASSERT_EQ(pm::Device::GetDeviceList().size(), 1u);
    const pm::DeviceInfo& info = pm::Device::GetDeviceList().front();
    EXPECT_EQ(info.name, "Null Render Device");
    EXPECT_GE(info.maxAntiAliasing, 1);
    EXPECT_EQ(pm::Device::Instance(), nullptr);

    pm::DeviceInfo byOtherCase = info;
    byOtherCase.name = "NULL RENDER DEVICE";
    ASSERT_TRUE(pm::Device::Setup(byOtherCase, "DATA:Shaders", options, 2));
    pm::Device* device = pm::Device::Instance();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetShaderOption(), 2);
    EXPECT_EQ(device->GetShaderFolder(), "DATA:Shaders");
    EXPECT_EQ(device->GetSetupOptions(), options);
    EXPECT_EQ(device->GetCaps().deviceName, "Null Render Device");
    EXPECT_EQ(device->GetCaps().featureFlags & 0x30u, 0u);
    EXPECT_NE(device->GetCaps().featureFlags & 0x6u, 0u);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(device->GetDesktopMode(width, height));
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    EXPECT_FALSE(device->IsUsable());  // no mode yet

    EXPECT_FALSE(pm::Device::Setup(info, "DATA:Shaders", options, 0));  // runs already
    pm::Device::Shutdown();
    EXPECT_EQ(pm::Device::Instance(), nullptr);
}

TEST_F(DeviceTest, SetupRefusals)
{
    pm::NullHardware hardware = pm::NullHardware::Standard();
    pm::NullAdapter broken = hardware.adapters.front();
    broken.info.name = "Broken";
    broken.setupFails = true;
    hardware.adapters.push_back(broken);
    pm::SetNullHardware(hardware);

    pm::DeviceOptionList options;
    ASSERT_TRUE(pm::Device::InspectDevices(options));
    ASSERT_EQ(pm::Device::GetDeviceList().size(), 2u);
    const pm::DeviceInfo good = pm::Device::GetDeviceList()[0];
    pm::DeviceInfo unknown = good;
    unknown.name = "Elsewhere";

    EXPECT_FALSE(pm::Device::Setup(pm::Device::GetDeviceList()[1], "DATA:Shaders", options, 0));
    EXPECT_FALSE(pm::Device::Setup(unknown, "DATA:Shaders", options, 0));
    EXPECT_FALSE(pm::Device::Setup(good, "", options, 0));
    EXPECT_FALSE(pm::Device::Setup(good, nullptr, options, 0));
    EXPECT_FALSE(pm::Device::Setup(good, "DATA:Shaders", options, 3));
    EXPECT_FALSE(pm::Device::Setup(good, "DATA:Shaders", options, -1));
    EXPECT_EQ(pm::Device::Instance(), nullptr);
    EXPECT_TRUE(pm::Device::Setup(good, "DATA:Shaders", options, 1));
}

TEST_F(DeviceTest, MissingHardware)
{
    pm::NullHardware none = pm::NullHardware::Standard();
    none.adapters.clear();
    pm::SetNullHardware(none);
    pm::DeviceOptionList options;
    EXPECT_TRUE(pm::Device::InspectDevices(options));
    EXPECT_TRUE(pm::Device::GetDeviceList().empty());

    pm::SetNullHardware(pm::NullHardware::Standard());
    ASSERT_TRUE(pm::Device::InspectDevices(options));
    ASSERT_FALSE(pm::Device::GetDeviceList().empty());
    pm::NullHardware failing = pm::NullHardware::Standard();
    failing.inspectionFails = true;
    pm::SetNullHardware(failing);
    EXPECT_FALSE(pm::Device::InspectDevices(options));
    EXPECT_TRUE(pm::Device::GetDeviceList().empty());  // no stale list
}

TEST_F(DeviceTest, SettingModes)
{
    pm::NullHardware hardware = pm::NullHardware::Standard();
    hardware.adapters.front().refusedSizes.push_back({1600, 900, 0});
    hardware.adapters.front().multisampleSurfaceKinds = 0x1;  // kind 0 only
    pm::SetNullHardware(hardware);
    pm::Device* device = StartFirst();
    ASSERT_NE(device, nullptr);

    pm::ModeSettings windowed = FullScreen(1000, 700, 0);
    windowed.displayFlags = pm::kDisplayWindowed | pm::kDisplayVSync;
    pm::ModeSettings aa = FullScreen(1920, 1080);
    aa.antiAliasing = 2;
    pm::ModeSettings tooMuchAa = aa;
    tooMuchAa.antiAliasing = 5;

    struct Case
    {
        const char* what;
        pm::ModeSettings mode;
        bool accepted;
    };
    const Case cases[] = {
        {"offered full-screen mode", FullScreen(1920, 1080), true},
        {"offered 16-bit mode", FullScreen(800, 600, 16), true},
        {"size not offered", FullScreen(1000, 700), false},
        {"depth not offered", FullScreen(1920, 1080, 16), false},
        {"refused size", FullScreen(1600, 900), false},
        {"any window size", windowed, true},
        {"no size", FullScreen(0, 768), false},
        {"anti-aliasing within the device's", aa, true},
        {"anti-aliasing above the device's", tooMuchAa, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(device->SetMode(c.mode), c.accepted) << c.what;
        if (c.accepted)
        {
            EXPECT_EQ(device->GetMode().width, c.mode.width) << c.what;
            EXPECT_EQ(device->GetMode().displayFlags, c.mode.displayFlags) << c.what;
        }
    }
    EXPECT_EQ(device->GetMode().antiAliasing, 2);  // a refusal keeps the mode
    EXPECT_TRUE(device->IsUsable());

    EXPECT_TRUE(device->TestMultisampling(0, 2, false));
    EXPECT_FALSE(device->TestMultisampling(3, 2, false));
    EXPECT_TRUE(device->TestMultisampling(3, 0, true));
    EXPECT_FALSE(device->TestMultisampling(0, 5, true));
    EXPECT_FALSE(device->TestMultisampling(40, 1, true));
}

TEST_F(DeviceTest, SettingsAreKept)
{
    pm::Device* device = StartFirst();
    ASSERT_NE(device, nullptr);
    EXPECT_FLOAT_EQ(device->GetGamma(), 1.0f);
    EXPECT_TRUE(device->SetGamma(0.7f));
    EXPECT_FALSE(device->SetGamma(0.0f));
    EXPECT_FALSE(device->SetGamma(-1.0f));
    EXPECT_FLOAT_EQ(device->GetGamma(), 0.7f);

    EXPECT_FALSE(device->IsMultithreaded());
    device->SetMultithreaded(true);
    EXPECT_TRUE(device->IsMultithreaded());
    device->PrepareModeTargets();
    device->Refresh();
    EXPECT_EQ(device->GetCallCounts().preparations, 1);
    EXPECT_EQ(device->GetCallCounts().refreshes, 1);
}

TEST_F(DeviceTest, FramesAndDeviceLoss)
{
    pm::Device* device = StartFirst();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->BeginScene());  // no mode yet
    EXPECT_FALSE(device->Present());
    ASSERT_TRUE(device->SetMode(FullScreen(1280, 720)));

    ASSERT_TRUE(device->BeginScene());
    EXPECT_FALSE(device->BeginScene());  // one scene at a time
    device->Clear(pm::kClearColour | pm::kClearDepth | pm::kClearStencil, 0xff000000u, 1.0f, 0);
    device->EndScene();
    device->Clear(pm::kClearColour, 0xffffffffu, 0.0f, 0);  // outside a scene: ignored
    EXPECT_EQ(device->GetLastClear().colour, 0xff000000u);
    EXPECT_EQ(device->GetLastClear().depth, 1.0f);
    EXPECT_EQ(device->GetLastClear().what, 0x7u);
    EXPECT_TRUE(device->Present());

    device->MarkLost();
    EXPECT_FALSE(device->IsUsable());
    EXPECT_FALSE(device->BeginScene());
    EXPECT_FALSE(device->Present());
    EXPECT_TRUE(device->Recover());
    EXPECT_TRUE(device->Present());

    device->MarkLost();
    ASSERT_TRUE(device->SetMode(FullScreen(1280, 720)));  // a mode set resets the device
    EXPECT_TRUE(device->IsUsable());

    const pm::DeviceCallCounts counts = device->GetCallCounts();
    EXPECT_EQ(counts.scenes, 1);
    EXPECT_EQ(counts.clears, 1);
    EXPECT_EQ(counts.presents, 2);
    EXPECT_EQ(counts.failedPresents, 2);
    EXPECT_EQ(counts.recoveries, 1);
    EXPECT_EQ(counts.modeChanges, 2);
    EXPECT_EQ(device->GetRenderStats().triangles, 0);
}
// Under vertical sync a present waits for the next display interval, counted from the mode
// set; without it a present returns at once and waits for nothing.
TEST_F(DeviceTest, VerticalSyncWaitsForTheNextDisplayInterval)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point origin{};
    const auto interval = std::chrono::milliseconds(16);
    const struct
    {
        std::chrono::milliseconds now;
        std::chrono::milliseconds next;
    } cases[] = {
        {std::chrono::milliseconds(0), std::chrono::milliseconds(16)},     // at a start: the next
        {std::chrono::milliseconds(5), std::chrono::milliseconds(16)},     // inside the first
        {std::chrono::milliseconds(16), std::chrono::milliseconds(32)},    // at the second's start
        {std::chrono::milliseconds(100), std::chrono::milliseconds(112)},  // several missed
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(pm::NextDisplayInterval(origin, origin + c.now, interval), origin + c.next)
            << c.now.count() << " ms";
    }
    // Before the origin, or with no interval, nothing to wait for beyond the origin.
    EXPECT_EQ(pm::NextDisplayInterval(origin + interval, origin, interval), origin + interval);
    EXPECT_EQ(pm::NextDisplayInterval(origin, origin + interval, Clock::duration::zero()),
              origin + interval);

    pm::ModeSettings mode = FullScreen(1024, 768);
    EXPECT_EQ(pm::DisplayIntervalOf(mode),
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60)));
    mode.refreshRate = 200;
    EXPECT_EQ(pm::DisplayIntervalOf(mode), std::chrono::milliseconds(5));

    pm::Device* device = StartFirst();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->SetMode(mode));
    EXPECT_TRUE(device->Present());
    EXPECT_EQ(device->GetCallCounts().vsyncWaits, 0);

    mode.displayFlags = pm::kDisplayVSync;
    ASSERT_TRUE(device->SetMode(mode));
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(device->Present());
    }
    // Four presents reach at least the fourth interval's start: never less than three whole
    // intervals after the first present began.
    EXPECT_GE(Clock::now() - start, 3 * std::chrono::milliseconds(5));
    EXPECT_EQ(device->GetCallCounts().vsyncWaits, 4);
    EXPECT_EQ(device->GetCallCounts().presents, 5);
}

}  // namespace
