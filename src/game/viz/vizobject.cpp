#include "game/viz/vizobject.h"

#include "engine/math/frustumtests.h"

namespace Viz
{
Math::OBBf Object::GetWorldBoundingBox() const
{
    Math::OBBf box = m_box;
    box.Transform(m_transform);
    return box;
}

bool Object::IntersectRay(const Math::Rayf& ray, float& distance, uint32_t /*flags*/) const
{
    Math::Vector3f hit;
    if (!GetWorldBoundingBox().IntersectRay(ray, hit))
    {
        return false;
    }
    distance = Math::Length(hit - ray.origin);
    return true;
}

bool Object::IsVisibleIn(const Math::Frustum& frustum) const
{
    Math::Vector3f corners[8];
    GetWorldBoundingBox().GetCorners(corners);
    return Math::FrustumIntersectsPoints(frustum, corners);
}
}  // namespace Viz
