/*
 * Runs the start-up steps in a fixed order: shutdown, inspection, choice of an adapter, set-up,
 * mode. A failing step writes its reason and ends the function; on success the reason stays empty.
 */
#include "engine/prismel/offscreenstart.h"

#include "engine/prismel/device.h"

namespace pm
{
bool StartOffscreenDevice(bool gl, int32_t width, int32_t height, std::string& reason)
{
    Device::Shutdown();
    reason.clear();
    DeviceOptionList options{{"render", gl ? "gl" : "null"}};
    if (!Device::InspectDevices(options))
    {
        reason = "the devices could not be inspected";
        return false;
    }
    const DeviceInfo* chosen = nullptr;
    for (const DeviceInfo& info : Device::GetDeviceList())
    {
        if (info.isGL == gl)
        {
            chosen = &info;
            break;
        }
    }
    if (chosen == nullptr)
    {
        reason = gl ? "no EGL device: " + Device::GetGLUnavailableReason()
                    : "no null adapter in the hardware table";
        return false;
    }
    // Copied, so the name in the failure text does not depend on the device list staying unchanged
    // during Setup.
    const DeviceInfo info = *chosen;
    if (!Device::Setup(info, "DATA:Shaders", options, 0))
    {
        reason = "the device '" + info.name + "' did not start";
        return false;
    }
    ModeSettings mode;
    mode.width = width;
    mode.height = height;
    mode.bitsPerPixel = 32;
    mode.surfaceFlags = kSurfaceFlagsAll;
    mode.displayFlags = kDisplayWindowed;
    if (!Device::Instance()->SetMode(mode))
    {
        reason = "the mode was refused";
        // Setup has already succeeded here, so the device has to be stopped to leave none running.
        Device::Shutdown();
        return false;
    }
    return true;
}
}  // namespace pm
