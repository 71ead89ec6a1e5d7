#pragma once

// The ground as the simulation core sees it. The core holds the world's terrain through
// `SimTerrain` (heights, normals, water, rays, deformation, play area); the physics glue samples
// the same object through `Havok::HavokSimTerrain`. The game implements both (the terrain of
// src/game/dirt); the core owns nothing of it.
//
// Positions are world x and z with y up; the terrain is centred on the world origin. Every
// simulation query is a pure function of the loaded (and deformed) heights in single precision,
// so every machine answers alike. Outside the height field the ground is at 0 with the normal
// (0, 1, 0), and there is no water.

#include <cstdint>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"

namespace Havok
{
// A plain height grid: heights[x + z * samplesX]; heights null when the terrain keeps none.
struct HeightGrid
{
    const float* heights = nullptr;
    int32_t samplesX = 0;
    int32_t samplesZ = 0;
};

// What the physics glue samples when it builds its terrain shape.
class HavokSimTerrain
{
public:
    virtual ~HavokSimTerrain();

    // World distance between neighbouring height samples.
    virtual float GetSampleSpacing() const = 0;
    // Ground height and unit normal at (x, z).
    virtual float GetHeightAndNormal(float x, float z, Math::Vector3f& normal) const = 0;
    // Spacing x (samples - 1) along x and along z.
    virtual float GetWorldWidth() const = 0;
    virtual float GetWorldLength() const = 0;
    virtual HeightGrid GetHeightFieldData() const = 0;
};
}  // namespace Havok

class SimTerrainDeformationInterface;

// The height grid a terrain draws as its debug overlay: columns x rows heights, row-major,
// spread evenly over the box's x and z (the world's camera height mesh).
struct SimTerrainDebugOverlaySource
{
    const float* heights = nullptr;
    uint32_t columns = 0;
    uint32_t rows = 0;
    Math::AABBf box;
};

// The answer of a ray query as one record: surface 0 when the ray missed.
struct SimTerrainRayResult
{
    int32_t surface = 1;
    Math::Vector3f hit{0.0f, 0.0f, 0.0f};
    Math::Vector3f normal{0.0f, 1.0f, 0.0f};
};

class SimTerrain : public Havok::HavokSimTerrain
{
public:
    // Surface kinds of the surface queries and ray hits.
    enum SurfaceKind : int32_t
    {
        SK_None = 0,
        SK_Ground = 1,
        SK_Water = 2,
    };

    // The deformation that changes the heights inside the simulation step.
    virtual SimTerrainDeformationInterface* GetDeformation() = 0;
    // The presentation's regular work (bounds, meshes, light); the simulation core never calls
    // it, so nothing it does can reach the simulation's state.
    virtual void Update() = 0;

    // Ground height, no water.
    virtual float GetHeight(float x, float z) const = 0;
    // The ground against the water there: the water answers (normal straight up, surface
    // SK_Water) only where it stands strictly higher than the ground; else the ground with its
    // normal (SK_Ground). `surface` may be null.
    virtual float GetSurfaceHeight(float x, float z, Math::Vector3f& normal,
                                   int32_t* surface) const = 0;
    virtual float GetSurfaceHeight(float x, float z, Math::Vector3f& normal) const = 0;
    virtual float GetSurfaceHeight(float x, float z, int32_t* surface) const = 0;
    virtual float GetSurfaceHeight(float x, float z) const = 0;
    // Ground height at the origin.
    virtual float GetCentreHeight() const = 0;
    // The water height of the sample below and left of (x, z); 0 where there is no water.
    virtual float GetWaterHeight(float x, float z) const = 0;
    // The highest sample strictly inside the circle (no interpolation, no water); a radius of 0
    // or less answers GetHeight.
    virtual float GetMaxHeight(float x, float z, float radius) const = 0;
    // The play area: a rectangle of width (x) by length (z) centred on the origin.
    virtual float GetPlayWidth() const = 0;
    virtual float GetPlayLength() const = 0;
    // Ground height and unit normal.
    virtual float GetHeightNormal(float x, float z, Math::Vector3f& normal) const = 0;
    // The box of the ground and water heights over the terrain.
    virtual void GetBounds(Math::AABBf& bounds) const = 0;
    // SK_Water where the water stands strictly higher than the ground, else SK_Ground.
    virtual int32_t GetSurfaceKind(float x, float z) const = 0;

    // Sphere queries never hit.
    virtual bool IntersectSphere(const Math::Spheref& sphere, Math::Vector3f& hit,
                                 Math::Vector3f& normal, int32_t* surface, bool includeWater,
                                 float maxDistanceSquared) const = 0;
    // The first point where the ray from `origin` along `direction` (any length; it goes on
    // until it leaves the terrain) meets the ground, or the water when asked. A hit farther
    // than maxDistanceSquared (when that is positive) answers false but keeps the outputs.
    virtual bool IntersectRay(const Math::Vector3f& origin, const Math::Vector3f& direction,
                              Math::Vector3f& hit, Math::Vector3f& normal, int32_t* surface,
                              bool includeWater, float maxDistanceSquared) const = 0;
    // The same query as a record: its surface is SK_None after a miss (and set after a hit
    // beyond the distance).
    virtual SimTerrainRayResult IntersectRay(const Math::Vector3f& origin,
                                             const Math::Vector3f& direction, bool includeWater,
                                             float maxDistanceSquared) const = 0;
    // The point lies over the terrain's extent and above the ground there.
    virtual bool IsPointAboveGround(const Math::Vector3f& point) const = 0;

    // Debug overlay: the grid drawn when the overlay is on (not owned).
    virtual void SetDebugOverlaySource(const SimTerrainDebugOverlaySource* source) = 0;
    virtual void SetDebugOverlay(bool on) = 0;
    virtual bool GetDebugOverlay() const = 0;
};
