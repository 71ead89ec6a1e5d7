#pragma once

// The kit side of a phantom: a pair-caching ghost object of its box or sphere at its centre,
// on the fixed layer. A phantom of any other shape kind has no ghost and finds nothing.

#include <memory>
#include <vector>

#include "shared/havok/physics/phyworld.h"

class btCollisionShape;
class btCollisionWorld;
class btPairCachingGhostObject;

namespace Havok
{
class PhantomImp final : public Phy::PhantomImp
{
public:
    PhantomImp(const Phy::Phantom& phantom, btCollisionWorld* world);
    ~PhantomImp() override;

    // One record per body touched (closest point of the last pair point); dynamic entities
    // and objects without an entity only.
    void Query(std::vector<Phy::PhantomOverlap>& out) const override;
    void ApplyKitImpulse(const void* other, const Math::Vector3f& impulse,
                         const Math::Vector3f& point) const override;

    btPairCachingGhostObject* GetGhost() const { return m_ghost.get(); }
    // The box's half extents, (0, 0, 0) for any other shape.
    Math::Vector3f GetBoxHalfExtents() const;
    btCollisionShape* GetShape() const { return m_shape.get(); }

private:
    btCollisionWorld* m_world;
    Math::Vector3f m_position;
    std::unique_ptr<btCollisionShape> m_shape;
    std::unique_ptr<btPairCachingGhostObject> m_ghost;
};
}  // namespace Havok
