#pragma once

// How a building blueprint's footprint lies on the pathfinding grid: its size in cells (turned
// with the heading), the corner cell, the position that puts it on a cell centre wholly inside
// the map, and its oriented box. Grid sizes are the precise map's (GroundDynamicsUtils); a
// heading is optional (none: the blueprint's own orientation).

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

class PropertyBagGroup;

namespace BuildingFootprint
{
constexpr float kMinHalfExtent = 1.42f;

struct Cells
{
    int32_t width = 0;  // along x
    int32_t depth = 0;  // along z
};

// The blueprint's footprint half extents (x, z) of "entity_blueprint_ext"; (0, 0) without it.
Math::Vector2f GetBlueprintHalfExtents(const PropertyBagGroup* blueprint);
// floor(2 h + 0.5) per axis, exchanged when the heading faces more along z than along x.
Cells SizeFromHalfExtents(const Math::Vector2f& halfExtents, const Math::Vector2f* heading);
Cells BuildingFootprintSize(const PropertyBagGroup* blueprint, const Math::Vector2f* heading);
// The cell of the footprint's first corner.
void BuildingFootprintOrigin(const Cells& size, const Math::Vector2f& position, int32_t mapWidth,
                             int32_t mapDepth, int32_t& cellX, int32_t& cellZ);
// Moves the position onto the centre of the cell that keeps the footprint inside the map; y the
// terrain height there.
void SnapBuildingPosition(Math::Vector3f& position, const Cells& size, int32_t mapWidth,
                          int32_t mapDepth);
// (max(hx + 0.5, 1.42), max(hz + 0.5, 1.42)).
Math::Vector2f BuildingHalfExtents(const Math::Vector2f& halfExtents);
// Centred on the transform's translation, axes from its third row on the ground.
Math::OBB2f BuildingOBB(const Math::Matrix43f& transform, const Math::Vector2f& halfExtents);
// The transform of a building standing flat at the position: Z axis the heading, X its right.
Math::Matrix43f StandingTransform(const Math::Vector3f& position, const Math::Vector3f& heading);
}  // namespace BuildingFootprint
