/*
 * Answers the grid questions of ground movement: which cell a world point lies in, how big a
 * square the terrain admits there, whether other entities cover that square, whether a line stays
 * passable and where the nearest free spot is. World points are measured from the middle of the
 * map while cells, one unit wide, count from its corner, so conversions add or take off the half
 * sizes read from g_World. Passability joins two separate tests: the clearance byte of
 * GroundMovementMaps and a live entity query of the collision system. No occupancy is kept between
 * calls, so an answer holds only for the moment of asking. Line walks pass the crossed cells in
 * order to a visitor, which decides when to stop.
 */
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"

namespace
{
// Stands for the distance to the next cell border along an axis on which a line does not move, so
// that the other axis wins the comparison.
constexpr float kLargestFloat = 3.4028235e38f;
// Converting a float beyond the int32 range is undefined, so the limit is tested before the cast.
// Staying at 2^30 also leaves room to add or subtract offsets and half sizes without overflow.
constexpr float kFarOutside = 1073741824.0f;  // 2^30
// The half size, in whole cells, of the largest occupant square.
constexpr int32_t kMaxOccupantHalf = GroundDynamicsUtils::kPathfindingSizeMax / 2;

float HalfWidth()
{
    return GroundDynamicsUtils::GetWorldHalfWidth();
}

float HalfLength()
{
    return GroundDynamicsUtils::GetWorldHalfLength();
}

// floor of a value, without libm; values beyond +-2^30 (and NaN) land far outside any map.
int32_t FloorToCell(float value)
{
    // Written as a negated comparison because every comparison with NaN is false: NaN enters this
    // branch instead of reaching the cast.
    if (!(value > -kFarOutside))
    {
        return -(1 << 30);
    }
    if (!(value < kFarOutside))
    {
        return 1 << 30;
    }
    // The cast rounds toward zero, which is one too high for negative fractions: -0.5 truncates to
    // 0, 0 is greater than -0.5, and the result becomes -1. For -2.0 the truncated value is equal
    // and stays -2.
    const auto truncated = static_cast<int32_t>(value);
    return static_cast<float>(truncated) > value ? truncated - 1 : truncated;
}

// True when the world has at least one whole cell each way; it does not ask whether pathfinding
// maps are installed, which PreciseByte handles itself. Without a world the callers that ask this
// first skip the clearance test, while HasRoom still fails because no cell is inside an empty
// grid.
bool HasPreciseMap()
{
    return GroundDynamicsUtils::GetGridWidth() > 0 && GroundDynamicsUtils::GetGridHeight() > 0;
}

// The clearance of a cell of the world's grid in the layer: the installed pathfinding maps'
// precise byte of the cell under its centre; without maps open land, the full clearance in
// every cell of the map.
int32_t PreciseByte(int32_t layer, const PathCell& cell)
{
    if (!GroundDynamicsUtils::IsCellInsideGrid(cell))
    {
        // Clearance 0 is below the smallest size of 1, so cells off the map fail for units of
        // every size.
        return 0;
    }
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (maps == nullptr || maps->cells == nullptr || !maps->cells->HasPreciseMap())
    {
        return GroundDynamicsUtils::kMaxClearance;
    }
    // The cell is turned back into a world point because the maps do their own conversion in
    // CellOf. The centre is half a unit from every border, so small rounding errors cannot tip it
    // into a neighbour.
    const Math::Vector2f centre{static_cast<float>(cell.x) + 0.5f - HalfWidth(),
                                static_cast<float>(cell.y) + 0.5f - HalfLength()};
    // A layer of -1, which entities without ground or flight dynamics get, reads layer 0.
    return maps->cells->GetClearance(std::max(layer, 0), maps->CellOf(centre));
}

int32_t OccupantKind(const EntityDynamics& dynamics)
{
    switch (dynamics.GetDynamicsType())
    {
        case EntityDynamics::DT_Ground:
            return GroundDynamicsUtils::kOccupantGround;
        case EntityDynamics::DT_Flight:
            return GroundDynamicsUtils::kOccupantFlight;
        default:
            return GroundDynamicsUtils::kOccupantOther;
    }
}

// Whether `other` takes up ground cells for the mask: spawned, with dynamics that are no
// projectile's and of an occupant kind in the mask, and not `self`.
bool IsOccupant(const Entity& other, const Entity* self, int32_t mask)
{
    const EntityController* controller = other.GetController();
    const EntityDynamics* dynamics = controller != nullptr ? controller->GetDynamics() : nullptr;
    // The null test on the dynamics must stay ahead of the two uses after it; the chain stops at
    // the first false term.
    return &other != self && other.HasEntityFlag(Entity::EF_Spawned) && dynamics != nullptr &&
           dynamics->GetDynamicsType() != EntityDynamics::DT_Projectile &&
           (OccupantKind(*dynamics) & mask) != 0;
}

// Whether an occupant of a kind in the mask, other than `self`, covers a cell of the square
// [x0, x1] x [y0, y1].
bool IsSquareOccupied(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t mask,
                      const Entity* self)
{
    if (g_World == nullptr)
    {
        return false;
    }
    // Both bounds are inclusive, hence the +1: cells 4 to 6 span the units 4 to 7, whose middle is
    // (4 + 6 + 1) / 2 = 5.5.
    const float centreX = static_cast<float>(x0 + x1 + 1) * 0.5f - HalfWidth();
    const float centreZ = static_cast<float>(y0 + y1 + 1) * 0.5f - HalfLength();
    // Far enough for the largest occupant square touching the query's square.
    const float reach = static_cast<float>(std::max(x1 - x0, y1 - y0) + 1) * 0.75f +
                        static_cast<float>(kMaxOccupantHalf) + 1.0f;
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    g_World->GetCollisionSystem().QueryEntities(Math::Circlef{{centreX, centreZ}, reach}, ~0u, hits,
                                                self);
    for (const CollisionSystem::Hit& hit : hits)
    {
        const Entity* other = hit.entity;
        // The query takes entities of all kinds within a circle, so the mask, and below it the
        // exact cell squares, decide which hits count.
        if (!IsOccupant(*other, self, mask))
        {
            continue;
        }
        const PathCell at =
            GroundDynamicsUtils::WorldToCell(other->GetPosition().x, other->GetPosition().z);
        const int32_t half = GroundDynamicsUtils::GetEntityPathSize(other) / 2;
        // Two inclusive ranges overlap when each begins no later than the other ends. An occupant
        // at cell 10 with half 1 covers 9 to 11, so it blocks a query over 11 to 13 by sharing
        // cell 11, but not one over 12 to 14.
        if (at.x + half >= x0 && at.x - half <= x1 && at.y + half >= y0 && at.y - half <= y1)
        {
            return true;
        }
    }
    return false;
}

// The occupied cells of the square window of cells within `reach` of the centre, gathered with
// one query; cells outside the window read as free.
class OccupancyWindow
{
public:
    // The initialisers run in the order the members are declared, so m_side has to stay declared
    // before m_cells, which is sized from it. With reach 4 the side is 9 and the window holds 81
    // cells, the centre cell in the middle.
    OccupancyWindow(const PathCell& centre, int32_t reach, int32_t mask, const Entity* self)
        : m_x0(centre.x - reach),
          m_y0(centre.y - reach),
          m_side(2 * reach + 1),
          m_cells(static_cast<size_t>(m_side) * static_cast<size_t>(m_side), 0)
    {
        if (g_World == nullptr)
        {
            // Without a world the window stays all free.
            return;
        }
        const float centreX = static_cast<float>(centre.x) + 0.5f - HalfWidth();
        const float centreZ = static_cast<float>(centre.y) + 0.5f - HalfLength();
        // The factor is just above the square root of 2, so the circle also takes in the corners
        // of the square window widened by the largest occupant's half size.
        const float radius = (static_cast<float>(reach + kMaxOccupantHalf) + 1.0f) * 1.42f;
        CollisionSystem::ScratchHits scratchHits;
        std::vector<CollisionSystem::Hit>& hits = *scratchHits;
        g_World->GetCollisionSystem().QueryEntities(Math::Circlef{{centreX, centreZ}, radius}, ~0u,
                                                    hits, self);
        for (const CollisionSystem::Hit& hit : hits)
        {
            const Entity* other = hit.entity;
            if (!IsOccupant(*other, self, mask))
            {
                continue;
            }
            const PathCell at =
                GroundDynamicsUtils::WorldToCell(other->GetPosition().x, other->GetPosition().z);
            const int32_t half = GroundDynamicsUtils::GetEntityPathSize(other) / 2;
            // The occupant's square is moved into window coordinates and cut to the window. One
            // that lies wholly outside leaves an empty range, for example 9 to 6 in a window of
            // side 7, and the loops below mark nothing.
            const int32_t x0 = std::max(at.x - half - m_x0, 0);
            const int32_t x1 = std::min(at.x + half - m_x0, m_side - 1);
            const int32_t y0 = std::max(at.y - half - m_y0, 0);
            const int32_t y1 = std::min(at.y + half - m_y0, m_side - 1);
            for (int32_t y = y0; y <= y1; ++y)
            {
                for (int32_t x = x0; x <= x1; ++x)
                {
                    m_cells[Index(x, y)] = 1;
                }
            }
        }
    }
    // An occupied cell in [x0, x1] x [y0, y1] (grid cells).
    bool IsOccupied(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
    {
        // The bounds are cut to the window before indexing, so squares that stick out are fine to
        // ask about, but their outer cells are not examined. A caller that needs a true answer
        // must build the window with a reach covering the whole square.
        for (int32_t y = std::max(y0 - m_y0, 0); y <= std::min(y1 - m_y0, m_side - 1); ++y)
        {
            for (int32_t x = std::max(x0 - m_x0, 0); x <= std::min(x1 - m_x0, m_side - 1); ++x)
            {
                if (m_cells[Index(x, y)] != 0)
                {
                    return true;
                }
            }
        }
        return false;
    }

private:
    // Row by row; both coordinates are relative to the window and must already lie in 0 to m_side
    // - 1.
    size_t Index(int32_t x, int32_t y) const
    {
        return static_cast<size_t>(y) * static_cast<size_t>(m_side) + static_cast<size_t>(x);
    }

    int32_t m_x0;
    int32_t m_y0;
    int32_t m_side;
    std::vector<uint8_t> m_cells;
};

// The square of `size` cells centred on the cell has room for the entity: inside the map, free
// of the mask's occupants.
bool HasRoom(const PathCell& cell, int32_t size, int32_t mask, const Entity* self)
{
    // Sizes are meant to be odd so that the square has a centre cell: size 3 gives half 1 and
    // cells -1 to +1. An even size is tested as the next odd one, 4 giving half 2 and five cells.
    const int32_t half = std::max(size, 1) / 2;
    // The grid is a rectangle, so two opposite corners inside it mean that the whole square is
    // inside.
    if (!GroundDynamicsUtils::IsCellInsideGrid({cell.x - half, cell.y - half}) ||
        !GroundDynamicsUtils::IsCellInsideGrid({cell.x + half, cell.y + half}))
    {
        return false;
    }
    return !IsSquareOccupied(cell.x - half, cell.y - half, cell.x + half, cell.y + half, mask,
                             self);
}

// The ground layer's clearance of the cell takes a square of `size` cells (open land without
// the pathfinding maps).
bool HasClearance(const PathCell& cell, int32_t size)
{
    return PreciseByte(0, cell) >= std::max(size, 1);
}

PathCell CentredCell(const Math::Vector2f& point)
{
    return GroundDynamicsUtils::WorldToCell(point.x, point.y);
}

void ClampAxis(float& value, float half, float margin)
{
    // Brings the value into the range from -(half - margin) to half - margin. On a map 100 wide
    // with a margin of 0.5 the upper limit is 49.5, which is the centre of the last cell, 99; the
    // border value 50 itself would fall in cell 100, off the grid.
    value = std::min(value, half - margin);
    value = std::max(value, -(half - margin));
}
}  // namespace

// ---- visitors ----

LineDrawTestAllCells::LineDrawTestAllCells(const PathingParams& params, uint32_t flags,
                                           const Entity* entity, float* distance,
                                           const IPathCells* cells)
    : m_params(params), m_flags(flags), m_entity(entity), m_distance(distance), m_cells(cells)
{
}

// Stops the walk at the first cell the unit cannot stand on. Given a cell source, both tests read
// from it; otherwise they use the installed maps and the live entity query. A stop is final: later
// visits change nothing, so IsDone keeps telling that the line was blocked.
void LineDrawTestAllCells::Visit(const PathCell& cell, float)
{
    if (m_stopped)
    {
        return;
    }
    if (m_cells != nullptr)
    {
        // A source that lacks the precise map or the sparse grid simply has that test passed.
        // Occupants are looked at only when the clearance holds.
        if (m_cells->HasPreciseMap() && m_cells->GetClearance(m_params.layer, cell) < m_params.size)
        {
            m_stopped = true;
        }
        else if ((m_flags & GroundDynamicsUtils::kIgnoreOccupants) == 0 && m_cells->HasSparseGrid())
        {
            m_stopped = m_cells->TestSparseCellFor(cell, m_params.size, m_params.movementClass,
                                                   m_params.blockMask, m_flags,
                                                   m_entity) != IPathCells::kFree;
        }
        return;
    }
    bool fails = HasPreciseMap() && PreciseByte(m_params.layer, cell) < m_params.size;
    // The clearance is one byte to read while occupancy costs an entity query, so the query runs
    // only for cells that the terrain admits.
    if (!fails && (m_flags & GroundDynamicsUtils::kIgnoreOccupants) == 0)
    {
        fails = !GroundDynamicsUtils::IsCellUnoccupied(m_params, cell, m_flags, m_entity);
    }
    m_stopped = fails;
}

// The walk reports the full length at its start and a shorter distance if it is stopped, so the
// last value written is the one the caller sees. The pointer may be null when the caller wants
// only yes or no.
void LineDrawTestAllCells::SetReachedDistance(float distance)
{
    if (m_distance != nullptr)
    {
        *m_distance = distance;
    }
}

// A line that leaves the map counts as blocked at once, with nothing of it reached.
void LineDrawTestAllCells::OnOutOfMap()
{
    SetReachedDistance(0.0f);
    m_stopped = true;
}

LineDrawTestAllCellsImpass::LineDrawTestAllCellsImpass(int32_t layer, int32_t threshold,
                                                       const IPathCells* cells)
    : m_layer(layer), m_threshold(threshold), m_cells(cells)
{
}

// The terrain half of the test alone: occupants never stop this walk. The threshold is the least
// clearance that passes, so a cell whose clearance equals it is still crossed.
void LineDrawTestAllCellsImpass::Visit(const PathCell& cell, float)
{
    if (m_cells != nullptr)
    {
        if (!m_stopped && m_cells->HasPreciseMap() &&
            m_cells->GetClearance(m_layer, cell) < m_threshold)
        {
            m_stopped = true;
        }
        return;
    }
    if (!m_stopped && HasPreciseMap() && PreciseByte(m_layer, cell) < m_threshold)
    {
        m_stopped = true;
    }
}

namespace GroundDynamicsUtils
{
// Read from the world at every call. It is 0 without a world, in which case world and grid
// coordinates coincide.
float GetWorldHalfWidth()
{
    return g_World != nullptr ? g_World->GetPlayableWidth() * 0.5f : 0.0f;
}

float GetWorldHalfLength()
{
    return g_World != nullptr ? g_World->GetPlayableLength() * 0.5f : 0.0f;
}

// ---- grid ----

PathCell WorldToCell(float x, float z)
{
    return WorldToCell(x, z, HalfWidth(), HalfLength());
}

PathCell WorldToCell(float x, float z, float halfWidth, float halfLength)
{
    // With a half width of 50, x = -50 is cell 0, x = 0.3 gives 50.3 and so cell 50, and x = 49.9
    // gives cell 99. Nothing is clamped: points off the map yield cells that IsCellInsideGrid
    // rejects.
    return {FloorToCell(x + halfWidth), FloorToCell(z + halfLength)};
}

int32_t GetGridWidth()
{
    // Only whole cells count: a playable width of 100.5 has 100 of them.
    return g_World != nullptr ? FloorToCell(g_World->GetPlayableWidth()) : 0;
}

int32_t GetGridHeight()
{
    return g_World != nullptr ? FloorToCell(g_World->GetPlayableLength()) : 0;
}

bool IsCellInsideGrid(const PathCell& cell)
{
    return cell.x >= 0 && cell.x < GetGridWidth() && cell.y >= 0 && cell.y < GetGridHeight();
}

// ---- world bounds ----

bool IsPointInsideWorld2D(const Math::Vector2f& point)
{
    const float w = HalfWidth();
    const float l = HalfLength();
    // The low edge belongs to the world and the high edge does not, matching the cells: with a
    // width of 100, x = -50 is cell 0, but x = 50 would be cell 100, one past the last. NaN fails
    // the comparisons and so is outside.
    return -w <= point.x && point.x < w && -l <= point.y && point.y < l;
}

bool IsCircleInsideWorld2D(const Math::Vector2f& point, float radius)
{
    const float w = HalfWidth();
    const float l = HalfLength();
    return point.x - radius >= -w && point.x + radius < w && point.y - radius >= -l &&
           point.y + radius < l;
}

void QueryTerrainHeightAndUp(float x, float z, float& height, Math::Vector3f& up)
{
    // Both outputs get usable values before anything can fail, so callers may read them without a
    // world or over ground that yields no good normal.
    height = 0.0f;
    up = {0.0f, 1.0f, 0.0f};
    if (g_World == nullptr)
    {
        return;
    }
    Math::Vector3f normal;
    g_World->GetCollisionSystem().QueryTerrainHeightNormal(x, z, CollisionSystem::QT_All, height,
                                                           normal);
    const float lengthSq = Math::LengthSq(normal);
    // A zero, infinite or NaN normal cannot be scaled to length 1, and one that does not point
    // upward is no use as an up vector; in these cases straight up stays. The queried height is
    // kept either way.
    if (std::isfinite(lengthSq) && lengthSq > 0.0f && normal.y > 0.0f)
    {
        up = Math::Normalized(normal);
    }
}

void ClampPositionInsideWorld(Math::Vector3f& position)
{
    ClampPositionInsideWorldCells(position, 1);
}

void ClampPointInsideWorld2D(Math::Vector2f& point)
{
    ClampPointInsideWorld2DCells(point, 1);
}

void ClampPositionInsideWorldCells(Math::Vector3f& position, int32_t cells)
{
    const float margin = static_cast<float>(cells) * 0.5f;  // cells of one world unit
    ClampAxis(position.x, HalfWidth(), margin);
    ClampAxis(position.z, HalfLength(), margin);
}

// The unit vector points from b to a, not from a to b: a = (3, 0) and b = (0, 0) give (1, 0). The
// result is (0, 0) when the flag is false or no direction exists, so callers must be ready for a
// vector of length 0.
void DirectionBetween(const Math::Vector2f& a, const Math::Vector2f& b, Math::Vector2f& out,
                      bool flag)
{
    out = {0.0f, 0.0f};
    if (!flag || (a.x == b.x && a.y == b.y))
    {
        return;
    }
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float lengthSq = dx * dx + dy * dy;
    // Distinct points can still be so close that the squares underflow to 0, or so far apart that
    // they overflow to infinity. Both would spoil the division below.
    if (!(lengthSq > 0.0f) || !std::isfinite(lengthSq))
    {
        return;
    }
    const float inverse = 1.0f / std::sqrt(lengthSq);
    out = {dx * inverse, dy * inverse};
}

void ClampPointInsideWorld2DCells(Math::Vector2f& point, int32_t cells)
{
    const float margin = static_cast<float>(cells) * 0.5f;
    ClampAxis(point.x, HalfWidth(), margin);
    ClampAxis(point.y, HalfLength(), margin);
}

// ---- sizes and classes ----

int32_t ComputePathfindingSize(float radius)
{
    // The width of the body plus a little slack, cut to whole cells and made odd by the | 1:
    // radius 1 gives 2.2, then 2, then 3; radius 1.5 gives 3.2 and 3; radius 2 gives 4.2, then 4,
    // then 5. A negative radius counts as 0 and gives 1.
    const float v = 2.0f * std::max(radius, 0.0f) + 0.2f;
    // The comparison comes before the cast, so a huge radius takes 64 instead of overflowing the
    // conversion.
    const int32_t n = (v < 64.0f ? static_cast<int32_t>(v) : 64) | 1;
    return std::min(n, kPathfindingSizeMax);
}

// Despite the name flight dynamics are returned too; null stands for a missing entity, controller
// or dynamics and for every other type. Many functions below use that null as the sign that an
// entity does not take part in pathing.
EntityDynamics* GetEntityGroundDynamics(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    EntityDynamics* dynamics = controller != nullptr ? controller->GetDynamics() : nullptr;
    if (dynamics == nullptr || (dynamics->GetDynamicsType() != EntityDynamics::DT_Ground &&
                                dynamics->GetDynamicsType() != EntityDynamics::DT_Flight))
    {
        return nullptr;
    }
    return dynamics;
}

GroundDynamics* GetEntityPathDynamics(const Entity& entity)
{
    // The type tag alone does not prove the class, so the cast checks it and gives null for
    // dynamics that are no GroundDynamics. A null input passes through as null.
    return dynamic_cast<GroundDynamics*>(GetEntityGroundDynamics(&entity));
}

int32_t GetBlueprintPathSize(const PropertyBagGroup* blueprint)
{
    // Whatever cannot be measured gets the smallest size, 1: no blueprint, one that is not an
    // entity's, one still loading, or one without the size data.
    if (blueprint == nullptr || blueprint->GetType() != BGT_Entity || !blueprint->IsLoadComplete())
    {
        return 1;
    }
    const EntityExtInfo* info = Query<EntityExtInfo>(*blueprint);
    // The larger box value serves as the radius for both axes, because the occupied square does
    // not turn with the entity. Values of 1 and 2.5 give 5.2 and so size 5.
    return info != nullptr ? ComputePathfindingSize(std::max(info->simBoxX, info->simBoxZ)) : 1;
}

int32_t GetEntityPathSize(const Entity* entity)
{
    return entity != nullptr ? GetBlueprintPathSize(entity->GetBlueprint()) : 1;
}

int32_t GetBlueprintMovementClass(const PropertyBagGroup* blueprint)
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    // A melee blueprint is classed by its right of way alone, whatever its size; a missing value
    // reads as 0 and gives class 1. All others go by size, where sizes 1 and 3 give class 1 and
    // sizes from 5 up give class 3.
    if (access.HasBag(blueprint, "melee_ext"))
    {
        return access.GetValue(blueprint, "melee_ext", "has_melee_right_of_way", 0.0f) != 0.0f ? 3
                                                                                               : 1;
    }
    return GetBlueprintPathSize(blueprint) < 5 ? 1 : 3;
}

int32_t GetEntityMovementClass(const Entity* entity)
{
    // The dynamics keep no movement-class override yet; their own class is the blueprint's.
    return entity != nullptr ? GetBlueprintMovementClass(entity->GetBlueprint()) : 1;
}

int32_t GetEntityPathingLayer(const Entity* entity)
{
    // Ground and flight units share layer 0. The -1 means no pathing at all, and the searches for
    // a passable point refuse it when no maps are installed.
    return GetEntityGroundDynamics(entity) != nullptr ? 0 : -1;
}

int32_t GetBlueprintPathingLayer(const PropertyBagGroup* blueprint)
{
    // Decided from the blueprint's property bag, so it can be asked before an entity with dynamics
    // exists.
    return BlueprintAccess::Instance().HasBag(blueprint, "moving_ext") ? 0 : -1;
}

// Which occupants stand in this entity's way. Flyers are blocked by flyers only, ground units by
// ground units and static or other bodies but not by flyers, and everything else by the other kind
// only.
int32_t GetEntityBlockMask(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    const EntityDynamics* dynamics = controller != nullptr ? controller->GetDynamics() : nullptr;
    const int32_t type = dynamics != nullptr ? dynamics->GetDynamicsType() : -1;
    if (type == EntityDynamics::DT_Flight)
    {
        return kOccupantFlight;
    }
    if (type != EntityDynamics::DT_Ground)
    {
        return kOccupantOther;
    }
    return kOccupantGround | kOccupantOther;
}

bool GetEntityPathingParams(const Entity* entity, PathingParams& params)
{
    if (GetEntityGroundDynamics(entity) == nullptr)
    {
        // On failure the values describe a unit of size 1 without a layer; blockMask is not
        // written and keeps what the caller had in it, so check the return value before using it.
        params.layer = -1;
        params.secondLayer = -1;
        params.size = 1;
        params.clearedSize = 1;
        params.passType = 0;
        params.movementClass = 1;
        return false;
    }
    params.size = GetEntityPathSize(entity);
    params.clearedSize = params.size;
    params.layer = GetEntityPathingLayer(entity);
    params.secondLayer = -1;
    params.passType = 0;
    params.movementClass = GetEntityMovementClass(entity);
    params.blockMask = GetEntityBlockMask(*entity);
    return true;
}

// ---- occupancy and passability ----

int32_t SparseGridTestCell(const PathCell& cell, int32_t size, int32_t blockMask, uint32_t,
                           const Entity* entity)
{
    // 0 means free and 1 blocked, the reverse of a truth value. A square that sticks out of the
    // grid counts as blocked, and the entity itself never blocks its own square. The unnamed flags
    // have no effect, so callers must handle kIgnoreOccupants before coming here.
    return HasRoom(cell, size, blockMask, entity) ? 0 : 1;
}

bool IsCellUnoccupied(const PathingParams& params, const PathCell& cell, uint32_t flags,
                      const Entity* entity)
{
    return SparseGridTestCell(cell, params.size, params.blockMask, flags, entity) == 0;
}

bool IsPositionUnoccupied(const PathingParams& params, const Math::Vector2f& point, uint32_t flags,
                          const Entity* entity)
{
    // With occupants ignored the answer is true even for a point off the map, since the grid
    // bounds are tested only as part of the occupancy.
    if ((flags & kIgnoreOccupants) != 0)
    {
        return true;
    }
    return IsCellUnoccupied(params, CentredCell(point), flags, entity);
}

bool IsPositionPassable(const PathingParams& params, const Math::Vector2f& point, uint32_t flags,
                        const Entity* entity)
{
    const PathCell cell = CentredCell(point);
    // Terrain comes first and applies whatever the flags say; kIgnoreOccupants lifts only the
    // second test.
    if (HasPreciseMap() && PreciseByte(params.layer, cell) < params.size)
    {
        return false;
    }
    if ((flags & kIgnoreOccupants) != 0)
    {
        return true;
    }
    return IsCellUnoccupied(params, cell, flags, entity);
}

bool HasCellClearance(int32_t layer, const PathCell& cell, int32_t minimum)
{
    // Without a grid every cell passes, whereas GetCellClearance answers 0 in the same case.
    return !HasPreciseMap() || PreciseByte(layer, cell) >= minimum;
}

// Mind the parameter order: the mask stands between x and y, and all are int32_t, so swapped
// arguments compile without complaint.
int32_t GetCellClearance(int32_t layer, int32_t x, int32_t mask, int32_t y)
{
    const PathCell cell{x, y};
    if (!HasPreciseMap() || !IsCellInsideGrid(cell))
    {
        return 0;
    }
    int32_t clearance = 0;
    // Grows an odd square around the cell until an occupant touches it. With a one-cell occupant
    // two cells away, sizes 1 and 3 are free and size 5 hits it, leaving 3; a terrain byte of 7
    // then gives 3 and a byte of 1 gives 1. Under an occupant the result is 0.
    for (int32_t size = 1; size <= kMaxClearance; size += 2)
    {
        const int32_t half = size / 2;
        // No entity is left out here, so a unit standing on the cell counts as an obstacle to
        // itself.
        if (IsSquareOccupied(x - half, y - half, x + half, y + half, mask, nullptr))
        {
            break;
        }
        clearance = size;
    }
    return std::min(PreciseByte(layer, cell), clearance);
}

bool IsPointInsideWorldAndPassable(const Math::Vector2f& point, const PathingParams& params,
                                   bool ignoreClearance, bool ignoreOccupants, bool occupantsOff)
{
    if (!IsPointInsideWorld2D(point))
    {
        return false;
    }
    const uint32_t flags = occupantsOff ? kIgnoreOccupants : 0u;
    // ignoreOccupants is read only when the clearance is skipped; with the clearance tested,
    // occupantsOff alone decides about occupants. As no entity is passed on, a unit asking about
    // its own position finds itself in the way.
    if (!ignoreClearance)
    {
        return IsPositionPassable(params, point, flags, nullptr);
    }
    return ignoreOccupants || IsPositionUnoccupied(params, point, flags, nullptr);
}

// Only a test in spite of the name: no cell is marked or reserved, so two entities asking in turn
// can both be told yes. Unlike the block mask of an entity, all three occupant kinds count.
bool ClaimFootprint(const Entity& entity, const PathCell& cell, int32_t size)
{
    return HasRoom(cell, size, kOccupantGround | kOccupantOther | kOccupantFlight, &entity);
}

std::vector<PathCell> SpiralOffsets(int32_t rings)
{
    static constexpr PathCell kDirections[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    std::vector<PathCell> cells;
    if (rings <= 0)
    {
        return cells;
    }
    // Each ring adds two legs of its own length, so n rings give 2 x (1 + ... + n) = n x (n + 1)
    // cells. The factors are widened before they are multiplied.
    cells.reserve(static_cast<size_t>(rings) * static_cast<size_t>(rings + 1));
    PathCell at{0, 0};
    size_t direction = 0;
    for (int32_t ring = 1; ring <= rings; ++ring)
    {
        for (int32_t leg = 0; leg < 2; ++leg)
        {
            for (int32_t step = 0; step < ring; ++step)
            {
                // The cell is stored before the step, so the list begins with (0, 0) and leaves
                // out the cell the last step lands on. Two rings give (0,0), (0,1), (1,1), (1,0),
                // (1,-1), (0,-1): six cells, with the side at x = -1 not yet reached.
                cells.push_back(at);
                at.x += kDirections[direction].x;
                at.y += kDirections[direction].y;
            }
            direction = (direction + 1) % 4;
        }
    }
    return cells;
}

namespace
{
// Open land's search: the spiral over the occupants (see the header).
bool FindRoomOnOpenLand(const Math::Vector2f& position, int32_t size, const Entity* self,
                        Math::Vector2f& out)
{
    // The spiral and its extent are built on the first call and shared by all later ones. The
    // extent is the farthest offset on either axis, which sets how wide the outer window must be.
    static const std::vector<PathCell> s_spiral = SpiralOffsets(kSpawnSearchRings);
    static const int32_t s_extent = [&]
    {
        int32_t extent = 0;
        for (const PathCell& offset : s_spiral)
        {
            extent = std::max(
                {extent, offset.x < 0 ? -offset.x : offset.x, offset.y < 0 ? -offset.y : offset.y});
        }
        return extent;
    }();
    const PathCell start = CentredCell(position);
    const int32_t half = std::max(size, 1) / 2;
    constexpr int32_t kEveryOccupant = kOccupantGround | kOccupantOther | kOccupantFlight;
    // The common case of a free start is settled with one query, and the exact position is handed
    // back without snapping it to the cell centre.
    if (HasClearance(start, size) && HasRoom(start, size, kEveryOccupant, self))
    {
        out = position;  // the first cell of the spiral
        return true;
    }
    // The occupants near the start, read into a window over every cell a tested square covers:
    // first a small one for the inner rings, the whole spiral's only when the search goes on.
    constexpr int32_t kInnerExtent = 3;
    // The half size is added because cells outside a window read as free. For size 3 the reach is
    // 4: a square centred 3 cells out still touches the fourth cell, which would otherwise pass
    // unseen.
    const OccupancyWindow inner(start, kInnerExtent + half, kEveryOccupant, self);
    std::unique_ptr<OccupancyWindow> outer;
    for (const PathCell& offset : s_spiral)
    {
        const PathCell at{start.x + offset.x, start.y + offset.y};
        if (!IsCellInsideGrid({at.x - half, at.y - half}) ||
            !IsCellInsideGrid({at.x + half, at.y + half}))
        {
            continue;
        }
        const int32_t extent =
            std::max(offset.x < 0 ? -offset.x : offset.x, offset.y < 0 ? -offset.y : offset.y);
        // Built once, at the first candidate beyond the inner extent, and then used for all those
        // farther out. A search that ends close by never pays for the large query.
        if (extent > kInnerExtent && outer == nullptr)
        {
            outer = std::make_unique<OccupancyWindow>(start, s_extent + half, kEveryOccupant, self);
        }
        const OccupancyWindow& window = extent > kInnerExtent ? *outer : inner;
        if (!HasClearance(at, size) ||
            window.IsOccupied(at.x - half, at.y - half, at.x + half, at.y + half))
        {
            continue;
        }
        if (offset == PathCell{0, 0})
        {
            out = position;
        }
        else
        {
            // Any other cell is answered with its centre, half a unit from the borders, so
            // converting the point back gives the same cell.
            out = {static_cast<float>(at.x) + 0.5f - HalfWidth(),
                   static_cast<float>(at.y) + 0.5f - HalfLength()};
        }
        return true;
    }
    // The output is left untouched when the whole spiral has no room, so callers must not read it
    // after false.
    return false;
}
}  // namespace

bool FindNearestPassablePoint(const Math::Vector2f& from, const Math::Vector2f& toward,
                              int32_t passType, int32_t size, const Entity* self,
                              Math::Vector2f& out)
{
    // passType is used as the pathing layer below, and a negative layer means no pathing.
    if (passType < 0)
    {
        return false;
    }
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (maps == nullptr || maps->search == nullptr || maps->cells == nullptr)
    {
        // Without maps the search spreads evenly around the start; `toward` has no influence.
        return FindRoomOnOpenLand(from, size, self, out);
    }
    PathRequest request;
    request.params.size = std::max(size, 1);
    request.params.clearedSize = request.params.size;
    request.params.layer = passType;
    request.params.blockMask = kOccupantGround | kOccupantOther | kOccupantFlight;
    // A known unit searches by its own class and block mask, so a ground unit may end up under a
    // flyer. Without one, occupants of all kinds block. The size stays the one the caller gave.
    if (self != nullptr && GetEntityGroundDynamics(self) != nullptr)
    {
        request.params.movementClass = GetEntityMovementClass(self);
        request.params.blockMask = GetEntityBlockMask(*self);
    }
    return PathQueries::FindNearestPassablePoint(*maps->search, from, toward, request, out, self);
}

bool FindNearestPassablePointForEntity(const Entity& entity, const Math::Vector2f& position,
                                       Math::Vector2f& out)
{
    return FindNearestPassablePointForEntity(entity, position, position, out);
}

bool FindNearestPassablePointForEntity(const Entity& entity, const Math::Vector2f& from,
                                       const Math::Vector2f& toward, Math::Vector2f& out)
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (maps == nullptr || maps->search == nullptr || maps->cells == nullptr)
    {
        // The layer is checked here because the open land search knows nothing of layers and would
        // find a place even for an entity that cannot path.
        return GetEntityPathingLayer(&entity) >= 0 &&
               FindRoomOnOpenLand(from, GetEntityPathSize(&entity), &entity, out);
    }
    return PathQueries::FindNearestPassablePoint(*maps->search, from, toward,
                                                 PathRequest::ForEntity(entity), out, &entity);
}

// Looks along the spiral for the first cell whose whole footprint is inside the grid and free of
// every occupant kind. Terrain clearance is not consulted. Position and cell are written only when
// such a cell is found.
bool FindFreeCellNear(const Math::Vector2f& point, int32_t rings, const Entity* entity,
                      Math::Vector3f& position, PathCell& cell)
{
    if (GetEntityGroundDynamics(entity) == nullptr)
    {
        return false;
    }
    PathingParams params;
    GetEntityPathingParams(entity, params);
    const int32_t footprint = params.size;
    const int32_t half = footprint / 2;
    const int32_t width = GetGridWidth();
    const int32_t height = GetGridHeight();
    const PathCell start = CentredCell(point);
    for (const PathCell& offset : SpiralOffsets(rings))
    {
        const PathCell at{start.x + offset.x, start.y + offset.y};
        // Keeps the whole footprint on the grid: at width 100 and half 1 the centre may lie in
        // cells 1 to 98.
        if (at.x < half || at.x >= width - half || at.y < half || at.y >= height - half)
        {
            continue;
        }
        if (!HasRoom(at, footprint, kOccupantGround | kOccupantOther | kOccupantFlight, entity) ||
            SparseGridTestCell(at, params.size, params.blockMask, 0, entity) != 0)
        {
            continue;
        }
        cell = at;
        const int32_t halfWidth = width / 2;  // whole cells
        const int32_t halfHeight = height / 2;
        // The height is set to 0, not to the terrain; a caller that places an entity here has to
        // look the height up.
        position = {static_cast<float>(at.x - halfWidth) + 0.5f, 0.0f,
                    static_cast<float>(at.y - halfHeight) + 0.5f};
        return ClaimFootprint(*entity, at, footprint);
    }
    return false;
}

// ---- line walks ----

void DoLineDraw(ILineDrawUse& visitor, const Math::Vector2f& start, const Math::Vector2f& end)
{
    if (start.x < 0.0f || start.y < 0.0f || end.x < 0.0f || end.y < 0.0f)
    {
        visitor.OnOutOfMap();
        return;
    }
    const int32_t width = GetGridWidth();
    const int32_t height = GetGridHeight();
    auto inside = [width, height](const PathCell& cell)
    { return cell.x >= 0 && cell.x < width && cell.y >= 0 && cell.y < height; };
    const PathCell first{FloorToCell(start.x), FloorToCell(start.y)};
    const PathCell last{FloorToCell(end.x), FloorToCell(end.y)};
    // Also catches NaN, which slips through the comparisons above but converts to a cell far
    // outside.
    if (!inside(first) || !inside(last))
    {
        visitor.OnOutOfMap();
        return;
    }
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    visitor.SetReachedDistance(length);
    // Has to precede the divisions: a line of length 0 begins and ends in the same cell, so beyond
    // this point the length is above 0.
    if (first == last)
    {
        visitor.Visit(first, length);
        return;
    }
    const float ux = dx / length;
    const float uy = dy / length;
    const int32_t stepX = ux > 0.0f ? 1 : -1;
    const int32_t stepY = uy > 0.0f ? 1 : -1;
    PathCell current = first;
    // The next border the line will meet: the upper edge of the cell when moving up, its own lower
    // edge when moving down. From cell 4 that is 5 going up and 4 going down.
    float boundaryX = static_cast<float>(stepX > 0 ? current.x + 1 : current.x);
    float boundaryY = static_cast<float>(stepY > 0 ? current.y + 1 : current.y);
    const float inverseX = ux != 0.0f ? 1.0f / ux : kLargestFloat;
    const float inverseY = uy != 0.0f ? 1.0f / uy : kLargestFloat;
    float entryX = start.x;
    float entryY = start.y;
    PathCell lastFree = first;
    for (;;)
    {
        // True once the walk is level with or past the last cell on both axes. Testing for past as
        // well as equal ends the loop even if rounding carried it one cell too far on an axis.
        if ((last.x - current.x) * stepX < 1 && (last.y - current.y) * stepY < 1)
        {
            const float restX = ux != 0.0f ? (end.x - entryX) * inverseX : kLargestFloat;
            const float restY = uy != 0.0f ? (end.y - entryY) * inverseY : kLargestFloat;
            // Both axes should give the same remaining length; the smaller is taken so that an
            // axis without movement, which holds the largest float, drops out.
            visitor.Visit(last, std::min(restX, restY));
            if (visitor.IsDone())
            {
                break;
            }
            return;
        }
        bool done = false;
        const float toX = ux != 0.0f ? (boundaryX - entryX) * inverseX : kLargestFloat;
        const float toY = uy != 0.0f ? (boundaryY - entryY) * inverseY : kLargestFloat;
        // On a tie, where the line runs exactly through a corner, y steps first. A diagonal from
        // (0.5, 0.5) thus goes from cell (0,0) through (0,1) to (1,1), so a blocked cell beside
        // the corner can stop it.
        if (toX < toY)
        {
            visitor.Visit(current, toX);
            done = visitor.IsDone();
            if (!done)
            {
                lastFree = current;
            }
            entryY += uy * toX;
            // The coordinate of the crossed border is set exactly instead of being added up, which
            // keeps rounding errors from growing along a long line.
            entryX = boundaryX;
            current.x += stepX;
            boundaryX += static_cast<float>(stepX);
        }
        else
        {
            visitor.Visit(current, toY);
            done = visitor.IsDone();
            if (!done)
            {
                lastFree = current;
            }
            entryX += ux * toY;
            entryY = boundaryY;
            current.y += stepY;
            boundaryY += static_cast<float>(stepY);
        }
        // Both ends are inside the grid, so only rounding can carry the walk off it. The check
        // comes before the next visit, so the visitor is not handed a cell outside the map.
        if (!inside(current))
        {
            dbTracef("GroundDynamicsUtils DoLineDraw( { %f , %f } , { %f , %f } )",
                     static_cast<double>(start.x), static_cast<double>(start.y),
                     static_cast<double>(end.x), static_cast<double>(end.y));
            dbTracef("    current_point( %d , %d )    mapSize( %d , %d )", current.x, current.y,
                     width, height);
            visitor.OnOutOfMap();
            return;
        }
        if (done)  // nothing changed since the visit asked
        {
            break;
        }
    }
    // Measured between whole cells, not to the point where the line met the obstacle: from cell
    // (2,2) to the last free cell (5,6) it is the root of 9 + 16, which is 5. If the first cell
    // already stops the walk, the result is 0.
    const auto cx = static_cast<float>(lastFree.x - first.x);
    const auto cy = static_cast<float>(lastFree.y - first.y);
    visitor.SetReachedDistance(std::sqrt(cx * cx + cy * cy));
}

void DoWorldLineDraw(const Math::Vector2f& a, const Math::Vector2f& b, ILineDrawUse& visitor)
{
    const float ox = HalfWidth();
    const float oz = HalfLength();
    // The walk runs from b to a. It makes no difference to whether the line is clear, but the
    // reached distance is counted from b, so a caller that wants the free length ahead of a unit
    // must pass the unit's position as b.
    DoLineDraw(visitor, {b.x + ox, b.y + oz}, {a.x + ox, a.y + oz});
}

bool TestLineAllCells(const Math::Vector2f& a, const Math::Vector2f& b, const PathingParams& params,
                      uint32_t flags, const Entity* entity, float* distance)
{
    // No cell source is given, so the visitor reads the installed maps and the live occupants.
    LineDrawTestAllCells visitor(params, flags, entity, distance);
    DoWorldLineDraw(a, b, visitor);
    return !visitor.IsDone();
}

bool TestLineAllCellsImpass(const PathCell& from, const PathCell& to, int32_t layer,
                            int32_t threshold, const IPathCells* cells)
{
    LineDrawTestAllCellsImpass visitor(layer, threshold, cells);
    // Cells are joined centre to centre, and the walk runs from `from` to `to`, the opposite order
    // to DoWorldLineDraw. The coordinates are already grid coordinates, so no half sizes are
    // added.
    DoLineDraw(visitor, {static_cast<float>(from.x) + 0.5f, static_cast<float>(from.y) + 0.5f},
               {static_cast<float>(to.x) + 0.5f, static_cast<float>(to.y) + 0.5f});
    return !visitor.IsDone();
}

// ---- other helpers ----

void GetFootprintCornerCells(const Math::Vector2f& extent, const Math::Vector2f& centre,
                             float scale, PathCell& a, PathCell& b)
{
    // With positive extents and scale a is the high corner and b the low one. The cells are not
    // clamped and may lie off the grid.
    a = WorldToCell(centre.x + extent.x * scale, centre.y + extent.y * scale);
    b = WorldToCell(centre.x - extent.x * scale, centre.y - extent.y * scale);
}

bool IsAtTargetCell(const GroundDynamics& dynamics)
{
    const Target& goal = dynamics.GetGoal();
    if (goal.GetKind() == Target::TK_Direction)
    {
        // A direction has no place to arrive at, so such a goal counts as reached from the start.
        return true;
    }
    const Math::Vector3f& at = dynamics.GetEntity().GetPosition();
    const Math::Vector3f to = goal.GetPosition();
    // Compares cells, not distances: on a map 100 wide x = 10.1 and x = 10.9 match, while 9.9 and
    // 10.1 do not although they are closer.
    return WorldToCell(at.x, at.z) == WorldToCell(to.x, to.z);
}

bool IsWithinPathDistance(const Entity* entity, float distance)
{
    const GroundDynamics* dynamics = entity != nullptr ? GetEntityPathDynamics(*entity) : nullptr;
    // False for a null entity and for one without GroundDynamics, so a false answer does not prove
    // that a path is long.
    return dynamics != nullptr && dynamics->IsRemainingPathWithin(distance);
}

// Takes the group's members out of pathfinding and notes by index which of them were in it.
// ResumeGroupPathfinding needs the same group in the same order; an entity inserted or removed in
// between would shift the notes to the wrong members.
void SuspendGroupPathfinding(std::vector<uint8_t>& stored, const std::vector<Entity*>& group)
{
    stored.resize(group.size(), 0);  // entries kept, new ones 0
    for (size_t i = 0; i < group.size(); ++i)
    {
        Entity* entity = group[i];
        if (entity == nullptr)
        {
            continue;
        }
        // Noted before RemPathfinding is called, so that the note holds the state from before the
        // removal.
        stored[i] = entity->HasEntityFlag(Entity::EF_PathfindingObstacle) ? 1 : 0;
        EntityController* controller = entity->GetController();
        if (stored[i] != 0 && controller != nullptr && controller->GetDynamics() != nullptr)
        {
            controller->GetDynamics()->RemPathfinding();
        }
    }
}

void ResumeGroupPathfinding(const std::vector<Entity*>& group, const std::vector<uint8_t>& stored)
{
    // Stops at the shorter list, so members added at the end since the suspension are left alone.
    // The notes are not cleared here; calling this again would add the same members again.
    for (size_t i = 0; i < group.size() && i < stored.size(); ++i)
    {
        Entity* entity = group[i];
        EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
        if (stored[i] != 0 && controller != nullptr && controller->GetDynamics() != nullptr)
        {
            controller->GetDynamics()->AddPathfinding();
        }
    }
}

// ---- placement ----

void TeleportEntityTo(const Math::Vector2f& point, Entity& entity)
{
    const float height = g_World != nullptr
                             ? g_World->GetCollisionSystem().QueryTerrainHeight(point.x, point.y, 3)
                             : 0.0f;
    // The point's y is the world's z, and the height comes from the terrain, or is 0 without a
    // world. Neither bounds nor occupants are checked and no path is touched here, so the caller
    // must have chosen a fitting point.
    entity.SetPosition({point.x, height, point.y});
}
}  // namespace GroundDynamicsUtils
