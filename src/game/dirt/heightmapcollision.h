#pragma once

// The ray walk of the height collision: samplers that read heights of a field, cell testers
// that decide whether a ray meets the surface inside one cell, and WalkCells, which visits the
// cells of a centred grid that a ray crosses, in order, until a tester reports a hit.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/dirt/heightfielddata.h"
#include "game/dirt/terraingrid.h"

namespace Dirt
{
class HeightFieldInterface;
class WaterHeights;

namespace HeightMapCollision
{
class HeightSampler
{
public:
    virtual ~HeightSampler();
    // The sample must lie inside the field.
    virtual float GetHeightAt(int32_t column, int32_t row) const = 0;
};

class HeightFieldSampler final : public HeightSampler
{
public:
    explicit HeightFieldSampler(const HeightFieldData* data) : m_data(data) {}
    float GetHeightAt(int32_t column, int32_t row) const override;

private:
    const HeightFieldData* m_data;
};

class HeightFieldInterfaceSampler final : public HeightSampler
{
public:
    explicit HeightFieldInterfaceSampler(const HeightFieldInterface* field) : m_field(field) {}
    float GetHeightAt(int32_t column, int32_t row) const override;

private:
    const HeightFieldInterface* m_field;
};

// Reads the field offset by (column offset, row offset).
class HeightFieldInterfaceSubRectSampler final : public HeightSampler
{
public:
    HeightFieldInterfaceSubRectSampler(const HeightFieldInterface* field, int32_t columnOffset,
                                       int32_t rowOffset)
        : m_field(field), m_columnOffset(columnOffset), m_rowOffset(rowOffset)
    {
    }
    float GetHeightAt(int32_t column, int32_t row) const override;

private:
    const HeightFieldInterface* m_field;
    int32_t m_columnOffset;
    int32_t m_rowOffset;
};

// Decides whether the ray meets the surface in one cell of a grid of `columns` x `rows`
// cells of `cellSize`; [yLow, yHigh] is the ray's height range inside the cell.
class CellIntersecter
{
public:
    virtual ~CellIntersecter();
    virtual bool TestCell(int32_t columns, int32_t rows, float cellSize,
                          const Math::Vector3f& origin, const Math::Vector3f& direction,
                          int32_t column, int32_t row, float yLow, float yHigh) = 0;
};

// One sample cell of a field of `columns` x `rows` samples, centred on the origin (half
// extents halfX, halfZ): its two triangles, each enlarged by 0.01 outward and hit only from
// above. Keeps the hit point and the hit triangle's unit normal.
class HeightMapPred final : public CellIntersecter
{
public:
    HeightMapPred(const HeightSampler* sampler, float halfX, float halfZ)
        : m_sampler(sampler), m_halfX(halfX), m_halfZ(halfZ)
    {
    }
    bool TestCell(int32_t columns, int32_t rows, float cellSize, const Math::Vector3f& origin,
                  const Math::Vector3f& direction, int32_t column, int32_t row, float yLow,
                  float yHigh) override;

    const Math::Vector3f& GetHit() const { return m_hit; }
    const Math::Vector3f& GetNormal() const { return m_normal; }

private:
    const HeightSampler* m_sampler;
    float m_halfX;
    float m_halfZ;
    Math::Vector3f m_hit{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_normal{0.0f, 1.0f, 0.0f};
};

// One chunk of the terrain grid: skipped by its height bounds when water is included, else
// its water field (when included and present) and its ground samples are walked; ground wins
// unless the water hit is strictly nearer to the ray origin. Keeps hit, normal and surface.
class TChunkCellIntersecter final : public CellIntersecter
{
public:
    // `includeWater` counts only when `water` is not null.
    TChunkCellIntersecter(const TerrainGrid* grid, const ChunkHeightBoundsArray* bounds,
                          float tolerance, const HeightFieldInterface* field,
                          const WaterHeights* water, bool includeWater);
    bool TestCell(int32_t columns, int32_t rows, float cellSize, const Math::Vector3f& origin,
                  const Math::Vector3f& direction, int32_t column, int32_t row, float yLow,
                  float yHigh) override;

    const Math::Vector3f& GetHit() const { return m_hit; }
    const Math::Vector3f& GetNormal() const { return m_normal; }
    int32_t GetSurface() const { return m_surface; }
    // The terrain's half extents.
    float GetHalfX() const { return m_halfX; }
    float GetHalfZ() const { return m_halfZ; }

private:
    const TerrainGrid* m_grid;
    const ChunkHeightBoundsArray* m_bounds;
    float m_tolerance;
    const HeightFieldInterface* m_field;
    const WaterHeights* m_water;
    bool m_includeWater;
    Math::Vector3f m_hit{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_normal{0.0f, 1.0f, 0.0f};
    int32_t m_surface = 0;
    float m_halfX;
    float m_halfZ;
};

// A grid of `columns` x `rows` square cells of `cellSize` centred on the origin. A
// sample-centred grid counts samples: its extents are those of the samples, and cell (f, g)
// lies between samples f and f + 1, g and g + 1.
struct WalkGrid
{
    int32_t columns = 0;
    int32_t rows = 0;
    float cellSize = 1.0f;
    bool sampleCentred = false;
};

// Visits the cells the ray (origin + t x direction, t >= 0, unlimited) crosses, nearest
// first, and stops at the first whose test reports a hit (true). A nearly vertical ray tests
// only the cell under its origin with an unlimited height range. A ray with NaN or infinite
// components, or one that misses the grid, reports no hit.
bool WalkCells(const WalkGrid& grid, const Math::Vector3f& origin, const Math::Vector3f& direction,
               CellIntersecter& tester);
}  // namespace HeightMapCollision
}  // namespace Dirt
