#pragma once

// The main mesh of a render model: named nodes, each pointing at a mesh of the model's object
// bag (normally a triangle mesh or a mesh model group), answered as one mesh. Sub-meshes are
// the nodes' sub-meshes in node order; bones of the same name in several nodes are merged
// into one (the first occurrence answers); materials used by several nodes count once.
// Stored as an "MGRP" folder chunk (docs/formats/model.md), read and written by MeshGroupLoad.
//
// Built by its reader, prepared once, then only read. The merged bones and the material list
// are caches, rebuilt without a lock on the first query after a node was added: main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "shared/renderanim/mesh.h"

namespace ra
{
class ObjectBag;

class MeshGroup : public Mesh
{
public:
    struct Node
    {
        std::string name;
        Mesh* mesh = nullptr;  // not owned: meshes belong to the model's object bag
    };
    // A merged bone: every (node index, bone index within that node's mesh) of one bone name,
    // the first occurrence first.
    using BoneOccurrences = std::vector<std::pair<uint32_t, uint32_t>>;

    MeshGroup();
    ~MeshGroup() override;

    // Nodes
    // False, and nothing added, for a null mesh.
    bool AddNode(std::string_view name, Mesh* mesh);
    uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_nodes.size()); }
    // A shared empty node (no name, no mesh) at or past the node count.
    const Node& GetNode(uint32_t index) const;
    // The merged bone's occurrences; empty past the merged bone count.
    const BoneOccurrences& GetBoneOccurrences(uint32_t index) const;

    // Mesh
    // A MeshGroupInstance: one sub-instance per node, following `source` when it is an
    // instance of this group.
    std::unique_ptr<MeshInstance> CreateInstance(int32_t leafIndex,
                                                 const MeshInstance* source) override;
    uint32_t GetSubMeshCount() const override;
    // Stop the program for an index past every node's sub-meshes.
    const char* GetSubMeshName(uint32_t index) const override;
    const char* GetSubMeshOwnerName(uint32_t index, const char* ownerName) const override;
    // Prepares every node mesh; true only when all of them are.
    bool Prepare() override;
    uint32_t GetBoneCount() const override;
    const Dictionary::Key& GetBoneName(uint32_t index) const override;
    Dictionary::Key GetBoneMatrixKey(uint32_t index) const override;
    uint32_t GetMaterialCount() const override;
    Material* GetMaterial(uint32_t index) const override;
    // The union of the boxes of the nodes a MeshGroupInstance shows (every node without one),
    // each asked with the node's sub-instance; false when no node answers.
    bool GetBounds(const RunTimeStruct::Buffer& animation, const MeshInstance* instance,
                   Math::OBBf& out) const override;
    uint32_t GetVertexCount() const override;
    void GetMemoryUsage(MeshMemoryReport& report) const override;

private:
    // The node holding sub-mesh `index`, with the index within that node's mesh; false past
    // the last node.
    bool FindSubMesh(uint32_t index, uint32_t& node, uint32_t& local) const;
    void RebuildCaches() const;

    std::vector<Node> m_nodes;
    // Caches, rebuilt from the nodes when m_changed is set.
    mutable std::vector<BoneOccurrences> m_mergedBones;
    mutable std::vector<Material*> m_materials;  // distinct, in order of first use
    mutable bool m_changed = true;
};

// The "MGRP" chunk of a mesh group.
// Its reader and writer; the loader below forwards to them (see its comments).
std::unique_ptr<MeshGroup> ReadMeshGroupChunk(fs::Chunky& reader, ObjectBag& bag);
void WriteMeshGroupChunk(fs::Chunky& writer, const MeshGroup& group);

struct MeshGroupLoad
{
    using Object = MeshGroup;
    static constexpr uint32_t kChunkId = fs::ChunkId("MGRP").Value();
    static constexpr uint32_t kVersion = 3;

    // Reads the folder at the reader's position. Meshes stored inside it are read into the
    // bag (owned by it) unless the bag has one of that name already; a node naming a mesh the
    // bag lacks is dropped with a debug print. Throws on anything it cannot read.
    static std::unique_ptr<MeshGroup> Load(fs::Chunky& reader, ObjectBag& bag)
    {
        return ReadMeshGroupChunk(reader, bag);
    }
    // Writes each distinct node mesh once, then one "NODE" chunk per node.
    static void Save(fs::Chunky& writer, const MeshGroup& group)
    {
        WriteMeshGroupChunk(writer, group);
    }
};

}  // namespace ra
