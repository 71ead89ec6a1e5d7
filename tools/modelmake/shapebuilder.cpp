/*
 * Turns a shape description into triangles by laying vertices out in rows and joining neighbours
 * with index triples. BuildShape picks one builder by the shape's kind, and that builder appends
 * to a single ShapeGeometry through AddVertex and AddTriangle. Boxes and flat grids go through
 * AddPatch, while cylinders and spheres lay out their own rows. Each surface piece takes the
 * vertex count before its first vertex as the base of its indices, so pieces can follow one
 * another in the same arrays.
 */
#include "shapebuilder.h"

#include <cmath>

namespace modelmake
{
namespace
{
using Math::Vector2f;
using Math::Vector3f;

constexpr double kPi = 3.14159265358979323846;

// Appends to all three arrays together, so one index picks the position, normal and UV of the same
// vertex. Callers pass UVs from 0 to 1, and the scale is applied here alone.
void AddVertex(ShapeGeometry& out, const Vector3f& position, const Vector3f& normal,
               const Vector2f& uv, const Vector2f& uvScale)
{
    out.positions.push_back(position);
    out.normals.push_back(normal);
    out.uvs.push_back({uv.x * uvScale.x, uv.y * uvScale.y});
}

// Indices are narrowed to 16 bits without a check: 65535 is the highest that fits, and 65536 would
// become 0.
void AddTriangle(ShapeGeometry& out, size_t a, size_t b, size_t c)
{
    out.indices.push_back(static_cast<uint16_t>(a));
    out.indices.push_back(static_cast<uint16_t>(b));
    out.indices.push_back(static_cast<uint16_t>(c));
}

// A flat patch of columns x rows quads: the corner at `origin`, `across` the whole width (u
// from 0 to 1), `down` the whole height (v from 0 to 1), with down x across along the normal.
void AddPatch(ShapeGeometry& out, const Vector3f& origin, const Vector3f& across,
              const Vector3f& down, const Vector3f& normal, int32_t columns, int32_t rows,
              const Vector2f& uvScale)
{
    // Both counts must be at least 1, since u and v are divided by them.
    const size_t first = out.positions.size();
    for (int32_t j = 0; j <= rows; ++j)
    {
        const float v = static_cast<float>(j) / static_cast<float>(rows);
        for (int32_t i = 0; i <= columns; ++i)
        {
            const float u = static_cast<float>(i) / static_cast<float>(columns);
            AddVertex(out, origin + across * u + down * v, normal, {u, v}, uvScale);
        }
    }
    const size_t stride = static_cast<size_t>(columns) + 1;
    for (int32_t j = 0; j < rows; ++j)
    {
        for (int32_t i = 0; i < columns; ++i)
        {
            // With 2 columns the stride is 3, so in a patch starting at vertex 0 the quad at i =
            // 1, j = 1 has a = 4, b = 5, d = 7 and c = 8.
            const size_t a = first + static_cast<size_t>(j) * stride + static_cast<size_t>(i);
            const size_t b = a + 1;
            const size_t d = a + stride;
            const size_t c = d + 1;
            // (d - a) x (c - a) comes to down x across, the normal's direction; another corner
            // order could turn the triangle's back outwards.
            AddTriangle(out, a, d, c);
            AddTriangle(out, a, c, b);
        }
    }
}

void BuildBox(const ShapeDescription& shape, ShapeGeometry& out)
{
    const Vector3f h = shape.size * 0.5f;
    struct Face
    {
        uint32_t bit;
        Vector3f normal;
        Vector3f across;  // unit direction of u
        Vector3f down;    // unit direction of v
        float normalHalf, acrossHalf, downHalf;
    };
    // Each row must keep down x across equal to its normal, or the patch would face into the box.
    // For +X, (0, -1, 0) x (0, 0, -1) = (1, 0, 0).
    const Face faces[] = {
        {ShapeDescription::kFacePlusX, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, h.x, h.z, h.y},
        {ShapeDescription::kFaceMinusX, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}, h.x, h.z, h.y},
        {ShapeDescription::kFacePlusY, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, h.y, h.x, h.z},
        {ShapeDescription::kFaceMinusY, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}, h.y, h.x, h.z},
        {ShapeDescription::kFacePlusZ, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}, h.z, h.x, h.y},
        {ShapeDescription::kFaceMinusZ, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, h.z, h.x, h.y},
    };
    for (const Face& face : faces)
    {
        if ((shape.faces & face.bit) == 0)
        {
            continue;
        }
        // The corner where u and v are 0. For size (2, 4, 6) centred on zero, the +X face starts
        // at (1, 2, 3) and runs across to z = -3.
        const Vector3f origin = shape.centre + face.normal * face.normalHalf -
                                face.across * face.acrossHalf - face.down * face.downHalf;
        // A face is split divisionsX times both ways, whatever its proportions. Faces share no
        // vertices, as their normals differ at the edges.
        AddPatch(out, origin, face.across * (2.0f * face.acrossHalf),
                 face.down * (2.0f * face.downHalf), face.normal, shape.divisionsX,
                 shape.divisionsX, shape.uvScale);
    }
}

void BuildGrid(const ShapeDescription& shape, ShapeGeometry& out)
{
    // The grid lies level at the centre's height, and size.y plays no part.
    const Vector3f origin =
        shape.centre + Vector3f{-0.5f * shape.size.x, 0.0f, -0.5f * shape.size.z};
    AddPatch(out, origin, {shape.size.x, 0.0f, 0.0f}, {0.0f, 0.0f, shape.size.z}, {0, 1, 0},
             shape.divisionsX, shape.divisionsZ, shape.uvScale);
}

void BuildCylinder(const ShapeDescription& shape, ShapeGeometry& out)
{
    const int32_t sides = shape.sides;
    const float top = shape.centre.y + 0.5f * shape.height;
    const float bottom = shape.centre.y - 0.5f * shape.height;
    std::vector<Vector2f> rim;  // unit circle, sides + 1 points (the seam twice)
    for (int32_t k = 0; k <= sides; ++k)
    {
        // The remainder brings the last point back to angle 0, so both seam columns have exactly
        // the same position and leave no crack, while their u stays 0 and 1.
        const double angle = 2.0 * kPi * static_cast<double>(k % sides) / sides;
        rim.push_back({static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))});
    }
    // The side: a top and a bottom vertex per rim point; u runs round, v down.
    const size_t first = out.positions.size();
    for (int32_t k = 0; k <= sides; ++k)
    {
        const Vector3f normal{rim[k].x, 0.0f, rim[k].y};
        const float x = shape.centre.x + shape.radius * rim[k].x;
        const float z = shape.centre.z + shape.radius * rim[k].y;
        const float u = static_cast<float>(k) / static_cast<float>(sides);
        AddVertex(out, {x, top, z}, normal, {u, 0.0f}, shape.uvScale);
        AddVertex(out, {x, bottom, z}, normal, {u, 1.0f}, shape.uvScale);
    }
    for (int32_t k = 0; k < sides; ++k)
    {
        const size_t a = first + 2 * static_cast<size_t>(k);  // top, this column
        const size_t d = a + 1;                               // bottom, this column
        const size_t b = a + 2;                               // top, next column
        const size_t c = a + 3;                               // bottom, next column
        // The rim turns from +x towards +z, so u runs the opposite way round from a patch's when
        // seen from outside. The corner order is therefore reversed to keep the triangles facing
        // away from the axis.
        AddTriangle(out, a, c, d);
        AddTriangle(out, a, b, c);
    }
    if (!shape.caps)
    {
        return;
    }
    // The caps: a centre and the rim, facing up and down; UVs map the disc onto the square.
    for (const bool upper : {true, false})
    {
        const float y = upper ? top : bottom;
        const Vector3f normal{0.0f, upper ? 1.0f : -1.0f, 0.0f};
        // The caps need rim vertices of their own, because their normals point along y and not
        // away from the axis.
        const size_t centre = out.positions.size();
        AddVertex(out, {shape.centre.x, y, shape.centre.z}, normal, {0.5f, 0.5f}, shape.uvScale);
        for (int32_t k = 0; k < sides; ++k)
        {
            AddVertex(out,
                      {shape.centre.x + shape.radius * rim[k].x, y,
                       shape.centre.z + shape.radius * rim[k].y},
                      normal, {0.5f + 0.5f * rim[k].x, 0.5f + 0.5f * rim[k].y}, shape.uvScale);
        }
        for (int32_t k = 0; k < sides; ++k)
        {
            const size_t here = centre + 1 + static_cast<size_t>(k);
            // A cap's rim has no doubled seam point, so the last triangle wraps: with 8 sides, k =
            // 7 joins back to rim point 0.
            const size_t next = centre + 1 + static_cast<size_t>((k + 1) % sides);
            if (upper)
            {
                AddTriangle(out, centre, next, here);
            }
            else
            {
                AddTriangle(out, centre, here, next);
            }
        }
    }
}

// Rings + 1 rows of sides + 1 vertices (the seam twice), from the top pole (v = 0) to the
// bottom one (v = 1), u round as on a cylinder. Inward: normals towards the centre and every
// triangle turned to face it. The poles' degenerate triangles are left out.
void BuildSphere(const ShapeDescription& shape, ShapeGeometry& out)
{
    const int32_t sides = shape.sides;
    const int32_t rings = shape.rings;
    const float facing = shape.inward ? -1.0f : 1.0f;
    const size_t first = out.positions.size();
    for (int32_t j = 0; j <= rings; ++j)
    {
        const double polar = kPi * static_cast<double>(j) / rings;
        // The pole rows get exact values because the computed sine of pi is not quite zero; this
        // puts every vertex of such a row on the pole itself.
        const float up = j == 0 ? 1.0f : j == rings ? -1.0f : static_cast<float>(std::cos(polar));
        const float across = j == 0 || j == rings ? 0.0f : static_cast<float>(std::sin(polar));
        for (int32_t k = 0; k <= sides; ++k)
        {
            const double angle = 2.0 * kPi * static_cast<double>(k % sides) / sides;
            const Vector3f direction{across * static_cast<float>(std::cos(angle)), up,
                                     across * static_cast<float>(std::sin(angle))};
            AddVertex(out, shape.centre + direction * shape.radius, direction * facing,
                      {static_cast<float>(k) / static_cast<float>(sides),
                       static_cast<float>(j) / static_cast<float>(rings)},
                      shape.uvScale);
        }
    }
    const size_t stride = static_cast<size_t>(sides) + 1;
    for (int32_t j = 0; j < rings; ++j)
    {
        for (int32_t k = 0; k < sides; ++k)
        {
            const size_t a = first + static_cast<size_t>(j) * stride + static_cast<size_t>(k);
            const size_t b = a + 1;       // this row, next column
            const size_t d = a + stride;  // next row down, this column
            const size_t c = d + 1;
            // In the last ring c and d meet at the bottom pole, and in the first ring a and b meet
            // at the top one, so each of those rings keeps one triangle per side. With 8 sides and
            // 4 rings that makes 45 vertices and 48 triangles.
            if (j + 1 < rings)
            {
                shape.inward ? AddTriangle(out, a, d, c) : AddTriangle(out, a, c, d);
            }
            if (j > 0)
            {
                shape.inward ? AddTriangle(out, a, c, b) : AddTriangle(out, a, b, c);
            }
        }
    }
}
}  // namespace

ShapeGeometry BuildShape(const ShapeDescription& shape)
{
    ShapeGeometry out;
    // A kind outside these four would give empty geometry.
    switch (shape.kind)
    {
        case ShapeDescription::Kind::Box:
            BuildBox(shape, out);
            break;
        case ShapeDescription::Kind::Grid:
            BuildGrid(shape, out);
            break;
        case ShapeDescription::Kind::Cylinder:
            BuildCylinder(shape, out);
            break;
        case ShapeDescription::Kind::Sphere:
            BuildSphere(shape, out);
            break;
    }
    return out;
}
}  // namespace modelmake
