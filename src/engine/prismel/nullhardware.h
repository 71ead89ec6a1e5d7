#pragma once

// The hardware that the null render device reports: its adapters with their modes and
// capabilities, and the desktop. There is no graphics output on this platform; the device
// list, the display modes and the capability report come from this table. The built-in table
// (NullHardware::Standard) is one adapter:
//   "Null Render Device", 32-bit modes 640x480 to 2560x1440 (4:3, 5:4, 16:10 and 16:9 sizes),
//   16-bit modes 640x480, 800x600, 1024x768, anti-aliasing up to level 4 on every surface
//   kind, 1024 MB of video memory, capability level A 0, capability level B 3, feature flags
//   0x6 (0x2 and 0x4 on, none of 0x30), on a 1920 x 1080 desktop.
// Tests and tools install other tables (missing devices, failing set-ups, refused modes...)
// before the devices are inspected.

#include <cstdint>
#include <vector>

#include "engine/prismel/devicetypes.h"

namespace pm
{
struct NullAdapter
{
    DeviceInfo info;
    DeviceCaps caps;  // its device name is the adapter's name
    // Bit k set: the multisampling test passes for surface kind k (kinds 0 to 31).
    uint32_t multisampleSurfaceKinds = 0xFFFFFFFFu;
    bool setupFails = false;
    // Sizes that setting a mode refuses, windowed or not (bits per pixel not compared).
    std::vector<DisplayMode> refusedSizes;
};

struct NullHardware
{
    std::vector<NullAdapter> adapters;
    int32_t desktopWidth = 1920;
    int32_t desktopHeight = 1080;
    bool inspectionFails = false;

    static NullHardware Standard();
};

// The table that the next device inspection and set-up read (Standard until one is set).
// Main thread only, and not while a device runs.
void SetNullHardware(const NullHardware& hardware);
const NullHardware& GetNullHardware();
}  // namespace pm
