#pragma once

// The "model" scene of rendershot, shared with its picture test: the building block, the crate
// standing in front of it and the default model given for a name that has no file, lit by a
// sun, a red and a blue point light and an ambient light, seen from the front, the +x side
// and above under a clear sky. Where each model stands is given as the world box it fills; the
// scene moves each model so that the centre of its bounding box lands on its box's centre.
//
// World (left-handed): y up, the block's front wall faces +z (towards the camera), its right
// wall +x, which the picture shows on the block's left, as the camera looks towards -z. The
// sun shines from behind that wall: the right wall and the roof face it, the front wall faces
// away. Both point lights stand half a unit in front of the front wall.

#include <array>
#include <cmath>
#include <cstdint>

#include "engine/math/vector.h"
#include "rendershot/rendershotscene.h"
#include "rendershot/scenecamera.h"

namespace rendershot::model
{
inline constexpr uint32_t kSkyColour = 0xFF8CB4DCu;
// Rows from the top that nothing reaches: the sky keeps its clear colour there.
inline constexpr int32_t kSkyRows = 140;

// A model of the scene and the world box it fills (centre and half extents).
struct Placement
{
    const char* name;
    Math::Vector3f centre;
    Math::Vector3f halfExtents;
};
inline constexpr int32_t kBlock = 0;
inline constexpr int32_t kCrate = 1;
inline constexpr int32_t kMissing = 2;
inline constexpr std::array<Placement, 3> kPlacements = {{
    {"art\\props\\building_block", {0.0f, 1.5f, 0.0f}, {2.0f, 1.5f, 2.0f}},
    {"art\\props\\crate", {0.6f, 0.5f, 3.2f}, {0.5f, 0.5f, 0.5f}},
    {"art\\nothing", {-4.0f, 0.5f, 1.2f}, {0.5f, 0.5f, 0.5f}},
}};

// The camera: where it stands, the point it looks at and its vertical field of view.
inline constexpr Math::Vector3f kEye = {4.5f, 4.0f, 11.0f};
inline constexpr Math::Vector3f kTarget = {-0.6f, 1.3f, 0.5f};
inline constexpr float kFieldOfViewDegrees = 34.0f;
inline constexpr float kNear = 0.5f;
inline constexpr float kFar = 100.0f;

// The sun: the direction its light travels (not unit length) and its colour; the ambient light
// as the first spherical-harmonic coefficient (the others are 0).
inline constexpr Math::Vector3f kSunTravel = {-1.0f, -0.8f, 0.35f};
inline constexpr Math::Vector4f kSunColour = {0.75f, 0.72f, 0.66f, 1.0f};
inline constexpr Math::Vector3f kAmbient = {1.3f, 1.3f, 1.4f};

// A point light and the point of the front wall it stands half a unit in front of.
struct PointLight
{
    Math::Vector3f wallPoint;
    Math::Vector4f colour;
};
inline constexpr float kLightStandOff = 0.5f;
inline constexpr std::array<PointLight, 2> kPointLights = {{
    {{-1.2f, 1.6f, 2.0f}, {1.0f, 0.1f, 0.05f, 1.0f}},  // red
    {{1.4f, 2.3f, 2.0f}, {0.1f, 0.3f, 2.4f, 1.0f}},    // blue, brighter: bricks reflect little blue
}};
inline Math::Vector3f LightPosition(const PointLight& light)
{
    return light.wallPoint + Math::Vector3f{0.0f, 0.0f, kLightStandOff};
}

// Points of the picture's surfaces that the test reads: on the right wall (sun-facing), on the
// front wall away from the lights and the crate (facing away), on the crate's face where it
// stands before the block's wall and where only sky is behind it, and on the wall beside it.
inline constexpr Math::Vector3f kSunWallPoint = {2.0f, 1.5f, 0.0f};
inline constexpr Math::Vector3f kShadedWallPoint = {-1.7f, 2.6f, 2.0f};
inline constexpr Math::Vector3f kCrateOverWallPoint = {0.45f, 0.85f, 3.7f};
inline constexpr Math::Vector3f kCrateOverSkyPoint = {0.6f, 0.2f, 3.7f};
inline constexpr Math::Vector3f kWallBesideCratePoint = {-0.6f, 0.6f, 2.0f};

// The picks: a world point on a model's visible surface (its pixel is where it projects) and
// the model the ray through that pixel must hit first.
struct Pick
{
    Math::Vector3f point;
    int32_t model;
};
inline constexpr std::array<Pick, 5> kPicks = {{
    {{-0.8f, 2.2f, 2.0f}, kBlock},    // front wall
    {{2.0f, 2.0f, -1.0f}, kBlock},    // right wall
    {{-0.5f, 3.0f, -0.5f}, kBlock},   // roof
    {{0.4f, 0.9f, 3.7f}, kCrate},     // crate, before the wall
    {{-4.0f, 0.5f, 1.7f}, kMissing},  // default model's front
}};
// The most a hit point may project away from its pixel's centre.
inline constexpr float kPickTolerancePixels = 1.0f;

// Rain splashes sampled over the block at this density.
inline constexpr float kSplashDensity = 2.0f;

// The camera as one value; the forwards below keep the scene's own names.
inline constexpr SceneCamera kCamera = {kEye, kTarget, kFieldOfViewDegrees, kNear, kFar};
inline CameraFrame MakeCameraFrame()
{
    return kCamera.Frame();
}
inline float ScaleY()
{
    return kCamera.ScaleY();
}
inline float ScaleX()
{
    return kCamera.ScaleX();
}
// Where a world point lands in the picture, in pixels from its top left (x, y), and its depth
// along the view.
inline Math::Vector3f Project(const Math::Vector3f& point)
{
    return kCamera.Project(point);
}
// The pixel a world point lands in (column, row).
inline std::array<int32_t, 2> PixelOf(const Math::Vector3f& point)
{
    return kCamera.PixelOf(point);
}
}  // namespace rendershot::model
