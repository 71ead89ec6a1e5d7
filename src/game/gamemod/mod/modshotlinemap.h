#pragma once

// The line-of-fire grid over a world's can-shoot counts. A cell stops a shot while its count,
// less the footprints of the counted blockers the shot ignores, stays above 0; the blocker
// named is the first counted building (by id) that covers the cell and is not ignored, 0 when
// none does. Everything is read from the world as it is, so a loaded match answers as the
// one that was saved.

#include <cstdint>
#include <span>
#include <vector>

#include "game/gamemod/simulation/combat/shotlinemap.h"

class SimWorld;

class ModShotLineMap final : public ShotLineMap
{
public:
    explicit ModShotLineMap(const SimWorld& world) : m_world(world) {}

    // The can-shoot grid's size; 0 while it is not built.
    int32_t GetColumns() const override;
    int32_t GetRows() const override;
    bool IsCellBlocked(int32_t column, int32_t row, std::span<const uint32_t> ignored,
                       uint32_t& blocker) const override;

private:
    // Whether the building of that id is counted and its shot footprint covers the cell.
    bool CountedBlockerCovers(uint32_t id, int32_t column, int32_t row) const;

    const SimWorld& m_world;
};
