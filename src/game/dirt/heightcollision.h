#pragma once

// Every height, normal, water height and ray hit the simulation asks of the ground, in single
// precision in a fixed order of operations, so that every machine computes the same bits.
//
// Heights between samples are interpolated over two triangles per cell, split along the
// diagonal from (column, row) to (column + 1, row + 1). Sample (W / 2, H / 2) (integer
// division) lies at the origin. A position before the near edge (or NaN) answers 0 with the
// normal (0, 1, 0); a position on or past the far edge answers as the field's last cell.
// Rays walk the chunk grid, skip chunks by their height bounds when water is asked for, and
// test the two triangles of each sample cell they cross; rays from below pass through.

#include <cstdint>
#include <vector>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "game/dirt/heightfielddata.h"
#include "game/dirt/terraingrid.h"

namespace Dirt
{
class HeightFieldInterface;
class WaterHeights;

// A grid of floats, row-major.
struct FloatGrid
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<float> values;  // column + row x width
};

// Surface kinds of a ray hit.
constexpr int32_t kSurfaceNone = 0;
constexpr int32_t kSurfaceGround = 1;
constexpr int32_t kSurfaceWater = 2;

class HeightCollisionInterface
{
public:
    virtual ~HeightCollisionInterface();

    // The height field's samples.
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    // Never hits.
    virtual bool IntersectSphere(const Math::Spheref& sphere, Math::Vector3f& hit,
                                 Math::Vector3f& normal, int32_t& surface) const = 0;
    // The first hit along the ray (its direction's length does not limit it): point, flat
    // triangle normal and surface kind. Water only when asked and present; ground wins ties.
    virtual bool IntersectRay(const Math::Vector3f& origin, const Math::Vector3f& direction,
                              bool includeWater, Math::Vector3f& hit, Math::Vector3f& normal,
                              int32_t& surface) const = 0;
    // The stored height; the sample must lie inside the field.
    virtual float GetSampleHeight(const SampleCoord& sample) const = 0;
    virtual float GetGroundHeight(const GroundPoint& point) const = 0;
    // Both give the interpolated height and unit normal.
    virtual float GetGroundHeightNormal(const GroundPoint& point, Math::Vector3f& normal) const = 0;
    virtual float GetGroundHeightAndNormal(const GroundPoint& point,
                                           Math::Vector3f& normal) const = 0;
    // The water height of the sample below and left, no interpolation; 0 without water.
    virtual float GetWaterHeight(const GroundPoint& point) const = 0;
    // Inside the terrain and above the ground there.
    virtual bool IsPointAbove(const Math::Vector3f& point) const = 0;
    // The heights of an inclusive rectangle of samples, rows outer; a rectangle not wholly
    // inside the field gives an empty grid.
    virtual void CopyHeights(const SampleRect& rect, FloatGrid& out) const = 0;
};

class HeightCollisionImp final : public HeightCollisionInterface
{
public:
    // Over the terrain's grid, chunk height bounds and current height field, none owned;
    // water heights are given separately (none at first).
    HeightCollisionImp(const TerrainGrid* grid, const ChunkHeightBoundsArray* bounds,
                       const HeightFieldInterface* field);
    HeightCollisionImp(const HeightCollisionImp&) = delete;
    HeightCollisionImp& operator=(const HeightCollisionImp&) = delete;

    void SetWaterHeights(const WaterHeights* water) { m_water = water; }
    // Margin added on both sides of every chunk height range by the ray walk (0 at first).
    void SetBoundsTolerance(float tolerance) { m_tolerance = tolerance; }

    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    bool IntersectSphere(const Math::Spheref& sphere, Math::Vector3f& hit, Math::Vector3f& normal,
                         int32_t& surface) const override;
    bool IntersectRay(const Math::Vector3f& origin, const Math::Vector3f& direction,
                      bool includeWater, Math::Vector3f& hit, Math::Vector3f& normal,
                      int32_t& surface) const override;
    float GetSampleHeight(const SampleCoord& sample) const override;
    float GetGroundHeight(const GroundPoint& point) const override;
    float GetGroundHeightNormal(const GroundPoint& point, Math::Vector3f& normal) const override;
    float GetGroundHeightAndNormal(const GroundPoint& point, Math::Vector3f& normal) const override;
    float GetWaterHeight(const GroundPoint& point) const override;
    bool IsPointAbove(const Math::Vector3f& point) const override;
    void CopyHeights(const SampleRect& rect, FloatGrid& out) const override;

    // The height field's layout; the field keeps its size and spacing for its whole life.
    struct FieldLayout
    {
        int32_t width;
        int32_t height;
        int32_t halfWidth;  // the sample at the origin
        int32_t halfHeight;
        float inverse;  // 1 / spacing
    };

private:
    static FieldLayout MakeLayout(const HeightFieldInterface& field);
    // The interpolated height, and the unit normal when asked.
    float HeightAndNormal(const GroundPoint& point, Math::Vector3f* normal) const;
    float HeightAndNormalThroughField(const GroundPoint& point, Math::Vector3f* normal) const;

    const TerrainGrid* m_grid;
    const ChunkHeightBoundsArray* m_bounds;
    float m_tolerance = 0.0f;
    const HeightFieldInterface* m_field;
    // The field's own data, read directly when present, and its layout, which never changes.
    const HeightFieldData* m_data;
    FieldLayout m_layout;
    const WaterHeights* m_water = nullptr;
};
}  // namespace Dirt
