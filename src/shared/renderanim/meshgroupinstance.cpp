/*
 * Builds one sub-instance per node of a group, numbering leaf meshes straight through, and answers
 * by node index with null or false past the end.
 */
#include "shared/renderanim/meshgroupinstance.h"

#include "shared/renderanim/meshgroup.h"

namespace ra
{
MeshGroupInstance::MeshGroupInstance(MeshGroup* group, int32_t leafIndex,
                                     const MeshInstance* source)
    : MeshInstance(group, leafIndex)
{
    const auto* follow = dynamic_cast<const MeshGroupInstance*>(source);
    // A source of another kind or another group would pair unrelated nodes, so both vectors stay
    // empty and the accessors find nothing.
    if (group == nullptr ||
        (source != nullptr && (follow == nullptr || follow->GetMesh() != group)))
    {
        return;
    }
    const uint32_t count = group->GetNodeCount();
    m_nodes.resize(count);
    m_visible.Resize(count, false);
    int32_t leaf = leafIndex;
    for (uint32_t i = 0; i < count; ++i)
    {
        Mesh* mesh = group->GetNode(i).mesh;
        if (mesh != nullptr)
        {
            const MeshInstance* sourceNode =
                follow != nullptr ? follow->GetSubInstance(i) : nullptr;
            m_nodes[i].instance = mesh->CreateInstance(leaf, sourceNode);
            // The count covers nested sub-meshes. Starting at leaf 10 with nodes of 2 and 3
            // sub-meshes, the sub-instances start at 10 and 12.
            leaf += static_cast<int32_t>(mesh->GetSubMeshCount());
        }
        m_visible.Set(i, true);
    }
}

MeshGroupInstance::~MeshGroupInstance() = default;

MeshGroup* MeshGroupInstance::GetGroup() const
{
    // The cast holds because the constructor accepts only a MeshGroup.
    return static_cast<MeshGroup*>(GetMesh());
}

MeshInstance* MeshGroupInstance::GetSubInstance(uint32_t node) const
{
    return node < m_nodes.size() ? m_nodes[node].instance.get() : nullptr;
}

bool MeshGroupInstance::IsNodeVisible(uint32_t node) const
{
    return node < m_visible.Size() && m_visible.Test(node);
}

MeshInstanceMemoryReport& MeshGroupInstance::GetMemoryUsage(MeshInstanceMemoryReport& report) const
{
    report.bytes = sizeof(MeshInstance) + m_nodes.size() * sizeof(NodeRecord);
    report.object = this;
    return report;
}
}  // namespace ra
