/*
 * Finds the grid cells that lie wholly inside a rotated rectangle. The outline is split into a
 * left and a right chain, both running downwards, and ForEachCellRowInBox walks the two together,
 * one grid line at a time. Each row's columns come from the crossings at the lines above and below
 * it, which is enough because the box is convex.
 */
#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool IsFinite(const Math::OBB2f& box)
{
    const float values[] = {box.centre.x,  box.centre.y,  box.extents[0], box.extents[1],
                            box.axes[0].x, box.axes[0].y, box.axes[1].x,  box.axes[1].y};
    return std::all_of(std::begin(values), std::end(values),
                       [](float v) { return std::isfinite(v); });
}

// Walks one chain down the grid lines; the x where it crosses the line g.
class ChainWalker
{
public:
    // Keeps a reference, so the chain must outlive the walker. `flat` is the answer for an edge
    // with no height.
    ChainWalker(const BoxEdgeChain& chain, float flat) : m_chain(chain), m_flat(flat) {}

    // Lines must be asked for in descending order, as the walker never goes back to an earlier
    // edge. One advance per call is enough for a chain of at most two edges.
    float At(float g)
    {
        const BoxEdge* edge = &m_chain.edges[m_edge];
        if (g < edge->y + edge->dy && m_edge + 1 < m_chain.count)
        {
            ++m_edge;
            edge = &m_chain.edges[m_edge];
        }
        // Avoids a division by zero. The infinite value given for each side makes the band fail
        // the t > u test.
        if (edge->dy == 0.0f)
        {
            return m_flat;
        }
        return edge->x + (g - edge->y) / edge->dy * edge->dx;
    }

private:
    const BoxEdgeChain& m_chain;
    float m_flat;
    int32_t m_edge = 0;
};

// A float column bound clamped into the int range the grid needs before it is converted.
int32_t ToColumn(float value, int32_t width)
{
    // Bounds stay one step outside the grid on purpose: with width 10, a left bound of 40 becomes
    // 11, still past the last column 9, so the row is dropped.
    const float low = -1.0f;
    const float high = static_cast<float>(width) + 1.0f;
    return static_cast<int32_t>(std::clamp(value, low, high));
}
}  // namespace

bool SplitOBBIntoEdgeChains(const Math::OBB2f& box, BoxEdgeChain& first, BoxEdgeChain& second)
{
    const Math::Vector2f c = box.centre;
    Math::Vector2f a0 = box.axes[0];
    Math::Vector2f a1 = box.axes[1];
    // Centre (5,5) with half sizes 2 along x and 1 along y gives a right edge from (7,6) and a
    // left edge from (3,6), each going down by 2.
    if (a0.x == 0.0f || a1.x == 0.0f)
    {
        const float hx = a0.x != 0.0f ? box.extents[0] : box.extents[1];
        const float hy = a0.x != 0.0f ? box.extents[1] : box.extents[0];
        first.count = 1;
        first.edges[0] = {c.x + hx, c.y + hy, 0.0f, -2.0f * hy};
        second.count = 1;
        second.edges[0] = {c.x - hx, c.y + hy, 0.0f, -2.0f * hy};
        return false;
    }
    // Turning both axes to negative x leaves the rectangle the same. As they are perpendicular,
    // one then points up and the other down, which tells a from b below.
    if (a0.x > 0.0f)
    {
        a0 = {-a0.x, -a0.y};
    }
    if (a1.x > 0.0f)
    {
        a1 = {-a1.x, -a1.y};
    }
    const Math::Vector2f u{box.extents[0] * a0.x, box.extents[0] * a0.y};
    const Math::Vector2f w{box.extents[1] * a1.x, box.extents[1] * a1.y};
    const Math::Vector2f a = a1.y > 0.0f ? w : u;
    const Math::Vector2f b = a1.y > 0.0f ? u : w;
    // The highest corner. With centre (0,0), a = (-1,1) and b = (-1,-1) it is (0,2); the right
    // chain turns at (2,0), the left one at (-2,0), and both end at (0,-2).
    const Math::Vector2f start{c.x + a.x - b.x, c.y + a.y - b.y};
    first.count = 2;
    first.edges[0] = {start.x, start.y, -2.0f * a.x, -2.0f * a.y};
    first.edges[1] = {c.x - a.x - b.x, c.y - a.y - b.y, 2.0f * b.x, 2.0f * b.y};
    second.count = 2;
    second.edges[0] = {start.x, start.y, 2.0f * b.x, 2.0f * b.y};
    second.edges[1] = {c.x + a.x + b.x, c.y + a.y + b.y, -2.0f * a.x, -2.0f * a.y};
    return true;
}

// With axes (0.8,0.6) and (-0.6,0.8), an amount of 2 adds 2 / 0.8 = 2.5 to both half extents. An
// axis part of zero leaves its extent alone instead of dividing by it.
Math::OBB2f WidenOBB2f(const Math::OBB2f& box, float amount)
{
    Math::OBB2f wide = box;
    const Math::Vector2f a0 = box.axes[0];
    const Math::Vector2f a1 = box.axes[1];
    const bool rowsFirst = std::fabs(a0.x) >= std::fabs(a0.y);
    const float along0 = std::max(std::fabs(a0.x), std::fabs(a0.y));
    const float along1 = std::fabs(rowsFirst ? a1.y : a1.x);
    if (along0 > 0.0f)
    {
        wide.extents[0] += amount / along0;
    }
    if (along1 > 0.0f)
    {
        wide.extents[1] += amount / along1;
    }
    return wide;
}

void ForEachCellRowInBox(const Math::OBB2f& box, float halfWidth, float halfHeight, int32_t width,
                         int32_t height, const BoxRowVisitor& row)
{
    if (width <= 0 || height <= 0 || !IsFinite(box))
    {
        return;
    }
    // The box in cell units: the grid lines are then the whole numbers and band g is row g.
    Math::OBB2f cells = box;
    cells.centre = {box.centre.x + halfWidth, box.centre.y + halfHeight};
    BoxEdgeChain right;
    BoxEdgeChain left;
    SplitOBBIntoEdgeChains(cells, right, left);
    const float top = left.edges[0].y;
    const BoxEdge& last = left.edges[left.count - 1];
    const float bottom = last.y + last.dy;
    // The first band never fills; above the map it is the band of row `height`.
    const float firstLine = std::min(std::floor(top), static_cast<float>(height));
    // Both ends are limited before the casts below: the first line is at most `height` and the
    // last at least 0.
    const float lastLine = std::max(std::ceil(bottom), 0.0f);
    if (!(firstLine >= lastLine))
    {
        return;
    }
    ChainWalker leftWalk(left, kInfinity);
    ChainWalker rightWalk(right, -kInfinity);
    // No line has been crossed yet, so these values keep the first band empty, while its crossings
    // still serve the row beneath.
    float leftAbove = kInfinity;
    float rightAbove = -kInfinity;
    for (auto g = static_cast<int32_t>(firstLine); g >= static_cast<int32_t>(lastLine); --g)
    {
        const auto line = static_cast<float>(g);
        const float leftHere = leftWalk.At(line);
        const float rightHere = rightWalk.At(line);
        // Crossings of 2.4 and 1.9 on the left and 6.7 and 7.2 on the right give u = 3 and t = 6,
        // so columns 3 to 5 are filled.
        const float u = std::ceil(std::max(leftAbove, leftHere));
        const float t = std::floor(std::min(rightAbove, rightHere));
        leftAbove = leftHere;
        rightAbove = rightHere;
        if (g >= height || !(t > u))
        {
            continue;
        }
        const int32_t firstColumn = std::max(ToColumn(u, width), 0);
        const int32_t lastColumn = std::min(ToColumn(t, width) - 1, width - 1);
        if (firstColumn <= lastColumn)
        {
            row(g, firstColumn, lastColumn);
        }
    }
}
