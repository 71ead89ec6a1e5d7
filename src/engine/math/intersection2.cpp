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

// The minimum over the unit square of Q(s, t) = a s^2 + 2 b s t + c t^2 + 2 d s + 2 e t + f for
// two segments that are not parallel, region by region of the unconstrained minimum.
float NonParallelMinimum(float a, float b, float c, float d, float e, float f, float det)
{
    float s = b * e - c * d;
    float t = b * d - a * e;
    float tmp = 0.0f;
    float sqrDist = 0.0f;
    // The edge s = 1 (t in [0, 1]); also the fall-back of regions 2 and 8.
    const auto edgeS1 = [&]
    {
        tmp = b + e;
        if (tmp >= 0.0f)
        {
            return a + 2.0f * d + f;
        }
        if (-tmp >= c)
        {
            return a + c + f + 2.0f * (d + tmp);
        }
        t = -tmp / c;
        return tmp * t + a + 2.0f * d + f;
    };
    // The edge s = 0.
    const auto edgeS0 = [&]
    {
        if (e >= 0.0f)
        {
            return f;
        }
        if (-e >= c)
        {
            return c + 2.0f * e + f;
        }
        t = -e / c;
        return e * t + f;
    };
    // The edge t = 1.
    const auto edgeT1 = [&]
    {
        tmp = b + d;
        if (tmp >= 0.0f)
        {
            return c + 2.0f * e + f;
        }
        if (-tmp >= a)
        {
            return a + c + f + 2.0f * (e + tmp);
        }
        s = -tmp / a;
        return tmp * s + c + 2.0f * e + f;
    };
    // The edge t = 0.
    const auto edgeT0 = [&]
    {
        if (d >= 0.0f)
        {
            return f;
        }
        if (-d >= a)
        {
            return a + 2.0f * d + f;
        }
        s = -d / a;
        return d * s + f;
    };
    if (s >= 0.0f)
    {
        if (s <= det)
        {
            if (t >= 0.0f)
            {
                if (t <= det)
                {
                    // Region 0: the minimum lies inside the square.
                    const float inverse = 1.0f / det;
                    s *= inverse;
                    t *= inverse;
                    sqrDist = s * (a * s + b * t + 2.0f * d) + t * (b * s + c * t + 2.0f * e) + f;
                }
                else
                {
                    sqrDist = edgeT1();  // region 3
                }
            }
            else
            {
                sqrDist = edgeT0();  // region 7
            }
        }
        else if (t >= 0.0f)
        {
            if (t <= det)
            {
                sqrDist = edgeS1();  // region 1
            }
            else
            {
                // Region 2: the edge t = 1 unless its minimum lies beyond s = 1.
                tmp = b + d;
                sqrDist = -tmp < a ? edgeT1() : edgeS1();
            }
        }
        else
        {
            // Region 8: the edge t = 0 unless its minimum lies beyond s = 1.
            sqrDist = -d < a ? edgeT0() : edgeS1();
        }
    }
    else if (t >= 0.0f)
    {
        if (t <= det)
        {
            sqrDist = edgeS0();  // region 5
        }
        else
        {
            // Region 4: the edge t = 1 when it falls towards s > 0, else the edge s = 0.
            tmp = b + d;
            sqrDist = tmp < 0.0f ? edgeT1() : edgeS0();
        }
    }
    else
    {
        // Region 6: the edge t = 0 when it falls towards s > 0, else the edge s = 0.
        sqrDist = d < 0.0f ? edgeT0() : edgeS0();
    }
    return sqrDist;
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

bool Ray2ClipRect(const Vector2f& start, const Vector2f& direction, const Rect2f& rect,
                  Vector2f points[2], int& count)
{
    count = 0;
    float t0 = 0.0f;
    float t1 = kMaxFloat;
    if (!Internal::ClipStep(direction.x, rect.x0 - start.x, t0, t1) ||
        !Internal::ClipStep(-direction.x, start.x - rect.x1, t0, t1) ||
        !Internal::ClipStep(direction.y, rect.y0 - start.y, t0, t1) ||
        !Internal::ClipStep(-direction.y, start.y - rect.y1, t0, t1))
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
