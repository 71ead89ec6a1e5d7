#pragma once

// The kit-independent face of one simulated rigid body. The physics world creates entities from
// blueprint nodes; the kit's entity derives from this and implements the pure operations; the
// rest of the game moves, pushes and queries bodies only through them.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "shared/havok/phymotionmode.h"

namespace Phy
{
class AnimatorData;
class RigidBodyNode;

class Entity
{
public:
    // The owner is the blueprint node the entity is made from (none for the terrain entity);
    // the group is the rig selection's collision group.
    Entity(const RigidBodyNode* owner, Dictionary::Key collisionGroup)
        : m_collisionGroup(collisionGroup), m_owner(owner)
    {
    }
    virtual ~Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // Queries of the body
    virtual float GetMass() const = 0;
    virtual void GetTransform(Math::Matrix43f& out) const = 0;
    virtual void GetCenterOfMass(Math::Vector3f& out) const = 0;
    virtual void GetLinearVelocity(Math::Vector3f& out) const = 0;
    virtual void GetAngularVelocity(Math::Vector3f& out) const = 0;
    virtual void SetLinearVelocity(const Math::Vector3f& velocity) = 0;
    virtual void SetAngularVelocity(const Math::Vector3f& velocity) = 0;
    virtual bool IsInWorld() const = 0;

    // Placing and pushing
    virtual void SetRotationAndPosition(const Math::Quaternionf& rotation,
                                        const Math::Vector3f& position) = 0;
    virtual void SetTransform(const Math::Matrix43f& transform) = 0;
    // With `pointRelative` the point is an offset from the body's position.
    virtual void ApplyPointImpulse(const Math::Vector3f& impulse, const Math::Vector3f& point,
                                   bool pointRelative) = 0;
    virtual void ApplyLinearImpulse(const Math::Vector3f& impulse) = 0;
    virtual void ApplyAngularImpulse(const Math::Vector3f& impulse) = 0;

    // Keyframing: the target becomes the transform's translation and its normalised rotation;
    // then ApplyKeyframe(dt) moves the body towards it.
    virtual void SetKeyframeTarget(const Math::Matrix43f& target, float dt);
    virtual void Stop() = 0;
    virtual void ApplyKeyframe(float dt) = 0;

    // Stores the node (null too) and answers whether it is non-null.
    virtual bool SetOwner(const RigidBodyNode* owner);
    virtual void CancelDeactivationRequest(bool cancel) = 0;

    // State the creator sets
    const Math::Quaternionf& GetTargetRotation() const { return m_targetRotation; }
    const Math::Vector3f& GetTargetPosition() const { return m_targetPosition; }
    int32_t GetMotionMode() const { return m_motionMode; }
    Dictionary::Key GetCollisionGroup() const { return m_collisionGroup; }
    void SetCollisionGroup(Dictionary::Key group) { m_collisionGroup = group; }
    AnimatorData* GetInstance() const { return m_instance; }
    void SetInstance(AnimatorData* instance) { m_instance = instance; }
    const RigidBodyNode* GetOwner() const { return m_owner; }
    int32_t GetFlags() const { return m_flags; }
    bool HasFlag(int32_t flag) const { return (m_flags & flag) != 0; }
    void SetFlags(int32_t flags) { m_flags = flags; }

protected:
    Math::Quaternionf m_targetRotation;
    Math::Vector3f m_targetPosition{0.0f, 0.0f, 0.0f};
    int32_t m_motionMode = kMotionDynamic;  // the kit's entity sets it from its body

private:
    Dictionary::Key m_collisionGroup;
    AnimatorData* m_instance = nullptr;
    const RigidBodyNode* m_owner;
    int32_t m_flags = 0;  // the terrain entity sets a flag
};

// The rotation of a transform's 3 by 3 part as a unit quaternion.
Math::Quaternionf NormalisedRotationOf(const Math::Matrix43f& transform);
}  // namespace Phy
