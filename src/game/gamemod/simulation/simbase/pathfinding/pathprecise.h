#pragma once

// The pathfinder's precise search object: eleven grid A* engines sharing one node table and the
// pool "SIM-PreciseAstar", and the cell-level queries of the game: a path from a unit to a
// target or position, the nearest cell where a unit fits (free, or also unreserved), and a short
// bounded search. Paths are written as SimPath points: the start position (flags 0x3), one stop
// point (0x1) per corner cell of the search, and the exact goal position when the last corner is
// the goal's cell; a leg into a sector of a high-level route ends with 0x10 in place of 0x1.
//
// Every query takes cells from its callers: a start (or, where it is a cell the search must
// reach, goal) cell outside the map answers "no path" without touching the node table, and
// without a precise map every query answers false with the result record untouched. The sector
// legs of a high-level route run on the sector engines with the sector map; LookAheadSector and
// FindSectorInHighPath are theirs. Simulation thread; one query at a time.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/astar.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleeapproach.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsuccessors.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemapcells.h"

class CellMarkGrid;
class Entity;
class IPathCells;
class PathSectorMap;
class PreciseMap;
class ReservationMap;
class SimPath;
class SparseGrid;
class Target;
namespace pathmap
{
class GetPathCost;
}

// What every path query reports.
struct PathSearchResult
{
    static constexpr int32_t kNoPath = 0;
    static constexpr int32_t kComplete = 1;
    static constexpr int32_t kPartial = 2;

    int32_t pathType = kNoPath;
    int32_t numSearched = 0;   // the engine's closed count
    bool bFullSearch = false;  // numSearched reached the caller's budget
};

// What a query takes of the searching unit.
struct PathRequest
{
    Math::OBB2f footprint;
    PathingParams params;
    const pathmap::GetPathCost* cost = nullptr;  // null: the basic cost

    // The entity's footprint box, pathing parameters and the basic cost.
    static PathRequest ForEntity(const Entity& entity);
};

// The sector ids of a high-level route and the index of the sector being crossed.
struct HighPathView
{
    const std::vector<uint16_t>* sectors = nullptr;
    size_t current = 0;
};

class PathPrecise
{
public:
    // The engines, in creation order.
    enum Engine : uint32_t
    {
        kTarget,
        kSector,
        kNearest,
        kNearestReserved,
        kNearestReservedInArea,
        kBounded,
        kBoundedInArea,
        kTargetWide,
        kSectorWide,
        kMelee,
        kMeleeOther,
        kEngineCount,
    };
    static constexpr size_t kReservedCells = 1024;
    static constexpr size_t kReservedMeleeObstacles = 128;
    static constexpr int32_t kBoundedMinBudget = 16;
    static constexpr int32_t kBoundedMaxBudget = 100;

    PathPrecise();
    ~PathPrecise();
    PathPrecise(const PathPrecise&) = delete;
    PathPrecise& operator=(const PathPrecise&) = delete;

    // Set-up over the world pathfinder's maps (any may be null; no precise map: every query
    // answers false), or over another answer to the cell questions, which must outlive the
    // object. Sizes the node table to the map and creates the engines.
    void Init(const SparseGrid* sparseGrid, const ReservationMap* reservationMap,
              const PreciseMap* preciseMap);
    void Init(const IPathCells& cells);
    bool IsInitialised() const { return m_cells != nullptr; }
    const IPathCells* GetPathCells() const { return m_cells; }
    // The sector map the sector legs run over (the pathfinder's; null: no sector legs).
    void SetSectorMap(const PathSectorMap* sectors) { m_sectors = sectors; }
    const PathSectorMap* GetSectorMap() const { return m_sectors; }

    // Queries
    // The path from the start cell to the target (to a position target: to its cell exactly;
    // else into `range` of the target's box). With wideClearance of 1 or more the wide engine
    // prefers cells that clear max(wideClearance, the unit's size). A partial path (pathType 2)
    // is written as a usable path.
    bool FindPathToTarget(const PathRequest& unit, SimPath& path, PathSearchResult& result,
                          const PathCell& startCell, const PathCell& goalCell, const Target& target,
                          float range, bool ignoreClearance, int32_t budget, int32_t wideClearance,
                          const Math::Vector2f& startPosition,
                          const Math::Vector2f& startDirection);
    bool FindPathToTarget(const Entity& entity, SimPath& path, PathSearchResult& result,
                          const PathCell& startCell, const PathCell& goalCell, const Target& target,
                          float range, bool ignoreClearance, bool meleeApproach, int32_t budget,
                          int32_t wideClearance, const Math::Vector2f& startPosition,
                          const Math::Vector2f& startDirection);
    // One leg of a high-level route: from the start cell into the sector `sectorId`, or with 0
    // into the sector LookAheadSector picks `lookAhead` ahead on the route (the sector engine,
    // or the sector-wide one with wideClearance of 1 or more, at most kSectorBudget steps).
    // The path ends at the centre of the last cell reached, marked as a sector end, and is
    // used only when that cell lies in a sector of the route at or after its current index;
    // otherwise (and without a sector map) false and no path written.
    static constexpr int32_t kSectorBudget = 4096;
    bool FindPathToSector(const PathCell& startCell, SimPath& path, PathSearchResult& result,
                          const HighPathView& highPath, const PathRequest& unit, float lookAhead,
                          const Math::Vector2f& startPosition, const Math::Vector2f& startDirection,
                          uint16_t sectorId, int32_t wideClearance = 0);
    // The nearest cell (by the area heuristic towards `towardCell`) where the unit fits and the
    // sparse grid has no blocker but `self`; the area runs from areaMin to areaMax inclusive.
    bool FindNearestCell(const PathRequest& request, const PathCell& towardCell,
                         const PathCell& areaMax, PathCell& foundCell, const PathCell& startCell,
                         const PathCell& areaMin, int32_t budget, const Entity* self = nullptr);
    // As FindNearestCell, also free of others' reservations; with a marking only marked cells.
    bool FindNearestReservedCell(uint32_t callerId, const PathRequest& request,
                                 const PathCell& startCell, const PathCell& goalCell,
                                 int32_t budget, const CellMarkGrid* marking, PathCell& foundCell);
    // The short search to the goal cell with a budget of the octile distance x budgetFactor
    // (16 to 100 steps): the goal cell itself, or the reachable cell closest to it. With a
    // marking only marked cells are found, or with `avoidMarked` only cells not marked.
    bool FindBoundedCell(const PathCell& startCell, const PathCell& goalCell, uint32_t callerId,
                         const PathRequest& request, PathCell& foundCell,
                         const CellMarkGrid* marking, float budgetFactor, bool avoidMarked = false);

    // The corner cells of the last path query.
    const std::vector<PathCell>& GetCells() const { return m_cornerCells; }
    GridAStar& GetEngine(Engine engine) { return *m_engines[engine]; }
    AStarWorkspace& GetWorkspace() { return m_workspace; }

    // The budget FindBoundedCell gives a search from start to goal.
    static int32_t BoundedBudget(const PathCell& startCell, const PathCell& goalCell,
                                 float budgetFactor);
    // The steps the melee engines get of the caller's budget: a quarter, rounded down, so that
    // a budget below 4 makes no step (and finds no path).
    static int32_t MeleeBudget(int32_t budget) { return budget / 4; }

private:
    void CreateEngines();
    bool Refuses(const PathCell& cell) const;
    // The melee branch of the entity query (meleeapproach.h): the straight walk to the ring,
    // else the melee search with a quarter of the budget, its end snapped onto the ring.
    bool FindMeleeApproach(const Entity& attacker, const Entity& victim, const PathRequest& unit,
                           SimPath& path, PathSearchResult& result, const PathCell& startCell,
                           const PathCell& goalCell, const Target& target, bool ignoreClearance,
                           int32_t budget, const Math::Vector2f& startPosition,
                           const Math::Vector2f& startDirection);

    AStarWorkspace m_workspace;
    std::vector<PathCell> m_cornerCells;
    BlockedCellMemo m_blockedMemo;
    PreciseMapCells m_ownCells;
    const IPathCells* m_cells = nullptr;
    const PathSectorMap* m_sectors = nullptr;
    std::array<std::unique_ptr<GridAStar>, kEngineCount> m_engines;
    std::vector<Math::Circlef> m_meleeObstacles;  // rebuilt by each melee query
    MeleeFighterLists m_meleeFighters;
};

// The reference cell of a sector of the map: its centre cell; (0, 0) for an id with no record.
PathCell SectorReferenceCell(const PathSectorMap& sectors, uint16_t id);
// The sector id occurs in the route at or after its current index.
bool FindSectorInHighPath(const HighPathView& highPath, uint16_t sectorId);
// The sector to aim for: the next one on a route with one or two sectors left; else the first
// sector at which the straight distances between the sectors' reference points (cell centres)
// reach `distance` (at least the next one); 0 for a route with no sector at its index.
uint16_t LookAheadSector(const HighPathView& highPath, float distance, const IPathCells& cells,
                         const std::function<PathCell(uint16_t)>& referenceCell);
// Corner cells to path points; see the header comment. Cell 0 is represented by the start
// position; a point that would lie on the point before it is left out (no zero-length legs).
void ConvertCellsToPath(SimPath& path, const std::vector<PathCell>& cells,
                        const Math::Vector2f& goalPosition, const Math::Vector2f& startPosition,
                        const Math::Vector2f& startDirection, bool markSectorEnd,
                        const IPathCells& map);
