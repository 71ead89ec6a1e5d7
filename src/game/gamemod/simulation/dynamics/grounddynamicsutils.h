#pragma once

// Stateless helpers around ground movement: the world's bounds, the one conversion from a world
// position to a pathfinding cell, an entity's pathfinding size, movement class and pathing
// parameters, passability and occupancy of cells, the spiral search for a free cell, the grid
// line walk and its two test visitors, and placing an entity on the ground.
//
// The grid is trunc(W) x trunc(L) cells of one world unit over the play area (W x L, centred on
// the origin). Its clearances:
// - once the world installs its pathfinding maps (GroundMovementMaps), a cell's clearance in a
//   layer is the precise map's byte of the cell under its centre;
// - without them the land is open: every cell of every layer has the full clearance
//   kMaxClearance;
// - the occupants (what the sparse grid and the footprint cell map hold) are the spawned
//   entities with dynamics other than projectiles: each covers the square of its pathfinding
//   size centred on the cell of its position. They are read from the entities themselves, so
//   they follow every move and need no saving; a footprint claim succeeds when the cells are
//   free of other occupants, and the claimed place becomes the entity's when it is put there.
// Pure float and integer code. Simulation thread.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

class Entity;
class EntityDynamics;
class GroundDynamics;
class IPathCells;
class PropertyBagGroup;

// A pathfinding cell: column x, row y (the row runs along world z).
struct PathCell
{
    int32_t x = 0;
    int32_t y = 0;
    friend constexpr bool operator==(const PathCell&, const PathCell&) = default;
};

// What most pathfinding queries take of an entity (GroundDynamicsUtils::GetEntityPathingParams).
struct PathingParams
{
    int32_t size = 1;         // footprint size in cells
    int32_t clearedSize = 1;  // size, plus 2 with extra clearance
    int32_t layer = -1;       // the precise-map layer compared with size; -1 none
    int32_t passType = 0;
    int32_t movementClass = 1;
    int32_t blockMask = 0;     // occupant kinds that block the entity
    int32_t secondLayer = -1;  // -1 none
};

// A visitor of the grid line walk.
class ILineDrawUse
{
public:
    virtual ~ILineDrawUse() = default;
    // A cell of the line and the length of the line's part inside it.
    virtual void Visit(const PathCell& cell, float length) = 0;
    virtual bool IsDone() const = 0;
    // The segment's length first, at the end the distance to the last cell not done; by
    // default unused.
    virtual void SetReachedDistance(float /*distance*/) {}
    // An end point or the walk left the map; by default nothing.
    virtual void OnOutOfMap() {}
};

// Stops at the first cell without the clearance of the params' size or, unless flags has bit
// value 2, occupied for the entity; writes the distance walked through `distance` when given.
// With `cells` it reads the pathfinder's maps through them (a missing map imposes nothing),
// otherwise the stand-in maps.
class LineDrawTestAllCells final : public ILineDrawUse
{
public:
    LineDrawTestAllCells(const PathingParams& params, uint32_t flags, const Entity* entity,
                         float* distance, const IPathCells* cells = nullptr);
    void Visit(const PathCell& cell, float length) override;
    bool IsDone() const override { return m_stopped; }
    void SetReachedDistance(float distance) override;
    void OnOutOfMap() override;

private:
    PathingParams m_params;
    uint32_t m_flags;
    const Entity* m_entity;
    float* m_distance;
    const IPathCells* m_cells;
    bool m_stopped = false;
};

// Stops at the first cell whose byte in the layer is below the threshold (read through `cells`
// when given, else from the stand-in map); a line off the map stops it.
class LineDrawTestAllCellsImpass final : public ILineDrawUse
{
public:
    LineDrawTestAllCellsImpass(int32_t layer, int32_t threshold, const IPathCells* cells = nullptr);
    void Visit(const PathCell& cell, float length) override;
    bool IsDone() const override { return m_stopped; }
    void SetReachedDistance(float) override {}
    void OnOutOfMap() override { m_stopped = true; }

private:
    int32_t m_layer;
    int32_t m_threshold;
    const IPathCells* m_cells;
    bool m_stopped = false;
};

namespace GroundDynamicsUtils
{
constexpr int32_t kMaxClearance = 7;
constexpr int32_t kPathfindingSizeMax = 7;
// Occupant kinds of the block masks.
constexpr int32_t kOccupantGround = 1;
constexpr int32_t kOccupantOther = 2;
constexpr int32_t kOccupantFlight = 4;
// The flag bit that makes the passability tests skip the occupants.
constexpr uint32_t kIgnoreOccupants = 2;

// Grid
// The cell of a world position: (floor(x + W * 0.5), floor(z + L * 0.5)), not clamped (a cell
// may lie outside the map; every grid access checks it). Values beyond +-2^30 and NaN stay
// outside the map.
PathCell WorldToCell(float x, float z);
// The same rule over any grid of one-unit cells centred on the origin with those float halves.
PathCell WorldToCell(float x, float z, float halfWidth, float halfLength);
// The precise map's size in cells; 0 without a world.
int32_t GetGridWidth();
int32_t GetGridHeight();
bool IsCellInsideGrid(const PathCell& cell);

// The terrain under (x, z) (collision query flags 3): its height and its normal, normalised;
// 0 and (0, 1, 0) without a world, the normal (0, 1, 0) also where the terrain gives none.
void QueryTerrainHeightAndUp(float x, float z, float& height, Math::Vector3f& up);

// Half the current world's playable width (x) and length (z); 0 without a world.
float GetWorldHalfWidth();
float GetWorldHalfLength();
// World bounds (-W/2 <= x < W/2, likewise z)
bool IsPointInsideWorld2D(const Math::Vector2f& point);
bool IsCircleInsideWorld2D(const Math::Vector2f& point, float radius);
// Into [-(W/2 - m), W/2 - m] with m half a cell (or `cells` cells); y untouched.
void ClampPositionInsideWorld(Math::Vector3f& position);
void ClampPointInsideWorld2D(Math::Vector2f& point);
void ClampPositionInsideWorldCells(Math::Vector3f& position, int32_t cells);
void ClampPointInsideWorld2DCells(Math::Vector2f& point, int32_t cells);
// With `flag` set and a apart from b: (a - b) x 1 / sqrt(|a - b|^2); otherwise (0, 0), also when
// the squared length is no positive number (points too close for a direction).
void DirectionBetween(const Math::Vector2f& a, const Math::Vector2f& b, Math::Vector2f& out,
                      bool flag);

// Sizes and classes
// The odd size in cells of a footprint radius: (trunc(2r + 0.2) | 1), at most
// kPathfindingSizeMax; a negative radius counts as 0.
int32_t ComputePathfindingSize(float radius);
// The entity's dynamics when they are ground or flight dynamics, else null.
EntityDynamics* GetEntityGroundDynamics(const Entity* entity);
// The same when they are the game's path-following ground dynamics, else null.
GroundDynamics* GetEntityPathDynamics(const Entity& entity);
// Of the footprint radius (the larger half extent of "entity_blueprint_ext" sim_box); 1 for a
// blueprint without the bag.
int32_t GetBlueprintPathSize(const PropertyBagGroup* blueprint);
int32_t GetEntityPathSize(const Entity* entity);
// With "melee_ext": 3 when it has melee right of way, else 1; without: 1 below size 5, else 3.
int32_t GetBlueprintMovementClass(const PropertyBagGroup* blueprint);
int32_t GetEntityMovementClass(const Entity* entity);
// 0 for ground-movement dynamics (the stand-in map has the one layer), else -1.
int32_t GetEntityPathingLayer(const Entity* entity);
// The same for a blueprint: 0 when its entities move (a "moving_ext" bag), else -1.
int32_t GetBlueprintPathingLayer(const PropertyBagGroup* blueprint);
// 4 for flight dynamics, 2 for other kinds than ground, and ground and other occupants for
// ground dynamics. The entity must have dynamics.
int32_t GetEntityBlockMask(const Entity& entity);
// False (sizes 1, layers -1, class 1, block mask untouched) without ground-movement dynamics.
bool GetEntityPathingParams(const Entity* entity, PathingParams& params);

// Occupancy and passability
// 0 when the square of `size` cells centred on the cell lies inside the map and no occupant of
// a kind in blockMask other than the entity covers it; 1 otherwise.
int32_t SparseGridTestCell(const PathCell& cell, int32_t size, int32_t blockMask, uint32_t flags,
                           const Entity* entity);
bool IsCellUnoccupied(const PathingParams& params, const PathCell& cell, uint32_t flags,
                      const Entity* entity);
bool IsPositionUnoccupied(const PathingParams& params, const Math::Vector2f& point, uint32_t flags,
                          const Entity* entity);
bool IsPositionPassable(const PathingParams& params, const Math::Vector2f& point, uint32_t flags,
                        const Entity* entity);
bool HasCellClearance(int32_t layer, const PathCell& cell, int32_t minimum);
// The smaller of the precise map's byte and the occupants' clearance (the largest odd square,
// at most kMaxClearance, centred on the cell that no occupant of the mask covers); 0 outside.
int32_t GetCellClearance(int32_t layer, int32_t x, int32_t mask, int32_t y);
bool IsPointInsideWorldAndPassable(const Math::Vector2f& point, const PathingParams& params,
                                   bool ignoreClearance, bool ignoreOccupants, bool occupantsOff);
// The footprint of `size` cells centred on the cell is free of other occupants and inside the
// map: the entity may be put there.
bool ClaimFootprint(const Entity& entity, const PathCell& cell, int32_t size);
// The spiral search of `rings` rings (rings x (rings + 1) cells) from the point's cell: the
// first cell where the entity's footprint has room, its world centre and the claim's answer.
bool FindFreeCellNear(const Math::Vector2f& point, int32_t rings, const Entity* entity,
                      Math::Vector3f& position, PathCell& cell);
// The pathfinder's nearest passable point for a unit of the pass type (the precise-map layer;
// below 0: none, false) and footprint size, searched from `from` towards `toward`: over the
// installed maps the precise search (PathQueries::FindNearestPassablePoint: budget 2048, the
// centre of the first cell with the clearance of the size in the layer and no occupant but
// `self` in the way). On open land (no maps installed) the first cell of the spiral of
// kSpawnSearchRings rings from the position's cell whose square of `size` cells lies inside the
// map and is free of every occupant but `self`: the position itself when its own cell has that
// room, else that cell's centre. False when nothing is found.
constexpr int32_t kSpawnSearchRings = 24;
bool FindNearestPassablePoint(const Math::Vector2f& from, const Math::Vector2f& toward,
                              int32_t passType, int32_t size, const Entity* self,
                              Math::Vector2f& out);
// The same for the entity from `position` towards itself, with its own pass type (that of its
// ground or flight dynamics; none for other entities: false) and the world's footprint size for
// its extents.
bool FindNearestPassablePointForEntity(const Entity& entity, const Math::Vector2f& position,
                                       Math::Vector2f& out);
// The same searched from `from` towards `toward` (open land has no direction: from `from`).
bool FindNearestPassablePointForEntity(const Entity& entity, const Math::Vector2f& from,
                                       const Math::Vector2f& toward, Math::Vector2f& out);
// The cells the spiral of FindFreeCellNear tests, in order (from cell (0, 0)).
std::vector<PathCell> SpiralOffsets(int32_t rings);

// Line walks (grid coordinates; DoWorldLineDraw and the tests take world points)
void DoLineDraw(ILineDrawUse& visitor, const Math::Vector2f& start, const Math::Vector2f& end);
void DoWorldLineDraw(const Math::Vector2f& a, const Math::Vector2f& b, ILineDrawUse& visitor);
bool TestLineAllCells(const Math::Vector2f& a, const Math::Vector2f& b, const PathingParams& params,
                      uint32_t flags, const Entity* entity, float* distance);
// With `cells` the line reads the pathfinder's maps through them, else the stand-in map.
bool TestLineAllCellsImpass(const PathCell& from, const PathCell& to, int32_t layer,
                            int32_t threshold, const IPathCells* cells = nullptr);

// Other helpers
// Offset-form cells (floor(x + W/2), floor(z + L/2)) of centre + extent x scale (a) and
// centre - extent x scale (b), per axis.
void GetFootprintCornerCells(const Math::Vector2f& extent, const Math::Vector2f& centre,
                             float scale, PathCell& a, PathCell& b);
// A direction goal counts as reached; any other goal when the unit stands in the goal's cell.
bool IsAtTargetCell(const GroundDynamics& dynamics);
// False without ground-movement dynamics; otherwise the rest of the unit's path is no longer
// than `distance`.
bool IsWithinPathDistance(const Entity* entity, float distance);
// Takes the group's pathfinding obstacles out of pathfinding, keeping one byte per member (1
// for one that was an obstacle; the list is resized to the group, new bytes 0, and a null
// member keeps its byte), and puts them back from those bytes (null members skipped).
void SuspendGroupPathfinding(std::vector<uint8_t>& stored, const std::vector<Entity*>& group);
void ResumeGroupPathfinding(const std::vector<Entity*>& group, const std::vector<uint8_t>& stored);

// Placement
// Puts the entity at (x, terrain height, z).
void TeleportEntityTo(const Math::Vector2f& point, Entity& entity);
}  // namespace GroundDynamicsUtils
