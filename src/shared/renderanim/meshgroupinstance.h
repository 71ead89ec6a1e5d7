#pragma once

// The instance of a mesh group: one sub-instance per node of the group (made by the node's
// mesh, owned here), a visibility bit per node (all set at construction; the group's bounds
// take only the visible nodes) and a transform per node (the identity at construction). Leaf
// indices run on from the instance's own: node i's sub-instance starts where the sub-meshes of
// the nodes before it end.
//
// Made by MeshGroup::CreateInstance (or directly) and deleted by its owner; one thread at a
// time.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/bitvector.h"
#include "engine/math/matrix.h"
#include "shared/renderanim/meshinstance.h"

namespace ra
{
class MeshGroup;

class MeshGroupInstance : public MeshInstance
{
public:
    struct NodeRecord
    {
        std::unique_ptr<MeshInstance> instance;  // null when the node's mesh makes none
        Math::Matrix4f transform;
    };

    // `source`, when given, is an instance to follow: node i's sub-instance is made from the
    // source's sub-instance i. A source that is not an instance of this group leaves the
    // instance empty (no nodes, no bits).
    MeshGroupInstance(MeshGroup* group, int32_t leafIndex, const MeshInstance* source);
    ~MeshGroupInstance() override;

    MeshGroup* GetGroup() const;
    uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_nodes.size()); }
    // Null past the node count.
    MeshInstance* GetSubInstance(uint32_t node) const;
    // The node's transform; the node must exist.
    Math::Matrix4f& GetTransform(uint32_t node) { return m_nodes[node].transform; }
    const Math::Matrix4f& GetTransform(uint32_t node) const { return m_nodes[node].transform; }
    // False past the node count.
    bool IsNodeVisible(uint32_t node) const;
    const ast::BitVector& GetVisibility() const { return m_visible; }

    // The size of a plain instance and one node record per node.
    MeshInstanceMemoryReport& GetMemoryUsage(MeshInstanceMemoryReport& report) const override;

private:
    ast::BitVector m_visible;
    std::vector<NodeRecord> m_nodes;
};
}  // namespace ra
