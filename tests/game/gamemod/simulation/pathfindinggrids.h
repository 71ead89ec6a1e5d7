#pragma once

// Small fixtures of the pathfinding map tests: a passability grid held in memory, the cells
// under a box found by testing every cell's corners, and a random box.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/math/shapes.h"
#include "game/gamemod/simulation/simbase/pathfinding/ispassable.h"

namespace pathtest
{
class GridPassable final : public pathmap::IsPassable
{
public:
    GridPassable(int32_t width, int32_t height, bool open)
        : m_width(width), m_cells(static_cast<size_t>(width) * static_cast<size_t>(height), open)
    {
    }
    bool Passable(int32_t x, int32_t y) const override { return m_cells[Index(x, y)]; }
    void Set(int32_t x, int32_t y, bool open) { m_cells[Index(x, y)] = open; }

private:
    size_t Index(int32_t x, int32_t y) const
    {
        return static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    }
    int32_t m_width;
    std::vector<bool> m_cells;
};

// How far inside the box a point lies: negative outside, by its nearer side.
inline float InsideBy(const Math::OBB2f& box, float x, float y)
{
    const float dx = x - box.centre.x;
    const float dy = y - box.centre.y;
    const float along0 = std::fabs(dx * box.axes[0].x + dy * box.axes[0].y);
    const float along1 = std::fabs(dx * box.axes[1].x + dy * box.axes[1].y);
    return std::fmin(box.extents[0] - along0, box.extents[1] - along1);
}

// 1 when the cell's square lies inside the box, 0 when not, -1 when a corner lies too close to
// the box's outline to tell in float arithmetic.
inline int32_t CellInBox(const Math::OBB2f& box, int32_t x, int32_t y, float halfWidth,
                         float halfHeight)
{
    const float x0 = static_cast<float>(x) - halfWidth;
    const float y0 = static_cast<float>(y) - halfHeight;
    float least = 1.0e9f;
    for (const float cx : {x0, x0 + 1.0f})
    {
        for (const float cy : {y0, y0 + 1.0f})
        {
            least = std::fmin(least, InsideBy(box, cx, cy));
        }
    }
    if (std::fabs(least) < 1.0e-3f)
    {
        return -1;
    }
    return least > 0.0f ? 1 : 0;
}

inline Math::OBB2f RandomBox(std::mt19937& random, float halfWidth, float halfHeight)
{
    std::uniform_real_distribution<float> centreX(-halfWidth - 2.0f, halfWidth + 2.0f);
    std::uniform_real_distribution<float> centreY(-halfHeight - 2.0f, halfHeight + 2.0f);
    std::uniform_real_distribution<float> extent(0.3f, 6.0f);
    std::uniform_int_distribution<int32_t> angle(0, 7);
    Math::OBB2f box;
    box.centre = {centreX(random), centreY(random)};
    box.extents[0] = extent(random);
    box.extents[1] = extent(random);
    // Axis-aligned boxes half of the time, turned ones otherwise.
    const int32_t turn = angle(random);
    if (turn >= 4)
    {
        const float radians = 0.3f * static_cast<float>(turn - 3);
        box.axes[0] = {std::cos(radians), std::sin(radians)};
        box.axes[1] = {-std::sin(radians), std::cos(radians)};
    }
    else if (turn == 1)
    {
        box.axes[0] = {0.0f, 1.0f};
        box.axes[1] = {-1.0f, 0.0f};
    }
    return box;
}
}  // namespace pathtest
