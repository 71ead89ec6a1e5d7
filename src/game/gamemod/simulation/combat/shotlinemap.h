#pragma once

// The world's can-shoot grid as the line-of-fire test reads it: cells of one world unit over
// the play area (the impass map's cells, centred on the origin), each either open to shots or
// not, and the shot-blocking entities that stand in it. The world installs its map; with none
// installed there is no map and every line is clear.

#include <cstdint>
#include <span>
#include <vector>

class ShotLineMap
{
public:
    virtual ~ShotLineMap() = default;

    // The grid's size in cells (columns along x, rows along z).
    virtual int32_t GetColumns() const = 0;
    virtual int32_t GetRows() const = 0;
    // A shot cannot cross the cell once the entities of `ignored` (ascending ids) are left out.
    // `blocker` receives the id of the first shot blocker standing in it, 0 when the cell
    // itself blocks; the cell is inside the grid.
    virtual bool IsCellBlocked(int32_t column, int32_t row, std::span<const uint32_t> ignored,
                               uint32_t& blocker) const = 0;

    // The installed map, or null.
    static const ShotLineMap* Instance();
    // Null removes it. The caller keeps ownership.
    static void SetInstance(const ShotLineMap* map);
};
