/*
 * Supplies the fixed table of camera rows as a span over constant static storage, which stays
 * valid after the call and needs no copy.
 */
#include "game/nis/camerachannels.h"

#include <array>

namespace NIS
{
std::span<const CameraChannelDescriptor> GetCameraChannels()
{
    using enum CameraChannelKind;
    // X, Y and Z occur twice, so a row is identified by group and index, not by name. The size is
    // spelled out: adding a row means raising 13 as well.
    static constexpr std::array<CameraChannelDescriptor, 13> table = {{
        {"Translation", Group, kCameraGroupTranslation, -1},
        {"X", Value, kCameraGroupTranslation, 0},
        {"Y", Value, kCameraGroupTranslation, 1},
        {"Z", Value, kCameraGroupTranslation, 2},
        {"", Separator, kCameraGroupNone, -1},
        {"Rotation", Group, kCameraGroupRotation, -1},
        {"X", Value, kCameraGroupRotation, 0},
        {"Y", Value, kCameraGroupRotation, 1},
        {"Z", Value, kCameraGroupRotation, 2},
        {"", Separator, kCameraGroupNone, -1},
        {"FoV", Value, kCameraGroupLens, 1},
        {"Near Clip Plane", Value, kCameraGroupLens, 2},
        {"Far Clip Plane", Value, kCameraGroupLens, 3},
    }};
    return table;
}
}  // namespace NIS
