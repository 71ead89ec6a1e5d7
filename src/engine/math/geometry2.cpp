/*
 * Solves small planar problems without keeping any state: each function works only on its
 * arguments. The path functions share SegmentList, whose segments hold a start and a delta, not
 * two end points.
 */
#include "engine/math/geometry2.h"

#include "engine/math/intersection2.h"

namespace Math
{
Circlef Circumcircle2(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    // Equal squared distances to a and b, and to b and c, give two linear equations in the centre,
    // with right sides l and h. For (0, 0), (2, 0), (2, 2): g = -4, l = h = 2, centre (1, 1).
    const float g = (c.x - b.x) * (b.y - a.y) - (c.y - b.y) * (b.x - a.x);
    if (FabsF(g) <= 1e-6f)
    {
        return {};
    }
    const float bSq = b.x * b.x + b.y * b.y;
    const float l = (bSq - a.x * a.x - a.y * a.y) / 2.0f;
    const float h = ((c.x * c.x + c.y * c.y) - bSq) / 2.0f;
    Circlef circle;
    circle.centre.y = ((c.x - b.x) * l - (b.x - a.x) * h) / g;
    circle.centre.x = ((b.y - a.y) * h - (c.y - b.y) * l) / g;
    circle.radius = Length(circle.centre - c);
    return circle;
}

Vector2f PerpendicularUnit2(const Vector2f& from, const Vector2f& to)
{
    const Vector2f d = to - from;
    const float length = Length(d);
    if (length == 0.0f)
    {
        return {0.0f, 1.0f};
    }
    return {-d.y / length, d.x / length};
}

const Segment2f* ClosestSegmentPoint(Vector2f* out, const SegmentList& list, const Vector2f& point)
{
    const Segment2f* nearest = nullptr;
    float best = kMaxFloat;
    for (const Segment2f& segment : list)
    {
        const Vector2f r = ClosestPointOnSegment2(segment, point);
        const float distanceSq = LengthSq(r - point);
        // The null test takes the first segment whatever its distance, so a non-empty list never
        // gives null.
        if (distanceSq < best || nearest == nullptr)
        {
            best = distanceSq;
            nearest = &segment;
            if (out != nullptr)
            {
                *out = r;
            }
        }
    }
    return nearest;
}

void CloseWaypointLoop(SegmentList& list, const Vector2f& point)
{
    if (list.empty())
    {
        list.resize(1, Segment2f{point, {}});
        return;
    }
    // The last segment now ends at the point (the same as taking it out and putting it back
    // with the new extent).
    Segment2f& last = list.back();
    // Only the delta changes, so the front start read below stays right even when the list has a
    // single segment.
    last.delta = point - last.start;
    const Segment2f back{point, list.front().start - point};
    list.push_back(back);
}

void GridWalkAdvance(GridWalkState& state, float distance)
{
    const float dx = FabsF(state.direction.x);
    const float dy = FabsF(state.direction.y);
    if (dx >= dy)
    {
        state.t0 += distance / dx;
        state.t1 += distance / FabsF(state.v);
    }
    else
    {
        // The larger component is the divisor: direction (0.5, -2) and distance 1 add 0.5 to t0.
        state.t0 += distance / dy;
        state.t1 += distance / FabsF(state.u);
    }
}
}  // namespace Math
