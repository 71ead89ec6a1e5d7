#pragma once

// The part of a strip's ribbon that lies in one terrain chunk: triangles cut so that each lies
// flat on one terrain triangle, with their own texture coordinates, colours and directions,
// and the piece's entry in its chunk's strip mesh. Main and render thread.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

namespace Dirt
{
class HeightAccessor;
class HeightCollisionInterface;
class StripRibbon;
struct StripMeshEntry;
struct TerrainGrid;

struct StripPieceVertex
{
    float x = 0.0f;
    float z = 0.0f;
    float u = 0.0f;  // across the strip
    float v = 0.0f;  // along it
    Math::Vector2f firstDirection;
    Math::Vector2f secondDirection;
    uint32_t colour = 0xFF000000u;  // 0xAARRGGBB
    Math::Vector3f position;        // (x, ground height + 0.01, z), set by LiftPiece
    Math::Vector3f normal;          // the terrain triangle's unit normal, set by LiftPiece
};

struct StripPiece
{
    int32_t column = 0;  // the chunk
    int32_t row = 0;
    StripRibbon* ribbon = nullptr;  // not owned
    std::vector<StripPieceVertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle
    uint32_t firstVertex = 0;       // the ribbon vertices whose quads touch the chunk
    uint32_t lastVertex = 0;
    StripMeshEntry* meshEntry = nullptr;  // in its chunk's strip mesh; owned by that mesh
};

// How far a strip is lifted above the ground it lies on.
constexpr float kStripLift = 0.01f;
// The debug-drawing frame of the lifted normals (terrain debug state "shownormals").
constexpr const char* kStripGeometryFrame = "StripGeometry";

// Every vertex placed on the terrain triangle under it (the split of the drawn surface): its
// position and the triangle's unit normal (up for a level or vertical cell). Sample indices past
// the last sample read the last one.
void LiftPiece(StripPiece& piece, const TerrainGrid& grid, const HeightAccessor& heights);
// The same over the height collision's sample heights.
void LiftPiece(StripPiece& piece, const TerrainGrid& grid, const HeightCollisionInterface& heights);
}  // namespace Dirt
