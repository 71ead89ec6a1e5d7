/*
 * Picks random points on or inside emitter shapes and random directions within a cone, and adds
 * small vector, phase and value-holder helpers. RandomEmitterPoint moves a world direction into
 * the emitter's frame, maps it onto a shape of unit size with the normalizing helpers, then
 * applies extents and transform. Random numbers are taken from FXRandom through Draw, so the
 * number and order of draws decide what later draws return. The code keeps no state of its own;
 * AdvancePhase changes the phase its caller holds.
 */
#include "shared/fx/fxmath.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/math/basis.h"
#include "engine/math/scalar.h"
#include "shared/fx/fxrandom.h"

using Math::Vector3f;

namespace
{
constexpr float kConeAngleMargin = 1e-4f;

float Draw()
{
    return FXRandom().GetUnitInclusive();
}

// Zero counts as positive, so the result is always a usable edge coordinate.
float SignOf(float x)
{
    return x > 0.0f ? 1.0f : -1.0f;
}

// The perimeter shapes' plane point: (v.x, v.z), or a random one when v points up; the square's
// edge is reached by dividing by the larger component.
void SquarePerimeter(const Vector3f& v, float u1, float u3, float& x, float& z)
{
    x = v.y < 0.999f ? v.x : 2.0f * u1 - 1.0f;
    z = v.y < 0.999f ? v.z : 2.0f * u3 - 1.0f;
    if (Math::FabsF(z) < Math::FabsF(x))
    {
        // The division must precede the next line, which overwrites x. For example (0.6, -0.3)
        // becomes (1, -0.5).
        z = z / Math::FabsF(x);
        x = SignOf(x);
    }
    else
    {
        // Both zero: no direction in the plane, the point stays on the z edge.
        x = z != 0.0f ? x / Math::FabsF(z) : 0.0f;
        z = SignOf(z);
    }
}
}  // namespace

Vector3f NormalizeByMaxComponent(const Vector3f& v)
{
    const float m = std::max({Math::FabsF(v.x), Math::FabsF(v.y), Math::FabsF(v.z)});
    if (m == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return {v.x / m, v.y / m, v.z / m};
}

Vector3f NormalizeToCylinder(const Vector3f& v)
{
    // The larger of radial length and height decides whether the side or a cap is hit: (3, 1, 4)
    // has radius 5 and gives (0.6, 0.2, 0.8), on the side.
    const float m = std::max(Math::SqrtF(v.x * v.x + v.z * v.z), Math::FabsF(v.y));
    if (m == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return {v.x / m, v.y / m, v.z / m};
}

Vector3f RandomInUnitCube()
{
    const float x = 2.0f * Draw() - 1.0f;
    const float y = 2.0f * Draw() - 1.0f;
    const float z = 2.0f * Draw() - 1.0f;
    return {x, y, z};
}

Vector3f RandomEmitterPoint(const Math::Matrix43f& transform, const Vector3f& direction,
                            int32_t shape, const Vector3f& extents)
{
    // Drawn for every shape, even those that ignore them; a box therefore uses four draws and its
    // surface three.
    const float u1 = Draw();
    const float u2 = Draw();
    const float u3 = Draw();
    // The world direction seen in the frame's own axes.
    const Vector3f v{Math::Dot(transform.Row(0), direction), Math::Dot(transform.Row(1), direction),
                     Math::Dot(transform.Row(2), direction)};
    Vector3f r;
    switch (shape)
    {
        case kFXEmitterBox:
            r = NormalizeByMaxComponent(v) * Draw();
            break;
        case kFXEmitterEllipsoid:
            // Not normalized here, so the direction must have unit length for the point to stay
            // inside the ellipsoid.
            r = v * Draw();
            break;
        case kFXEmitterCylinder:
            r = NormalizeToCylinder(v) * Draw();
            break;
        case kFXEmitterBoxSurface:
            r = NormalizeByMaxComponent(v);
            break;
        case kFXEmitterEllipsoidSurface:
            r = v;
            break;
        case kFXEmitterCylinderSurface:
            r = NormalizeToCylinder(v);
            break;
        case kFXEmitterSquarePerimeter:
        case kFXEmitterCirclePerimeter:
        {
            float x = 0.0f;
            float z = 0.0f;
            SquarePerimeter(v, u1, u3, x, z);
            if (shape == kFXEmitterCirclePerimeter && x * x + z * z > 1e-6f)
            {
                const float length = Math::SqrtF(x * x + z * z);
                x /= length;
                z /= length;
            }
            r = {x, 0.0f, z};
            break;
        }
        default:
            r = {2.0f * u1 - 1.0f, 2.0f * u2 - 1.0f, 2.0f * u3 - 1.0f};
            break;
    }
    // Extents are half sizes along the frame's axes: r.x = 1 with extents.x = 2 lies two units
    // from the origin in Row(3).
    return transform.Row(0) * (r.x * extents.x) + transform.Row(1) * (r.y * extents.y) +
           transform.Row(2) * (r.z * extents.z) + transform.Row(3);
}

Vector3f RandomConeDirection(const Vector3f& axis, float innerAngle, float outerAngle)
{
    const float inner = std::min(innerAngle, outerAngle);
    // A very narrow cone returns the axis as passed, not normalized, and uses no draws.
    if (outerAngle < 0.01f)
        return axis;
    Math::Matrix33f basis;
    Math::BasisFromUpAxis(axis, basis);
    const Vector3f up = basis.Row(1);
    const float u1 = Draw();
    const float u2 = Draw();
    // Both angles are full openings, hence the halves: inner 0.4, outer 1.0 and u1 0.5 give 0.35
    // radians from the axis.
    const float theta = inner * 0.5f + u1 * (outerAngle * 0.5f - inner * 0.5f);
    const float phi = u2 * Math::kTwoPi;
    Vector3f d =
        up * Math::CosF(theta) +
        (basis.Row(2) * Math::SinF(phi) + basis.Row(0) * Math::CosF(phi)) * Math::SinF(theta);
    d = Math::Normalized(d);
    // The direction is flipped only when it truly lies outside the cone's band; the margin
    // keeps rounding from flipping a direction drawn on the band's edge (equal angles).
    const float alpha = Math::ACosF(std::clamp(Math::Dot(d, up), 0.0f, 1.0f));
    if (alpha < inner * 0.5f - kConeAngleMargin || alpha > outerAngle * 0.5f + kConeAngleMargin)
        d = -d;
    return d;
}

float SquaredDistanceToSegment(const Vector3f& a, const Vector3f& b, const Vector3f& p)
{
    const Vector3f ab = b - a;
    // Still scaled by the squared segment length, which postpones the division. When a equals b
    // this is 0, so the next test returns before anything is divided by zero.
    const float t = Math::Dot(p - a, ab);
    if (t <= 0.0f)
        return Math::LengthSq(p - a);
    const float abSq = Math::LengthSq(ab);
    if (t >= abSq)
        return Math::LengthSq(p - b);
    return Math::LengthSq(p - (a + ab * (t / abSq)));
}

float FastInvSqrt(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    // Halving the bits roughly halves the exponent, giving a first guess that two Newton steps
    // refine. Input must not be negative; zero gives a large finite number, so FastNormalize
    // leaves a zero vector at zero.
    float y = std::bit_cast<float>(0x5F3759DFu - (bits >> 1));
    const float half = 0.5f * x;
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    return y;
}

Math::Vector3f FastNormalize(const Math::Vector3f& v)
{
    return v * FastInvSqrt(Math::LengthSq(v));
}

void AdvancePhase(const TimeVaryingFloat& curve, float& phase, float t, float step, float span)
{
    const size_t count = curve.GetCount();
    if (count == 0)
        return;
    if (count == 1 || (count == 2 && curve.values[0] == curve.values[1]))
    {
        // A constant rate takes the phase straight from the time, discarding the old phase, so no
        // rounding builds up: 0.25 at t = 10 gives 0.5.
        phase = std::fmod(curve.values[0] * t, 1.0f);
        return;
    }
    constexpr float kMaxShare = 0.9999f;
    const float share = span > 0.0f ? std::min(step / span, kMaxShare) : kMaxShare;
    // Adds the share of the span this step covers: value 4, step 0.1, span 2 and phase 0.9 give
    // 1.1, wrapped to 0.1. fmod keeps the sign, so a negative curve can leave a negative phase.
    phase = std::fmod(curve.Evaluate(t) * share + phase, 1.0f);
}

void DestroyFXValue(FXVarValue& value)
{
    value.Reset();
}

void HoldTimeVaryingFloat(const TimeVaryingFloat& curve, FXVarValue& value)
{
    value.SetTimeVaryingFloat(curve);
}

void HoldTimeVaryingVector(const TimeVaryingVector& curve, FXVarValue& value)
{
    value.SetTimeVaryingVector(curve);
}

void HoldTimeVaryingColour(const TimeVaryingColour& curve, FXVarValue& value)
{
    value.SetTimeVaryingColour(curve);
}
