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
    Entity(Dictionary::Key collisionGroup, RigidBodyNode* owner)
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
    // `relativePoint` is `point` in the body's own space.
    virtual void ApplyPointImpulse(const Math::Vector3f& impulse, const Math::Vector3f& point,
                                   const Math::Vector3f& relativePoint) = 0;
    virtual void ApplyLinearImpulse(const Math::Vector3f& impulse) = 0;
    virtual void ApplyAngularImpulse(const Math::Vector3f& impulse) = 0;

    // Keyframing: the target is the transform's translation and its normalised rotation; then
    // ApplyKeyframe(dt) runs and its answer is the answer.
    virtual bool SetKeyframeTarget(const Math::Matrix43f& target, float dt);
    virtual void Stop() = 0;
    virtual bool ApplyKeyframe(float dt) = 0;

    // Stores the node (null too) and answers whether it is non-null.
    virtual bool SetOwner(RigidBodyNode* owner);
    virtual void CancelDeactivationRequest(bool cancel) = 0;

    // State the creator sets
    const Math::Quaternionf& GetKeyframeRotation() const { return m_keyframeRotation; }
    const Math::Vector3f& GetKeyframePosition() const { return m_keyframePosition; }
    int32_t GetMotionMode() const { return m_motionMode; }
    void SetMotionModeValue(int32_t mode) { m_motionMode = mode; }
    Dictionary::Key GetCollisionGroup() const { return m_collisionGroup; }
    AnimatorData* GetInstance() const { return m_instance; }
    void SetInstance(AnimatorData* instance) { m_instance = instance; }
    RigidBodyNode* GetOwner() const { return m_owner; }
    int32_t GetFlags() const { return m_flags; }
    void SetFlags(int32_t flags) { m_flags = flags; }

protected:
    Math::Quaternionf m_keyframeRotation;
    Math::Vector3f m_keyframePosition{0.0f, 0.0f, 0.0f};

private:
    int32_t m_motionMode = kMotionDynamic;
    Dictionary::Key m_collisionGroup;
    AnimatorData* m_instance = nullptr;
    RigidBodyNode* m_owner = nullptr;  // none for the terrain entity
    int32_t m_flags = 0;
};

// The rotation of a transform's 3 by 3 part as a unit quaternion.
Math::Quaternionf NormalisedRotationOf(const Math::Matrix43f& transform);
}  // namespace Phy
