#pragma once

// The kit's blueprint nodes: each adds to its kit-independent node the shared description it
// was read from, which the physics world instances into bodies, constraints and ragdolls.
// Copies made through the node serializer share that description.

#include <memory>

#include "shared/havok/phyblueprintnodes.h"
#include "shared/havok/physicsblueprintfile.h"

namespace Havok
{
// The descriptions the nodes hold, read once from the blueprint file and never changed.
struct HkRigidBodyData
{
    Phy::BodyDescription body;
};
struct HkConstraintData
{
    Phy::ConstraintDescription constraint;
};
struct HkRagdollData
{
    Phy::RagdollDescription ragdoll;
};

class HavokRigidBodyNode : public Phy::RigidBodyNode
{
public:
    HavokRigidBodyNode(Phy::BluePrintNodeSerializer* serializer,
                       std::shared_ptr<const HkRigidBodyData> data)
        : Phy::RigidBodyNode(serializer), m_data(std::move(data))
    {
    }
    const std::shared_ptr<const HkRigidBodyData>& GetData() const { return m_data; }

private:
    std::shared_ptr<const HkRigidBodyData> m_data;
};

class HavokConstraintNode : public Phy::ConstraintNode
{
public:
    HavokConstraintNode(Phy::BluePrintNodeSerializer* serializer,
                        std::shared_ptr<const HkConstraintData> data)
        : Phy::ConstraintNode(serializer), m_data(std::move(data))
    {
    }
    const std::shared_ptr<const HkConstraintData>& GetData() const { return m_data; }

private:
    std::shared_ptr<const HkConstraintData> m_data;
};

class HavokRagdollNode : public Phy::RagdollNode
{
public:
    HavokRagdollNode(Phy::BluePrintNodeSerializer* serializer,
                     std::shared_ptr<const HkRagdollData> data)
        : Phy::RagdollNode(serializer), m_data(std::move(data))
    {
    }
    const std::shared_ptr<const HkRagdollData>& GetData() const { return m_data; }

private:
    std::shared_ptr<const HkRagdollData> m_data;
};

// What the physics world instances: the description a node of the kit was read from; null for
// a node of another serializer or one made without a description.
const Phy::BodyDescription* FindBodyDescription(const Phy::RigidBodyNode& node);
const Phy::ConstraintDescription* FindConstraintDescription(const Phy::ConstraintNode& node);
const Phy::RagdollDescription* FindRagdollDescription(const Phy::RagdollNode& node);

// The one serializer of every node the blueprint loader makes (tag "HVOK"). A node given to it
// that is not one of the kit's nodes is copied without a description.
class NodeSerializer : public Phy::BluePrintNodeSerializer
{
public:
    static constexpr const char* kTag = "HVOK";
    static NodeSerializer& Instance();

    Phy::RagdollNode* CloneRagdollNode(const Phy::RagdollNode& node) override;
    Phy::ConstraintNode* CloneConstraintNode(const Phy::ConstraintNode& node) override;
    Phy::RigidBodyNode* CloneRigidBodyNode(const Phy::RigidBodyNode& node) override;
};
}  // namespace Havok
