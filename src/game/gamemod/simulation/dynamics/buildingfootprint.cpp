/*
 * Turns a blueprint's half extents into a footprint of whole cells and places it on a map whose
 * centre is the world origin. The cell size is worked out first, and both the origin and the
 * snapping build on it. The oriented box takes another path, from the unrounded extents and the
 * entity's transform.
 */
#include "game/gamemod/simulation/dynamics/buildingfootprint.h"

#include <algorithm>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/math/scalar.h"
#include "engine/math/vector2helpers.h"

namespace BuildingFootprint
{
namespace
{
int32_t CellsOf(float halfExtent)
{
    // Rounds the full width to the nearest cell, halves upwards: 1.4 gives floor(3.3) = 3, and
    // 1.25 gives floor(3.0) = 3.
    return static_cast<int32_t>(Math::FloorF(2.0f * halfExtent + 0.5f));
}

int32_t SnapAxis(float coordinate, int32_t cells, int32_t mapCells)
{
    const int32_t half = cells / 2;
    const auto cell =
        static_cast<int32_t>(Math::FloorF(static_cast<float>(mapCells) * 0.5f + coordinate));
    // Keeps the centre cell half a footprint from the edges: on 256 cells with a footprint of 4,
    // coordinate 200 gives cell 328, clamped to 254. The inner max keeps the upper bound from
    // falling below the lower, which std::clamp requires, when the footprint is larger than the
    // map.
    return std::clamp(cell, half, std::max(half, mapCells - half));
}
}  // namespace

Math::Vector2f GetBlueprintHalfExtents(const PropertyBagGroup* blueprint)
{
    if (blueprint == nullptr || blueprint->GetType() != BGT_Entity || !blueprint->IsLoadComplete())
    {
        // Zero extents become a footprint of zero cells.
        return {};
    }
    const EntityExtInfo* info = Query<EntityExtInfo>(*blueprint);
    return info != nullptr ? Math::Vector2f{info->simBoxX, info->simBoxZ} : Math::Vector2f{};
}

Cells SizeFromHalfExtents(const Math::Vector2f& halfExtents, const Math::Vector2f* heading)
{
    Cells cells{CellsOf(halfExtents.x), CellsOf(halfExtents.y)};
    if (heading != nullptr && Math::FabsF(heading->y) > Math::FabsF(heading->x))
    {
        std::swap(cells.width, cells.depth);
    }
    return cells;
}

Cells BuildingFootprintSize(const PropertyBagGroup* blueprint, const Math::Vector2f* heading)
{
    return SizeFromHalfExtents(GetBlueprintHalfExtents(blueprint), heading);
}

void BuildingFootprintOrigin(const Cells& size, const Math::Vector2f& position, int32_t mapWidth,
                             int32_t mapDepth, int32_t& cellX, int32_t& cellZ)
{
    // Whole halves of the footprint (floor of w / 2).
    const int32_t halfWidth = size.width / 2;
    const int32_t halfDepth = size.depth / 2;
    // Width 4 at x 10.5 on a 256-cell map starts at floor(128 + 8.5) = 136. Nothing is clamped, so
    // a position off the map can give a negative cell.
    cellX = static_cast<int32_t>(Math::FloorF(static_cast<float>(mapWidth) * 0.5f +
                                              (position.x - static_cast<float>(halfWidth))));
    cellZ = static_cast<int32_t>(Math::FloorF(static_cast<float>(mapDepth) * 0.5f +
                                              (position.y - static_cast<float>(halfDepth))));
}

void SnapBuildingPosition(Math::Vector3f& position, const Cells& size, int32_t mapWidth,
                          int32_t mapDepth)
{
    const int32_t cellX = SnapAxis(position.x, size.width, mapWidth);
    const int32_t cellZ = SnapAxis(position.z, size.depth, mapDepth);
    // The map's whole half sizes in cells.
    const int32_t mapHalfWidth = mapWidth / 2;
    const int32_t mapHalfDepth = mapDepth / 2;
    // Back to world units at the cell's centre: x 10.2 on 256 cells is cell 138, which becomes
    // 10.5.
    position.x = static_cast<float>(cellX - mapHalfWidth) + 0.5f;
    position.z = static_cast<float>(cellZ - mapHalfDepth) + 0.5f;
    // Sampled after x and z have moved, so the height belongs to the snapped spot.
    position.y = g_World != nullptr
                     ? g_World->GetCollisionSystem().QueryTerrainHeight(position.x, position.z, 3)
                     : 0.0f;
}

Math::Vector2f BuildingHalfExtents(const Math::Vector2f& halfExtents)
{
    // Adds half a unit on each side, so 2.0 becomes 2.5, but never goes below kMinHalfExtent.
    return {std::max(halfExtents.x + 0.5f, kMinHalfExtent),
            std::max(halfExtents.y + 0.5f, kMinHalfExtent)};
}

Math::OBB2f BuildingOBB(const Math::Matrix43f& transform, const Math::Vector2f& halfExtents)
{
    Math::OBB2f box;
    box.centre = {transform.m[3][0], transform.m[3][2]};
    const Math::Vector2f extents = BuildingHalfExtents(halfExtents);
    box.extents[0] = extents.x;
    box.extents[1] = extents.y;
    Math::Vector2f forward;
    // A tilted building's forward row is shorter when seen from above, so it is brought back to
    // unit length.
    Math::Vector2NormalizeSafeTo(forward, {transform.m[2][0], transform.m[2][2]});
    // Perpendicular to forward: (0, 1) gives (1, 0), the axis that the x extent is measured along.
    box.axes[0] = {forward.y, -forward.x};
    box.axes[1] = forward;
    return box;
}

Math::Matrix43f StandingTransform(const Math::Vector3f& position, const Math::Vector3f& heading)
{
    Math::Matrix43f transform;
    // Uses the heading as given, so it must be level and of unit length for the rows to form a
    // rotation; (0, 0, 1) gives the identity.
    transform.SetRow(0, {heading.z, 0.0f, -heading.x});
    transform.SetRow(1, {0.0f, 1.0f, 0.0f});
    transform.SetRow(2, heading);
    transform.SetRow(3, position);
    return transform;
}
}  // namespace BuildingFootprint
