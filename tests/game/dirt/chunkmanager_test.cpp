/*
 * Checks how the terrain's chunks are kept and bounded: the quad tree over the chunk grid, the
 * manager's per-chunk records and the horizon corners fitted under a chunk's edges. The tree tests
 * build a grid, let the tree lay out its nodes, then change leaves or dirty marks and walk the
 * nodes to see what reached the ancestors. Heights and water are set on the leaves first and move
 * up only when PropagateNodeHeights is called. The other tests cover chunk coordinates outside the
 * grid and the release of a chunk's light context, which needs the light manager to be alive
 * still.
 */
#include "game/dirt/chunkmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/prismel/occlusionquery.h"
#include "game/dirt/chunkmesh.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightfielddata.h"
#include "game/dirt/terraingrid.h"
#include "shared/renderanim/lightmanager.h"

namespace
{
using Node = Dirt::ChunkQuadTree::Node;

// Visits a node before its children. Child slots can be null, because quarters lying wholly
// outside the grid are not made.
void ForEachNode(Node& node, const std::function<void(Node&)>& visit)
{
    visit(node);
    for (auto& child : node.children)
    {
        if (child)
        {
            ForEachNode(*child, visit);
        }
    }
}

// Each chunk spans 32 steps and neighbours share their border samples, hence the one extra: 2
// chunks need 65 samples a side.
Dirt::TerrainGrid MakeGrid(uint32_t chunksX, uint32_t chunksZ)
{
    Dirt::TerrainGrid grid;
    EXPECT_TRUE(grid.Build(chunksX * 32 + 1, chunksZ * 32 + 1, chunksX, chunksZ));
    return grid;
}

TEST(ChunkQuadTree, RangesCoverTheGridAndLeavesSitAtTheDepthOfItsSide)
{
    struct Case
    {
        uint32_t chunksX, chunksZ;
        Dirt::ChunkRange root;
        int32_t leafDepth;
        // A value of 0 leaves the count unchecked for that case.
        int32_t nodes;  // every node that overlaps the grid
    };
    // The root is a square whose side is the next power of two, with the spare chunks spread
    // around the grid. For 12 x 9 the side is 16: 4 spare columns give -2..13, and 7 spare rows
    // give -4..11, the odd one going in front. Halving 16 down to 1 takes 4 steps, which is the
    // leaf depth.
    const Case cases[] = {
        {16, 16, {0, 15, 0, 15}, 4, 1 + 4 + 16 + 64 + 256},
        {12, 9, {-2, 13, -4, 11}, 4, 0},
        {1, 1, {0, 0, 0, 0}, 0, 1},
        {2, 1, {0, 1, -1, 0}, 1, 3},  // the row above the grid is not made
    };
    for (const Case& c : cases)
    {
        const Dirt::TerrainGrid grid = MakeGrid(c.chunksX, c.chunksZ);
        Dirt::ChunkQuadTree tree(grid);
        Node& root = *tree.GetRoot();
        EXPECT_EQ((Dirt::ChunkRange{root.c0, root.c1, root.r0, root.r1}), c.root) << c.chunksX;
        int32_t count = 0;
        ForEachNode(root,
                    [&](Node& node)
                    {
                        ++count;
                        // No node lies wholly outside the grid; merged records only above the
                        // leaves.
                        EXPECT_TRUE(node.c1 >= 0 && node.r1 >= 0 &&
                                    node.c0 < static_cast<int32_t>(c.chunksX) &&
                                    node.r0 < static_cast<int32_t>(c.chunksZ));
                        EXPECT_EQ(node.merged != nullptr, !node.IsSingleChunk());
                        EXPECT_TRUE(node.dirty);
                        EXPECT_FALSE(node.hasWater);
                    });
        if (c.nodes > 0)
        {
            EXPECT_EQ(count, c.nodes) << c.chunksX;
        }
        for (int32_t r = 0; r < static_cast<int32_t>(c.chunksZ); ++r)
        {
            // Leaves are looked up by grid coordinates starting at 0, even where the root's range
            // starts below 0.
            for (int32_t col = 0; col < static_cast<int32_t>(c.chunksX); ++col)
            {
                const Node* leaf = tree.GetLeaf(col, r);
                ASSERT_NE(leaf, nullptr) << col << "," << r;
                EXPECT_EQ(leaf->level, c.leafDepth);
                EXPECT_EQ((Dirt::ChunkRange{leaf->c0, leaf->c1, leaf->r0, leaf->r1}),
                          (Dirt::ChunkRange{col, col, r, r}));
                const Dirt::WorldRect world = Dirt::ChunkWorldRect(grid, col, r);
                EXPECT_FLOAT_EQ(leaf->groundBox.minimum.x, world.minX);
                EXPECT_FLOAT_EQ(leaf->groundBox.maximum.z, world.maxZ);
            }
        }
        // In the 12 x 9 case column -1 and row 9 lie inside the root's range but outside the grid,
        // so the lookup must refuse them by the grid's size and not by the root's.
        EXPECT_EQ(tree.GetLeaf(-1, 0), nullptr);
        EXPECT_EQ(tree.GetLeaf(0, static_cast<int32_t>(c.chunksZ)), nullptr);
    }
}

TEST(ChunkQuadTree, MarkNodesDirtyMarksOnlyTheNodesOverTheChunks)
{
    const Dirt::TerrainGrid grid = MakeGrid(12, 9);
    Dirt::ChunkQuadTree tree(grid);
    // New nodes start dirty, so the marks are cleared first; otherwise the check could not tell
    // which ones the call set.
    ForEachNode(*tree.GetRoot(), [](Node& node) { node.dirty = false; });
    // Columns -2..13 split between 5 and 6, so chunks (3, 4) and (11, 8) part ways right below the
    // root and share no other node. That makes 1 + 2 x 4 = 9 marks.
    tree.MarkNodesDirty({{3, 4}, {11, 8}});
    int32_t dirty = 0;
    ForEachNode(*tree.GetRoot(),
                [&](Node& node)
                {
                    const auto holds = [&](int32_t c, int32_t r)
                    { return c >= node.c0 && c <= node.c1 && r >= node.r0 && r <= node.r1; };
                    EXPECT_EQ(node.dirty, holds(3, 4) || holds(11, 8))
                        << node.c0 << ".." << node.c1 << " x " << node.r0 << ".." << node.r1;
                    dirty += node.dirty ? 1 : 0;
                });
    EXPECT_EQ(dirty, 1 + 2 * 4);  // the root, then each chunk's four ancestors and leaf
}

TEST(ChunkQuadTree, PropagateNodeHeightsTakesTheChildrenRangesAndWater)
{
    const Dirt::TerrainGrid grid = MakeGrid(2, 2);
    Dirt::ChunkQuadTree tree(grid);
    // Lowest and highest ground of each leaf, row by row. The root must take its -3 from leaf (0,
    // 1) and its 7 from leaf (1, 0), so the two ends come from different children.
    const float ground[4][2] = {{-1.0f, 2.0f}, {0.5f, 7.0f}, {-3.0f, 1.0f}, {0.0f, 0.0f}};
    for (int32_t i = 0; i < 4; ++i)
    {
        Node* leaf = tree.GetLeaf(i % 2, i / 2);
        leaf->groundBox.minimum.y = ground[i][0];
        leaf->groundBox.maximum.y = ground[i][1];
    }
    Node& root = *tree.GetRoot();
    // Remembered because the propagation may change only the heights; the horizontal extent comes
    // from the grid.
    const float rootMinX = root.groundBox.minimum.x;
    Dirt::ChunkQuadTree::PropagateNodeHeights(root);
    EXPECT_FLOAT_EQ(root.groundBox.minimum.y, -3.0f);
    EXPECT_FLOAT_EQ(root.groundBox.maximum.y, 7.0f);
    EXPECT_FLOAT_EQ(root.groundBox.minimum.x, rootMinX);
    EXPECT_FALSE(root.hasWater);

    // With a single wet leaf the root's water range must equal that leaf's 1.5 to 2.5, so the
    // boxes of dry children must not be mixed in.
    Node* wet = tree.GetLeaf(1, 1);
    wet->hasWater = true;
    wet->waterBox.minimum.y = 1.5f;
    wet->waterBox.maximum.y = 2.5f;
    Dirt::ChunkQuadTree::PropagateNodeHeights(root);
    EXPECT_TRUE(root.hasWater);
    EXPECT_FLOAT_EQ(root.waterBox.minimum.y, 1.5f);
    EXPECT_FLOAT_EQ(root.waterBox.maximum.y, 2.5f);
    // The flag is worked out afresh on each pass: once the last wet leaf dries, the root must lose
    // its water too.
    wet->hasWater = false;
    Dirt::ChunkQuadTree::PropagateNodeHeights(root);
    EXPECT_FALSE(root.hasWater);
    // A leaf keeps its own values.
    Dirt::ChunkQuadTree::PropagateNodeHeights(*wet);
    EXPECT_FLOAT_EQ(wet->groundBox.maximum.y, 0.0f);
}

TEST(RenderChunkManager, RecordsLevelsAndBoundsStartEmpty)
{
    const Dirt::TerrainGrid grid = MakeGrid(3, 2);
    const std::unique_ptr<Dirt::RenderChunkManager> built = Dirt::BuildChunkManager(grid);
    Dirt::RenderChunkManager& chunks = *built;
    EXPECT_EQ(chunks.GetLevel(2, 1), 1);
    chunks.SetLevel(2, 1, 4);
    chunks.SetLevel(3, 0, 9);  // outside: ignored
    EXPECT_EQ(chunks.GetLevel(2, 1), 4);
    // Reading outside the grid gives 0, which differs from the level 1 that a chunk starts with.
    EXPECT_EQ(chunks.GetLevel(3, 0), 0);
    chunks.GetChunks().Set(1, 1, std::make_unique<Dirt::TChunk>(1, 1));
    // A chunk set outside the 3 x 2 grid is not kept, and Get answers null there just as it does
    // for an empty place inside.
    chunks.GetChunks().Set(5, 5, std::make_unique<Dirt::TChunk>(5, 5));
    EXPECT_NE(chunks.GetChunks().Get(1, 1), nullptr);
    EXPECT_EQ(chunks.GetChunks().Get(5, 5), nullptr);
    EXPECT_EQ(chunks.GetChunks().Get(0, 0), nullptr);
    const Math::AABBf bounds = chunks.ComputeBounds();
    EXPECT_GT(bounds.minimum.x, bounds.maximum.x);  // no mesh: the empty box
}

TEST(TChunk, GivesItsLightContextBack)
{
    // The inner scope ends the chunk's life before the manager is destroyed, as the chunk gives
    // its context back through its lighting pointer on destruction.
    ASSERT_TRUE(LightManager::Create());
    LightManager& lighting = *LightManager::Instance();
    {
        Dirt::TChunk chunk(0, 0);
        chunk.lighting = &lighting;
        chunk.lightContext = lighting.CreateLitObject({{0.0f, 0.0f, 0.0f}, 10.0f});
        EXPECT_EQ(lighting.GetLitObjectCount(), 1u);
    }
    EXPECT_EQ(lighting.GetLitObjectCount(), 0u);
    LightManager::Destroy();
}

TEST(ChunkHorizonCorners, BoundTheChunkEdgesFromBelow)
{
    const Dirt::TerrainGrid grid = MakeGrid(2, 2);
    Dirt::HeightFieldData data = Dirt::HeightFieldData::Flat(grid.width, grid.height, 1.0f);
    // The field is given the address of the data, so heights written below, the pit included, show
    // up in the next computation.
    Dirt::HeightFieldFlatImp field(&data);
    // A plane rising along x: the fitted lines meet the corners exactly.
    for (uint32_t r = 0; r < grid.height; ++r)
    {
        for (uint32_t c = 0; c < grid.width; ++c)
        {
            // Heights are stored row by row, with the column added to the row times the width.
            data.heights[c + r * grid.width] = 0.25f * static_cast<float>(c);
        }
    }
    Dirt::TChunk chunk(1, 0);
    Dirt::ComputeChunkHorizonCorners(field, grid, chunk);
    const Dirt::SampleRect rect = grid.GetChunkRect(1, 0);
    // The order the corners are stored in: 0 and 1 lie on the edge x1, 2 and 3 on the edge x0.
    const int32_t corners[4][2] = {
        {rect.x1, rect.z0}, {rect.x1, rect.z1}, {rect.x0, rect.z1}, {rect.x0, rect.z0}};
    for (int32_t k = 0; k < 4; ++k)
    {
        const Dirt::GroundPoint p = Dirt::SampleToWorld(grid, corners[k][0], corners[k][1]);
        EXPECT_FLOAT_EQ(chunk.horizonCorners[k].x, p.x);
        EXPECT_FLOAT_EQ(chunk.horizonCorners[k].z, p.z);
        EXPECT_NEAR(chunk.horizonCorners[k].y, 0.25f * corners[k][0], 1e-3f) << k;
    }
    // A pit on the edge x0 lowers the corners of that edge below the pit's depth line.
    data.heights[rect.x0 + 16 * grid.width] = -10.0f;
    Dirt::ComputeChunkHorizonCorners(field, grid, chunk);
    const float y2 = chunk.horizonCorners[2].y;
    const float y3 = chunk.horizonCorners[3].y;
    // Row 16 is the middle of the 32-step edge, so the fitted line's height there is the mean of
    // its two corners. That mean has to be at or under -10, while corner 0 on the opposite edge
    // keeps its height.
    EXPECT_LE(y2 + (y3 - y2) * 0.5f, -10.0f + 1e-3f);  // under the pit, halfway along
    EXPECT_NEAR(chunk.horizonCorners[0].y, 0.25f * rect.x1, 1e-3f);
}
}  // namespace
