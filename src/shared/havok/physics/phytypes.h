#pragma once

// The kit-independent vocabulary of the presentation's physics world: collision layers, entity
// flags and the per-contact-point record. None of it reaches the lock-step simulation.

#include <cstdint>

#include "engine/math/vector.h"
#include "shared/havok/phymotionmode.h"

namespace Phy
{
// Collision layers: the collision filter word of every body.
enum CollisionLayer : uint32_t
{
    kLayerNone = 0,
    kLayerTerrain = 1,
    kLayerFixed = 2,  // fixed bodies and phantoms
    kLayerKeyframed = 3,
    kLayerDynamic = 4,
};

// Entity flags.
constexpr int32_t kEntityPlaceAgain = 1;
constexpr int32_t kEntityHeldByDisabledAnimator = 2;
constexpr int32_t kEntityTerrain = 4;

// One contact point as the world reports it after a fixed step. A is the reporting entity.
struct ContactReport
{
    Math::Vector3f position;
    Math::Vector3f normal;
    Math::Vector3f tangentVelocity;  // relative velocity of A against B minus its normal part
    float impulse = 0.0f;
    float time = 0.0f;
    float normalVelocity = 0.0f;  // relative velocity of A against B along the normal
    int32_t slotIndex = 0;        // slot of A's owner node; 0 and null without an owner
    const int32_t* slotCounter = nullptr;
    uint16_t pointId = 0;  // constant while the point persists
    float mass = 0.0f;     // mass of A
};

}  // namespace Phy
