#pragma once

// One path sector: a 4-connected set of equivalent cells, with its links per pass type, the
// buildings whose footprints it lies under (highest map priority first, equal priorities by
// ascending id), its box and centre cell, its id and whether it is alive. A dead sector's
// record stays until the map is compacted.

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/simbase/pathfinding/sectorlinklist.h"

namespace base
{
class ByteReader;
}
namespace fs
{
class ByteStreamAdapter;
}

struct PathSector
{
    std::vector<SectorLinkList> lists;  // one per pass type
    std::vector<uint32_t> buildings;    // entity ids
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 1;
    int32_t height = 1;
    int32_t centreX = 0;
    int32_t centreY = 0;
    uint16_t id = 0;
    bool active = true;

    bool HasBuilding(uint32_t entityId) const;
    bool operator==(const PathSector&) const = default;

    // The saved record: u8 active, u16 id, i32 x, y, width, height, i32 centre x, y, u32
    // building count and the ids, u32 list count and per list u16 largest width, u32 link
    // count and the links (u16 neighbour, u16 width).
    void Save(fs::ByteStreamAdapter& out) const;
    // One record of a saved map of `recordCount` records over a grid of the given size. False
    // (the reader failed) when a field or a count passes the bytes left, the list count of a
    // live sector is not `passTypeCount`, a live record's box or centre leaves the grid, or a
    // link names a record outside 2 .. count - 1 or one neighbour twice; the largest widths
    // are recomputed from the links.
    bool Load(base::ByteReader& in, uint32_t passTypeCount, uint32_t recordCount, int32_t gridWidth,
              int32_t gridHeight);
};
