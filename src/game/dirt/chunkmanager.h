#pragma once

// The drawing's chunks: one record per chunk of the terrain's chunk grid with its ground and
// water meshes and its light context, the chunk quadtree whose nodes carry the ground and
// water height ranges and the dirty flags, the per-chunk level bytes and the visible sets of
// the four render passes. Built by the render state from the terrain's chunk records and the
// height mirror; deformations mark nodes dirty and propagate heights here, on the main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/shapes.h"

struct LitObject;
class LightManager;

namespace Dirt
{
struct TerrainChunkMesh;
struct TerrainGrid;
class HeightFieldInterface;

struct TChunk
{
    TChunk(int32_t column, int32_t row);
    ~TChunk();
    TChunk(const TChunk&) = delete;
    TChunk& operator=(const TChunk&) = delete;

    int32_t column = 0;
    int32_t row = 0;
    Math::AABBf box;  // the mesh's world bounds
    std::unique_ptr<TerrainChunkMesh> mesh;
    std::unique_ptr<TerrainChunkMesh> waterMesh;  // null without water
    // The lower bounds of the chunk's four corners (x1 z0, x1 z1, x0 z1, x0 z0).
    std::array<Math::Vector3f, 4> horizonCorners{};
    // Given back to the lighting when replaced or when the record goes.
    LitObject* lightContext = nullptr;
    LightManager* lighting = nullptr;  // that lighting
    Math::Spheref lightSphere;         // the sphere the context was made for
    bool missingTraced = false;        // "No mesh to build light context" written
};

class TChunkGrid
{
public:
    TChunkGrid(uint32_t columns, uint32_t rows);
    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetRows() const { return m_rows; }
    // Null outside the grid or where no record is.
    TChunk* Get(int32_t column, int32_t row) const;
    // Replaces the record (null removes it); ignored outside the grid.
    void Set(int32_t column, int32_t row, std::unique_ptr<TChunk> chunk);

private:
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    std::vector<std::unique_ptr<TChunk>> m_chunks;  // column + row * columns
};

class ChunkQuadTree
{
public:
    struct Node
    {
        Node* parent = nullptr;
        std::unique_ptr<TChunk> merged;          // nodes over more than one chunk
        int32_t level = 0;                       // 0 at the root
        int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;  // chunk range, inclusive
        Math::AABBf groundBox;
        Math::AABBf waterBox;
        bool dirty = true;
        bool rebuild = false;  // read by the visible-set descent
        bool hasWater = false;
        std::array<std::unique_ptr<Node>, 4> children;

        bool IsSingleChunk() const { return c0 == c1 && r0 == r1; }
    };

    // The tree over the grid's chunks (x and z boxes from the grid, y 0).
    explicit ChunkQuadTree(const TerrainGrid& grid);
    Node* GetRoot() const { return m_root.get(); }
    // The leaf of a chunk; null outside the grid.
    Node* GetLeaf(int32_t column, int32_t row) const;
    // Bottom-up ground and water height ranges (x and z unchanged).
    static void PropagateNodeHeights(Node& node);
    // Sets the dirty flag of every node whose range holds one of the chunks.
    void MarkNodesDirty(const std::vector<std::pair<int32_t, int32_t>>& chunks);

private:
    std::unique_ptr<Node> m_root;
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    std::vector<Node*> m_leaves;  // column + row * columns
};

// The visible set of one render pass (0 world, 1 water, 2 and 3 depth).
struct TerrainPassView
{
    struct Entry
    {
        ChunkQuadTree::Node* node = nullptr;
        int32_t depth = 0;
        float distance = 0.0f;
        bool visible = true;
        bool waterVisible = false;
    };

    bool hasCamera = false;
    Math::Camera camera;  // the camera the set was computed for
    std::vector<Entry> entries;
};

// The records, the tree, the level bytes (chunks x by chunks z, 1 as made) and the pass views.
class RenderChunkManager
{
public:
    explicit RenderChunkManager(const TerrainGrid& grid);
    ~RenderChunkManager();
    RenderChunkManager(const RenderChunkManager&) = delete;
    RenderChunkManager& operator=(const RenderChunkManager&) = delete;

    const TerrainGrid& GetGrid() const { return *m_grid; }
    TChunkGrid& GetChunks() { return m_chunks; }
    const TChunkGrid& GetChunks() const { return m_chunks; }
    ChunkQuadTree& GetTree() { return m_tree; }
    const ChunkQuadTree& GetTree() const { return m_tree; }
    uint8_t GetLevel(int32_t column, int32_t row) const;
    void SetLevel(int32_t column, int32_t row, uint8_t level);
    TerrainPassView& GetPassView(int32_t pass) { return m_passViews[pass & 3]; }
    const TerrainPassView& GetPassView(int32_t pass) const { return m_passViews[pass & 3]; }
    // The union of every chunk mesh's box (the empty box without meshes).
    Math::AABBf ComputeBounds() const;

private:
    const TerrainGrid* m_grid;
    TChunkGrid m_chunks;
    ChunkQuadTree m_tree;
    std::vector<uint8_t> m_levels;
    std::array<TerrainPassView, 4> m_passViews;
};

// The manager over the grid: no chunk records, every level byte 1 and the quadtree built.
std::unique_ptr<RenderChunkManager> BuildChunkManager(const TerrainGrid& grid);

// The lower bounds of the chunk's corners from lines fitted under its four edges.
void ComputeChunkHorizonCorners(const HeightFieldInterface& heights, const TerrainGrid& grid,
                                TChunk& chunk);
}  // namespace Dirt
