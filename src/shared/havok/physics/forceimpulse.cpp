/*
 * Applies an impulse to the bodies a phantom finds during its single update. Step queries the
 * overlaps, asks the derived class's ComputeImpulse about each one and applies the result; the
 * sphere blends by distance from its centre, the box by position along each axis.
 */
#include "shared/havok/physics/forceimpulse.h"

#include <algorithm>
#include <cmath>

#include "shared/havok/phyentity.h"

namespace Phy
{
ForceImpulseBase::ForceImpulseBase(ShapeKind kind, const Math::Vector3f& centre_)
    : Phantom(kind, centre_)
{
}

namespace
{
uint64_t g_pushedBodies = 0;
}  // namespace

uint64_t GetPushedBodyCount()
{
    return g_pushedBodies;
}

bool ForceImpulseBase::Step()
{
    overlaps.clear();
    if (imp == nullptr)
    {
        return false;
    }
    imp->Query(overlaps);
    for (const PhantomOverlap& overlap : overlaps)
    {
        ComputeImpulse(overlap, currentImpulse);
        if (!active)
        {
            return false;
        }
        if (overlap.entity != nullptr)
        {
            overlap.entity->ApplyPointImpulse(currentImpulse, overlap.position, false);
            ++g_pushedBodies;
        }
        else if (overlap.other != nullptr)
        {
            // An impulse of (1, 2, 3) reaches the kit body as (-10, 20, -30).
            const Math::Vector3f kit{-10.0f * currentImpulse.x, 10.0f * currentImpulse.y,
                                     -10.0f * currentImpulse.z};
            imp->ApplyKitImpulse(overlap.other, kit, overlap.position);
            ++g_pushedBodies;
        }
    }
    // One update only: the world removes the impulse now.
    active = false;
    return false;
}

SphereImpulse::SphereImpulse(const Math::Vector3f& centre_, float radius_, float inner, float outer)
    : ForceImpulseBase(kSphere, centre_),
      falloffRadius(std::clamp(radius_, kMinFalloffRadius, kMaxFalloffRadius)),
      outerMagnitude(outer),
      innerMagnitude(inner)
{
    // The phantom keeps its full radius while the falloff stops at 15: with a radius of 30, a body
    // 20 away is still found and gets the outer magnitude.
    radius = radius_ > 0.0f ? radius_ : kMinFalloffRadius;
}

void SphereImpulse::ComputeImpulse(const PhantomOverlap& overlap, Math::Vector3f& out) const
{
    // Bodies past the falloff radius (a radius above 15) get the outer magnitude, never an
    // impulse extrapolated beyond it (which could pull them inwards).
    const float t = std::min(std::fabs(overlap.distance) / falloffRadius, 1.0f);
    // With inner 100, outer 20 and a falloff radius of 10, a body at distance 4 has t = 0.4 and
    // gets 68.
    const float strength = (1.0f - t) * innerMagnitude + t * outerMagnitude;
    out = {overlap.direction.x * strength, overlap.direction.y * strength,
           overlap.direction.z * strength};
}

namespace
{
// A sign of 1 gives the midpoint and -1 half of a - b: for a box from 2 to 10 on one axis, the
// centre 6 and the half size 4.
Math::Vector3f Half(const Math::Vector3f& a, const Math::Vector3f& b, float sign)
{
    return {(a.x + sign * b.x) * 0.5f, (a.y + sign * b.y) * 0.5f, (a.z + sign * b.z) * 0.5f};
}

float Blend(float offset, float half, float difference, float mid)
{
    // A box flat on an axis has no side to blend between: the middle impulse.
    return half > 0.0f ? offset / half * difference + mid : mid;
}
}  // namespace

AabbImpulse::AabbImpulse(const Math::Vector3f& endImpulse, const Math::Vector3f& boxMin_,
                         const Math::Vector3f& boxMax_, const Math::Vector3f& startImpulse)
    : ForceImpulseBase(kBox, Half(boxMax_, boxMin_, 1.0f)),
      halfSize(Half(boxMax_, boxMin_, -1.0f)),
      halfDifference(Half(endImpulse, startImpulse, -1.0f)),
      middle(Half(endImpulse, startImpulse, 1.0f))
{
    // The phantom already holds the centre, so its box is stored relative to it.
    boxMin = {-halfSize.x, -halfSize.y, -halfSize.z};
    boxMax = halfSize;
}

void AabbImpulse::ComputeImpulse(const PhantomOverlap& overlap, Math::Vector3f& out) const
{
    // On an axis with half size 4, start impulse 0 and end impulse 20, the middle and the half
    // difference are both 10: offset -4 gives 0 and offset 2 gives 15.
    out = {Blend(overlap.offset.x, halfSize.x, halfDifference.x, middle.x),
           Blend(overlap.offset.y, halfSize.y, halfDifference.y, middle.y),
           Blend(overlap.offset.z, halfSize.z, halfDifference.z, middle.z)};
}
}  // namespace Phy
