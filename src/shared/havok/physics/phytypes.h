#pragma once

// The kit-independent vocabulary of the presentation's physics world: motion modes, collision
// layers, slot handles, the per-contact-point record, the body and constraint descriptions a
// physics blueprint gives its rig nodes, and the world's settings. None of it reaches the
// lock-step simulation.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"

namespace Phy
{
// Motion modes of bodies and entities.
enum MotionMode : int32_t
{
    kMotionFixed = 0,
    kMotionKeyframed = 1,
    kMotionDynamic = 2,
};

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

// The slot of a rigid-body node: its index under the blueprint's slot counter.
struct SlotHandle
{
    int32_t index = -1;
    const int32_t* counter = nullptr;
};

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

// The shape of a body, in its own frame.
struct BodyShape
{
    enum Kind : int32_t
    {
        kBox = 0,
        kSphere = 1,
        kCapsule = 2,  // along y: radius and half height of the straight part
        kConvex = 3,   // the hull of the points
    };
    Kind kind = kBox;
    Math::Vector3f halfExtents{0.5f, 0.5f, 0.5f};
    float radius = 0.5f;
    float halfHeight = 0.5f;
    std::vector<Math::Vector3f> points;
};

// A body as a blueprint describes it. Mass 0 is fixed.
struct BodyTemplate
{
    std::string name;
    BodyShape shape;
    float mass = 1.0f;
    float friction = 0.5f;
    float restitution = 0.4f;
    bool keyframed = false;     // named with the keyframed prefix
    Math::Matrix43f transform;  // the body in the blueprint's frame
};

// A rigid-body node of a rig: its name, its slot and the body it makes; a node without a body
// makes no entity.
struct RigidBodyNode
{
    Dictionary::Key name = Dictionary::Key::INVALID;
    SlotHandle slot;
    std::shared_ptr<const BodyTemplate> body;
};

// A joint between two bodies. Pivots and axes are in each body's own frame; angles in radians.
struct ConstraintTemplate
{
    enum Kind : int32_t
    {
        kBall = 0,
        kHinge = 1,
        kLimitedHinge = 2,
        kConeTwist = 3,
    };
    Kind kind = kBall;
    Math::Vector3f pivotA;
    Math::Vector3f pivotB;
    Math::Vector3f axisA{0.0f, 0.0f, 1.0f};
    Math::Vector3f axisB{0.0f, 0.0f, 1.0f};
    float minAngle = 0.0f;  // limited hinge
    float maxAngle = 0.0f;
    float swingSpan1 = 0.0f;  // cone-twist
    float swingSpan2 = 0.0f;
    float twistSpan = 0.0f;
};

struct ConstraintNode
{
    Dictionary::Key name = Dictionary::Key::INVALID;
    std::shared_ptr<const ConstraintTemplate> data;
};

// The friction and restitution of a terrain material.
struct TerrainPhysicsMaterial
{
    float friction = 0.5f;
    float restitution = 0.4f;
};

// What the world reads of the physics settings.
struct WorldSettings
{
    Math::Vector3f gravity{0.0f, -9.8f, 0.0f};
    float maxWorldSize = 1000.0f;
    uint32_t numAllowedPhantoms = 100;  // the middle spec level's allowance
    TerrainPhysicsMaterial defaultMaterial;
    // Terrain materials by name; an unknown name gives the default.
    std::vector<std::pair<std::string, TerrainPhysicsMaterial>> terrainMaterials;

    const TerrainPhysicsMaterial& FindTerrainMaterial(const char* name) const;
};
}  // namespace Phy
