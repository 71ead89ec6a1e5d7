#pragma once

// Small worlds and bodies for the physics world's tests.

#include <memory>
#include <vector>

#include "shared/havok/havokblueprintnodes.h"
#include "shared/havok/physics/havokentity.h"
#include "shared/havok/physics/physicsground.h"
#include "shared/havok/physics/worldimp.h"

namespace physicstest
{
inline std::unique_ptr<Havok::WorldImp> MakeWorld()
{
    auto world = std::make_unique<Havok::WorldImp>(
        std::make_unique<Phy::PhysicsSettings>(Phy::CreatePhysicsSettings()));
    return world;
}

// A rig node of one body (made as the blueprint loader makes them).
inline std::shared_ptr<Phy::RigidBodyNode> BodyNode(const Phy::BodyDescription& body)
{
    auto data = std::make_shared<Havok::HkRigidBodyData>();
    data->body = body;
    return std::make_shared<Havok::HavokRigidBodyNode>(&Havok::NodeSerializer::Instance(), data);
}

// A box body of the given mass (0: fixed) at the offset.
inline std::shared_ptr<Phy::RigidBodyNode> BoxNode(float mass, const Math::Vector3f& offset = {},
                                                   const Math::Vector3f& half = {0.5f, 0.5f, 0.5f})
{
    Phy::BodyDescription body;
    body.shape = Phy::ShapeKind::Box;
    body.halfExtents = half;
    body.mass = mass;
    body.position = offset;
    return BodyNode(body);
}

inline std::shared_ptr<Phy::RigidBodyNode> SphereNode(float mass, float radius)
{
    Phy::BodyDescription body;
    body.shape = Phy::ShapeKind::Sphere;
    body.radius = radius;
    body.mass = mass;
    return BodyNode(body);
}

// A joint of the kind between the bodies' origins.
inline std::shared_ptr<Phy::ConstraintNode> JointNode(Phy::ConstraintKind kind)
{
    auto data = std::make_shared<Havok::HkConstraintData>();
    data->constraint.kind = kind;
    data->constraint.minAngle = -0.5f;
    data->constraint.maxAngle = 0.5f;
    return std::make_shared<Havok::HavokConstraintNode>(&Havok::NodeSerializer::Instance(), data);
}

inline Math::Matrix43f At(const Math::Vector3f& position)
{
    Math::Matrix43f m;
    m.SetRow(3, position);
    return m;
}

// A terrain of plain heights (spacing 1) centred on the origin, as the presentation's copy is.
class GridTerrain final : public Havok::PhysicsGround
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
    Havok::PhysicsHeightGrid GetHeightFieldData() const override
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
