/*
 * Ties the kit's nodes to the descriptions they were read from. The Find functions cast a plain
 * node down to its kit type and point into the description it shares, so that pointer lasts as
 * long as some node still holds the description. The Clone methods make new nodes that share the
 * source's description instead of copying it.
 */
#include "shared/havok/havokblueprintnodes.h"

namespace Havok
{
const Phy::BodyDescription* FindBodyDescription(const Phy::RigidBodyNode& node)
{
    const auto* kit = dynamic_cast<const HavokRigidBodyNode*>(&node);
    return kit != nullptr && kit->GetData() != nullptr ? &kit->GetData()->body : nullptr;
}

const Phy::ConstraintDescription* FindConstraintDescription(const Phy::ConstraintNode& node)
{
    const auto* kit = dynamic_cast<const HavokConstraintNode*>(&node);
    return kit != nullptr && kit->GetData() != nullptr ? &kit->GetData()->constraint : nullptr;
}

const Phy::RagdollDescription* FindRagdollDescription(const Phy::RagdollNode& node)
{
    const auto* kit = dynamic_cast<const HavokRagdollNode*>(&node);
    return kit != nullptr && kit->GetData() != nullptr ? &kit->GetData()->ragdoll : nullptr;
}

NodeSerializer& NodeSerializer::Instance()
{
    static NodeSerializer serializer;
    return serializer;
}

Phy::RagdollNode* NodeSerializer::CloneRagdollNode(const Phy::RagdollNode& node)
{
    const auto* kit = dynamic_cast<const HavokRagdollNode*>(&node);
    return new HavokRagdollNode(this, kit != nullptr ? kit->GetData() : nullptr);
}

Phy::ConstraintNode* NodeSerializer::CloneConstraintNode(const Phy::ConstraintNode& node)
{
    const auto* kit = dynamic_cast<const HavokConstraintNode*>(&node);
    return new HavokConstraintNode(this, kit != nullptr ? kit->GetData() : nullptr);
}

// Unlike the other two clones, this one also carries names and bone links over. The slot is not
// copied; PhyBluePrint::RebuildSlots assigns it once the copy joins a blueprint.
Phy::RigidBodyNode* NodeSerializer::CloneRigidBodyNode(const Phy::RigidBodyNode& node)
{
    const auto* kit = dynamic_cast<const HavokRigidBodyNode*>(&node);
    auto* copy = new HavokRigidBodyNode(this, kit != nullptr ? kit->GetData() : nullptr);
    copy->SetName(node.GetName());
    copy->GetNames() = node.GetNames();
    copy->boneRef = node.boneRef;
    copy->parentBoneRef = node.parentBoneRef;
    copy->boneIndex = node.boneIndex;
    return copy;
}
}  // namespace Havok
