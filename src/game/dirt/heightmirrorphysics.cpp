/*
 * Forwards the physics world's ground queries to the height mirror and exposes the mirror's height
 * array in place, without copying it.
 */
#include "game/dirt/heightmirrorphysics.h"

#include "game/dirt/heightfield.h"
#include "game/dirt/heightmirror.h"

namespace Dirt
{
float HeightMirrorPhysicsTerrain::GetSampleSpacing() const
{
    return m_mirror->GetSampleSpacing();
}

float HeightMirrorPhysicsTerrain::GetHeightAndNormal(float x, float z, Math::Vector3f& normal) const
{
    return m_mirror->GetHeightAndNormal(x, z, normal);
}

float HeightMirrorPhysicsTerrain::GetWorldWidth() const
{
    return m_mirror->GetWorldWidth();
}

float HeightMirrorPhysicsTerrain::GetWorldLength() const
{
    return m_mirror->GetWorldLength();
}

Havok::PhysicsHeightGrid HeightMirrorPhysicsTerrain::GetHeightFieldData() const
{
    const HeightFieldInterface* field = m_mirror->GetHeightField();
    const HeightFieldData* data = field != nullptr ? field->GetData() : nullptr;
    // The result carries only a pointer and two counts, so the array must hold exactly one height
    // per sample: a 4 x 3 grid needs 12. Anything else gives an empty grid.
    if (data == nullptr || data->heights.empty() ||
        data->heights.size() != static_cast<size_t>(m_mirror->GetSamplesX()) *
                                    static_cast<size_t>(m_mirror->GetSamplesZ()))
    {
        return {};
    }
    // The pointer is valid only while the mirror keeps this array.
    return {data->heights.data(), static_cast<int32_t>(m_mirror->GetSamplesX()),
            static_cast<int32_t>(m_mirror->GetSamplesZ())};
}
}  // namespace Dirt
