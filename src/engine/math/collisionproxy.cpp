/*
 * Keeps a proxy's footprint, centre and radius in step with its box by deriving them all in
 * SetBounds, which the constructor runs too.
 */
#include "engine/math/collisionproxy.h"

#include <cmath>

namespace MathCollision
{
Proxy::Proxy(void* user) : m_user(user)
{
    // Not the virtual form: a derived proxy is not built yet.
    Proxy::SetBounds(DefaultBoundingBox);
}

void Proxy::SetBounds(const Math::AABBf& box)
{
    m_box = box;
    m_footprint = {box.minimum.x, box.minimum.z, box.maximum.x, box.maximum.z};
    m_centre = (box.minimum + box.maximum) * 0.5f;
    m_radius = Math::Length(box.maximum - box.minimum) * 0.5f;
}

bool Proxy::HasExtent() const
{
    const Math::Vector3f& a = m_box.minimum;
    const Math::Vector3f& b = m_box.maximum;
    // Infinite corners need their own test: a box from minus to plus infinity would pass the
    // ordering comparisons.
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) && std::isfinite(b.x) &&
           std::isfinite(b.y) && std::isfinite(b.z) && a.x <= b.x && a.y <= b.y && a.z <= b.z;
}
}  // namespace MathCollision
