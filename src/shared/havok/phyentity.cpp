/*
 * Holds a body's keyframe target and owner; the move itself is left to the derived entity's
 * ApplyKeyframe, which runs after both target fields are set.
 */
#include "shared/havok/phyentity.h"

#include <cmath>

#include "engine/math/rotation.h"

namespace Phy
{
Math::Quaternionf NormalisedRotationOf(const Math::Matrix43f& transform)
{
    Math::Quaternionf q = Math::QuaternionFromMatrix(transform.Get33());
    const float squares = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that a NaN sum also takes the default rotation instead of
    // reaching the division.
    if (!(squares > 0.0f))
    {
        return {};
    }
    const float scale = 1.0f / std::sqrt(squares);
    q.x *= scale;
    q.y *= scale;
    q.z *= scale;
    q.w *= scale;
    return q;
}

void Entity::SetKeyframeTarget(const Math::Matrix43f& target, float dt)
{
    m_targetPosition = target.Row(3);
    m_targetRotation = NormalisedRotationOf(target);
    ApplyKeyframe(dt);
}

bool Entity::SetOwner(const RigidBodyNode* owner)
{
    m_owner = owner;
    return owner != nullptr;
}
}  // namespace Phy
