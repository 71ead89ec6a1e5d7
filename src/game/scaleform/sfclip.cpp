#include "game/scaleform/sfclip.h"

#include <algorithm>

namespace SFClip
{
namespace
{
enum class Edge
{
    kLeft,
    kTop,
    kRight,
    kBottom,
};

// How far inside the edge a point lies (negative outside).
float Inside(const Point& p, Edge edge, const Rect& clip)
{
    switch (edge)
    {
        case Edge::kLeft:
            return p.x - clip.left;
        case Edge::kTop:
            return p.y - clip.top;
        case Edge::kRight:
            return clip.right - p.x;
        case Edge::kBottom:
            return clip.bottom - p.y;
    }
    return 0.0f;
}

// The point where the edge cuts the segment a..b (da and db on opposite sides of 0), placed
// exactly on the edge so that neighbouring cuts meet without a gap.
Point Cut(const Point& a, const Point& b, float da, float db, Edge edge, const Rect& clip)
{
    const float t = da / (da - db);
    Point p;
    p.x = a.x + (b.x - a.x) * t;
    p.y = a.y + (b.y - a.y) * t;
    p.u = a.u + (b.u - a.u) * t;
    p.v = a.v + (b.v - a.v) * t;
    switch (edge)
    {
        case Edge::kLeft:
            p.x = clip.left;
            break;
        case Edge::kTop:
            p.y = clip.top;
            break;
        case Edge::kRight:
            p.x = clip.right;
            break;
        case Edge::kBottom:
            p.y = clip.bottom;
            break;
    }
    return p;
}

size_t ClipEdge(const Point* in, size_t count, Edge edge, const Rect& clip, Point* out)
{
    size_t written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Point& a = in[i];
        const Point& b = in[(i + 1) % count];
        const float da = Inside(a, edge, clip);
        const float db = Inside(b, edge, clip);
        if (da >= 0.0f)
        {
            out[written++] = a;
        }
        if ((da >= 0.0f) != (db >= 0.0f))
        {
            out[written++] = Cut(a, b, da, db, edge, clip);
        }
    }
    return written;
}
}  // namespace

Rect Intersect(const Rect& a, const Rect& b)
{
    Rect r;
    r.left = std::max(a.left, b.left);
    r.top = std::max(a.top, b.top);
    r.right = std::min(a.right, b.right);
    r.bottom = std::min(a.bottom, b.bottom);
    return r;
}

size_t ClipConvex(const Point* in, size_t count, const Rect& clip, Point out[kMaxClippedPoints])
{
    if (in == nullptr || count < 3 || count > kMaxInputPoints || clip.IsEmpty())
    {
        return 0;
    }
    // Each edge adds at most one corner; two buffers take turns.
    Point a[kMaxClippedPoints];
    Point b[kMaxClippedPoints];
    std::copy(in, in + count, a);
    size_t n = count;
    n = ClipEdge(a, n, Edge::kLeft, clip, b);
    n = ClipEdge(b, n, Edge::kTop, clip, a);
    n = ClipEdge(a, n, Edge::kRight, clip, b);
    n = ClipEdge(b, n, Edge::kBottom, clip, a);
    if (n < 3)
    {
        return 0;
    }
    std::copy(a, a + n, out);
    return n;
}
}  // namespace SFClip
