/*
 * Carries splat requests from the simulation to the splat compositor by way of the animator
 * dispatch queue. Each request copies its arguments into a queued call, which holds only a weak
 * reference to the shared state. When the call runs it does nothing if the layer is gone or
 * detached; otherwise it works on the compositor and keeps the map from simulation numbers to
 * compositor handles in step. The map has no lock, so it must be touched only on the thread that
 * runs the queued calls.
 */
#include "game/game/src/app/terrainsplatlayer.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "game/gamemod/simulation/animator/animatordispatch.h"

namespace
{
// A disc on the ground, as the area queries of the compositor ask: whether a turned box meets
// it (the box's nearest point to the disc's centre within the radius).
class GroundDisc : public SplatCompositorInterface::Volume
{
public:
    GroundDisc(float x, float z, float radius) : m_x(x), m_z(z), m_radius(radius) {}
    // Finds the box's nearest point by clamping the disc's centre to the box, then compares
    // squared distances, so touching counts as meeting. With half extents 2 by 1, angle 0 and the
    // disc 5 away along x, nearU is 5 - 2 = 3 and nearV is 0: radius 3 meets. Turned by 90 degrees
    // the same offset falls on v, nearV is 5 - 1 = 4, and radius 3 misses. Half extents must not
    // be negative, as std::clamp needs its low bound below or equal to its high one.
    bool IntersectsOrientedBox(const Math::Vector3f& centre, const Math::Vector3f& halfExtents,
                               float angle) const override
    {
        const float dx = m_x - centre.x;
        const float dz = m_z - centre.z;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // The disc's centre in the box's frame (the splat's local axes).
        const float u = dx * c - dz * s;
        const float v = dx * s + dz * c;
        const float nearU = u - std::clamp(u, -halfExtents.x, halfExtents.x);
        const float nearV = v - std::clamp(v, -halfExtents.z, halfExtents.z);
        return nearU * nearU + nearV * nearV <= m_radius * m_radius;
    }

private:
    float m_x;
    float m_z;
    float m_radius;
};

// The ground the area query puts the boxes on: flat, since the disc has no height.
class FlatGround : public SplatCompositorInterface::HeightSource
{
public:
    float GetGroundHeight(float, float) const override { return 0.0f; }
};
}  // namespace

TerrainSplatLayer::TerrainSplatLayer(SplatCompositorInterface& splats)
    : m_state(std::make_shared<State>())
{
    m_state->splats = &splats;
}

TerrainSplatLayer::~TerrainSplatLayer()
{
    Detach();
}

void TerrainSplatLayer::Detach()
{
    // The state itself may outlive this for as long as a running call holds it, so the pointer is
    // cleared rather than left to the state's destruction. The map is kept, and GetLiveCount still
    // reports its size.
    m_state->splats = nullptr;
}

size_t TerrainSplatLayer::GetLiveCount() const
{
    return m_state->made.size();
}

void TerrainSplatLayer::CreateSplat(ModTerrainDeformation::SplatHandle handle,
                                    const std::string& name, const Splat& splat)
{
    // Name and splat are captured by value, because the caller's references may be gone when the
    // call runs. The weak pointer keeps a queued call from prolonging the state's life.
    AnimatorDispatch::Instance().IssueCall(
        [state = std::weak_ptr<State>(m_state), handle, name, splat]
        {
            const std::shared_ptr<State> live = state.lock();
            if (live == nullptr || live->splats == nullptr)
            {
                return;
            }
            SplatCompositorInterface::Handle made;
            const uint32_t white = SplatCompositorInterface::kWhite;
            live->splats->AddSplatAt(made, name.c_str(), {splat.x, splat.z},
                                     {splat.width, splat.height}, splat.rotation, white, false,
                                     false, true);
            if (made.IsNull())
            {
                return;  // outside the ground, or no such texture
            }
            if (splat.persistent)
            {
                live->splats->AddFlags(made, SplatCompositorInterface::kFlagPersistent);
            }
            // Recorded only for a splat that was really made, so a later delete of a refused one
            // finds no entry and does nothing.
            live->made[handle] = made;
        });
}

void TerrainSplatLayer::DeleteSplat(ModTerrainDeformation::SplatHandle handle)
{
    AnimatorDispatch::Instance().IssueCall(
        [state = std::weak_ptr<State>(m_state), handle]
        {
            const std::shared_ptr<State> live = state.lock();
            if (live == nullptr || live->splats == nullptr)
            {
                return;
            }
            const auto found = live->made.find(handle);
            if (found != live->made.end())
            {
                // The handle is read from the entry, so the removal comes before the erase.
                live->splats->RemoveSplat(found->second);
                live->made.erase(found);
            }
        });
}

void TerrainSplatLayer::PrecacheSplat(const std::string& name)
{
    AnimatorDispatch::Instance().IssueCall(
        [state = std::weak_ptr<State>(m_state), name]
        {
            const std::shared_ptr<State> live = state.lock();
            if (live != nullptr && live->splats != nullptr)
            {
                live->splats->PrecacheTexture(name.c_str());
            }
        });
}

void TerrainSplatLayer::ClearArea(const Math::Vector3f& position, float radius)
{
    // Only x and z are captured, as the area is a disc on the ground plane.
    AnimatorDispatch::Instance().IssueCall(
        [state = std::weak_ptr<State>(m_state), x = position.x, z = position.z, radius]
        {
            const std::shared_ptr<State> live = state.lock();
            if (live == nullptr || live->splats == nullptr)
            {
                return;
            }
            SplatCompositorInterface::HandleVector inside;
            // Gathers the handles first and removes them afterwards, so the compositor's set does
            // not change during its own query.
            live->splats->CollectIntersecting(GroundDisc(x, z, radius), FlatGround(), inside,
                                              nullptr);
            for (const SplatCompositorInterface::Handle& splat : inside)
            {
                live->splats->RemoveSplat(splat);
            }
            // The query may also return splats this layer did not make, and it gives no simulation
            // numbers. The map is therefore swept for handles that no longer have a texture name,
            // which drops the entries of removed splats. Erasing yields the next iterator, so the
            // loop advances in one place only.
            for (auto it = live->made.begin(); it != live->made.end();)
            {
                it = live->splats->GetTextureName(it->second) == nullptr ? live->made.erase(it)
                                                                         : std::next(it);
            }
        });
}
