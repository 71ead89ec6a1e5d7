/*
 * Tests whether an entity lies in a circle, pie or line area, whole or swept part by part, and
 * lays grids of points over such areas. A sweep turns its window from..to, as fractions of the
 * area, into narrower limits on radius, angle or length, according to the mode. The pie test runs
 * the circle test first and then adds its angle, so one mode value serves both. Point generation
 * checks the grid size once, before the ring or line generator runs, and both generators append to
 * the caller's list without clearing it, dropping points outside the world.
 */
#include "game/gamemod/simulation/actions/core/areainfo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/debug/trace.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/blueprintnames.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

namespace
{
constexpr float kPi = 3.14159265f;
// Smallest line length the membership test accepts; it divides by the length, so shorter lines
// hold nothing.
constexpr float kMinLineLength = 1e-6f;
// Compared with a squared length: 1e-6 here means a horizontal length of 0.001.
constexpr float kMinHorizontalLengthSq = 1e-6f;
// Counts come from blueprint data and expressions: a grid larger than this makes no points.
constexpr int64_t kMaxAreaPoints = 65536;

// Both ends count as inside. A NaN value fails both comparisons, and so does a range whose low end
// is above its high end.
bool Within(float value, float low, float high)
{
    return low <= value && value <= high;
}

// Height counts: the distance is measured in three dimensions, so a circle area is really a shell
// between two spheres.
float DistanceSq(const Entity& entity, const Math::Vector3f& point)
{
    return Math::LengthSq(entity.GetPosition() - point);
}

// (dx cos a + dz sin a, dy, -dx sin a + dz cos a): d turned about the vertical axis.
Math::Vector3f TurnAboutVertical(const Math::Vector3f& d, float angle)
{
    const float c = Numbrel::Cos(angle);
    const float s = Numbrel::Sin(angle);
    return {d.x * c + d.z * s, d.y, -d.x * s + d.z * c};
}

// The horizontal part at unit length; (0, 1, 0) when it is (almost) zero.
Math::Vector3f HorizontalUnit(const Math::Vector3f& d)
{
    const float lengthSq = d.x * d.x + d.z * d.z;
    if (lengthSq <= kMinHorizontalLengthSq)
    {
        return {0.0f, 1.0f, 0.0f};
    }
    const float length = Numbrel::Sqrt(lengthSq);
    return {d.x / length, 0.0f, d.z / length};
}

void AppendIfInsideWorld(const Math::Vector3f& position, std::vector<Math::Vector3f>& out)
{
    if (GroundDynamicsUtils::IsPointInsideWorld2D({position.x, position.z}))
    {
        out.push_back(position);
    }
}

// Lays rows of points on arcs, from the inner to the outer radius. The point count per row runs
// from innerPoints to outerPoints by integer division: 4 and 8 points over 3 rows give 4, 6 and 8.
// A count of zero or less makes an empty row.
void GenerateRingPoints(const AreaInfo& area, const Math::Vector3f& centre,
                        const Math::Vector3f& direction, int64_t innerPoints, int64_t outerPoints,
                        int64_t rows, std::vector<Math::Vector3f>& out)
{
    const bool circle = area.kind == AreaInfo::AK_Circle;
    const int64_t most = std::max(innerPoints, outerPoints);
    float start = circle ? -kPi : area.leftAngle;
    float end = circle ? kPi : area.rightAngle;
    // A circle of single points has no span to spread over, so its point lies straight along the
    // direction.
    if (circle && most == 1)
    {
        start = 0.0f;
        end = 0.0f;
    }
    float firstRadius = area.innerRadius;
    // Without any width between the radii the rows would coincide or run inwards; one row on the
    // outer radius stands for them.
    if (area.innerRadius >= area.outerRadius)
    {
        rows = 1;
        firstRadius = area.outerRadius;
    }
    if (rows == 1)
    {
        firstRadius = area.outerRadius;
    }
    // At least 1, because both the radius step and the point count divide by it.
    const int64_t steps = std::max<int64_t>(rows - 1, 1);
    const float radialStep = (area.outerRadius - firstRadius) / static_cast<float>(steps);
    const float span = end - start;
    for (int64_t k = 0; k < rows; ++k)
    {
        const float radius = firstRadius + static_cast<float>(k) * radialStep;
        const int64_t count = k * (outerPoints - innerPoints) / steps + innerPoints;
        // A full circle divides by the count, as its end meets its start: 4 points lie at -pi,
        // -pi/2, 0 and pi/2. A pie has points on both edges and divides by one less: 3 points over
        // -0.5 to 0.5 step by 0.5.
        const int64_t divisor = std::max<int64_t>(circle ? count : count - 1, 1);
        const float angularStep = span / static_cast<float>(divisor);
        // A lone point moves to the middle of the span instead of sitting on its left edge.
        const float offset = count < 2 ? span * 0.5f : 0.0f;
        for (int64_t j = 0; j < count; ++j)
        {
            const float angle = start + offset + static_cast<float>(j) * angularStep;
            const Math::Vector3f unit = HorizontalUnit(TurnAboutVertical(direction, angle));
            AppendIfInsideWorld(centre + unit * radius, out);
        }
    }
}

// Lays rows across the direction, each lineLength wide and centred on it. The rows advance from
// the inner to the outer radius: radii 2 and 10 with 3 rows put them 2, 6 and 10 ahead of the
// centre.
void GenerateLinePoints(const AreaInfo& area, const Math::Vector3f& centre,
                        const Math::Vector3f& direction, int64_t points, int64_t rows,
                        std::vector<Math::Vector3f>& out)
{
    // HorizontalUnit answers (0, 1, 0) for such a direction, which would leave no sideways axis
    // and send the rows upwards.
    if (direction.x * direction.x + direction.z * direction.z <= kMinHorizontalLengthSq)
    {
        return;
    }
    const Math::Vector3f forward = HorizontalUnit(direction);
    const Math::Vector3f side = {forward.z, 0.0f, -forward.x};  // turned by pi/2
    // The lower limit of 1 avoids dividing by zero; a single row stays at the inner radius, and a
    // single point at its row's start.
    const float rowSteps = static_cast<float>(std::max<int64_t>(rows - 1, 1));
    const float pointSteps = static_cast<float>(std::max<int64_t>(points - 1, 1));
    for (int64_t k = 0; k < rows; ++k)
    {
        const float t = static_cast<float>(k) / rowSteps;
        const Math::Vector3f rowStart =
            centre + forward * (area.innerRadius + t * (area.outerRadius - area.innerRadius)) -
            side * (area.lineLength * 0.5f);
        for (int64_t j = 0; j < points; ++j)
        {
            const float u = static_cast<float>(j) / pointSteps;
            AppendIfInsideWorld(rowStart + side * (u * area.lineLength), out);
        }
    }
}
}  // namespace

// The unswept test: with SM_None the sweep functions ignore the window and use the full limits.
bool IsEntityInArea(const Math::Vector3f& centre, const Math::Vector3f& direction,
                    const AreaInfo& area, const Entity& entity)
{
    switch (area.kind)
    {
        case AreaInfo::AK_Circle:
            return IsEntityInCircleSweep(area, SM_None, entity, centre, 0.0f, 1.0f);
        case AreaInfo::AK_Pie:
            return IsEntityInPieSweep(area, SM_None, entity, centre, direction, 0.0f, 1.0f);
        case AreaInfo::AK_Line:
            return IsEntityInLineSweep(area, SM_None, entity, centre, direction, 0.0f, 1.0f);
        default:
            return false;
    }
}

bool IsEntityInAreaSweep(const AreaInfo& area, int32_t mode, const Entity& entity,
                         const Math::Vector3f& centre, const Math::Vector3f& direction, float from,
                         float to)
{
    switch (area.kind)
    {
        case AreaInfo::AK_Circle:
            return IsEntityInCircleSweep(area, mode, entity, centre, from, to);
        case AreaInfo::AK_Pie:
            return IsEntityInPieSweep(area, mode, entity, centre, direction, from, to);
        case AreaInfo::AK_Line:
            return IsEntityInLineSweep(area, mode, entity, centre, direction, from, to);
        default:
            return false;
    }
}

// Gives squared radii, so callers can compare squared distances without a root; the radii must not
// be negative, or squaring would upset their order. With radii 2 and 10 and a window of 0.25 to
// 0.5, in to out covers radii 4 to 6 (16 to 36 squared), and out to in covers 6 to 8. Other modes
// keep the full width, which the pie test relies on for its sideways sweeps.
RadialBand GetCircleSweepBand(const AreaInfo& area, int32_t mode, float from, float to)
{
    const float width = area.outerRadius - area.innerRadius;
    float low = area.innerRadius;
    float high = area.outerRadius;
    if (mode == SM_InToOut)
    {
        low = area.innerRadius + width * from;
        high = area.innerRadius + width * to;
    }
    else if (mode == SM_OutToIn)
    {
        low = area.innerRadius + width * (1.0f - to);
        high = area.innerRadius + width * (1.0f - from);
    }
    return {low * low, high * high};
}

bool IsEntityInCircleSweep(const AreaInfo& area, int32_t mode, const Entity& entity,
                           const Math::Vector3f& centre, float from, float to)
{
    return GetCircleSweepBand(area, mode, from, to).Contains(DistanceSq(entity, centre));
}

bool IsEntityInPieSweep(const AreaInfo& area, int32_t mode, const Entity& entity,
                        const Math::Vector3f& centre, const Math::Vector3f& direction, float from,
                        float to)
{
    if (!IsEntityInCircleSweep(area, mode, entity, centre, from, to))
    {
        return false;
    }
    const float horizontalSq = direction.x * direction.x + direction.z * direction.z;
    if (!(horizontalSq > 0.0f))
    {
        return false;  // no direction to measure the angle from
    }
    const Math::Vector3f forward = HorizontalUnit(direction);
    const Math::Vector3f side = {forward.z, 0.0f, -forward.x};
    Math::Vector3f offset = entity.GetPosition() - centre;
    offset.y = 0.0f;
    // The angle is 0 along the direction and grows the same way TurnAboutVertical turns, so a
    // point generated at some angle is measured at that angle. The area's limits are compared as
    // they stand, without wrapping past pi.
    const float angle = Numbrel::Atan2(Math::Dot(offset, side), Math::Dot(offset, forward));
    const float spread = area.rightAngle - area.leftAngle;
    float low = area.leftAngle;
    float high = area.rightAngle;
    // For edges at -1 and 1, a window of 0 to 0.25 covers -1 to -0.5 from the left and 0.5 to 1
    // from the right. The radial modes leave the angles whole, as the circle test has already
    // applied them.
    if (mode == SM_LeftToRight)
    {
        low = area.leftAngle + spread * from;
        high = area.leftAngle + spread * to;
    }
    else if (mode == SM_RightToLeft)
    {
        low = area.rightAngle - spread * to;
        high = area.rightAngle - spread * from;
    }
    return Within(angle, low, high);
}

bool IsEntityInLineSweep(const AreaInfo& area, int32_t mode, const Entity& entity,
                         const Math::Vector3f& centre, const Math::Vector3f& direction, float from,
                         float to)
{
    if ((direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) ||
        area.lineLength < kMinLineLength)
    {
        return false;
    }
    const Math::Vector3f offset = entity.GetPosition() - centre;
    // The position along the line as a fraction of its length, given a direction of unit length: 5
    // units ahead on a line of 20 gives 0.25. Entities behind the centre come out negative and
    // fail the range test.
    const float t = Math::Dot(direction, offset) / area.lineLength;
    float low = 0.0f;
    float high = 1.0f;
    if (mode == SM_LeftToRight)
    {
        low = from;
        high = to;
    }
    else if (mode == SM_RightToLeft)
    {
        low = 1.0f - to;
        high = 1.0f - from;
    }
    if (!Within(t, low, high))
    {
        return false;
    }
    // The nearest point of the line to the entity; its distance, height included, must lie between
    // the two radii.
    const Math::Vector3f onLine = centre + direction * (area.lineLength * t);
    return Within(Math::LengthSq(onLine - entity.GetPosition()),
                  area.innerRadius * area.innerRadius, area.outerRadius * area.outerRadius);
}

void GenerateAreaPoints(const AreaInfo& area, const Math::Vector3f& centre,
                        const Math::Vector3f& direction, int32_t innerPoints, int32_t outerPoints,
                        int32_t rows, std::vector<Math::Vector3f>& out)
{
    const int64_t most = std::max<int64_t>(innerPoints, outerPoints);
    if (rows < 1 || most < 1)
    {
        return;
    }
    // The product is taken in 64 bits, since two large int32 counts would overflow. 256 rows of
    // 256 points just fit; one row more makes none.
    if (int64_t{rows} * most > kMaxAreaPoints)
    {
        dbTracef(
            "ACTIONS -- An area of %d rows of up to %lld points is more than %lld points: "
            "none is made",
            rows, static_cast<long long>(most), static_cast<long long>(kMaxAreaPoints));
        return;
    }
    switch (area.kind)
    {
        case AreaInfo::AK_Circle:
        case AreaInfo::AK_Pie:
            GenerateRingPoints(area, centre, direction, innerPoints, outerPoints, rows, out);
            break;
        case AreaInfo::AK_Line:
            // Rows of a line are equally long, so each takes the larger of the two counts.
            GenerateLinePoints(area, centre, direction, most, rows, out);
            break;
        default:
            break;
    }
}
