#pragma once

// The "occlusion" and "teamcolour" scenes of rendershot: the sample field bunker and raiders
// (their animator blueprints and the models the build makes) drawn by the game's world view
// under a sun, seen from the bunker's south side, a little above it.
//
// "occlusion": three raiders stand behind the bunker, out of sight, with the unit occlusion
// settings "self", "ally" and "enemy" (the "unit_occlusion" command), and a fourth in the open
// with "enemy". Where each hidden raider is, the bunker's wall shows half the class colour over
// the wall as drawn with the occlusion "off"; the raider in the open keeps its own look.
//
// "teamcolour": two raiders side by side recoloured by "set_team_colour", the left one with a
// blue primary colour, the right one with a green one; each shows its primary colour's hue.
//
// World (left-handed): y up, the bunker stands 6 x 4 x 6 about the origin.

#include <array>
#include <cmath>
#include <cstdint>

#include "engine/math/camera.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "rendershot/rendershotscene.h"

namespace rendershot::occlusion
{
inline constexpr const char* kBunker = "art\\races\\vendrake\\structures\\ember_bunker";
inline constexpr const char* kRaider = "art\\races\\vendrake\\troops\\cinder_raider";
inline constexpr Math::Vector3f kEye{0.0f, 3.0f, -14.0f};
inline constexpr Math::Vector3f kTarget{0.0f, 1.5f, 0.0f};
inline constexpr float kFarDistance = 100.0f;
// The sun's heading and pitch in degrees.
inline constexpr float kSunHeading = 210.0f;
inline constexpr float kSunPitch = 40.0f;
// The scenes' camera at kEye looking at kTarget, y up, over the whole picture.
inline Math::Camera MakeCamera()
{
    const auto normalised = [](const Math::Vector3f& v)
    {
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return Math::Vector3f{v.x / length, v.y / length, v.z / length};
    };
    const Math::Vector3f z = normalised(kTarget - kEye);
    const Math::Vector3f x = normalised(Math::Cross({0.0f, 1.0f, 0.0f}, z));
    const Math::Vector3f y = Math::Cross(z, x);
    Math::Matrix4f transform;
    transform.SetRow3(0, x);
    transform.SetRow3(1, y);
    transform.SetRow3(2, z);
    transform.SetRow3(3, kEye);
    Math::Camera camera;
    camera.SetAspect(static_cast<float>(kHeight) / static_cast<float>(kWidth));
    camera.SetNearFarDistances(1.0f, kFarDistance);
    camera.SetTransform(transform);
    camera.Update();
    return camera;
}
// The pixel (column, row from the picture's top) a world point lands on; false off the picture
// or behind the camera.
inline bool PixelOf(const Math::Camera& camera, const Math::Vector3f& world, int32_t& column,
                    int32_t& row)
{
    float scale = 0.0f;
    if (camera.ProjectToClip(world, scale).w <= 0.0f)
    {
        return false;
    }
    const Math::Vector2f screen = camera.WorldToScreen(world);
    column = static_cast<int32_t>(screen.x * static_cast<float>(kWidth));
    row = static_cast<int32_t>(screen.y * static_cast<float>(kHeight));
    return column >= 0 && column < kWidth && row >= 0 && row < kHeight;
}
// A point on the bunker's south wall with no raider behind it.
inline constexpr Math::Vector3f kBareWall{-2.5f, 3.2f, -3.0f};

// The height of a raider's chest above its feet: where its pixels are read.
inline constexpr float kChest = 0.9f;

// The occlusion classes' colours (self, ally, enemy) as the world view's stencil passes tint
// the building, and the tolerance of a channel over the half-and-half mix.
inline constexpr std::array<uint32_t, 3> kClassColours = {0xFF40E040u, 0xFF40A0FFu, 0xFFFF4030u};
inline constexpr int32_t kChannelTolerance = 12;

struct HiddenRaider
{
    const char* mode;  // the "unit_occlusion" setting
    Math::Vector3f at;
};
inline constexpr std::array<HiddenRaider, 3> kHidden = {
    {{"self", {-1.8f, 0.0f, 6.0f}}, {"ally", {0.0f, 0.0f, 6.0f}}, {"enemy", {1.8f, 0.0f, 6.0f}}}};
inline constexpr Math::Vector3f kOpen{-5.0f, 0.0f, 0.0f};

struct Recoloured
{
    const char* primary;  // "set_team_colour"'s first colour, 0xRRGGBBAA
    float r, g, b;
    Math::Vector3f at;
};
inline constexpr std::array<Recoloured, 2> kRecoloured = {
    {{"0x2040E0FF", 0x20, 0x40, 0xE0, {-1.5f, 0.0f, 0.0f}},
     {"0x20C040FF", 0x20, 0xC0, 0x40, {1.5f, 0.0f, 0.0f}}}};
// How far a recoloured raider's hue may lie from its primary colour's, in degrees.
inline constexpr float kHueTolerance = 20.0f;
}  // namespace rendershot::occlusion
