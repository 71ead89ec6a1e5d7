#pragma once

// The static quadtree of collision proxies over a fixed square of the ground, x and z from -768
// to 768: a pyramid of grids from one cell (level 0) to 64 x 64 cells (level 6). Each proxy is
// stored once, in the finest cell that holds its whole footprint; every cell keeps the vertical
// extent of everything stored in it and below it. A proxy whose box has no extent or reaches
// beyond the square is kept in the outside list, which every query tests first.
//
// Queries append the user pointers of the proxies found; a proxy is a candidate only when its
// category mask shares a bit with the query's. Cells whose box lies wholly inside a frustum or
// plane list report their candidates without testing them. Removing or moving a proxy never
// narrows the vertical extents again: queries stay correct but may visit more cells.
//
// Proxies are made by the tree and deleted by their owner; deleting one unlinks it. The tree may
// be destroyed before its proxies, which it then releases. One thread.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/math/collisionproxy.h"
#include "engine/math/frustum.h"
#include "engine/math/shapes.h"

namespace MathCollision::Internal
{
class StaticQuadtree
{
public:
    using Results = ast::smallvector<void*, 64>;

    // Grid
    static constexpr int kBits = 6;
    static constexpr int kCells = 1 << kBits;  // finest cells per side
    static constexpr int kDeepestLevel = kBits;
    static constexpr int kLevelCount = kDeepestLevel + 1;
    static constexpr float kOffset = 768.0f;  // added to world x and z before gridding
    static constexpr float kExtent = 1536.0f;
    // The level of the outside list in Placement.
    static constexpr int kOutside = -1;

    class Proxy;

    StaticQuadtree();
    ~StaticQuadtree();
    StaticQuadtree(const StaticQuadtree&) = delete;
    StaticQuadtree& operator=(const StaticQuadtree&) = delete;

    // A proxy with the default box (DefaultBoundingBox), filed at it until its bounds are set.
    std::unique_ptr<MathCollision::Proxy> CreateProxy(void* user);

    // Queries
    // Proxies whose box lies within the radius of the centre; none for a negative or NaN radius
    // or a centre that is not finite.
    void QuerySphere(const Math::Spheref& sphere, uint32_t mask, Results& out) const;
    // Proxies whose box is not outside the frustum.
    void QueryFrustum(const Math::Frustum& frustum, uint32_t mask, Results& out) const;
    // Proxies whose box (as an oriented box with the world axes) the ray hits.
    void QueryRay(const Math::Rayf& ray, uint32_t mask, Results& out) const;
    // Proxies whose box is not outside any of the planes.
    void QueryPlanes(const Math::FrustumPlane* planes, uint32_t count, uint32_t mask,
                     Results& out) const;

    // Counts
    uint32_t GetProxyCount() const { return m_proxyCount; }
    // Proxies stored at a level (0 to 6), or in the outside list (kOutside).
    uint32_t GetLevelProxyCount(int level) const;
    uint32_t GetCellCount() const { return m_cellCount; }

    // Where a proxy of this tree is stored: level 0 to 6 and cell, or kOutside.
    struct Placement
    {
        int level = kOutside;
        int x = 0;
        int z = 0;
    };
    static Placement GetPlacement(const MathCollision::Proxy& proxy);

private:
    friend class Proxy;
    // The head of a proxy list and the vertical extent of the proxies in the cell and below it
    // (minY above maxY while there are none).
    struct Cell
    {
        Proxy* head = nullptr;
        float minY = Math::kMaxFloat;
        float maxY = -Math::kMaxFloat;
    };
    // Finest cell indices, empty when high < low.
    struct Range
    {
        int low = 0;
        int high = -1;
    };
    struct Query;

    Cell& CellAt(int level, int x, int z) { return m_levels[level][Index(level, x, z)]; }
    const Cell& CellAt(int level, int x, int z) const
    {
        return m_levels[level][Index(level, x, z)];
    }
    static size_t Index(int level, int x, int z)
    {
        return static_cast<size_t>(z) * (size_t{1} << level) + static_cast<size_t>(x);
    }
    // The finest cells that hold [low, high] of world x or z, or an empty range.
    Range GridRange(float low, float high) const;
    void Insert(Proxy& proxy);
    void Unlink(Proxy& proxy);
    // The outside list, then the descent from the root.
    void Run(const Query& query) const;
    void Descend(const Query& query, int level, int x, int z, bool inside) const;

    // Grid constants (the square grid has one scale for x and z)
    float m_offsetX = kOffset;
    float m_offsetZ = kOffset;
    float m_scaleX;         // cells per world unit
    float m_inverseScaleX;  // world units per cell

    // Cells, level 0 (1 x 1) to the deepest (64 x 64), row after row in z; the outside list
    std::array<std::vector<Cell>, kLevelCount> m_levels;
    Cell m_outside;
    // Proxies without extent (the empty box), which no query matches: kept apart so that
    // queries never walk them. They count as outside.
    Cell m_empty;

    // Counts
    std::array<uint32_t, kLevelCount> m_levelCounts{};
    uint32_t m_outsideCount = 0;
    uint32_t m_proxyCount = 0;
    uint32_t m_cellCount = 0;
};

// The quadtree's proxy: linked into one cell or the outside list.
class StaticQuadtree::Proxy : public MathCollision::Proxy
{
public:
    Proxy(StaticQuadtree& tree, void* user) : MathCollision::Proxy(user), m_tree(&tree) {}
    // Unlinks the proxy and lowers the tree's counts.
    ~Proxy() override;
    // Sets the bounds and moves the proxy to its new cell.
    void SetBounds(const Math::AABBf& box) override;

private:
    friend class StaticQuadtree;

    StaticQuadtree* m_tree;
    Cell* m_list = nullptr;
    Proxy* m_previous = nullptr;
    Proxy* m_next = nullptr;
    Placement m_placement;
};
}  // namespace MathCollision::Internal
