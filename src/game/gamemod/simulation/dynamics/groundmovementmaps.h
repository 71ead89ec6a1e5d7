#pragma once

// The world's pathfinding maps as ground movement reads them: the precise map with the
// occupancy grid and the reservations behind one cell answer, the precise searches, the
// occupancy and prediction grids, the reservation map, the path sectors and the terrain cover. The
// world installs the record of its pathfinder once the maps exist; without one the land is open (no
// search, no occupancy, every cell passable). Simulation thread.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class ICellBytes;
class IPathCells;
class PathfindingRegistry;
class PathHigh;
class PathPrecise;
class PathSectorMap;
class ReservationMap;
class SparseGrid;

struct GroundMovementMaps
{
    // Whether the straight line between two ground points crosses the footprint of a static
    // obstacle in the maps. Only the match summary's count of paths found round such an obstacle
    // asks; nothing in the simulation does.
    class IStaticObstacles
    {
    public:
        virtual ~IStaticObstacles() = default;
        virtual bool LineCrossesStaticObstacle(const Math::Vector2f& from,
                                               const Math::Vector2f& to) const = 0;
    };

    const IPathCells* cells = nullptr;
    PathPrecise* search = nullptr;
    SparseGrid* occupancy = nullptr;
    SparseGrid* prediction = nullptr;
    ReservationMap* reservation = nullptr;
    // The sector map and the high-level search over it (null both: routes are searched whole).
    const PathSectorMap* sectors = nullptr;
    PathHigh* high = nullptr;
    // The terrain cover type of each precise cell (null: no cover map).
    const ICellBytes* cover = nullptr;
    // The pathfinder's state record, whose timer brackets the path requests (null: untimed).
    PathfindingRegistry* registry = nullptr;
    // The static obstacles in the maps (null: none are told).
    const IStaticObstacles* statics = nullptr;

    // The installed record, null for open land.
    static const GroundMovementMaps* Instance();
    static void SetInstance(const GroundMovementMaps* maps);

    // The precise cell of a ground point (floor(x + offset x), floor(z + offset y)); with no
    // cell answer, the world's conversion.
    PathCell CellOf(const Math::Vector2f& point) const;
    // The world centre of a cell.
    Math::Vector2f CentreOf(const PathCell& cell) const;
};
