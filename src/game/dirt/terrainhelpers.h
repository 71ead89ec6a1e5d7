#pragma once

// Small helpers of the terrain's drawing: texture name suffixes, path keys, world rectangles
// to cells, the visibility of a rotated rectangle on the ground and a least-squares line.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/util/dictionary.h"

namespace Math
{
struct Frustum;
}

namespace Dirt
{
class HeightFieldInterface;

struct CellRect
{
    int32_t x0 = 0;
    int32_t x1 = 0;
    int32_t z0 = 0;
    int32_t z1 = 0;
};

// The path with the suffix before its extension (the last "." of the file name), or at its
// end without one: ("a/b.dds", "_dif") gives "a/b_dif.dds".
std::string ReplaceSuffix(const std::string& path, const char* suffix);
// The path (at most 259 bytes) bracket-converted and interned in the global dictionary.
Dictionary::Key MakePathKey(const std::string& path);
// The cells (count per axis over the world rectangle) that the query rectangle touches, each
// clamped to 0 .. count - 1. Rectangles are (min x, max x, min z, max z).
CellRect WorldRectToCells(const float world[4], int32_t columns, int32_t rows,
                          const float query[4]);
// Whether a rectangle of `sizeX` x `sizeZ` centred at (x, z) on the ground, turned by
// -angle about the vertical, touches the frustum.
bool RotatedRectVisible(const HeightFieldInterface& heights, float x, float z, float sizeX,
                        float sizeZ, const Math::Frustum& frustum, float angle);
// The least-squares line through (x, y): slope and intercept; a slope of 0 when all x agree.
void FitLine(size_t count, const float* x, const float* y, float& slope, float& intercept);
}  // namespace Dirt
