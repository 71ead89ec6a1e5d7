/*
 * Keeps the chunk records, level bytes and quadtree used to draw a terrain grid, and derives
 * bounds and corner heights from meshes and height samples. The constructor builds the whole tree
 * once with flat boxes; leaf heights have to be filled in by the caller before
 * PropagateNodeHeights carries them up to the parents. Marking chunks dirty runs the other way,
 * from the root down. Records, leaves and levels share one index, column plus row times columns,
 * and their accessors check the range first, so a lookup outside the grid gives null or 0 and a
 * write there does nothing.
 */
#include "game/dirt/chunkmanager.h"

#include <algorithm>
#include <limits>

#include "game/dirt/chunkmesh.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/terraingrid.h"
#include "game/dirt/terrainhelpers.h"
#include "shared/renderanim/scenelighting.h"

namespace Dirt
{
namespace
{
constexpr float kFloatMax = std::numeric_limits<float>::max();

// The smallest power of two at least the larger chunk count (1 for a single chunk).
int32_t TreeSide(uint32_t columns, uint32_t rows)
{
    const uint32_t larger = std::max(columns, rows);
    int32_t side = 1;
    // For 5 by 3 chunks the larger count is 5 and side goes 1, 2, 4, 8; an empty grid still gives
    // 1.
    while (static_cast<uint32_t>(side) < larger)
    {
        side *= 2;
    }
    return side;
}

Math::AABBf FlatBox(const WorldRect& rect)
{
    return {{rect.minX, 0.0f, rect.minZ}, {rect.maxX, 0.0f, rect.maxZ}};
}
}  // namespace

TChunk::TChunk(int32_t column, int32_t row) : column(column), row(row) {}

// Replacing or removing a record through TChunkGrid::Set also ends here, so the light manager must
// outlive the records that hold a context from it.
TChunk::~TChunk()
{
    if (lighting != nullptr && lightContext != nullptr)
    {
        ReleaseLightingState(*lighting, lightContext);
    }
}

// Every slot starts null. Widening to size_t before multiplying keeps the product from wrapping at
// 32 bits.
TChunkGrid::TChunkGrid(uint32_t columns, uint32_t rows)
    : m_columns(columns), m_rows(rows), m_chunks(static_cast<size_t>(columns) * rows)
{
}

TChunk* TChunkGrid::Get(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= m_columns ||
        static_cast<uint32_t>(row) >= m_rows)
    {
        return nullptr;
    }
    return m_chunks[static_cast<size_t>(column) + static_cast<size_t>(row) * m_columns].get();
}

void TChunkGrid::Set(int32_t column, int32_t row, std::unique_ptr<TChunk> chunk)
{
    if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= m_columns ||
        static_cast<uint32_t>(row) >= m_rows)
    {
        return;
    }
    m_chunks[static_cast<size_t>(column) + static_cast<size_t>(row) * m_columns] = std::move(chunk);
}

namespace
{
// Builds the subtree below the node depth first and enters its single-chunk nodes in the leaf
// table. Nodes live on the heap behind unique_ptr, so the raw pointers kept in the table and in
// parent stay valid when a finished child is moved into its slot.
void SplitNode(ChunkQuadTree::Node& node, const TerrainGrid& grid,
               std::vector<ChunkQuadTree::Node*>& leaves)
{
    const int32_t b = node.c1 - node.c0 + 1;
    const int32_t c = node.r1 - node.r0 + 1;
    if (b <= 1 && c <= 1)
    {
        // Children outside the grid are skipped below, so this test matters for the root of a grid
        // without chunks, where the leaf table is empty and must not be written.
        if (node.c0 >= 0 && node.r0 >= 0 && static_cast<uint32_t>(node.c0) < grid.chunksX &&
            static_cast<uint32_t>(node.r0) < grid.chunksZ)
        {
            leaves[static_cast<size_t>(node.c0) + static_cast<size_t>(node.r0) * grid.chunksX] =
                &node;
        }
        return;
    }
    // The upper half starts at the middle: columns -2 to 5 give b = 8 and mx = 2, so the halves
    // are -2 to 1 and 2 to 5. The slots follow the same corner order as horizonCorners, beginning
    // with high columns and low rows.
    const int32_t mx = node.c0 + b / 2;
    const int32_t mz = node.r0 + c / 2;
    const ChunkRange ranges[4] = {{mx, node.c1, node.r0, mz - 1},
                                  {mx, node.c1, mz, node.r1},
                                  {node.c0, mx - 1, mz, node.r1},
                                  {node.c0, mx - 1, node.r0, mz - 1}};
    for (int32_t slot = 3; slot >= 0; --slot)
    {
        const ChunkRange& range = ranges[slot];
        // A child wholly outside the grid is left out, so code walking the children must expect
        // nulls. With 5 columns, the range -2 to 1 yields a child for 0 to 1 but none for -2 to
        // -1.
        if (range.c1 < range.c0 || range.r1 < range.r0 || range.c1 < 0 || range.r1 < 0 ||
            range.c0 >= static_cast<int32_t>(grid.chunksX) ||
            range.r0 >= static_cast<int32_t>(grid.chunksZ))
        {
            continue;
        }
        auto child = std::make_unique<ChunkQuadTree::Node>();
        child->parent = &node;
        child->level = node.level + 1;
        child->c0 = range.c0;
        child->c1 = range.c1;
        child->r0 = range.r0;
        child->r1 = range.r1;
        if (!child->IsSingleChunk())
        {
            // The 0, 0 does not locate this record; the node's own range tells which chunks it
            // covers.
            child->merged = std::make_unique<TChunk>(0, 0);
        }
        // A node's range may reach past the grid, so the samples are clamped before the box is
        // taken from them.
        const SampleRect samples = ClampSampleRect(grid, ChunkRangeSampleRect(grid, range));
        const GroundPoint low = SampleToWorld(grid, samples.x0, samples.z0);
        const GroundPoint high = SampleToWorld(grid, samples.x1, samples.z1);
        child->groundBox = FlatBox({low.x, high.x, low.z, high.z});
        child->waterBox = child->groundBox;
        SplitNode(*child, grid, leaves);
        node.children[static_cast<size_t>(slot)] = std::move(child);
    }
}
}  // namespace

ChunkQuadTree::ChunkQuadTree(const TerrainGrid& grid)
    : m_columns(grid.chunksX),
      m_rows(grid.chunksZ),
      m_leaves(static_cast<size_t>(grid.chunksX) * grid.chunksZ, nullptr)
{
    const int32_t side = TreeSide(grid.chunksX, grid.chunksZ);
    m_root = std::make_unique<Node>();
    // Places the square around the middle of the grid. For 5 by 3 chunks side is 8, giving columns
    // -2 to 5 and rows -3 to 4, which hold the grid's 0 to 4 and 0 to 2.
    m_root->c0 = static_cast<int32_t>(grid.chunksX / 2) - side / 2;
    m_root->c1 = m_root->c0 + side - 1;
    m_root->r0 = static_cast<int32_t>(grid.chunksZ / 2) - side / 2;
    m_root->r1 = m_root->r0 + side - 1;
    if (!m_root->IsSingleChunk())
    {
        m_root->merged = std::make_unique<TChunk>(0, 0);
    }
    m_root->groundBox = FlatBox(TerrainWorldRect(grid));
    m_root->waterBox = m_root->groundBox;
    SplitNode(*m_root, grid, m_leaves);
}

ChunkQuadTree::Node* ChunkQuadTree::GetLeaf(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= m_columns ||
        static_cast<uint32_t>(row) >= m_rows)
    {
        return nullptr;
    }
    return m_leaves[static_cast<size_t>(column) + static_cast<size_t>(row) * m_columns];
}

// Recurses into the children first, so each parent combines ranges that are already up to date:
// children at 2 to 5 and -1 to 3 give -1 to 5.
void ChunkQuadTree::PropagateNodeHeights(Node& node)
{
    bool anyChild = false;
    float groundMin = kFloatMax;
    float groundMax = -kFloatMax;
    float waterMin = kFloatMax;
    float waterMax = -kFloatMax;
    bool anyWater = false;
    for (const std::unique_ptr<Node>& child : node.children)
    {
        if (!child)
        {
            continue;
        }
        PropagateNodeHeights(*child);
        anyChild = true;
        groundMin = std::min(groundMin, child->groundBox.minimum.y);
        groundMax = std::max(groundMax, child->groundBox.maximum.y);
        if (child->hasWater)
        {
            anyWater = true;
            waterMin = std::min(waterMin, child->waterBox.minimum.y);
            waterMax = std::max(waterMax, child->waterBox.maximum.y);
        }
    }
    // A leaf keeps the heights it was given; writing the start values here would leave it with an
    // inverted box.
    if (!anyChild)
    {
        return;
    }
    node.groundBox.minimum.y = groundMin;
    node.groundBox.maximum.y = groundMax;
    node.hasWater = anyWater;
    // Without water the old water heights stay in the box, so hasWater must be checked before they
    // are used.
    if (anyWater)
    {
        node.waterBox.minimum.y = waterMin;
        node.waterBox.maximum.y = waterMax;
    }
}

namespace
{
// A node whose range misses the chunk ends the descent, since its children lie within that range.
// The flag is set on the way down, so the ancestors of a marked leaf are marked too.
void MarkOverlapping(ChunkQuadTree::Node& node, int32_t column, int32_t row)
{
    if (column < node.c0 || column > node.c1 || row < node.r0 || row > node.r1)
    {
        return;
    }
    node.dirty = true;
    for (const std::unique_ptr<ChunkQuadTree::Node>& child : node.children)
    {
        if (child)
        {
            MarkOverlapping(*child, column, row);
        }
    }
}
}  // namespace

void ChunkQuadTree::MarkNodesDirty(const std::vector<std::pair<int32_t, int32_t>>& chunks)
{
    for (const auto& [column, row] : chunks)
    {
        MarkOverlapping(*m_root, column, row);
    }
}

// The grid is kept by pointer and must outlive the manager, and the tree and tables are sized from
// it only once, so its chunk counts must not change afterwards.
RenderChunkManager::RenderChunkManager(const TerrainGrid& grid)
    : m_grid(&grid),
      m_chunks(grid.chunksX, grid.chunksZ),
      m_tree(grid),
      m_levels(static_cast<size_t>(grid.chunksX) * grid.chunksZ, 1)
{
}

RenderChunkManager::~RenderChunkManager() = default;

std::unique_ptr<RenderChunkManager> BuildChunkManager(const TerrainGrid& grid)
{
    return std::make_unique<RenderChunkManager>(grid);
}

uint8_t RenderChunkManager::GetLevel(int32_t column, int32_t row) const
{
    // The 0 returned outside the grid differs from the initial 1, but SetLevel can store 0 as
    // well, so it does not prove that a position is outside.
    if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= m_grid->chunksX ||
        static_cast<uint32_t>(row) >= m_grid->chunksZ)
    {
        return 0;
    }
    return m_levels[static_cast<size_t>(column) + static_cast<size_t>(row) * m_grid->chunksX];
}

void RenderChunkManager::SetLevel(int32_t column, int32_t row, uint8_t level)
{
    if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= m_grid->chunksX ||
        static_cast<uint32_t>(row) >= m_grid->chunksZ)
    {
        return;
    }
    m_levels[static_cast<size_t>(column) + static_cast<size_t>(row) * m_grid->chunksX] = level;
}

Math::AABBf RenderChunkManager::ComputeBounds() const
{
    // The box starts inverted so that the first mesh replaces both corners. With no meshes it is
    // returned that way, minimum above maximum, and callers have to allow for it. Water meshes do
    // not count.
    Math::AABBf box{{kFloatMax, kFloatMax, kFloatMax}, {-kFloatMax, -kFloatMax, -kFloatMax}};
    for (uint32_t row = 0; row < m_chunks.GetRows(); ++row)
    {
        for (uint32_t column = 0; column < m_chunks.GetColumns(); ++column)
        {
            const TChunk* chunk =
                m_chunks.Get(static_cast<int32_t>(column), static_cast<int32_t>(row));
            if (chunk == nullptr || !chunk->mesh)
            {
                continue;
            }
            const Math::AABBf& b = chunk->mesh->bounds;
            box.minimum = {std::min(box.minimum.x, b.minimum.x),
                           std::min(box.minimum.y, b.minimum.y),
                           std::min(box.minimum.z, b.minimum.z)};
            box.maximum = {std::max(box.maximum.x, b.maximum.x),
                           std::max(box.maximum.y, b.maximum.y),
                           std::max(box.maximum.z, b.maximum.z)};
        }
    }
    return box;
}

void ComputeChunkHorizonCorners(const HeightFieldInterface& heights, const TerrainGrid& grid,
                                TChunk& chunk)
{
    const SampleRect rect = ChunkSampleRect(grid, chunk.column, chunk.row);
    const int32_t corners[4][2] = {
        {rect.x1, rect.z0}, {rect.x1, rect.z1}, {rect.x0, rect.z1}, {rect.x0, rect.z0}};
    for (int32_t k = 0; k < 4; ++k)
    {
        const GroundPoint p = SampleToWorld(grid, corners[k][0], corners[k][1]);
        // The height starts at the largest float so that the first edge's minimum replaces it; a
        // chunk with no width keeps this value.
        chunk.horizonCorners[static_cast<size_t>(k)] = {p.x, kFloatMax, p.z};
    }
    // The count is taken along x but also divides the z edges, so the steps come out as single
    // samples only when the rectangle is as deep as it is wide.
    const int32_t n = rect.x1 - rect.x0;
    if (n <= 0)
    {
        return;
    }
    const int32_t lastColumn = static_cast<int32_t>(heights.GetWidth()) - 1;
    const int32_t lastRow = static_cast<int32_t>(heights.GetHeight()) - 1;
    const float spacing = grid.spacing;
    std::vector<float> xs(static_cast<size_t>(n));
    std::vector<float> ys(static_cast<size_t>(n));
    for (int32_t k = 0; k < 4; ++k)
    {
        const int32_t next = (k + 1) % 4;
        const int32_t stepX = (corners[next][0] - corners[k][0]) / n;
        const int32_t stepZ = (corners[next][1] - corners[k][1]) / n;
        for (int32_t i = 0; i < n; ++i)
        {
            // Each edge takes n samples from its own corner and leaves the end corner to the next
            // edge. Clamping keeps the lookups inside the height field, which must have at least
            // one column and one row.
            const int32_t column = std::clamp(corners[k][0] + stepX * i, 0, lastColumn);
            const int32_t row = std::clamp(corners[k][1] + stepZ * i, 0, lastRow);
            xs[static_cast<size_t>(i)] = static_cast<float>(i);
            ys[static_cast<size_t>(i)] = heights.GetHeightAt(column, row);
        }
        float slope = 0.0f;
        float intercept = 0.0f;
        FitLine(static_cast<size_t>(n), xs.data(), ys.data(), slope, intercept);
        for (int32_t i = 0; i < n; ++i)
        {
            const float line = spacing * static_cast<float>(i) * slope + intercept;
            const float sample = ys[static_cast<size_t>(i)];
            // Shifts the line down just far enough to meet a sample lying below it: a sample of 3
            // under a line at 3.5 lowers the intercept by 0.5. The intercept never rises, so
            // samples passed earlier stay on or above the line, apart from rounding.
            if (sample < line)
            {
                intercept -= line - sample;
            }
        }
        Math::Vector3f& here = chunk.horizonCorners[static_cast<size_t>(k)];
        Math::Vector3f& there = chunk.horizonCorners[static_cast<size_t>(next)];
        // Every corner is the start of one edge and the end of another, and it keeps the lower of
        // the two line heights.
        here.y = std::min(here.y, intercept);
        there.y = std::min(there.y, spacing * slope * static_cast<float>(n) + intercept);
    }
}
}  // namespace Dirt
