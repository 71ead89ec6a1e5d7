#pragma once

// The triangles of a shape (modeldescription.h): positions, outward unit normals, one UV set
// (u across a face, v down it, times the shape's UV scale) and 16-bit indices, three a
// triangle, each wound counter-clockwise seen from outside: (p1 - p0) x (p2 - p0) points along
// the face's normal.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"
#include "modeldescription.h"

namespace modelmake
{
struct ShapeGeometry
{
    std::vector<Math::Vector3f> positions;
    std::vector<Math::Vector3f> normals;
    std::vector<Math::Vector2f> uvs;
    std::vector<uint16_t> indices;

    size_t GetTriangleCount() const { return indices.size() / 3; }
};

// Every shape within the description's limits fits 16-bit indices.
ShapeGeometry BuildShape(const ShapeDescription& shape);
}  // namespace modelmake
