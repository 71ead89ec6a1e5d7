#include "engine/math/intersection2.h"

#include <initializer_list>

#include "engine/math/boxes.h"
#include "engine/math/clipstep.h"

namespace Math
{
namespace
{
float SignedArea(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    return Cross(b - a, c - a) * 0.5f;
}

// The radius of a box projected on a direction.
float ProjectedRadius(const OBB2f& box, const Vector2f& direction)
{
    return box.extents[0] * FabsF(Dot(box.axes[0], direction)) +
           box.extents[1] * FabsF(Dot(box.axes[1], direction));
}

// The box in its own frame: a point's coordinates along the box's axes.
Vector2f ToBoxFrame(const OBB2f& box, const Vector2f& p)
{
    const Vector2f offset = p - box.centre;
    return {Dot(offset, box.axes[0]), Dot(offset, box.axes[1])};
}

bool ClipToBox(const OBB2f& box, const Segment2f& segment, float& t0, float& t1)
{
    const Vector2f start = ToBoxFrame(box, segment.start);
    const Vector2f delta{Dot(segment.delta, box.axes[0]), Dot(segment.delta, box.axes[1])};
    const float ex = box.extents[0];
    const float ey = box.extents[1];
    t0 = 0.0f;
    t1 = 1.0f;
    return Internal::ClipStep(delta.x, -ex - start.x, t0, t1) &&
           Internal::ClipStep(-delta.x, start.x - ex, t0, t1) &&
           Internal::ClipStep(delta.y, -ey - start.y, t0, t1) &&
           Internal::ClipStep(-delta.y, start.y - ey, t0, t1);
}

// The squared distance between a point and a segment.
float PointSegmentDistanceSq(const Vector2f& point, const Segment2f& segment)
{
    return LengthSq(ClosestPointOnSegment2(segment, point) - point);
}

float NormL1(const Vector2f& v)
{
    return FabsF(v.x) + FabsF(v.y);
}

// The two end points lie on opposite sides of the segment's line by more than the rounding of
// the side test (the end points of a segment on the line itself are on neither side).
bool EndsStraddleLine(const Segment2f& line, const Segment2f& other)
{
    const Vector2f toStart = other.start - line.start;
    const Vector2f toEnd = other.End() - line.start;
    const float side0 = Cross(line.delta, toStart);
    const float side1 = Cross(line.delta, toEnd);
    const float rounding = 1e-6f * NormL1(line.delta) *
                           (NormL1(toStart) + NormL1(toEnd) + NormL1(line.start) +
                            NormL1(other.start) + NormL1(other.delta));
    return (side0 > rounding && side1 < -rounding) || (side0 < -rounding && side1 > rounding);
}

// Crossing segments, each straddling the other's line.
bool SegmentsCrossClearly(const Segment2f& a, const Segment2f& b)
{
    return EndsStraddleLine(a, b) && EndsStraddleLine(b, a);
}

// The minimum over u in [0, 1] of quadratic * u^2 + 2 * linear * u + constant, quadratic > 0:
// Q along one edge of the parameter square.
float EdgeMinimum(float quadratic, float linear, float constant)
{
    if (linear >= 0.0f)
    {
        return constant;  // at u = 0
    }
    if (-linear >= quadratic)
    {
        return quadratic + 2.0f * linear + constant;  // at u = 1
    }
    return linear * (-linear / quadratic) + constant;
}

// The minimum over the unit square of Q(s, t) = a s^2 + 2 b s t + c t^2 + 2 d s + 2 e t + f for
// two segments that are not parallel: at the unconstrained minimum when it lies inside the
// square, else on the edge (or one of the two edges) facing its region.
float NonParallelMinimum(float a, float b, float c, float d, float e, float f, float det)
{
    const float s = b * e - c * d;
    const float t = b * d - a * e;
    const auto edgeT0 = [&] { return EdgeMinimum(a, d, f); };
    const auto edgeT1 = [&] { return EdgeMinimum(a, b + d, c + 2.0f * e + f); };
    const auto edgeS0 = [&] { return EdgeMinimum(c, e, f); };
    const auto edgeS1 = [&] { return EdgeMinimum(c, b + e, a + 2.0f * d + f); };
    if (s >= 0.0f && s <= det && t >= 0.0f && t <= det)
    {
        const float inverse = 1.0f / det;
        const float u = s * inverse;
        const float v = t * inverse;
        return u * (a * u + b * v + 2.0f * d) + v * (b * u + c * v + 2.0f * e) + f;
    }
    if (s >= 0.0f && s <= det)
    {
        return t > det ? edgeT1() : edgeT0();  // regions 3 and 7
    }
    if (s > det)
    {
        if (t >= 0.0f && t <= det)
        {
            return edgeS1();  // region 1
        }
        // Regions 2 and 8: the edge t = 1 (t = 0) unless its minimum lies beyond s = 1.
        if (t > det)
        {
            return -(b + d) < a ? edgeT1() : edgeS1();
        }
        return -d < a ? edgeT0() : edgeS1();
    }
    if (t >= 0.0f && t <= det)
    {
        return edgeS0();  // region 5
    }
    // Regions 4 and 6: the edge t = 1 (t = 0) when it falls towards s > 0, else s = 0.
    if (t > det)
    {
        return b + d < 0.0f ? edgeT1() : edgeS0();
    }
    return d < 0.0f ? edgeT0() : edgeS0();
}
}  // namespace

bool IsPointInOrientedRect(const Vector2f& point, const OBB2f& box)
{
    const Vector2f local = ToBoxFrame(box, point);
    return FabsF(local.x) <= box.extents[0] && FabsF(local.y) <= box.extents[1];
}

bool PointInTriangle2(const Vector2f& point, const Vector2f& a, const Vector2f& e1,
                      const Vector2f& e2)
{
    const Vector2f b = a + e1;
    const Vector2f c = a + e2;
    return FabsF(SignedArea(a, b, c)) + 0.001f >= FabsF(SignedArea(point, b, c)) +
                                                      FabsF(SignedArea(a, point, c)) +
                                                      FabsF(SignedArea(a, b, point));
}

bool OBB2fOverlap(const OBB2f& a, const OBB2f& b)
{
    const Vector2f offset = b.centre - a.centre;
    for (const Vector2f& axis : {a.axes[0], a.axes[1], b.axes[0], b.axes[1]})
    {
        if (FabsF(Dot(offset, axis)) > ProjectedRadius(a, axis) + ProjectedRadius(b, axis))
        {
            return false;
        }
    }
    return true;
}

bool Segment2OverlapsOBB2f(const Segment2f& segment, const OBB2f& box)
{
    const Vector2f halfDelta = segment.delta * 0.5f;
    const Vector2f offset = segment.start + halfDelta - box.centre;
    for (int i = 0; i < 2; ++i)
    {
        const Vector2f& axis = box.axes[i];
        if (FabsF(Dot(offset, axis)) > box.extents[i] + FabsF(Dot(axis, halfDelta)))
        {
            return false;
        }
    }
    const Vector2f normal{-segment.delta.y, segment.delta.x};
    return FabsF(Dot(offset, normal)) <= ProjectedRadius(box, normal);
}

bool IntRectOverlap(const IntRect& a, const IntRect& b)
{
    return !(a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0);
}

bool IntRectIntersect(const IntRect& a, const IntRect& b, IntRect& out)
{
    const IntRect r{a.x0 > b.x0 ? a.x0 : b.x0, a.x1 < b.x1 ? a.x1 : b.x1, a.y0 > b.y0 ? a.y0 : b.y0,
                    a.y1 < b.y1 ? a.y1 : b.y1};
    if (r.x0 > r.x1 || r.y0 > r.y1)
    {
        return false;
    }
    out = r;
    return true;
}

bool Segment2Intersect(const Segment2f& a, const Segment2f& b, float& parameter)
{
    const float det = Cross(a.delta, b.delta);
    if (det == 0.0f)
    {
        return false;
    }
    const Vector2f w = b.start - a.start;
    const float s = Cross(w, b.delta) / det;
    const float t = Cross(w, a.delta) / det;
    if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f)
    {
        return false;
    }
    parameter = s;
    return true;
}

bool Segment2IntersectPoint(const Segment2f& a, const Segment2f& b, Vector2f& point)
{
    float s = 0.0f;
    if (!Segment2Intersect(a, b, s))
    {
        return false;
    }
    point = a.start + a.delta * s;
    return true;
}

bool Line2ClipRect(const Vector2f& start, const Vector2f& direction, const Rect2f& rect, float& t0,
                   float& t1)
{
    return Internal::ClipStep(direction.x, rect.x0 - start.x, t0, t1) &&
           Internal::ClipStep(-direction.x, start.x - rect.x1, t0, t1) &&
           Internal::ClipStep(direction.y, rect.y0 - start.y, t0, t1) &&
           Internal::ClipStep(-direction.y, start.y - rect.y1, t0, t1);
}

bool Ray2ClipRect(const Vector2f& start, const Vector2f& direction, const Rect2f& rect,
                  Vector2f points[2], int& count)
{
    count = 0;
    float t0 = 0.0f;
    float t1 = kMaxFloat;
    if (!Line2ClipRect(start, direction, rect, t0, t1))
    {
        return false;
    }
    if (t0 > 0.0f)
    {
        points[count++] = start + direction * t0;
    }
    points[count++] = start + direction * t1;
    return true;
}

bool Segment2IntersectOBB2f(const Segment2f& segment, const OBB2f& box, Vector2f& point)
{
    float t0 = 0.0f;
    float t1 = 1.0f;
    if (!ClipToBox(box, segment, t0, t1))
    {
        return false;
    }
    if (t0 > 0.0f)
    {
        point = segment.start + segment.delta * t0;
    }
    else if (t1 < 1.0f)
    {
        point = segment.start + segment.delta * t1;
    }
    else
    {
        point = segment.start;
    }
    return true;
}

Vector2f ClosestPointOnSegment2(const Segment2f& segment, const Vector2f& point)
{
    // Compared before dividing, so that a zero-length segment gives its start.
    const float along = Dot(point - segment.start, segment.delta);
    if (along <= 0.0f)
    {
        return segment.start;
    }
    const float lengthSq = LengthSq(segment.delta);
    if (along >= lengthSq)
    {
        return segment.End();
    }
    return segment.start + segment.delta * (along / lengthSq);
}

float PointOBB2fDistanceSq(const Vector2f& point, const OBB2f& box)
{
    const Vector2f local = ToBoxFrame(box, point);
    float distanceSq = 0.0f;
    for (float excess : {FabsF(local.x) - box.extents[0], FabsF(local.y) - box.extents[1]})
    {
        if (excess > 0.0f)
        {
            distanceSq += excess * excess;
        }
    }
    return distanceSq;
}

float Segment2DistanceSq(const Segment2f& first, const Segment2f& second)
{
    const Vector2f& e0 = first.delta;
    const Vector2f& e1 = second.delta;
    const float a = Dot(e0, e0);
    const float b = -Dot(e0, e1);
    const float c = Dot(e1, e1);
    const float det = FabsF(a * c - b * b);
    // Nearly parallel (sin^2 of the angle below 1e-5, which also takes in segments of length
    // 0): the rounding of det is of the order of 1e-7 * a * c, so the general solution is left
    // for the end points. Segments that do not cross are nearest at an end point of one of them.
    if (!(det >= 1e-5f * a * c) || a == 0.0f || c == 0.0f)
    {
        if (SegmentsCrossClearly(first, second))
        {
            return 0.0f;
        }
        const float distances[4] = {PointSegmentDistanceSq(first.start, second),
                                    PointSegmentDistanceSq(first.End(), second),
                                    PointSegmentDistanceSq(second.start, first),
                                    PointSegmentDistanceSq(second.End(), first)};
        float best = distances[0];
        for (float d : distances)
        {
            best = d < best ? d : best;
        }
        return best;
    }
    const Vector2f diff = first.start - second.start;
    const float d = Dot(e0, diff);
    const float e = -Dot(e1, diff);
    const float f = Dot(diff, diff);
    return FabsF(NonParallelMinimum(a, b, c, d, e, f, det));
}

float OBB2fDistanceSq(const OBB2f& a, const OBB2f& b)
{
    if (OBB2fOverlap(a, b))
    {
        return 0.0f;
    }
    Vector2f ca[4];
    Vector2f cb[4];
    OBB2fCorners(a, ca);
    OBB2fCorners(b, cb);
    float best = kMaxFloat;
    for (int i = 0; i < 4; ++i)
    {
        const Segment2f edgeA{ca[i], ca[(i + 1) % 4] - ca[i]};
        for (int j = 0; j < 4; ++j)
        {
            const Segment2f edgeB{cb[j], cb[(j + 1) % 4] - cb[j]};
            const float distanceSq = Segment2DistanceSq(edgeA, edgeB);
            best = distanceSq < best ? distanceSq : best;
        }
    }
    return best;
}

float OBB2fDistanceSqAt(const OBB2f& a, const Vector2f& centre, const OBB2f& b)
{
    OBB2f moved = a;
    moved.centre = centre;
    return OBB2fDistanceSq(moved, b);
}

bool OBB2fWithinDistance(const OBB2f& a, const Vector2f& centre, const OBB2f& b, float distance)
{
    const float reach = a.extents[0] + a.extents[1] + b.extents[0] + b.extents[1] + distance;
    if (LengthSq(centre - b.centre) > reach * reach)
    {
        return false;
    }
    return OBB2fDistanceSqAt(a, centre, b) <= distance * distance;
}
}  // namespace Math
