/*
 * Cuts a convex polygon by one directed line after another and keeps what lies to the right of
 * each. ClipToTriangle turns a triangle into three clockwise edges, ClipByEdges runs the polygon
 * through them, and ClipByLine does a single cut with Inside and IntersectEdge.
 */
#include "game/dirt/polyclip.h"

#include <algorithm>
#include <cmath>

namespace Dirt
{
namespace
{
// For the edge (0,0) to (0,1), a is 1 and b and c are 0, so a point is inside when x > 0.
bool Inside(const ClipEdgeLine& line, const ClipPoint& p)
{
    return line.a * p.x + line.b * p.y + line.c > 0.0f;
}
}  // namespace

ClipEdgeLine MakeEdgeLine(const ClipPoint& start, const ClipPoint& end)
{
    ClipEdgeLine line;
    line.a = end.y - start.y;
    line.b = start.x - end.x;
    line.c = -(line.a * start.x + line.b * start.y);
    line.start = start;
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // An edge of no length keeps a zero direction; its a, b and c are zero as well, so no point is
    // inside it.
    if (length > 0.0f)
    {
        line.direction = {dx / length, dy / length};
    }
    return line;
}

ClipPoint IntersectEdge(const ClipPoint& s0, const ClipEdgeLine& line, const ClipPoint& s1)
{
    const ClipPoint& d = line.direction;
    const float denominator = d.y * (s1.x - s0.x) - d.x * (s1.y - s0.y);
    float t = 0.0f;
    if (denominator != 0.0f)
    {
        // For a line through (0,0) along (0,1), s0 (-1,2) and s1 (3,2): the denominator is 4, t is
        // 1/4 and the result is (0,2). A parallel segment leaves t at 0 and gives s0.
        t = ((s0.y - line.start.y) * d.x - (s0.x - line.start.x) * d.y) / denominator;
    }
    // Rounding can put the meeting point a hair beyond the segment; a NaN stays at s0.
    t = std::clamp(std::isnan(t) ? 0.0f : t, 0.0f, 1.0f);
    return {s0.x + t * (s1.x - s0.x), s0.y + t * (s1.y - s0.y)};
}

void ClipByLine(ClipPolygon& out, const ClipEdgeLine& line, ClipPolygon& in)
{
    if (in.size() < 2)
    {
        out.clear();
        in.clear();
        return;
    }
    // Starting from the last point makes the closing edge, last to first, the first one tested.
    ClipPoint previous = in.back();
    bool previousInside = Inside(line, previous);
    for (const ClipPoint& current : in)
    {
        const bool currentInside = Inside(line, current);
        if (currentInside)
        {
            if (!previousInside)
            {
                out.push_back(IntersectEdge(previous, line, current));
            }
            out.push_back(current);
        }
        else if (previousInside)
        {
            // The outside point goes first here as above, so an edge gives the same point
            // whichever way it is walked.
            out.push_back(IntersectEdge(current, line, previous));
        }
        previous = current;
        previousInside = currentInside;
    }
    in.clear();
}

void ClipByEdges(const ClipPolygon& subject, const std::vector<ClipEdge>& edges, ClipPolygon& out)
{
    if (subject.size() < 3 || edges.size() < 3)
    {
        return;
    }
    ClipPolygon a = subject;
    ClipPolygon b;
    for (size_t i = 0; i < edges.size(); ++i)
    {
        const ClipEdgeLine line = MakeEdgeLine(edges[i].start, edges[i].end);
        // The two lists swap roles at each edge. ClipByLine empties its input, so that list is
        // ready to be the next output; after three edges the result is in b.
        if (i % 2 == 0)
        {
            ClipByLine(b, line, a);
        }
        else
        {
            ClipByLine(a, line, b);
        }
    }
    const ClipPolygon& result = edges.size() % 2 == 0 ? a : b;
    for (const ClipPoint& point : result)
    {
        out.push_back(point);
    }
}

void ClipToTriangle(const ClipPoint (&quad)[4], const ClipTriangle& triangle, ClipPolygon& out)
{
    out.clear();
    out.reserve(6);
    const ClipPoint p0 = triangle.origin;
    const ClipPoint p1{p0.x + triangle.u.x, p0.y + triangle.u.y};
    const ClipPoint p2{p0.x + triangle.v.x, p0.y + triangle.v.y};
    // Clockwise (x right, y up), so that the inside is on every edge's right.
    const float turn = triangle.u.x * triangle.v.y - triangle.u.y * triangle.v.x;
    // With u (1,0) and v (0,1) the turn is 1, so the corners run anticlockwise and the edges are
    // walked p0, p2, p1.
    const std::vector<ClipEdge> edges = turn > 0.0f
                                            ? std::vector<ClipEdge>{{p0, p2}, {p2, p1}, {p1, p0}}
                                            : std::vector<ClipEdge>{{p2, p0}, {p0, p1}, {p1, p2}};
    ClipPolygon subject;
    for (const ClipPoint& corner : quad)
    {
        subject.push_back(corner);
    }
    ClipByEdges(subject, edges, out);
}
}  // namespace Dirt
