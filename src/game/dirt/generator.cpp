/*
 * Turns a terrain's heights and water into refinement levels per sample and into chunk meshes, and
 * picks the nodes a camera sees. Level building bisects each square, notes where the height error
 * at a midpoint matters and spreads those levels from fine squares to coarse ones; the height
 * field's level bytes are the state these steps share. The chunk tree carries boxes and dirty
 * flags to the visible set. ComputeVisibleSet must fill a view before UpdateDirtyMeshes can
 * rebuild anything, because only nodes in the view are looked at.
 */
#include "game/dirt/generator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/frustumtests.h"
#include "game/dirt/chunkmanager.h"
#include "game/dirt/chunkmesh.h"
#include "game/dirt/gridmesh.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/terraingrid.h"

namespace Dirt
{
namespace Generator
{
namespace
{
constexpr float kFloatMax = std::numeric_limits<float>::max();
// Levels are stored as bytes; 255 means none.
constexpr int32_t kHighestLevel = 254;

using Node = ChunkQuadTree::Node;

// The level of a midpoint from its error (the rule every activator shares).
bool LevelOfError(const GeneratorParams& params, float error, int32_t& level)
{
    // Written on every path, so the level can be read even when the result is false; it is then 0.
    level = error > params.errorThreshold ? params.maxErrorLevel : 0;
    const bool significant = error >= params.baseError;
    if (significant)
    {
        // Rounds the base-two logarithm to the nearest whole level: an error of 6 times baseError
        // has the logarithm 2.58 and gives 3, while 5 times baseError has 2.32 and gives 2. The
        // cap keeps the result clear of the byte that means none.
        const int32_t fromError =
            static_cast<int32_t>(std::floor(std::log2(error / params.baseError) + 0.5f));
        level = std::max(level, std::min(fromError, kHighestLevel));
    }
    // Either limit is enough: an error above errorThreshold counts even when it is below
    // baseError, and then carries maxErrorLevel.
    return significant || error > params.errorThreshold;
}

// What the level propagation shares over the terrain's height field: heights, normals and
// level bytes; outside the field a height of 0, the normal (0, 1, 0), no level, and
// activations there change nothing.
class FieldPropagation : public HeightFieldQuery, public HeightFieldActivator
{
public:
    // The parameters are copied, but the field is held by reference: it must outlive this object
    // and keep its size, since width and depth are read once here.
    FieldPropagation(HeightFieldInterface& heights, const GeneratorParams& params)
        : m_heights(heights),
          m_params(params),
          m_width(static_cast<int32_t>(heights.GetWidth())),
          m_depth(static_cast<int32_t>(heights.GetHeight()))
    {
    }

    bool Inside(int32_t column, int32_t row) const
    {
        return column >= 0 && row >= 0 && column < m_width && row < m_depth;
    }
    float GetHeight(int32_t column, int32_t row) const override
    {
        return Inside(column, row) ? m_heights.GetHeightAt(column, row) : 0.0f;
    }
    Math::Vector3f GetNormal(int32_t column, int32_t row) const override
    {
        Math::Vector3f normal{0.0f, 1.0f, 0.0f};
        if (Inside(column, row))
        {
            m_heights.GetNormalAt(normal, column, row);
        }
        return normal;
    }
    int32_t GetLevel(int32_t column, int32_t row) const override
    {
        // The -1 pairs with Activate, which refuses negative levels, so propagating from a sample
        // outside the field has no effect.
        return Inside(column, row) ? m_heights.GetLevel(column, row) : -1;
    }
    bool Activate(int32_t column, int32_t row, int32_t level) override
    {
        if (!Inside(column, row) || level < 0)
        {
            return false;
        }
        // Capped here as well as in LevelOfError, because the corner activations pass levels that
        // never went through it.
        return m_heights.RaiseLevel(column, row, std::min(level, kHighestLevel));
    }

protected:
    HeightFieldInterface& m_heights;
    GeneratorParams m_params;
    int32_t m_width;
    int32_t m_depth;
};

// The plain height error over the field.
class PropagationTChunkManager final : public FieldPropagation
{
public:
    using FieldPropagation::FieldPropagation;

    // Compares the height at the midpoint with the straight line between the ends: 3 at the
    // midpoint with 1 and 2 at the ends gives an average of 1.5 and an error of 1.5. It reads
    // heights alone, so the result does not depend on levels already set.
    bool Evaluate(int32_t midColumn, int32_t midRow, int32_t endAColumn, int32_t endARow,
                  int32_t endBColumn, int32_t endBRow, int32_t& level, float& midHeight,
                  float& endAverage) override
    {
        midHeight = GetHeight(midColumn, midRow);
        endAverage = (GetHeight(endAColumn, endARow) + GetHeight(endBColumn, endBRow)) * 0.5f;
        return LevelOfError(m_params, std::fabs(midHeight - endAverage), level);
    }
};

// The height error with the water's terms, for the chunk tree's rectangles.
class PropagationLod final : public FieldPropagation
{
public:
    // The water may be null and then reads as height 0. topLevel switches on the water terms,
    // which PropagateTree asks for only at the greatest tree depth.
    PropagationLod(HeightFieldInterface& heights, const WaterHeights* water,
                   const GeneratorParams& params, bool topLevel)
        : FieldPropagation(heights, params), m_water(water), m_topLevel(topLevel)
    {
    }

    bool Evaluate(int32_t midColumn, int32_t midRow, int32_t endAColumn, int32_t endARow,
                  int32_t endBColumn, int32_t endBRow, int32_t& level, float& midHeight,
                  float& endAverage) override
    {
        const float groundMid = GetHeight(midColumn, midRow);
        const float groundAverage =
            (GetHeight(endAColumn, endARow) + GetHeight(endBColumn, endBRow)) * 0.5f;
        const float waterMid = Water(midColumn, midRow);
        const float waterAverage = (Water(endAColumn, endARow) + Water(endBColumn, endBRow)) * 0.5f;
        float extra = 0.0f;
        // A shoreline crossing: the midpoint is under water while the ground at the ends averages
        // above it. With ground 1 and water 3 at the midpoint, and end averages of 4 for ground
        // and 2 for water, extra is 2 and the error becomes 3 + 2 = 5, so shores are refined more
        // readily.
        if (m_topLevel && waterMid > groundMid && groundAverage > waterAverage)
        {
            extra = std::fabs(waterAverage - groundAverage);
        }
        float error = std::fabs(groundMid - groundAverage) + extra;
        // Comes after the shoreline term so that it cancels that too: ground 5 or more below the
        // water at the midpoint gets no error, whatever its shape.
        if (m_topLevel && waterMid - groundMid >= 5.0f)
        {
            error = 0.0f;  // deep water
        }
        // The ground's heights go out, not the water's, because the descent builds the ground's
        // height range from midHeight.
        midHeight = groundMid;
        endAverage = groundAverage;
        return LevelOfError(m_params, error, level);
    }

private:
    float Water(int32_t column, int32_t row) const
    {
        if (m_water == nullptr || !Inside(column, row))
        {
            return 0.0f;
        }
        return m_water->GetWaterHeightAtSample(column, row);
    }

    const WaterHeights* m_water;
    bool m_topLevel;
};

// One chunk's water record: its heights, the normal (0, 1, 0) and its level bytes. A record
// whose level bytes were never computed (all unset) reads as refined everywhere, so that its
// mesh still follows the shore sample by sample.
class PropagationWater final : public HeightFieldQuery
{
public:
    // Keeps a reference, so the record must outlive the query. BuildWaterMesh passes its own
    // refinement limit as fullLevel, which makes every split test on an unset record succeed.
    PropagationWater(const HeightFieldData& record, int32_t fullLevel)
        : m_record(record), m_fullLevel(fullLevel)
    {
        // An empty level array counts as unset too, since all_of is true over nothing.
        m_unset = std::all_of(record.levels.begin(), record.levels.end(),
                              [](uint8_t b) { return b == HeightFieldData::kNoLevel; });
    }

    bool Inside(int32_t column, int32_t row) const
    {
        // The size test refuses a record whose height array is shorter than its dimensions claim,
        // so GetHeight does not read past the end; such a record has height 0 everywhere.
        return column >= 0 && row >= 0 && static_cast<uint32_t>(column) < m_record.width &&
               static_cast<uint32_t>(row) < m_record.height &&
               m_record.heights.size() >= static_cast<size_t>(m_record.width) * m_record.height;
    }
    float GetHeight(int32_t column, int32_t row) const override
    {
        return Inside(column, row) ? m_record.heights[static_cast<size_t>(column) +
                                                      static_cast<size_t>(row) * m_record.width]
                                   : 0.0f;
    }
    Math::Vector3f GetNormal(int32_t, int32_t) const override { return {0.0f, 1.0f, 0.0f}; }
    int32_t GetLevel(int32_t column, int32_t row) const override
    {
        if (!Inside(column, row))
        {
            return -1;
        }
        if (m_unset)
        {
            return m_fullLevel;
        }
        const size_t at = static_cast<size_t>(column) + static_cast<size_t>(row) * m_record.width;
        // The level array may be shorter than the heights, so it needs a bounds check of its own.
        const uint8_t level =
            at < m_record.levels.size() ? m_record.levels[at] : HeightFieldData::kNoLevel;
        return level == HeightFieldData::kNoLevel ? -1 : level;
    }

private:
    const HeightFieldData& m_record;
    int32_t m_fullLevel;
    bool m_unset = false;
};

// Keeps only wet triangles.
class WaterMeshFilter final : public BuilderMesh::TriangleFilter
{
public:
    bool Accept(const BuilderMesh::Vertex& a, const BuilderMesh::Vertex& b,
                const BuilderMesh::Vertex& c) const override
    {
        // One dry corner is enough to drop a triangle, so the mesh ends at the last samples with a
        // height above 0.
        return a.height > 0.0f && b.height > 0.0f && c.height > 0.0f;
    }
};

// A sample position, relative to the record in the water code and to the whole field elsewhere.
struct Point
{
    int32_t x = 0;
    int32_t z = 0;
};

// Starts inverted, minimum above maximum, so that the first midpoint sets both. A range that is
// still inverted means no midpoint was visited.
struct DescentRange
{
    float minHeight = kFloatMax;
    float maxHeight = -kFloatMax;
};

// Longest-edge bisection of the triangle with the hypotenuse a - b and the apex.
void DescendTriangle(HeightFieldActivator& activator, Point a, Point apex, Point b,
                     DescentRange& range)
{
    // The hypotenuse spans less than two steps both ways, so no sample lies between its ends. This
    // is what ends the recursion.
    if (std::abs(a.x - b.x) < 2 && std::abs(a.z - b.z) < 2)
    {
        return;
    }
    // Exact only while the sides are powers of two. From (0, 4) and (4, 0) with the apex (0, 0)
    // the midpoint is (2, 2); the children's hypotenuses are then the two legs, with the midpoints
    // (0, 2) and (2, 0).
    const Point mid{(a.x + b.x) / 2, (a.z + b.z) / 2};
    int32_t level = 0;
    float midHeight = 0.0f;
    float endAverage = 0.0f;
    if (activator.Evaluate(mid.x, mid.z, a.x, a.z, b.x, b.z, level, midHeight, endAverage))
    {
        activator.Activate(mid.x, mid.z, level);
    }
    // Evaluate must fill midHeight even when it returns false, because every visited midpoint
    // widens the range, significant or not.
    range.minHeight = std::min(range.minHeight, midHeight);
    range.maxHeight = std::max(range.maxHeight, midHeight);
    // Each leg becomes a child's hypotenuse, and the midpoint becomes the apex of both children.
    DescendTriangle(activator, apex, mid, a, range);
    DescendTriangle(activator, b, mid, apex, range);
}

// Both triangles of the square rectangle (common hypotenuse (x0, z1) - (x1, z0)).
void DescendRect(HeightFieldActivator& activator, const SampleRect& rect, DescentRange& range)
{
    const Point hypA{rect.x0, rect.z1};
    const Point hypB{rect.x1, rect.z0};
    DescendTriangle(activator, hypA, {rect.x0, rect.z0}, hypB, range);
    DescendTriangle(activator, hypB, {rect.x1, rect.z1}, hypA, range);
}

// A negative source level is refused by the field's Activate, so it passes nothing on.
void Propagate(const HeightFieldQuery& query, HeightFieldActivator& activator, Point from, Point to)
{
    activator.Activate(to.x, to.z, query.GetLevel(from.x, from.z));
}

// The levels of the squares of level `target` under the square of level `level` centred at
// (x, z): quarter centres to the edge midpoints, the edge midpoints to the centre.
void PropagateSquare(const HeightFieldQuery& query, HeightFieldActivator& activator, int32_t x,
                     int32_t z, int32_t level, int32_t target)
{
    // Half the side of the square. At level 1 around (2, 2), s is 2 and half is 1: the edge
    // midpoints are (4, 2), (2, 0), (2, 4) and (0, 2), the quarter centres (3, 1), (1, 1), (1, 3)
    // and (3, 3).
    const int32_t s = 1 << level;
    const int32_t half = s / 2;
    if (level > target)
    {
        PropagateSquare(query, activator, x + half, z - half, level - 1, target);
        PropagateSquare(query, activator, x - half, z - half, level - 1, target);
        PropagateSquare(query, activator, x - half, z + half, level - 1, target);
        PropagateSquare(query, activator, x + half, z + half, level - 1, target);
        return;
    }
    const Point r{x + s, z};
    const Point t{x, z - s};
    const Point b{x, z + s};
    const Point l{x - s, z};
    // At level 0 half is 0 and the quarter centres would fall on the centre itself, so only the
    // edges pass their levels on.
    if (level > 0)
    {
        const Point upperRight{x + half, z - half};
        const Point upperLeft{x - half, z - half};
        const Point lowerLeft{x - half, z + half};
        const Point lowerRight{x + half, z + half};
        Propagate(query, activator, upperRight, r);
        Propagate(query, activator, upperRight, t);
        Propagate(query, activator, upperLeft, t);
        Propagate(query, activator, upperLeft, l);
        Propagate(query, activator, lowerLeft, l);
        Propagate(query, activator, lowerLeft, b);
        Propagate(query, activator, lowerRight, b);
        Propagate(query, activator, lowerRight, r);
    }
    const Point centre{x, z};
    // Must follow the quarter centres, so that what they just gave the edges reaches the centre in
    // the same call.
    for (const Point& edge : {r, t, b, l})
    {
        Propagate(query, activator, edge, centre);
    }
}

// Every level of the rectangle, finest first, each twice.
void PropagateRect(const HeightFieldQuery& query, HeightFieldActivator& activator,
                   const SampleRect& rect, int32_t levels)
{
    const int32_t cx = (rect.x0 + rect.x1) / 2;
    const int32_t cz = (rect.z0 + rect.z1) / 2;
    // Going from fine to coarse lets a level climb from the smallest squares to the whole
    // rectangle in one run. The repeat is needed because neighbouring squares share edge
    // midpoints: a square visited early reads an edge that a later neighbour may still raise. With
    // 0 levels the loop does not run, so PropagateSquare is not entered with level -1.
    for (int32_t target = 0; target < levels; ++target)
    {
        PropagateSquare(query, activator, cx, cz, levels - 1, target);
        PropagateSquare(query, activator, cx, cz, levels - 1, target);
    }
}

// Descent and propagation reach only midpoints and centres, so the corners of a rectangle need
// their level set directly.
void ActivateCorners(HeightFieldActivator& activator, const SampleRect& rect, int32_t level)
{
    activator.Activate(rect.x0, rect.z0, level);
    activator.Activate(rect.x1, rect.z0, level);
    activator.Activate(rect.x0, rect.z1, level);
    activator.Activate(rect.x1, rect.z1, level);
}

// Measures the width alone, so the rectangle is taken to be square. Its bounds are inclusive: x
// from 0 to 32 makes 33 samples.
int32_t LevelsOf(const SampleRect& rect)
{
    const int32_t width = rect.x1 - rect.x0 + 1;
    return width < 2
               ? 0
               : static_cast<int32_t>(HeightFieldData::LevelCountFor(static_cast<uint32_t>(width)));
}

// The smallest power of two that covers the longer side of the grid in chunks: 5 x 3 chunks give
// 8.
int32_t TreeSide(const TerrainGrid& grid)
{
    const uint32_t larger = std::max(grid.chunksX, grid.chunksZ);
    int32_t side = 1;
    while (static_cast<uint32_t>(side) < larger)
    {
        side *= 2;
    }
    return side;
}

// Counts the halvings from the tree's side down to one chunk: a side of 8 gives 3, a single chunk
// 0.
int32_t TreeDepth(const TerrainGrid& grid)
{
    int32_t depth = 0;
    for (int32_t side = TreeSide(grid); side > 1; side /= 2)
    {
        ++depth;
    }
    return depth;
}

// Sorts the nodes into one list per level, so that PropagateTree can handle a whole depth at a
// time. The pointers are borrowed: the tree must keep its nodes while the lists are in use.
void CollectNodes(Node& node, std::vector<std::vector<Node*>>& byDepth)
{
    const size_t depth = static_cast<size_t>(std::max(node.level, 0));
    if (byDepth.size() <= depth)
    {
        byDepth.resize(depth + 1);
    }
    byDepth[depth].push_back(&node);
    for (const std::unique_ptr<Node>& child : node.children)
    {
        if (child)
        {
            CollectNodes(*child, byDepth);
        }
    }
}

SampleRect NodeRect(const TerrainGrid& grid, const Node& node)
{
    return ChunkRangeSampleRect(grid, {node.c0, node.c1, node.r0, node.r1});
}

// Descends into every chunk before any propagation, since propagation only spreads levels that are
// already set. The height ranges are dropped here; PropagateTree gathers its own for the leaves.
void PropagateChunks(HeightFieldInterface& heights, const TerrainGrid& grid,
                     const GeneratorParams& params)
{
    PropagationTChunkManager propagation(heights, params);
    for (uint32_t row = 0; row < grid.chunksZ; ++row)
    {
        for (uint32_t column = 0; column < grid.chunksX; ++column)
        {
            DescentRange range;
            DescendRect(propagation,
                        grid.GetChunkRect(static_cast<int32_t>(column), static_cast<int32_t>(row)),
                        range);
        }
    }
    // The second pass lets levels that a later chunk raised on a shared border reach the chunks
    // handled before it.
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        for (uint32_t row = 0; row < grid.chunksZ; ++row)
        {
            for (uint32_t column = 0; column < grid.chunksX; ++column)
            {
                const SampleRect& rect =
                    grid.GetChunkRect(static_cast<int32_t>(column), static_cast<int32_t>(row));
                PropagateRect(propagation, propagation, rect, LevelsOf(rect));
            }
        }
    }
}

// The leaf's ground and water heights from the chunk height bounds (the descent's range when
// the bounds do not match the grid).
void RefreshLeafHeights(Node& leaf, const ChunkHeightBoundsArray& bounds, const WaterHeights* water,
                        const DescentRange& range)
{
    if (bounds.GetColumns() > static_cast<uint32_t>(leaf.c0) &&
        bounds.GetRows() > static_cast<uint32_t>(leaf.r0) && leaf.c0 >= 0 && leaf.r0 >= 0)
    {
        const ChunkHeightBounds& b = bounds.At(leaf.c0, leaf.r0);
        leaf.groundBox.minimum.y = b.groundMin;
        leaf.groundBox.maximum.y = b.groundMax;
        // A leaf counts as wet as soon as its chunk has a water record; BuildWaterMesh later
        // narrows this to records that yield a mesh. Dry leaves get -1 for both water heights.
        leaf.hasWater = water != nullptr && water->GetWaterChunk(leaf.c0, leaf.r0) != nullptr;
        leaf.waterBox.minimum.y = leaf.hasWater ? b.waterMin : -1.0f;
        leaf.waterBox.maximum.y = leaf.hasWater ? b.waterMax : -1.0f;
    }
    else if (range.minHeight <= range.maxHeight)
    {
        // Reached only with a real range: a descent without midpoints leaves the box as it was.
        // The water fields are not touched on this path.
        leaf.groundBox.minimum.y = range.minHeight;
        leaf.groundBox.maximum.y = range.maxHeight;
    }
}

// Works from the leaves up to the root, so that the levels of small rectangles are in place before
// the larger ones around them spread theirs. Only the greatest depth descends by error; the nodes
// above build on the levels already in the field.
void PropagateTree(const ChunkHeightBoundsArray& bounds, const WaterHeights* water,
                   RenderChunkManager& chunks, HeightFieldInterface& heights,
                   const GeneratorParams& params)
{
    const TerrainGrid& grid = chunks.GetGrid();
    const int32_t depthL = TreeDepth(grid);
    std::vector<std::vector<Node*>> byDepth;
    CollectNodes(*chunks.GetTree().GetRoot(), byDepth);
    for (int32_t depth = depthL; depth >= 0; --depth)
    {
        // The depth is computed from the grid but the lists come from the tree, so a depth may
        // have no list.
        if (static_cast<size_t>(depth) >= byDepth.size())
        {
            continue;
        }
        // The top level is the greatest depth, where the leaves are, not the root.
        const bool topLevel = depth == depthL;
        PropagationLod propagation(heights, water, params, topLevel);
        for (Node* node : byDepth[static_cast<size_t>(depth)])
        {
            const SampleRect rect = NodeRect(grid, *node);
            const int32_t levels = LevelsOf(rect);
            DescentRange range;
            if (topLevel)
            {
                DescendRect(propagation, rect, range);
            }
            PropagateRect(propagation, propagation, rect, levels);
            // The corner level grows with the size of the rectangle, so nodes near the root get
            // higher corners than single chunks.
            ActivateCorners(propagation, rect, levels + params.maxErrorLevel);
            if (topLevel)
            {
                RefreshLeafHeights(*node, bounds, water, range);
            }
        }
    }
    PropagationTChunkManager corners(heights, params);
    const int32_t lastColumn = static_cast<int32_t>(heights.GetWidth()) - 1;
    const int32_t lastRow = static_cast<int32_t>(heights.GetHeight()) - 1;
    // The four corners of the whole field, at the level that ActivateTreeCorners gives a node of
    // level 0.
    ActivateCorners(corners, {0, lastColumn, 0, lastRow}, depthL + 5);
    // Has to come last, because it works from the heights just written into the leaves.
    ChunkQuadTree::PropagateNodeHeights(*chunks.GetTree().GetRoot());
}

// Corner levels fall by one with each step down the tree: at a tree depth of 3 a node of level 0
// gets 8 and a node of level 3 gets 5.
void ActivateTreeCorners(RenderChunkManager& chunks, HeightFieldInterface& heights,
                         const GeneratorParams& params)
{
    const TerrainGrid& grid = chunks.GetGrid();
    const int32_t depthL = TreeDepth(grid);
    PropagationTChunkManager propagation(heights, params);
    std::vector<std::vector<Node*>> byDepth;
    CollectNodes(*chunks.GetTree().GetRoot(), byDepth);
    for (const std::vector<Node*>& nodes : byDepth)
    {
        for (const Node* node : nodes)
        {
            ActivateCorners(propagation, NodeRect(grid, *node), 5 + depthL - node->level);
        }
    }
}

// Refines the water triangle (a, apex, b) while the level at its hypotenuse midpoint asks
// for it, and adds its leaves.
void RefineWaterTriangle(const PropagationWater& record, BuilderMesh& builder, Point a, Point apex,
                         Point b, Point offset, int32_t maxErrorLevel)
{
    // All positions here are relative to the record; offset is added only when a vertex is made.
    const Point mid{(a.x + b.x) / 2, (a.z + b.z) / 2};
    // Triangles with legs of one step are the smallest. A sample without a level reads -1, which
    // stops the split there.
    if ((std::abs(a.x - b.x) > 1 || std::abs(a.z - b.z) > 1) &&
        record.GetLevel(mid.x, mid.z) >= maxErrorLevel)
    {
        // The argument order keeps the parent's winding: (2, 0), (0, 0), (0, 2) splits into (0,
        // 2), (1, 1), (0, 0) and (0, 0), (1, 1), (2, 0), which turn the same way.
        RefineWaterTriangle(record, builder, b, mid, apex, offset, maxErrorLevel);
        RefineWaterTriangle(record, builder, apex, mid, a, offset, maxErrorLevel);
        return;
    }
    const auto vertex = [&](Point p)
    {
        BuilderMesh::Vertex v;
        // Field coordinates are narrowed to 16 bits here, so they must not exceed 32767.
        v.column = static_cast<int16_t>(p.x + offset.x);
        v.row = static_cast<int16_t>(p.z + offset.z);
        v.height = record.GetHeight(p.x, p.z);
        return v;
    };
    builder.AddTriangle(vertex(apex), vertex(b), vertex(a));
}

// Keeps three things in step: the chunk's water mesh, the leaf's hasWater and its water box. The
// finished mesh decides, so a record with only dry triangles leaves the leaf without water. The
// leaf may be null.
void BuildWaterMesh(pm::Device& device, TChunk& chunk, Node* leaf, const HeightFieldData& record,
                    const TerrainGrid& grid, const HeightFieldInterface& heights,
                    const GeneratorParams& params)
{
    const PropagationWater water(record, params.maxErrorLevel);
    const WaterMeshFilter filter;
    BuilderMesh builder;
    builder.SetFilter(&filter);
    const int32_t levels = static_cast<int32_t>(HeightFieldData::LevelCountFor(record.width));
    // For 1 or more levels, 2 * h is the side of the square that the two triangles cover: 5 levels
    // give h = 16 and a side of 32. With 0 levels both triangles would shrink to points, hence the
    // test below.
    const int32_t h = (1 << levels) / 2;
    const SampleRect& rect = grid.GetChunkRect(chunk.column, chunk.row);
    const Point offset{rect.x0, rect.z0};
    if (levels > 0)
    {
        RefineWaterTriangle(water, builder, {2 * h, 0}, {0, 0}, {0, 2 * h}, offset,
                            params.maxErrorLevel);
        RefineWaterTriangle(water, builder, {0, 2 * h}, {2 * h, 2 * h}, {2 * h, 0}, offset,
                            params.maxErrorLevel);
    }
    // The empty test comes first, so no mesh update is tried when the filter dropped every
    // triangle. In both failing cases the old mesh goes, as it would show outdated water.
    if (builder.GetVertices().empty() ||
        !UpdateChunkMesh(device, chunk.waterMesh, builder, heights.GetWidth(), heights.GetHeight(),
                         heights.GetSpacing()))
    {
        chunk.waterMesh.reset();
    }
    if (leaf != nullptr)
    {
        leaf->hasWater = chunk.waterMesh != nullptr;
        if (chunk.waterMesh)
        {
            leaf->waterBox = chunk.waterMesh->bounds;
        }
        else
        {
            leaf->waterBox.minimum.y = -1.0f;
            leaf->waterBox.maximum.y = -1.0f;
        }
    }
}

// The step of a node's ground grid: 1 for a leaf, 2 x (tree depth - node depth) above.
int32_t GroundStep(const Node& node, int32_t depthL)
{
    // At a tree depth of 3 a level 2 node steps 2 samples and the root 6. The lower limit matters
    // for a node of several chunks at the full depth, where the product is 0.
    return node.IsSingleChunk() ? 1 : std::max(1, 2 * (depthL - node.level));
}

bool BuildGroundMesh(pm::Device& device, TChunk& chunk, const SampleRect& rect, int32_t step,
                     const HeightFieldInterface& heights, BuilderMesh& builder)
{
    builder.BuildGrid(heights, rect, step, step);
    const bool built = UpdateChunkMesh(device, chunk.mesh, builder, heights.GetWidth(),
                                       heights.GetHeight(), heights.GetSpacing());
    // After a failed build chunk.box keeps its former bounds, and the caller learns of the failure
    // from the result.
    if (built)
    {
        chunk.box = chunk.mesh->bounds;
    }
    return built;
}

void ClearDirty(Node& node)
{
    node.dirty = false;
    for (const std::unique_ptr<Node>& child : node.children)
    {
        if (child)
        {
            ClearDirty(*child);
        }
    }
}

// Adds the node itself or its visible descendants. A node outside the frustum cuts off its whole
// subtree, so a parent's ground box must enclose those of its children.
void AppendVisible(Node& node, const Math::Camera& camera, const Math::Frustum& frustum,
                   RenderChunkManager& chunks, int32_t maxDepth, TerrainPassView& view)
{
    if (!Math::FrustumIntersectsBox(frustum, node.groundBox))
    {
        return;
    }
    // The chunk table may have gaps; a leaf without a chunk has nothing to draw.
    if (node.IsSingleChunk() && chunks.GetChunks().Get(node.c0, node.r0) == nullptr)
    {
        return;
    }
    if (!node.IsSingleChunk() && node.level < maxDepth)
    {
        for (const std::unique_ptr<Node>& child : node.children)
        {
            if (child)
            {
                AppendVisible(*child, camera, frustum, chunks, maxDepth, view);
            }
        }
        return;
    }
    const Math::Vector3f centre{(node.groundBox.minimum.x + node.groundBox.maximum.x) * 0.5f,
                                (node.groundBox.minimum.y + node.groundBox.maximum.y) * 0.5f,
                                (node.groundBox.minimum.z + node.groundBox.maximum.z) * 0.5f};
    float key = 0.0f;
    if (camera.IsOrthographic())
    {
        const Math::Vector3f forward = camera.GetTransform().Row3(2);
        const Math::Vector3f eye = camera.GetPosition();
        const float along = forward.x * (eye.x - centre.x) + forward.y * (eye.y - centre.y) +
                            forward.z * (eye.z - centre.z);
        // Squaring drops the sign: a centre 3 behind the eye gets the same key, 9, as one 3 in
        // front of it.
        key = along * along;
    }
    else
    {
        const Math::Vector3f& heading = camera.GetHeading();
        // The camera's position is left out because it would shift every key by the same amount
        // and not change the order. Height plays no part.
        key = heading.x * centre.x + heading.z * centre.z;
    }
    TerrainPassView::Entry entry;
    entry.node = &node;
    entry.depth = node.level;
    entry.distance = key;
    entry.visible = true;
    // Evaluated only after the ground box has passed, so a node whose ground is out of view brings
    // no water either.
    entry.waterVisible = node.hasWater && Math::FrustumIntersectsBox(frustum, node.waterBox);
    view.entries.push_back(entry);
}

// Compares floats exactly: the smallest camera movement counts as a change, and a matrix holding a
// NaN does not even equal itself.
bool SameMatrix(const Math::Matrix4f& a, const Math::Matrix4f& b)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        for (int32_t j = 0; j < 4; ++j)
        {
            if (a.m[i][j] != b.m[i][j])
            {
                return false;
            }
        }
    }
    return true;
}
}  // namespace

// Uses the default parameters and a fixed order: the error descents set the first levels, the tree
// pass spreads them over ever larger rectangles, and the node corners come last. It also refreshes
// the heights in the leaves' boxes, which serve until BuildChunkMeshes replaces them with mesh
// bounds.
void BuildLevels(const ChunkHeightBoundsArray& bounds, const WaterHeights* water,
                 RenderChunkManager& chunks, HeightFieldInterface& heights)
{
    const GeneratorParams params;
    PropagateChunks(heights, chunks.GetGrid(), params);
    PropagateTree(bounds, water, chunks, heights, params);
    ActivateTreeCorners(chunks, heights, params);
}

// Repeats descent, propagation and corner activation for one square, using the plain height error
// without water terms. It clears no level bytes itself. A rectangle spanning less than two steps
// visits no midpoint and returns minHeight above maxHeight, so callers must expect an inverted
// range.
void RebuildLevelsInRect(HeightFieldInterface& heights, const SampleRect& rect,
                         RenderChunkManager& chunks, const GeneratorParams& params,
                         float& minHeight, float& maxHeight)
{
    (void)chunks;
    PropagationTChunkManager propagation(heights, params);
    DescentRange range;
    DescendRect(propagation, rect, range);
    const int32_t levels = LevelsOf(rect);
    PropagateRect(propagation, propagation, rect, levels);
    ActivateCorners(propagation, rect, levels + params.maxErrorLevel);
    minHeight = range.minHeight;
    maxHeight = range.maxHeight;
}

// Builds every present chunk's ground at step 1, and its water where a record exists. Leaves take
// over the bounds of the finished meshes, which culling then works with.
void BuildChunkMeshes(pm::Device& device, RenderChunkManager& chunks,
                      const HeightFieldInterface& heights, const WaterHeights* water)
{
    const GeneratorParams params;
    const TerrainGrid& grid = chunks.GetGrid();
    ChunkQuadTree& tree = chunks.GetTree();
    BuilderMesh builder;
    for (uint32_t row = 0; row < grid.chunksZ; ++row)
    {
        for (uint32_t column = 0; column < grid.chunksX; ++column)
        {
            const int32_t c = static_cast<int32_t>(column);
            const int32_t r = static_cast<int32_t>(row);
            TChunk* chunk = chunks.GetChunks().Get(c, r);
            if (chunk == nullptr)
            {
                continue;
            }
            Node* leaf = tree.GetLeaf(c, r);
            const SampleRect rect = ClampSampleRect(grid, grid.GetChunkRect(c, r));
            // If the build fails, the leaf keeps the ground box it had.
            if (BuildGroundMesh(device, *chunk, rect, 1, heights, builder) && leaf != nullptr)
            {
                leaf->groundBox = chunk->mesh->bounds;
            }
            ComputeChunkHorizonCorners(heights, grid, *chunk);
            const HeightFieldData* record = water != nullptr ? water->GetWaterChunk(c, r) : nullptr;
            if (record != nullptr)
            {
                BuildWaterMesh(device, *chunk, leaf, *record, grid, heights, params);
            }
            else
            {
                // Removes what an earlier build may have left, so that a chunk without a record
                // does not go on showing water.
                chunk->waterMesh.reset();
                if (leaf != nullptr)
                {
                    leaf->hasWater = false;
                    leaf->waterBox.minimum.y = -1.0f;
                    leaf->waterBox.maximum.y = -1.0f;
                }
            }
        }
    }
    // Follows the loop because it needs the final boxes of all leaves.
    ChunkQuadTree::PropagateNodeHeights(*tree.GetRoot());
    ClearDirty(*tree.GetRoot());
}

// Rebuilds on demand: only nodes listed in the view are considered, and a dirty node out of sight
// keeps its flag until a later view contains it.
int32_t UpdateDirtyMeshes(pm::Device& device, TerrainPassView& view, RenderChunkManager& chunks,
                          const HeightFieldInterface& heights, const WaterHeights* water)
{
    (void)water;  // craters change the ground only
    const TerrainGrid& grid = chunks.GetGrid();
    const int32_t depthL = TreeDepth(grid);
    BuilderMesh builder;
    int32_t rebuilt = 0;
    for (const TerrainPassView::Entry& entry : view.entries)
    {
        Node* node = entry.node;
        if (node == nullptr || !node->dirty)
        {
            continue;
        }
        // Cleared before the lookup, so a node without a chunk to fill is not tried again on every
        // call.
        node->dirty = false;
        // A node of several chunks has a merged chunk of its own, which may be absent.
        TChunk* chunk =
            node->IsSingleChunk() ? chunks.GetChunks().Get(node->c0, node->r0) : node->merged.get();
        if (chunk == nullptr)
        {
            continue;
        }
        const SampleRect rect = ClampSampleRect(grid, NodeRect(grid, *node));
        BuildGroundMesh(device, *chunk, rect, GroundStep(*node, depthL), heights, builder);
        ++rebuilt;
    }
    return rebuilt;
}

// Refills the list from nothing and stores the camera for CameraUnchanged. The entries point into
// the chunk tree, so a view must not be used once the tree's nodes are gone.
void ComputeVisibleSet(const Math::Camera& camera, const Math::Frustum& frustum,
                       TerrainPassView& view, RenderChunkManager& chunks)
{
    view.entries.clear();
    view.entries.reserve(64);
    const int32_t side = TreeSide(chunks.GetGrid());
    // The limit is not below the tree's depth: sides of 2, 4 and 8 give 1, 3 and 4 against depths
    // of 1, 2 and 3. It therefore does not stop the descent before the leaves.
    const int32_t maxDepth =
        side > 1
            ? static_cast<int32_t>(std::floor(std::log2(static_cast<float>(side - 1)) + 0.5f)) + 1
            : 0;
    if (Node* root = chunks.GetTree().GetRoot(); root != nullptr)
    {
        AppendVisible(*root, camera, frustum, chunks, maxDepth, view);
    }
    // Smallest key first, which under a perspective camera orders nodes along its heading. Nodes
    // with equal keys come in no fixed order.
    std::sort(view.entries.begin(), view.entries.end(),
              [](const TerrainPassView::Entry& a, const TerrainPassView::Entry& b)
              { return a.distance < b.distance; });
    view.camera = camera;
    view.hasCamera = true;
}

// False until ComputeVisibleSet has stored a camera. Only the camera is compared, so changes to
// the terrain or the tree go unnoticed here.
bool CameraUnchanged(const TerrainPassView& view, const Math::Camera& camera)
{
    const Math::Camera& last = view.camera;
    return view.hasCamera && SameMatrix(last.GetTransform(), camera.GetTransform()) &&
           SameMatrix(last.GetProjection(), camera.GetProjection()) &&
           last.GetFOV() == camera.GetFOV() && last.GetAspect() == camera.GetAspect() &&
           last.GetNearDistance() == camera.GetNearDistance() &&
           last.GetFarDistance() == camera.GetFarDistance() &&
           last.IsOrthographic() == camera.IsOrthographic();
}

// Finds the most common wet height by sorting the heights and measuring runs of exactly equal
// values. Without any wet sample the result is 0.
float ChunkWaterLevel(const HeightFieldData& water)
{
    std::vector<float> wet;
    wet.reserve(water.heights.size());
    for (const float height : water.heights)
    {
        if (height > 0.0f)
        {
            wet.push_back(height);
        }
    }
    std::sort(wet.begin(), wet.end());
    float best = 0.0f;
    size_t bestCount = 0;
    for (size_t i = 0; i < wet.size();)
    {
        size_t j = i;
        while (j < wet.size() && wet[j] == wet[i])
        {
            ++j;
        }
        // Strictly greater, so the lowest of equally common heights wins: 1, 2, 2, 3, 3 gives 2,
        // because the run of 3 only ties.
        if (j - i > bestCount)
        {
            bestCount = j - i;
            best = wet[i];
        }
        i = j;
    }
    return best;
}
}  // namespace Generator
}  // namespace Dirt
