#include "game/dirt/heightmapcollision.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/math/rayclip.h"
#include "engine/math/scalar.h"
#include "game/dirt/heightcollision.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmanager.h"

namespace Dirt::HeightMapCollision
{
namespace
{
// How far each cell's triangles reach beyond it, so that a ray along a border between two
// cells (or along the grid's edge) still meets one of them.
constexpr float kCellOverlap = 0.01f;
// Below this length of its ground projection a ray counts as vertical.
constexpr float kVertical = 0.0001f;

bool IsFinite(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Half the extent of a grid of `count` cells (or samples, sample-centred) of `cellSize`.
float HalfExtent(int32_t count, float cellSize, bool sampleCentred)
{
    const float half = static_cast<float>(count) * cellSize * 0.5f;
    return sampleCentred ? half - cellSize * 0.5f : half;
}

float SquaredDistance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
}  // namespace

HeightSampler::~HeightSampler() = default;
CellIntersecter::~CellIntersecter() = default;

float HeightFieldSampler::GetHeightAt(int32_t column, int32_t row) const
{
    return m_data->heights[static_cast<size_t>(row) * m_data->width + static_cast<size_t>(column)];
}

float HeightFieldInterfaceSampler::GetHeightAt(int32_t column, int32_t row) const
{
    return m_field->GetHeightAt(column, row);
}

float HeightFieldInterfaceSubRectSampler::GetHeightAt(int32_t column, int32_t row) const
{
    return m_field->GetHeightAt(column + m_columnOffset, row + m_rowOffset);
}

bool HeightMapPred::TestCell(int32_t columns, int32_t rows, float cellSize,
                             const Math::Vector3f& origin, const Math::Vector3f& direction,
                             int32_t column, int32_t row, float yLow, float yHigh)
{
    if (column < 0 || row < 0 || column >= columns - 1 || row >= rows - 1)
    {
        return false;
    }
    const float h00 = m_sampler->GetHeightAt(column, row);
    const float h01 = m_sampler->GetHeightAt(column, row + 1);
    const float h11 = m_sampler->GetHeightAt(column + 1, row + 1);
    const float h10 = m_sampler->GetHeightAt(column + 1, row);
    const float highest = std::max(std::max(h00, h01), std::max(h11, h10));
    const float lowest = std::min(std::min(h00, h01), std::min(h11, h10));
    if (yLow > highest || yHigh < lowest)
    {
        return false;
    }
    const float x0 = static_cast<float>(column) * cellSize - m_halfX;
    const float z0 = static_cast<float>(row) * cellSize - m_halfZ;
    const float xLow = x0 - kCellOverlap;
    const float xHigh = x0 + cellSize + kCellOverlap;
    const float zLow = z0 - kCellOverlap;
    const float zHigh = z0 + cellSize + kCellOverlap;
    const Math::Vector3f p00{xLow, h00, zLow};
    const Math::Vector3f p01{xLow, h01, zHigh};
    const Math::Vector3f p11{xHigh, h11, zHigh};
    const Math::Vector3f p10{xHigh, h10, zLow};
    // Both triangles from p00, their edges ordered so that the normal points up.
    const Math::Vector3f edges[2][2] = {{p01 - p00, p11 - p00}, {p11 - p00, p10 - p00}};
    for (const auto& [u, w] : edges)
    {
        if (Math::IntersectRayTriangle(p00, u, w, origin, direction, m_hit))
        {
            m_normal = Math::TriangleUnitNormal(u, w);
            return true;
        }
    }
    return false;
}

TChunkCellIntersecter::TChunkCellIntersecter(const TerrainGrid* grid,
                                             const ChunkHeightBoundsArray* bounds, float tolerance,
                                             const HeightFieldInterface* field,
                                             const WaterHeights* water, bool includeWater)
    : m_grid(grid),
      m_bounds(bounds),
      m_tolerance(tolerance),
      m_field(field),
      m_water(water),
      m_includeWater(includeWater && water != nullptr),
      m_halfX(grid->spacing * static_cast<float>(grid->width - 1) * 0.5f),
      m_halfZ(grid->spacing * static_cast<float>(grid->height - 1) * 0.5f)
{
}

bool TChunkCellIntersecter::TestCell(int32_t /*columns*/, int32_t /*rows*/, float /*cellSize*/,
                                     const Math::Vector3f& origin, const Math::Vector3f& direction,
                                     int32_t column, int32_t row, float yLow, float yHigh)
{
    if (!m_grid->HasChunk(column, row))
    {
        return false;
    }
    if (m_includeWater && column < static_cast<int32_t>(m_bounds->GetColumns()) &&
        row < static_cast<int32_t>(m_bounds->GetRows()))
    {
        const ChunkHeightBounds& b = m_bounds->At(column, row);
        const float t = m_tolerance;
        const bool missesGround = yLow > b.groundMax + t || yHigh < b.groundMin - t;
        const bool missesWater = yLow > b.waterMax + t || yHigh < b.waterMin - t;
        if (missesGround && missesWater)
        {
            return false;
        }
    }
    bool waterHit = false;
    Math::Vector3f waterPoint;
    Math::Vector3f waterNormal;
    const HeightFieldData* waterField =
        m_includeWater ? m_water->GetWaterChunk(column, row) : nullptr;
    if (waterField != nullptr)
    {
        // The water field is centred on the chunk's centre.
        const WorldRect world = ChunkWorldRect(*m_grid, column, row);
        const Math::Vector3f centre{(world.minX + world.maxX) * 0.5f, 0.0f,
                                    (world.minZ + world.maxZ) * 0.5f};
        const int32_t w = static_cast<int32_t>(waterField->width);
        const int32_t h = static_cast<int32_t>(waterField->height);
        const float spacing = waterField->spacing;
        const HeightFieldSampler sampler(waterField);
        HeightMapPred pred(&sampler, HalfExtent(w, spacing, true), HalfExtent(h, spacing, true));
        if (WalkCells({w, h, spacing, true}, origin - centre, direction, pred))
        {
            waterHit = true;
            waterPoint = pred.GetHit() + centre;
            waterNormal = pred.GetNormal();
        }
    }

    // The chunk's samples, relative to their centre; a grid taller than wide has chunks that
    // reach past its last row, and only the samples inside the field are walked.
    const SampleRect& stored = m_grid->GetChunkRect(column, row);
    const SampleRect rect{
        stored.x0, std::min(stored.x1, static_cast<int32_t>(m_field->GetWidth()) - 1), stored.z0,
        std::min(stored.z1, static_cast<int32_t>(m_field->GetHeight()) - 1)};
    bool groundHit = false;
    Math::Vector3f groundPoint;
    Math::Vector3f groundNormal;
    if (rect.x1 > rect.x0 && rect.z1 > rect.z0)
    {
        const GroundPoint low = SampleToWorld(*m_grid, rect.x0, rect.z0);
        const GroundPoint high = SampleToWorld(*m_grid, rect.x1, rect.z1);
        const Math::Vector3f centre{(low.x + high.x) * 0.5f, 0.0f, (low.z + high.z) * 0.5f};
        const int32_t w = rect.x1 - rect.x0 + 1;
        const int32_t h = rect.z1 - rect.z0 + 1;
        const float spacing = m_field->GetSpacing();
        const HeightFieldInterfaceSubRectSampler sampler(m_field, rect.x0, rect.z0);
        HeightMapPred pred(&sampler, HalfExtent(w, spacing, true), HalfExtent(h, spacing, true));
        if (WalkCells({w, h, spacing, true}, origin - centre, direction, pred))
        {
            groundHit = true;
            groundPoint = pred.GetHit() + centre;
            groundNormal = pred.GetNormal();
        }
    }

    // Ground wins unless the water is strictly nearer.
    if (waterHit &&
        (!groundHit || SquaredDistance(waterPoint, origin) < SquaredDistance(groundPoint, origin)))
    {
        m_hit = waterPoint;
        m_normal = waterNormal;
        m_surface = kSurfaceWater;
        return true;
    }
    if (groundHit)
    {
        m_hit = groundPoint;
        m_normal = groundNormal;
        m_surface = kSurfaceGround;
        return true;
    }
    return false;
}

bool WalkCells(const WalkGrid& grid, const Math::Vector3f& origin, const Math::Vector3f& direction,
               CellIntersecter& tester)
{
    if (!IsFinite(origin) || !IsFinite(direction) || grid.columns < 1 || grid.rows < 1 ||
        !(grid.cellSize > 0.0f))
    {
        return false;
    }
    const float c = grid.cellSize;
    const float extentX = HalfExtent(grid.columns, c, grid.sampleCentred);
    const float extentZ = HalfExtent(grid.rows, c, grid.sampleCentred);
    // Edges included: a ray on the border of two grids (chunks) starts on the edge of the one
    // the outer walk picked, and its cells' triangles reach over that edge.
    const Math::Rect2f bounds{-extentX, extentX, -extentZ, extentZ};
    const float xzLength = Math::SqrtF(direction.x * direction.x + direction.z * direction.z);

    // 1. The start: the origin when it lies inside, else where the ray enters the grid.
    Math::Vector2f start{origin.x, origin.z};
    float startY = origin.y;
    const bool inside = origin.x >= bounds.x0 && origin.x <= bounds.x1 && origin.z >= bounds.y0 &&
                        origin.z <= bounds.y1;
    const Math::Vector2f flat = xzLength >= kVertical
                                    ? Math::Vector2f{direction.x / xzLength, direction.z / xzLength}
                                    : Math::Vector2f{0.0f, 0.0f};
    if (!inside)
    {
        if (xzLength < kVertical)
        {
            return false;
        }
        int32_t count = 0;
        Math::Vector2f points[2];
        if (!Math::ClipRayToRect(start, flat, bounds, count, points))
        {
            return false;
        }
        const Math::Vector2f moved{points[0].x - start.x, points[0].y - start.y};
        // The line crosses the grid behind the ray.
        if (moved.x * flat.x + moved.y * flat.y < 0.0f)
        {
            return false;
        }
        start = points[0];
        startY = origin.y +
                 Math::SqrtF(moved.x * moved.x + moved.y * moved.y) * (direction.y / xzLength);
    }

    // 2. The start cell; a start on the far edge (or rounded just past an edge) belongs to the
    // cell along it. A sample-centred grid has one cell fewer than samples.
    const int32_t cellsX = grid.sampleCentred ? grid.columns - 1 : grid.columns;
    const int32_t cellsZ = grid.sampleCentred ? grid.rows - 1 : grid.rows;
    const float inverse = 1.0f / c;
    const float gridX = start.x + extentX;
    const float gridZ = start.y + extentZ;
    if (cellsX < 1 || cellsZ < 1)
    {
        return false;
    }
    int32_t column = std::clamp(ExactFloorToInt(gridX * inverse), 0, cellsX - 1);
    int32_t row = std::clamp(ExactFloorToInt(gridZ * inverse), 0, cellsZ - 1);
    const auto outside = [&] { return column < 0 || row < 0 || column >= cellsX || row >= cellsZ; };

    // 3. A vertical ray meets only the cell under it, at any height.
    if (xzLength <= kVertical)
    {
        return tester.TestCell(grid.columns, grid.rows, c, origin, direction, column, row,
                               -Math::kMaxFloat, Math::kMaxFloat);
    }

    // 4. Cell to cell along the ground projection, distances measured from the start.
    const int32_t stepX = flat.x > 0.0f ? 1 : -1;
    const int32_t stepZ = flat.y > 0.0f ? 1 : -1;
    const auto firstBoundary = [c](int32_t cell, float position, float d) -> float
    {
        if (d == 0.0f)
        {
            return Math::kMaxFloat;
        }
        const float boundary = static_cast<float>(d > 0.0f ? cell + 1 : cell) * c;
        return (boundary - position) / d;
    };
    float nextX = firstBoundary(column, gridX, flat.x);
    float nextZ = firstBoundary(row, gridZ, flat.y);
    const float deltaX = flat.x != 0.0f ? c / Math::FabsF(flat.x) : Math::kMaxFloat;
    const float deltaZ = flat.y != 0.0f ? c / Math::FabsF(flat.y) : Math::kMaxFloat;
    const float slope = direction.y / xzLength;
    float entry = 0.0f;
    for (int32_t steps = cellsX + cellsZ + 2; steps > 0; --steps)
    {
        const float exit = std::min(nextX, nextZ);
        const float y0 = startY + entry * slope;
        const float y1 = startY + exit * slope;
        if (tester.TestCell(grid.columns, grid.rows, c, origin, direction, column, row,
                            std::min(y0, y1), std::max(y0, y1)))
        {
            return true;
        }
        if (nextZ > nextX)
        {
            column += stepX;
            entry = nextX;
            nextX += deltaX;
        }
        else
        {
            row += stepZ;
            entry = nextZ;
            nextZ += deltaZ;
        }
        if (outside())
        {
            return false;
        }
    }
    return false;
}
}  // namespace Dirt::HeightMapCollision
