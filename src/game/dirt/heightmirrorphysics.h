#pragma once

// The presentation's copy of the ground as the physics world samples it: the height mirror's
// base heights, read in place (patches write into the same array, so the terrain body follows
// the craters the mirror has been given), and its height query. The simulation's own heights are
// never handed to the physics world: deformation writes them on the simulation's thread.
//
// Main thread, like the mirror. The mirror must outlive the terrain body made from this view.

#include "shared/havok/physics/physicsground.h"

namespace Dirt
{
class HeightMirror;

class HeightMirrorPhysicsTerrain final : public Havok::PhysicsGround
{
public:
    explicit HeightMirrorPhysicsTerrain(const HeightMirror& mirror) : m_mirror(&mirror) {}

    float GetSampleSpacing() const override;
    float GetHeightAndNormal(float x, float z, Math::Vector3f& normal) const override;
    float GetWorldWidth() const override;
    float GetWorldLength() const override;
    // The mirror's base heights; none when it has no height field.
    Havok::PhysicsHeightGrid GetHeightFieldData() const override;

private:
    const HeightMirror* m_mirror;
};
}  // namespace Dirt
