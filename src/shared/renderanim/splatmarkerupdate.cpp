/*
 * Works out where a marker-placed splat lies, how it is turned and how opaque it is.
 * ReadSplatPlacement reduces the command's arguments to an angle and two marker indices;
 * ResolveSplatPlacement then reads the markers' transforms afresh on each call and leaves the
 * placement unchanged. The update object sends its fade colour through one global compositor
 * pointer, which is not owned here and has to be set before such an object is constructed.
 */
#include "shared/renderanim/splatmarkerupdate.h"

#include <cmath>

#include "engine/math/scalar.h"
#include "shared/renderanim/splatcompositorinterface.h"

namespace
{
constexpr float kUnitPerDraw = 3.0518509e-05f;  // 1 / 32767
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kFadeEpsilon = 0.000001f;

SplatCompositorInterface* g_compositor = nullptr;

// A draw in 0 .. 32767, the range the angles are scaled from.
float Draw(Random& random)
{
    return static_cast<float>(random.GetRange(0, 32767));
}
}  // namespace

SplatCompositorInterface* SplatCompositorInterface::Instance()
{
    return g_compositor;
}

SplatCompositorInterface* SplatCompositorInterface::SetInstance(
    SplatCompositorInterface* compositor)
{
    SplatCompositorInterface* previous = g_compositor;
    g_compositor = compositor;
    return previous;
}

SplatPlacement ReadSplatPlacement(const SplatArguments& arguments, const dca::Context& context,
                                  Random& random)
{
    static const dca::Key kYes = dca::GetKey("yes");
    SplatPlacement placement;
    if (arguments.randomRotation == kYes)
    {
        placement.angle = Draw(random) * kUnitPerDraw * Math::kTwoPi;
    }
    else
    {
        placement.angle = dca::KeyToFloat(arguments.rotation) * kRadiansPerDegree;
    }
    const float delta = dca::KeyToFloat(arguments.rotationDelta);
    // The draw is made even for a delta of 0, so the generator advances alike whatever the delta
    // is. With rotation 90 and delta 30 the angle lies between 90 degrees (draw 0) and 120 degrees
    // (draw 32767).
    placement.angle = placement.angle + Draw(random) * kUnitPerDraw * delta * kRadiansPerDegree;
    placement.positionMarker = context.FindMarker(dca::GetString(arguments.position));
    placement.orientationMarker = context.FindMarker(dca::GetString(arguments.orientation));
    return placement;
}

SplatPlacement ReadSplatPlacement(const dca::CommandCall& call, const dca::Context& context,
                                  Random& random)
{
    const SplatArguments arguments{
        dca::GetArgumentKey(call, kSplatPositionArgument),
        dca::GetArgumentKey(call, kSplatOrientationArgument),
        dca::GetArgumentKey(call, kSplatRotationArgument),
        dca::GetArgumentKey(call, kSplatRotationDeltaArgument),
        dca::GetArgumentKey(call, kSplatRandomRotationArgument),
    };
    return ReadSplatPlacement(arguments, context, random);
}

bool ResolveSplatPlacement(dca::Context& context, const SplatPlacement& placement,
                           float position[2], float& angle)
{
    // Starting from identity means a lookup that leaves the matrix alone yields position (0, 0).
    Math::Matrix43f at = Math::Matrix43f::Identity();
    context.GetMarkerTransform(placement.positionMarker, at);
    position[0] = at.m[3][0];
    position[1] = at.m[3][2];

    Math::Matrix43f turn = Math::Matrix43f::Identity();
    context.GetMarkerTransform(placement.orientationMarker, turn);
    const float ax = turn.m[0][0];
    const float az = turn.m[0][2];
    const float lengthSquared = ax * ax + az * az;
    // An axis straight up or down has no direction in the ground plane: no turn of its own.
    if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared))
    {
        angle = placement.angle;
        return true;
    }
    const float scale = 1.0f / Math::SqrtF(lengthSquared);
    const float nx = ax * scale;
    const float nz = az * scale;
    float cosine = nx * 1.0f + nz * 0.0f;
    // Rounding can leave the cosine just outside -1 to 1, where the arc cosine is not a number.
    cosine = Math::ClampF(cosine, -1.0f, 1.0f);
    float a = Math::ACosF(cosine);
    // The arc cosine covers half a turn only, so the sign of nz picks the half. For the axis (0,
    // 1) it gives pi/2, the test sees -1, and the angle becomes 3pi/2.
    if (nx * 0.0f - nz * 1.0f < 0.0f)
    {
        a = Math::kTwoPi - a;
    }
    angle = a + placement.angle;
    return true;
}

SplatMarkerUpdate::SplatMarkerUpdate(const Handle& splat, const SplatPlacement& placement,
                                     float duration, float fadeInTime, float fadeOutTime)
    : m_splat(splat),
      m_placement(placement),
      m_remaining(duration),
      m_fadeInTime(fadeInTime),
      m_fadeInEnd(duration - fadeInTime),
      m_fadeOutTime(fadeOutTime)
{
    if (!ApplyFade())
    {
        SplatCompositorInterface::Instance()->SetColour(m_splat, 0xFFFFFFFFu);
    }
}

bool SplatMarkerUpdate::ApplyFade()
{
    const bool fadesIn = m_fadeInTime > kFadeEpsilon;
    const bool fadesOut = m_fadeOutTime > kFadeEpsilon;
    // Without a time limit no clock runs for either fade: the splat stays opaque until a
    // stop gives it a time to fade out in.
    if ((!fadesIn && !fadesOut) || !(m_remaining > 0.0f))
    {
        return false;
    }
    float alpha = 1.0f;
    // With duration 10 and a fade-in of 2, m_fadeInEnd is 8: alpha is 0 at 10 seconds left, 0.5 at
    // 9 and stays 1 from 8 down.
    if (fadesIn && m_remaining - m_fadeInEnd > kFadeEpsilon)
    {
        alpha = 1.0f - (m_remaining - m_fadeInEnd) / m_fadeInTime;
    }
    if (fadesOut && m_fadeOutTime >= m_remaining)
    {
        // Multiplying keeps both ramps in force where they overlap in a short life. A fade-out of
        // 4 with 3 seconds left scales alpha by 0.75.
        alpha = m_remaining / m_fadeOutTime * alpha;
    }
    // The fraction is cut off: alpha 0.5 gives 127, so the colour sent is 0x7FFFFFFF.
    const uint32_t alphaByte = static_cast<uint32_t>(alpha * 255.0f) & 0xFFu;
    SplatCompositorInterface::Instance()->SetColour(m_splat, (alphaByte << 24) | 0x00FFFFFFu);
    return true;
}
