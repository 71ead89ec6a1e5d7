#pragma once

// The records that the render device and its callers exchange: device list entries, display
// modes, the mode to set, the capability report and the frame statistics.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pm
{
// One display mode a device offers.
struct DisplayMode
{
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bitsPerPixel = 0;
};

// (name, value) pairs that the device inspection fills and the set-up takes.
using DeviceOptionList = std::vector<std::pair<std::string, std::string>>;

// An entry of the device list.
struct DeviceInfo
{
    std::string name;
    std::string description;
    std::vector<DisplayMode> modes;
    int32_t maxAntiAliasing = 0;  // highest anti-aliasing level
};

// What the device can carry. The capability levels and the feature flags are the renderer's
// own scale; callers only compare them.
struct DeviceCaps
{
    std::string deviceName;
    int32_t videoMemoryMB = 0;
    int32_t capabilityLevelA = 0;
    int32_t capabilityLevelB = 0;
    uint32_t featureFlags = 0;
};

// Surface flags of a mode: bits 0 to 3, all of which the program sets.
inline constexpr uint8_t kSurfaceFlagsAll = 0x0F;
// Display flags of a mode.
inline constexpr uint8_t kDisplayWindowed = 0x01;
inline constexpr uint8_t kDisplayVSync = 0x02;

// The mode to set: in full screen one of the device's modes with its bits per pixel; in a
// window any size of at least 1 x 1 (bits per pixel 0: the desktop's).
struct ModeSettings
{
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t antiAliasing = 0;
    uint8_t surfaceFlags = 0;
    uint8_t displayFlags = 0;
    // Display intervals a second under vertical sync; 0 or less for the usual 60.
    int32_t refreshRate = 0;

    bool IsWindowed() const { return (displayFlags & kDisplayWindowed) != 0; }
    bool IsVSync() const { return (displayFlags & kDisplayVSync) != 0; }
};

inline constexpr int32_t kDefaultRefreshRate = 60;

// What to clear at the start of a frame.
inline constexpr uint32_t kClearColour = 0x1;
inline constexpr uint32_t kClearDepth = 0x2;
inline constexpr uint32_t kClearStencil = 0x4;

// A clear of the frame, as given: what (kClear... bits), colour (0xAARRGGBB), depth, stencil.
struct ClearValues
{
    uint32_t what = 0;
    uint32_t colour = 0;
    float depth = 0.0f;
    uint32_t stencil = 0;
};

// Per-frame drawing figures.
struct RenderStats
{
    int32_t triangles = 0;
    int32_t textureChanges = 0;
    int32_t vertices = 0;
    int32_t dynamicVertices = 0;
    int32_t skinnedVertices = 0;
};

// How often the device was asked to do the work that draws nothing on the null device.
struct DeviceCallCounts
{
    int32_t scenes = 0;
    int32_t clears = 0;
    int32_t presents = 0;
    int32_t failedPresents = 0;
    int32_t recoveries = 0;
    int32_t refreshes = 0;
    int32_t preparations = 0;
    int32_t modeChanges = 0;
    // Presents that waited for the next display interval (vertical sync).
    int32_t vsyncWaits = 0;
};
}  // namespace pm
