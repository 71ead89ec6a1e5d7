/*
 * Stores the keyframe target and the owner, and leaves moving the body to the derived class's
 * ApplyKeyframe.
 */
#include "shared/havok/physics/phyentity.h"

#include <cmath>

#include "engine/math/rotation.h"

namespace Phy
{
Entity::Entity(const RigidBodyNode* owner, Dictionary::Key collisionGroup)
    : m_collisionGroup(collisionGroup), m_owner(owner)
{
}

Entity::~Entity() = default;

void Entity::SetKeyframeTarget(const Math::Matrix43f& target, float dt)
{
    m_targetPosition = target.Row(3);
    Math::Quaternionf q = Math::QuaternionFromMatrix(target.Get33());
    const float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // An all-zero quaternion skips the division and is stored as it is; a squared length of 4
    // scales by 0.5.
    if (length2 > 0.0f)
    {
        const float inverse = 1.0f / std::sqrt(length2);
        q = {q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
    }
    m_targetRotation = q;
    ApplyKeyframe(dt);
}

bool Entity::SetOwner(const RigidBodyNode* node)
{
    m_owner = node;
    return node != nullptr;
}
}  // namespace Phy
