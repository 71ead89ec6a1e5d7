#pragma once

// The high-level search: a route over path sectors, from the start cell's sector to a sector
// that satisfies the goal, run by the grid engine with one node per sector id. A sector is
// entered through a link at least as wide as the unit (or any link out of the start sector
// when the start cell itself is impassable, or into a sector of the target entity); a step
// costs the distance between the sectors' centre cells (from the start cell out of the start
// sector), its two halves weighed by the path cost at either end, plus a penalty for a link
// narrower than the desired width. The goal is the goal cell's sector, or with a range any
// sector within range of the goal cell (with a target entity and a range of 1 or more, never
// the goal sector itself). Simulation thread.

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/astar.h"

class PathSectorMap;
class PreciseMap;
struct PathSector;
namespace pathmap
{
class GetPathCost;
}

class PathHigh
{
public:
    // What one search asks for.
    struct Request
    {
        PathCell start;
        PathCell goal;
        float range = 0.0f;
        int32_t footprint = 1;  // the unit's size in cells (odd)
        size_t passType = 0;
        const pathmap::GetPathCost* cost = nullptr;  // null: the plain distance
        uint32_t targetEntity = 0;                   // 0: a position goal
        int32_t desiredWidth = 0;
        int32_t budget = 8192;
        bool wantGoalCell = false;
    };
    // pathType: 0 nothing found, 1 the goal reached, 4 a partial route (to the sector nearest
    // the goal by the heuristic).
    struct Result
    {
        int32_t pathType = 0;
        int32_t numSearched = 0;
        bool fullSearch = false;
    };

    PathHigh(const PathSectorMap& sectors, const PreciseMap& precise);
    ~PathHigh();
    PathHigh(const PathHigh&) = delete;
    PathHigh& operator=(const PathHigh&) = delete;

    // Appends the route's sector ids, start first, to `route`. False (with two trace lines)
    // for a start or goal cell outside the map, and when no sector is reachable. With
    // `goalCellOut` the cell to head for inside the last sector is written.
    bool FindPath(const Request& request, std::vector<uint16_t>& route, Result& result,
                  PathCell* goalCellOut);

    // The goal test (public for the tests).
    bool IsSectorGoal(uint16_t sector);
    // The nearest cell of a sector to the goal cell where the unit fits (within the range when
    // there is one); false for none.
    bool FindGoalCellInSector(uint16_t sector, PathCell& cell) const;

private:
    class Policy;

    const PathSectorMap& m_sectors;
    const PreciseMap& m_precise;
    Request m_request;
    uint16_t m_startSector = 0;
    uint16_t m_goalSector = 0;
    PathCell m_foundCell{-1, -1};
    AStarWorkspace m_workspace;
    GridAStar m_engine;
};
