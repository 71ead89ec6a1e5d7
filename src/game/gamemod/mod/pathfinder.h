#pragma once

// The movement world's pathfinder in its least form: a path is the straight line of impass
// cells from the start to the target, found when every cell of it lets the footprint pass.
// The whole map is one sector. Simulation thread.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/mod/impassmap.h"

class Pathfinder
{
public:
    static constexpr int32_t kPathNotFound = 0;
    static constexpr int32_t kPathFound = 1;

    explicit Pathfinder(const ImpassMap& map) : m_map(map) {}

    // The cells from the start's to the target's (both included, each touching the one before
    // along an edge or a corner) into `path`, and kPathFound when a footprint of `size` cells
    // with the movement mask passes all of them; otherwise kPathNotFound and `path` empty.
    int32_t FindPath(const Math::Vector2f& from, const Math::Vector2f& target, int32_t size,
                     uint8_t mask, std::vector<ImpassMap::Cell>& path) const;
    // The sum of the straight segments from `start` through the centres of the path's inner
    // cells to `end`; 0 for a path of fewer than two cells.
    float PathLength(const std::vector<ImpassMap::Cell>& path, const Math::Vector2f& start,
                     const Math::Vector2f& end) const;
    int32_t GetSectorCount() const { return m_map.IsBuilt() ? 1 : 0; }

private:
    const ImpassMap& m_map;
};
