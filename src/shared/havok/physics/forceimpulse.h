#pragma once

// Explosion pushes: phantoms that stay in the world for one update and give every dynamic body
// inside them an impulse. A sphere impulse falls off from its inner magnitude at the centre to
// its outer magnitude at the edge, along the direction from the centre; a box impulse blends
// per axis from its start impulse at the box's minimum side to its end impulse at the maximum.
// The world's update steps them (presentation thread).

#include <cstdint>

#include <vector>

#include "engine/math/vector.h"
#include "shared/havok/physics/phyworld.h"

namespace Phy
{
class ForceImpulseBase : public Phantom
{
public:
    ForceImpulseBase(ShapeKind kind, const Math::Vector3f& centre);

    bool WantsStep() const override { return true; }
    // Pushes every body now inside, in the order found. An entity gets its point impulse at the
    // contact point; a kit body without an entity is woken and given (-10 x, 10 y, -10 z).
    // Answers false (to be removed) once applied, or as soon as it is no longer active.
    bool Step() override;
    virtual void ComputeImpulse(const PhantomOverlap& overlap, Math::Vector3f& out) const = 0;

    bool active = true;
    std::vector<PhantomOverlap> overlaps;
    Math::Vector3f currentImpulse{0.0f, 0.0f, 0.0f};
};

class SphereImpulse : public ForceImpulseBase
{
public:
    static constexpr float kMinFalloffRadius = 0.000001f;
    static constexpr float kMaxFalloffRadius = 15.0f;

    // The falloff radius is the radius clamped to [kMinFalloffRadius, kMaxFalloffRadius].
    SphereImpulse(const Math::Vector3f& centre, float radius, float innerMagnitude,
                  float outerMagnitude);
    // direction x ((1 - t) inner + t outer), t = distance / falloff radius.
    void ComputeImpulse(const PhantomOverlap& overlap, Math::Vector3f& out) const override;

    float falloffRadius;
    float outerMagnitude;
    float innerMagnitude;
};

class AabbImpulse : public ForceImpulseBase
{
public:
    // The box [boxMin, boxMax] (world), centred on its middle.
    AabbImpulse(const Math::Vector3f& endImpulse, const Math::Vector3f& boxMin,
                const Math::Vector3f& boxMax, const Math::Vector3f& startImpulse);
    // Per axis: offset / half size x half difference + middle (the middle alone on a flat axis).
    void ComputeImpulse(const PhantomOverlap& overlap, Math::Vector3f& out) const override;

    Math::Vector3f halfSize;
    Math::Vector3f halfDifference;
    Math::Vector3f middle;
};
// Bodies the impulses pushed since the process began (the presentation line's count).
uint64_t GetPushedBodyCount();
}  // namespace Phy
