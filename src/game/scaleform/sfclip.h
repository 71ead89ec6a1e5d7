#pragma once

// Clipping of the UI's screen polygons to a scissor rectangle on the CPU (the render device has
// no scissor): Sutherland-Hodgman against the four edges, the texture coordinates interpolated
// along each cut edge. Positions are screen pixels, y downwards.

#include <cstddef>

namespace SFClip
{
struct Point
{
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// A rectangle from (left, top) to (right, bottom); empty when right <= left or bottom <= top.
struct Rect
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    bool IsEmpty() const { return !(right > left) || !(bottom > top); }
};

// A convex polygon clipped against four edges gains at most one corner per edge.
constexpr size_t kMaxInputPoints = 4;
constexpr size_t kMaxClippedPoints = kMaxInputPoints + 4;

// The overlap of two rectangles (empty when they do not overlap).
Rect Intersect(const Rect& a, const Rect& b);

// Clips the convex polygon `in` (at most kMaxInputPoints corners, in order) to `clip` and
// writes the corners of what is left to `out`; their count, 0 when nothing is left (or for an
// empty rectangle, fewer than three corners or too many).
size_t ClipConvex(const Point* in, size_t count, const Rect& clip, Point out[kMaxClippedPoints]);
}  // namespace SFClip
