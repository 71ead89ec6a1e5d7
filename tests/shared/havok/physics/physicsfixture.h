#pragma once

// Small worlds and bodies for the physics world's tests.

#include <memory>
#include <vector>

#include "engine/corvane/collision/simterrain.h"
#include "shared/havok/physics/havokentity.h"
#include "shared/havok/physics/phytypes.h"
#include "shared/havok/physics/worldimp.h"

namespace physicstest
{
inline std::unique_ptr<Havok::WorldImp> MakeWorld()
{
    auto world = std::make_unique<Havok::WorldImp>(std::make_unique<Phy::WorldSettings>());
    return world;
}

// A rig node of one box body of the given mass (0: fixed) at the offset.
inline std::shared_ptr<Phy::RigidBodyNode> BoxNode(float mass, const Math::Vector3f& offset = {},
                                                   const Math::Vector3f& half = {0.5f, 0.5f, 0.5f})
{
    auto body = std::make_shared<Phy::BodyTemplate>();
    body->shape.kind = Phy::BodyShape::kBox;
    body->shape.halfExtents = half;
    body->mass = mass;
    body->transform.SetRow(3, offset);
    auto node = std::make_shared<Phy::RigidBodyNode>();
    node->body = body;
    return node;
}

inline std::shared_ptr<Phy::RigidBodyNode> SphereNode(float mass, float radius)
{
    auto node = BoxNode(mass);
    auto body = std::make_shared<Phy::BodyTemplate>(*node->body);
    body->shape.kind = Phy::BodyShape::kSphere;
    body->shape.radius = radius;
    node->body = body;
    return node;
}

inline Math::Matrix43f At(const Math::Vector3f& position)
{
    Math::Matrix43f m;
    m.SetRow(3, position);
    return m;
}

// A terrain of plain heights (spacing 1) centred on the origin, as the presentation's copy is.
class GridTerrain final : public Havok::HavokSimTerrain
{
public:
    GridTerrain(int32_t samplesX, int32_t samplesZ, std::vector<float> heights)
        : m_samplesX(samplesX), m_samplesZ(samplesZ), m_heights(std::move(heights))
    {
    }
    float GetSampleSpacing() const override { return 1.0f; }
    float GetHeightAndNormal(float, float, Math::Vector3f& normal) const override
    {
        normal = {0.0f, 1.0f, 0.0f};
        return 0.0f;
    }
    float GetWorldWidth() const override { return static_cast<float>(m_samplesX - 1); }
    float GetWorldLength() const override { return static_cast<float>(m_samplesZ - 1); }
    Havok::HeightGrid GetHeightFieldData() const override
    {
        return {m_heights.data(), m_samplesX, m_samplesZ};
    }
    std::vector<float>& Heights() { return m_heights; }

private:
    int32_t m_samplesX;
    int32_t m_samplesZ;
    std::vector<float> m_heights;
};
}  // namespace physicstest
