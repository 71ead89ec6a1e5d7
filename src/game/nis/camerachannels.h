#pragma once

// The channels a cinematic camera shows, in display order: the transform's position and
// rotation axes, then the lens. Each row names where its value lives, so the camera streams
// find the controller behind a row without matching texts.

#include <cstdint>
#include <span>

namespace NIS
{
enum class CameraChannelKind : int32_t
{
    Group,      // a heading over the rows of its group
    Value,      // one float controller
    Separator,  // an unnamed divider
};

enum CameraChannelGroup : int32_t
{
    kCameraGroupNone = -1,
    kCameraGroupTranslation = 0,  // index: sub-controller of the position controller
    kCameraGroupRotation = 1,     // index: sub-controller of the rotation controller
    kCameraGroupLens = 2,         // index: controller slot of the camera stream info
};

struct CameraChannelDescriptor
{
    const char* name;  // empty for a separator
    CameraChannelKind kind;
    int32_t group;
    int32_t index;  // -1 for headings and separators
};

// "Translation", "X", "Y", "Z", separator, "Rotation", "X", "Y", "Z", separator, "FoV",
// "Near Clip Plane", "Far Clip Plane".
std::span<const CameraChannelDescriptor> GetCameraChannels();
}  // namespace NIS
