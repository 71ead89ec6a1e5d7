#pragma once

// A coarse, smoothed height field of the terrain that the gameplay camera glides over: the
// terrain sampled every 4 world units, every peak widened by a maximum filter, then softened
// by a mean filter, so that the camera neither dips into valleys nor jerks over small bumps.
// Sample (column c, row r) lies at x = minX + (maxX - minX) c / (width - 1), z likewise; the
// lookup scales by width and height (not width - 1), so the last column and row answer 0.
// Written when the world is set up or loaded, or when a script rebuilds it; read otherwise.
// Saved as its own "CMSH" chunk (layout in docs/formats/cameraheightmesh.md).

#include <cstdint>
#include <vector>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"

class CollisionSystem;
class SimTerrain;

namespace fs
{
class Chunky;
}

class CameraHeightMesh
{
public:
    static constexpr float kSampleSpacing = 4.0f;
    static constexpr float kDefaultRadius = 30.0f;
    static constexpr float kDefaultInnerRadius = 0.0f;
    // No more samples than this along an axis (a bigger terrain or a bigger saved grid is
    // refused); 8192 x 4 units is far beyond any map.
    static constexpr int32_t kMaxSamples = 8192;

    // Samples the terrain's surface heights over its extent (world width by length; through
    // the collision system when given, with its walkable surfaces), then a maximum filter of
    // radius (radius - innerRadius) and a mean filter of radius `radius`.
    void Build(const SimTerrain& terrain, const CollisionSystem* collision, float radius,
               float innerRadius);

    // Bilinear height plus offset; 0 outside the grid (and for an empty mesh).
    float GetHeight(float x, float z, float offset = 0.0f) const;
    // Where the segment from a to b crosses the surface (16 bisection steps, the result on
    // the surface); false when both ends lie on the same side.
    bool IntersectSegment(const Math::Vector3f& a, const Math::Vector3f& b,
                          Math::Vector3f& out) const;
    // `to` when it lies on the surface or the ray from it along `direction` meets the
    // surface nowhere inside the bounds; else that meeting point.
    Math::Vector3f ClampToSurface(const Math::Vector3f& direction, const Math::Vector3f& to) const;

    // Draws the grid's lines into the debug-render channel "camera_mesh" in 0xFFFF0000: for
    // every row the lines between neighbouring samples along x, then for every column those
    // along z.
    void DebugDraw() const;

    // Load replaces the mesh only when the chunk reads whole; damage throws the chunk or
    // stream exception and leaves it as it was.
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);

    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeightCount() const { return m_height; }
    float GetSample(int32_t column, int32_t row) const;
    const Math::AABBf& GetBounds() const { return m_bounds; }

    // The offsets (column, row) of a disc of radius R world units over samples 4 units apart.
    static std::vector<std::pair<int32_t, int32_t>> DiscOffsets(float radius);

private:
    bool Above(const Math::Vector3f& p) const;  // the surface is above the point
    void UpdateHeightBounds();

    std::vector<float> m_heights;  // row-major
    int32_t m_width = 0;
    int32_t m_height = 0;
    Math::AABBf m_bounds;
};
