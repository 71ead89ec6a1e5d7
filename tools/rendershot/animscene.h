#pragma once

// The "anim" scene of rendershot, shared with its picture test: the sample soldier
// (art/troops/soldier, made by modelmake from data/modelmake/soldier.lua) walking on the spot,
// seen from its right side. Its motion tree plays "walk" ("speed" set to walk, the walk node
// started without a fade); the instance is advanced frame by frame at 30 frames a second and
// three frames are drawn: 0, 15 and 30 (0, 0.5 and 1 s of the walk). Before each is drawn the
// bone matrices the instance wrote are checked against the pose chained from the key frames of
// the model's description.
//
// World (left-handed): y up, the soldier stands on y = 0 at the origin facing +z; its right
// side (-x) faces the camera, the sun shines on that side.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/math/vector.h"
#include "rendershot/rendershotscene.h"
#include "rendershot/scenecamera.h"

namespace rendershot::anim
{
inline constexpr const char* kModelName = "art\\troops\\soldier";
// The model in the description file (data/modelmake/soldier.lua).
inline constexpr const char* kDescriptionFile = "soldier.lua";
inline constexpr const char* kDescriptionModel = "art/troops/soldier";
inline constexpr const char* kAnimation = "walk";
inline constexpr const char* kWalkNode = "rifle|walk";
inline constexpr const char* kSpeedVariable = "speed";
inline constexpr float kWalkSpeed = 1.0f;
inline constexpr const char* kMarker = "hand_r";
// The seed of the motion tree's and the markers' random generators.
inline constexpr uint32_t kSeed = 60;

inline constexpr int32_t kFramesPerSecond = 30;
inline constexpr std::array<int32_t, 3> kPictureFrames = {0, 15, 30};
// How far an element of a bone matrix may lie from the description's pose.
inline constexpr float kBoneTolerance = 1e-5f;

inline constexpr uint32_t kSkyColour = 0xFF8CB4DCu;
// The sun: the direction its light travels (not unit length) and its colour; the ambient light
// as the first spherical-harmonic coefficient.
inline constexpr Math::Vector3f kSunTravel = {1.0f, -0.8f, -0.4f};
inline constexpr Math::Vector4f kSunColour = {0.8f, 0.78f, 0.72f, 1.0f};
inline constexpr Math::Vector3f kAmbient = {1.2f, 1.2f, 1.3f};

inline constexpr SceneCamera kCamera = {
    {-5.0f, 1.4f, 2.0f}, {0.0f, 1.0f, 0.1f}, 30.0f, 0.5f, 100.0f};

// The time of a frame in seconds.
inline float FrameTime(int32_t frame)
{
    return static_cast<float>(frame) / static_cast<float>(kFramesPerSecond);
}
// "render_anim_f15.png".
inline std::string PictureName(int32_t frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "render_anim_f%02d.png", static_cast<int>(frame));
    return name;
}
}  // namespace rendershot::anim
