#pragma once

// Laying one textured segment of an area outline (the shapes the in-game UI draws on the
// ground around an ability's or a building's area) onto the terrain: one quad, two triangles,
// rotated and placed in the world and lifted flat just above the terrain under its corners.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/vector.h"
#include "engine/prismel/devicetypes.h"

// A vertex of the device's immediate draw: x, y, z, colour (alpha in the top byte, then red,
// green, blue), u, v; 24 bytes, so a list is drawn as it stands.
using AreaOutlineVertex = pm::ImmediateVertex;

// The vertices and the count in use; the storage may hold more than the count.
struct AreaOutlineVertexList
{
    std::vector<AreaOutlineVertex> vertices;
    size_t count = 0;
};

struct AreaOutlineSegmentShape
{
    float width = 0.0f;
    float length = 0.0f;
};

// The segment starts at the offset (anchor 0 and any other kind), is centred on it (1) or
// ends at it (2).
enum AreaOutlineAnchor : int32_t
{
    AreaOutlineAnchor_Start = 0,
    AreaOutlineAnchor_Centre = 1,
    AreaOutlineAnchor_End = 2,
};

// The terrain height query (the collision system's, flags 7).
using OutlineTerrainHeight = std::function<float(float x, float z)>;

// Appends six vertices (corners 0, 1, 2, 3, 2, 1); the storage grows to count + 192 vertices
// only when it cannot hold count + 6. Alpha = 255 x min(opacity^2, 1).
void AppendAreaOutlineSegment(AreaOutlineVertexList& list, const AreaOutlineSegmentShape& shape,
                              int32_t anchor, float offset, const Math::Vector3f& position,
                              float angle, float opacity, const OutlineTerrainHeight& height);
