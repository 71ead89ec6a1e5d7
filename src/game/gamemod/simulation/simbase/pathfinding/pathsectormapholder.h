#pragma once

// The pair the pathfinder keeps: the path sector map and its generator, and the look-ups on
// the map that other parts of the game call (the sector under a world position, a copy of the
// sector list, a sector's centre cell, a sector's buildings, and the flood over the sector
// graph of one pass type).

#include <cstdint>
#include <memory>
#include <vector>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectorgen.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"

struct PathSectorMapHolder
{
    std::unique_ptr<PathSectorMap> map;
    std::unique_ptr<PathSectorGen> gen;
};

PathSectorMapHolder CreatePathSectorMapHolder();
// The sectors, then the generator, then the map; either may be missing.
void DestroyPathSectorMapHolder(PathSectorMapHolder& holder);

// The id in the cell under world (x, z) (the world's one cell conversion); 0 outside the grid.
uint16_t GetSectorIDAtPosition(const PathSectorMapHolder& holder, float x, float z);
// The sector records in id order.
std::vector<const PathSector*> CopySectorList(const PathSectorMapHolder& holder);
// False (the cell unchanged) for an id with no record.
bool GetSectorCentreCell(uint16_t id, PathCell& cell, const PathSectorMapHolder& holder);
bool SectorHasEntityID(uint32_t entityId, const PathSector& sector);
// Breadth first over the links of one pass type whose width is at least `minimum`, from
// `start`: parents[s] is the sector s was first reached from (the start its own), 0 when not
// reached. A start with no record reaches nothing; a sector without a list of the pass type
// has no links.
void CalcMajorSector(PathSectorMapHolder& holder, size_t passType, int32_t minimum, uint16_t start,
                     std::vector<uint16_t>& parents);
