#pragma once

// Convex polygon clipping in the ground plane (x and z of the world as x and y), after
// Sutherland and Hodgman: the strip ribbons cut each of their quadrilaterals to every terrain
// triangle under it. A point is inside an edge line when it lies on the edge's right-hand side
// (y up); points exactly on the line count as outside. The callers interpolate the attributes
// of the corners they get back.

#include <vector>

#include "engine/base/smallvector.h"

namespace Dirt
{
struct ClipPoint
{
    float x = 0.0f;
    float y = 0.0f;
};
// Room for eight points inline; grows beyond.
using ClipPolygon = ast::smallvector<ClipPoint, 8>;

struct ClipEdge
{
    ClipPoint start;
    ClipPoint end;
};

// The line through an edge as a x + b y + c = 0, its start and its unit direction.
struct ClipEdgeLine
{
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    ClipPoint start;
    ClipPoint direction;
};

// Corners origin, origin + u and origin + v.
struct ClipTriangle
{
    ClipPoint origin;
    ClipPoint u;
    ClipPoint v;
};

ClipEdgeLine MakeEdgeLine(const ClipPoint& start, const ClipPoint& end);
// Where the segment from s0 to s1 meets the line; the segment's parameter is clamped to 0..1.
ClipPoint IntersectEdge(const ClipPoint& s0, const ClipEdgeLine& line, const ClipPoint& s1);
// Appends `in` clipped by the line to `out` and empties `in`; with fewer than two points in
// `in` both lists end empty.
void ClipByLine(ClipPolygon& out, const ClipEdgeLine& line, ClipPolygon& in);
// The subject (three points or more) clipped by each edge (three or more) in turn, appended to
// `out`; nothing for fewer.
void ClipByEdges(const ClipPolygon& subject, const std::vector<ClipEdge>& edges, ClipPolygon& out);
// The quadrilateral clipped to the triangle, whichever way its corners turn; `out` is cleared.
void ClipToTriangle(const ClipPoint (&quad)[4], const ClipTriangle& triangle, ClipPolygon& out);
}  // namespace Dirt
