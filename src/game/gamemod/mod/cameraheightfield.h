#pragma once

// The coarse height field the gameplay camera walks on: the terrain height every kSpacing
// metres over the world's bounds, read from the collision system. Main thread (the camera);
// built when the terrain is set and rebuilt on request.

#include <cstdint>
#include <vector>

#include "engine/corvane/collision/simterrain.h"
#include "engine/math/vector.h"

class CollisionSystem;

class CameraHeightField
{
public:
    static constexpr float kSpacing = 4.0f;
    // Halvings of a crossing search between the ends of a segment.
    static constexpr int kCrossingHalvings = 16;

    CameraHeightField() = default;

    // Samples the terrain over width x length metres centred on the origin (at least 2 x 2
    // samples).
    void Generate(const CollisionSystem& collision, float width, float length);
    bool IsEmpty() const { return m_heights.empty(); }
    int32_t GetColumns() const { return m_columns; }
    int32_t GetRows() const { return m_rows; }
    // The grid as the terrain's debug overlay draws it (valid until the next Generate).
    SimTerrainDebugOverlaySource GetDebugGrid() const;

    // The grid height at (x, z) interpolated bilinearly, plus `offset`; 0 outside the grid.
    float HeightAt(float x, float z, float offset = 0.0f) const;
    // True with the point where the segment crosses the field, false when both ends lie on the
    // same side of it.
    bool FindCrossing(const Math::Vector3f& start, const Math::Vector3f& end,
                      Math::Vector3f& crossing) const;
    // Where the line from `point` along `direction` meets the field; `point` itself when it
    // lies on the field already or the line never meets it inside the grid.
    Math::Vector3f ProjectAlong(const Math::Vector3f& direction, const Math::Vector3f& point) const;

private:
    bool IsInside(float x, float z) const;
    // Height of the point above the field (negative below).
    float Above(const Math::Vector3f& point) const;

    int32_t m_columns = 0;
    int32_t m_rows = 0;
    float m_minX = 0.0f;
    float m_minZ = 0.0f;
    std::vector<float> m_heights;  // row-major, m_columns per row
};
