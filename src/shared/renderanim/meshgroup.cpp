/*
 * Answers for a list of named meshes as if they were one mesh: counts are summed over the nodes, a
 * sub-mesh index is mapped to a node and a local index, and bones and materials are merged through
 * two caches. AddNode sets a flag, and the queries that use the caches call RebuildCaches first,
 * which does its work only when the flag is set. The reader and writer at the end move a group to
 * and from its chunk. A node record names its mesh and is resolved in the object bag as soon as it
 * is read, so the meshes have to come before the nodes that use them.
 */
#include "shared/renderanim/meshgroup.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/math/boxes.h"
#include "shared/renderanim/meshgroupinstance.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/renderanim.h"

namespace ra
{
namespace
{
constexpr fs::ChunkId kGroupChunk(MeshGroupLoad::kChunkId);
constexpr fs::ChunkId kFlagsChunk("FLGS");
constexpr fs::ChunkId kNodeChunk("NODE");
constexpr uint32_t kFlagsVersion = 3;
constexpr uint32_t kNodeVersion = 3;
constexpr uint32_t kOldVersion = 2;
constexpr size_t kNameBuffer = 1024;
// Bytes that follow the third string of a version 2 node record; they are read past and dropped.
constexpr size_t kOldNodeUnusedBytes = 48;

// Takes the length from what ReadString returns, so no terminator has to be searched for in the
// buffer.
std::string ReadName(fs::ByteStreamAdapter& in)
{
    char buffer[kNameBuffer];
    const size_t length = in.ReadString(buffer, sizeof buffer);
    return std::string(buffer, length);
}
}  // namespace

MeshGroup::MeshGroup() = default;
MeshGroup::~MeshGroup() = default;

// Nodes keep the order in which they are added, and that order decides the sub-mesh indices and
// which occurrence of a bone comes first. Names and meshes are not checked for duplicates, so one
// mesh may stand behind several nodes.
bool MeshGroup::AddNode(std::string_view name, Mesh* mesh)
{
    // The counting, bounds and merging methods dereference node.mesh without a test, so a null
    // must not get into the list.
    if (mesh == nullptr)
    {
        return false;
    }
    m_nodes.push_back({std::string(name), mesh});
    // The caches hold indices into m_nodes, so the next query that needs them must rebuild.
    // Nothing else sets the flag again: a later change inside a node's mesh does not refresh them.
    m_changed = true;
    return true;
}

// For a valid index the reference points into the vector, so it must not be kept across an
// AddNode.
const MeshGroup::Node& MeshGroup::GetNode(uint32_t index) const
{
    static const Node empty;
    return index < m_nodes.size() ? m_nodes[index] : empty;
}

const MeshGroup::BoneOccurrences& MeshGroup::GetBoneOccurrences(uint32_t index) const
{
    static const BoneOccurrences none;
    // Has to run before the bound test, because the merged count is only right once the caches are
    // fresh.
    RebuildCaches();
    return index < m_mergedBones.size() ? m_mergedBones[index] : none;
}

std::unique_ptr<MeshInstance> MeshGroup::CreateInstance(int32_t leafIndex,
                                                        const MeshInstance* source)
{
    return std::make_unique<MeshGroupInstance>(this, leafIndex, source);
}

// Sums over nodes, not over distinct meshes: a mesh used by two nodes counts twice, which is what
// FindSubMesh expects of the index range.
uint32_t MeshGroup::GetSubMeshCount() const
{
    uint32_t count = 0;
    for (const Node& node : m_nodes)
    {
        count += node.mesh->GetSubMeshCount();
    }
    return count;
}

// Walks the nodes and takes each one's count off the index until the rest fits. With nodes of 2, 0
// and 3 sub-meshes, index 3 becomes 1 after the first node, stays 1 at the second and ends as node
// 2, local 1; index 5 runs off the end. On failure both outputs are left as they were.
bool MeshGroup::FindSubMesh(uint32_t index, uint32_t& node, uint32_t& local) const
{
    for (uint32_t n = 0; n < m_nodes.size(); ++n)
    {
        const uint32_t count = m_nodes[n].mesh->GetSubMeshCount();
        if (index < count)
        {
            node = n;
            local = index;
            return true;
        }
        index -= count;
    }
    return false;
}

const char* MeshGroup::GetSubMeshName(uint32_t index) const
{
    uint32_t node = 0;
    uint32_t local = 0;
    if (!FindSubMesh(index, node, local))
    {
        dbFatalf("Invalid sub-mesh index");
    }
    return m_nodes[node].mesh->GetSubMeshName(local);
}

const char* MeshGroup::GetSubMeshOwnerName(uint32_t index, const char* /*ownerName*/) const
{
    uint32_t node = 0;
    uint32_t local = 0;
    if (!FindSubMesh(index, node, local))
    {
        dbFatalf("Invalid sub-mesh index");
    }
    // The caller's owner name is ignored and this group's name is passed down, so with nested
    // groups the innermost one is named.
    return m_nodes[node].mesh->GetSubMeshOwnerName(local, GetName());
}

bool MeshGroup::Prepare()
{
    bool prepared = true;
    for (const Node& node : m_nodes)
    {
        // The call stands to the left of && so that every mesh is prepared even after one has
        // failed.
        prepared = node.mesh->Prepare() && prepared;
    }
    return prepared;
}

// Merges bones by name in node order, then collects the materials. If node 0 has bones A and B and
// node 1 has B and C, the merged list is A {(0,0)}, B {(0,1), (1,0)}, C {(1,1)}, so merged index 2
// is bone 1 of node 1.
void MeshGroup::RebuildCaches() const
{
    if (!m_changed)
    {
        return;
    }
    m_changed = false;
    m_mergedBones.clear();
    m_materials.clear();
    for (uint32_t n = 0; n < m_nodes.size(); ++n)
    {
        const Mesh& mesh = *m_nodes[n].mesh;
        for (uint32_t j = 0; j < mesh.GetBoneCount(); ++j)
        {
            const Dictionary::Key& name = mesh.GetBoneName(j);
            auto merged =
                std::find_if(m_mergedBones.begin(), m_mergedBones.end(),
                             [&](const BoneOccurrences& entry)
                             {
                                 // An entry is created with one pair and only grows, so front()
                                 // always exists, and its name stands for the whole entry.
                                 const auto& [firstNode, firstBone] = entry.front();
                                 return m_nodes[firstNode].mesh->GetBoneName(firstBone) == name;
                             });
            if (merged != m_mergedBones.end())
            {
                merged->emplace_back(n, j);
            }
            else
            {
                m_mergedBones.push_back({{n, j}});
            }
        }
    }
    for (const Node& node : m_nodes)
    {
        for (uint32_t k = 0; k < node.mesh->GetMaterialCount(); ++k)
        {
            Material* material = node.mesh->GetMaterial(k);
            // Materials are compared by pointer: two separate materials with equal contents stay
            // two entries.
            if (std::find(m_materials.begin(), m_materials.end(), material) == m_materials.end())
            {
                m_materials.push_back(material);
            }
        }
    }
}

uint32_t MeshGroup::GetBoneCount() const
{
    RebuildCaches();
    return static_cast<uint32_t>(m_mergedBones.size());
}

const Dictionary::Key& MeshGroup::GetBoneName(uint32_t index) const
{
    const BoneOccurrences& occurrences = GetBoneOccurrences(index);
    // An index past the merged bones finds the shared empty list; the base class then supplies the
    // name, which keeps the returned reference valid.
    if (occurrences.empty())
    {
        return Mesh::GetBoneName(index);
    }
    const auto& [node, bone] = occurrences.front();
    return m_nodes[node].mesh->GetBoneName(bone);
}

Dictionary::Key MeshGroup::GetBoneMatrixKey(uint32_t index) const
{
    const BoneOccurrences& occurrences = GetBoneOccurrences(index);
    if (occurrences.empty())
    {
        return Dictionary::Key::INVALID;
    }
    const auto& [node, bone] = occurrences.front();
    return m_nodes[node].mesh->GetBoneMatrixKey(bone);
}

uint32_t MeshGroup::GetMaterialCount() const
{
    RebuildCaches();
    return static_cast<uint32_t>(m_materials.size());
}

Material* MeshGroup::GetMaterial(uint32_t index) const
{
    RebuildCaches();
    return index < m_materials.size() ? m_materials[index] : nullptr;
}

bool MeshGroup::GetBounds(const RunTimeStruct::Buffer& animation, const MeshInstance* instance,
                          Math::OBBf& out) const
{
    // A null instance, or one of another kind, gives null here; then every node is taken and asked
    // without a sub-instance. A group instance that was left empty shows no node, so the result is
    // false.
    const auto* groupInstance = dynamic_cast<const MeshGroupInstance*>(instance);
    bool found = false;
    for (uint32_t n = 0; n < m_nodes.size(); ++n)
    {
        if (groupInstance != nullptr && !groupInstance->IsNodeVisible(n))
        {
            continue;
        }
        const MeshInstance* node =
            groupInstance != nullptr ? groupInstance->GetSubInstance(n) : nullptr;
        Math::OBBf box;
        if (!m_nodes[n].mesh->GetBounds(animation, node, box))
        {
            continue;
        }
        // The first box is copied instead of being joined to the incoming value, which would
        // otherwise stretch the result. When no node answers, `out` stays untouched.
        out = found ? Math::OBBUnionBounds(out, box) : box;
        found = true;
    }
    return found;
}

uint32_t MeshGroup::GetVertexCount() const
{
    uint32_t count = 0;
    for (const Node& node : m_nodes)
    {
        count += node.mesh->GetVertexCount();
    }
    return count;
}

void MeshGroup::GetMemoryUsage(MeshMemoryReport& report) const
{
    // Must come first: the lines below replace the base class's byte count and empty its texture
    // lists, leaving only what the group itself holds.
    Mesh::GetMemoryUsage(report);
    report.ownTextures.clear();
    report.sharedTextures.clear();
    RebuildCaches();
    // Counts elements, not vector capacity. The node meshes and the heap storage of the node names
    // are not included.
    size_t bytes = sizeof(MeshGroup) + sizeof(Node) * m_nodes.size() +
                   sizeof(BoneOccurrences) * m_mergedBones.size() +
                   sizeof(Material*) * m_materials.size();
    for (const BoneOccurrences& occurrences : m_mergedBones)
    {
        bytes += sizeof(BoneOccurrences::value_type) * occurrences.size();
    }
    report.bytes = bytes;
}

std::unique_ptr<MeshGroup> ReadMeshGroupChunk(fs::Chunky& reader, ObjectBag& bag)
{
    auto group = std::make_unique<MeshGroup>();
    const fs::Chunky::ChunkHeader folder =
        reader.ReadFolderChunk(kGroupChunk, MeshGroupLoad::kVersion);
    group->SetName(folder.GetName().c_str());
    // Versions 2 and 3 are accepted; they differ in the flags chunk here and in the length of the
    // node records, which carry a version of their own.
    if (folder.GetVersion() < kOldVersion || folder.GetVersion() > MeshGroupLoad::kVersion)
    {
        throw fs::Chunky::Exception("MGRP chunk of unknown version " +
                                    std::to_string(folder.GetVersion()));
    }
    // A version 2 folder begins with a flags chunk. It is opened and closed without reading its
    // contents, which moves the reader to the first node or mesh.
    if (folder.GetVersion() == kOldVersion)
    {
        reader.ReadDataChunk(kFlagsChunk, kFlagsVersion);
        reader.PopChunk();
    }

    fs::Chunky::ChunkHeader next;
    while (reader.PeekNextChunk(next, true))
    {
        if (next.GetId() == kNodeChunk)
        {
            const fs::Chunky::ChunkHeader node = reader.ReadDataChunk(kNodeChunk, kNodeVersion);
            if (node.GetVersion() < kOldVersion || node.GetVersion() > kNodeVersion)
            {
                throw fs::Chunky::Exception("NODE chunk of unknown version " +
                                            std::to_string(node.GetVersion()));
            }
            fs::ByteStreamAdapter& in = reader.GetAdapter();
            const std::string nodeName = ReadName(in);
            const std::string meshName = ReadName(in);
            if (node.GetVersion() == kOldVersion)
            {
                ReadName(in);
                uint8_t unused[kOldNodeUnusedBytes];
                in.ReadBytes(unused, sizeof unused);
            }
            // Looks only at what the bag holds now, so a mesh stored after this record would not
            // be found.
            Mesh* mesh = bag.GetMeshes().FindByName(meshName);
            if (mesh == nullptr)
            {
                // Dropping a node moves the later ones down: if the second of three is dropped,
                // the third becomes node 1.
                dbPrintf("Unable to find mesh [%s]", meshName.c_str());
            }
            else
            {
                group->AddNode(nodeName, mesh);
            }
            reader.PopChunk();
        }
        else if (bag.GetMeshes().FindByName(next.GetName()) == nullptr)
        {
            // Whatever is not a node is taken to be a mesh. Its name comes from the peeked header,
            // so the test against the bag is made before anything is loaded.
            std::unique_ptr<Mesh> mesh = MeshLoaderRegistry::Instance().LoadObject(reader, bag);
            bag.GetMeshes().Append(mesh.release(), true);
        }
        else
        {
            // The bag's mesh of that name stands, and nodes naming it will point to that one.
            reader.SkipNextChunk();
        }
    }
    reader.PopChunk();
    return group;
}

void WriteMeshGroupChunk(fs::Chunky& writer, const MeshGroup& group)
{
    writer.WriteFolderChunkName(kGroupChunk, MeshGroupLoad::kVersion, group.GetName());
    // Keyed by pointer. Nodes on meshes A, B, A give the chunks A and B, then three node records.
    std::set<const Mesh*> written;
    for (uint32_t n = 0; n < group.GetNodeCount(); ++n)
    {
        const Mesh* mesh = group.GetNode(n).mesh;
        if (written.insert(mesh).second)
        {
            MeshLoaderRegistry::Instance().SaveObject(writer, *mesh);
        }
    }
    for (uint32_t n = 0; n < group.GetNodeCount(); ++n)
    {
        const MeshGroup::Node& node = group.GetNode(n);
        writer.WriteDataChunk(kNodeChunk, kNodeVersion, fs::Chunky::kAnyReader);
        fs::ByteStreamAdapter& out = writer.GetAdapter();
        out.WriteString(node.name);
        // Only the name ties a node to its mesh, so distinct meshes of a group need distinct names
        // to be told apart on reading.
        out.WriteString(node.mesh->GetName());
        writer.PopChunk();
    }
    writer.PopChunk();
}
}  // namespace ra
