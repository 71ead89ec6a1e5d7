/*
 * Splits a body into pure virtual operations, which a derived class carries out, and plain fields
 * for owner, group, instance, mode and flags, which the accessors read or write with no further
 * effect. A keyframe target travels through the protected position and rotation, so an
 * ApplyKeyframe implementation finds it there and receives only the time step. Copying is deleted,
 * so entities are handled by pointer or reference.
 */
#pragma once

// One simulated rigid body as the game sees it, whatever the kit under it. The world makes
// entities from rig nodes; the kit's entity implements the operations over its body.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "shared/havok/physics/phytypes.h"

namespace Phy
{
class AnimatorData;

class Entity
{
public:
    Entity(const RigidBodyNode* owner, Dictionary::Key collisionGroup);
    virtual ~Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    virtual float GetMass() const = 0;
    virtual void GetTransform(Math::Matrix43f& out) const = 0;
    virtual void GetCenterOfMass(Math::Vector3f& out) const = 0;
    virtual void GetLinearVelocity(Math::Vector3f& out) const = 0;
    virtual void GetAngularVelocity(Math::Vector3f& out) const = 0;
    virtual void SetLinearVelocity(const Math::Vector3f& v) = 0;
    virtual void SetAngularVelocity(const Math::Vector3f& v) = 0;
    virtual bool IsInWorld() const = 0;
    virtual void SetRotationAndPosition(const Math::Quaternionf& q, const Math::Vector3f& p) = 0;
    virtual void SetTransform(const Math::Matrix43f& transform) = 0;
    virtual void ApplyPointImpulse(const Math::Vector3f& impulse, const Math::Vector3f& point,
                                   bool pointRelative) = 0;
    virtual void ApplyLinearImpulse(const Math::Vector3f& impulse) = 0;
    virtual void ApplyAngularImpulse(const Math::Vector3f& impulse) = 0;
    // Stores the target (translation row, normalised rotation), then ApplyKeyframe(dt).
    virtual void SetKeyframeTarget(const Math::Matrix43f& target, float dt);
    virtual void Stop() = 0;
    virtual void ApplyKeyframe(float dt) = 0;
    // Stores the node as the owner; answers whether it is non-null.
    virtual bool SetOwner(const RigidBodyNode* node);
    virtual void CancelDeactivationRequest(bool cancel) = 0;

    const Math::Quaternionf& GetTargetRotation() const { return m_targetRotation; }
    const Math::Vector3f& GetTargetPosition() const { return m_targetPosition; }
    int32_t GetMotionMode() const { return m_motionMode; }
    Dictionary::Key GetCollisionGroup() const { return m_collisionGroup; }
    AnimatorData* GetInstance() const { return m_instance; }
    void SetInstance(AnimatorData* instance) { m_instance = instance; }
    const RigidBodyNode* GetOwner() const { return m_owner; }
    int32_t GetFlags() const { return m_flags; }
    // One shared bit is enough: with flags 6, asking for 3 answers true, since 6 & 3 is 2. Asking
    // for 0 is always false.
    bool HasFlag(int32_t flag) const { return (m_flags & flag) != 0; }
    // Replaces the whole set; to add a bit, pass GetFlags() with that bit or'ed in.
    void SetFlags(int32_t flags) { m_flags = flags; }

protected:
    Math::Quaternionf m_targetRotation;
    Math::Vector3f m_targetPosition{0.0f, 0.0f, 0.0f};
    // This class only reads the mode back, so a derived class has to write it when the mode
    // changes.
    int32_t m_motionMode = kMotionDynamic;
    Dictionary::Key m_collisionGroup;
    AnimatorData* m_instance = nullptr;
    // Not owned: the destructor leaves the node alone, and SetOwner may make it null.
    const RigidBodyNode* m_owner;
    int32_t m_flags = 0;
};
}  // namespace Phy
