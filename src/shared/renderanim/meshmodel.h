#pragma once

// A mesh model: owned triangle meshes (its sub-meshes, the parts of one model of a mesh model
// group), each with a draw record that tells the renderer which index range of which vertex
// set it draws, and a detail level. It has no instance of its own: each user of the model
// asks it for a list of material bindings (CreateRenderItems), one per sub-mesh.
// Stored as an "IMOD" folder chunk (docs/formats/model.md), read and written by
// MeshModelLoad.
//
// Read-only once prepared; CreateRenderItems runs under the model's lock, so instances of one
// model may be made from several threads.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/platform/recursivemutex.h"
#include "shared/renderanim/mesh.h"
#include "shared/renderanim/trianglemesh.h"

namespace ra
{
class MaterialBindingList;
class ObjectBag;

// What the renderer needs to draw one sub-mesh: its device sets and the range drawn.
struct MeshDrawRecord
{
    const pm::VertexBuffer* vertices = nullptr;
    const pm::IndexBuffer* indices = nullptr;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndex = 0;
    int32_t triangleCount = 0;  // the index count / 3
    int32_t indexFormat = 16;   // bits per index
};

class MeshModel : public Mesh
{
public:
    struct SubMesh
    {
        std::unique_ptr<TriangleMesh> mesh;
        std::unique_ptr<MeshDrawRecord> draw;  // null until Prepare
    };

    MeshModel();
    ~MeshModel() override;

    // Contents
    void AddSubMesh(std::unique_ptr<TriangleMesh> mesh);
    uint32_t GetPartCount() const { return static_cast<uint32_t>(m_subMeshes.size()); }
    TriangleMesh* GetPart(uint32_t index) const;
    // Null before Prepare and past the last part.
    const MeshDrawRecord* GetDrawRecord(uint32_t index) const;
    int32_t GetDetailLevel() const { return m_detailLevel; }
    void SetDetailLevel(int32_t level) { m_detailLevel = level; }

    // Mesh
    // Makes the missing draw records, then prepares each part; true.
    bool Prepare() override;
    // The union of the parts' boxes; false when any part has none (or there are no parts).
    bool GetBounds(const RunTimeStruct::Buffer& animation, const MeshInstance* instance,
                   Math::OBBf& out) const override;
    uint32_t GetVertexCount() const override;

    // A new list of material bindings, one per part in order, owned by the caller. Under the
    // model's lock.
    std::unique_ptr<MaterialBindingList> CreateRenderItems() const;

private:
    std::vector<SubMesh> m_subMeshes;
    int32_t m_detailLevel = 0;
    mutable Plat::RecursiveMutex m_renderItemsLock;  // guards CreateRenderItems
};

// The "IMOD" chunk of a mesh model.
// Its reader and writer; the loader below forwards to them (see its comments).
std::unique_ptr<MeshModel> ReadMeshModelChunk(fs::Chunky& reader, ObjectBag& bag);
void WriteMeshModelChunk(fs::Chunky& writer, const MeshModel& model);

struct MeshModelLoad
{
    using Object = MeshModel;
    static constexpr uint32_t kChunkId = fs::ChunkId("IMOD").Value();
    static constexpr uint32_t kVersion = 4;

    // Reads the folder at the reader's position; its meshes (which must be triangle meshes)
    // are also listed in the bag, not owned by it. Before version 4 the detail level is the
    // last character of the name. Throws on anything it cannot read.
    static std::unique_ptr<MeshModel> Load(fs::Chunky& reader, ObjectBag& bag)
    {
        return ReadMeshModelChunk(reader, bag);
    }
    static void Save(fs::Chunky& writer, const MeshModel& model)
    {
        WriteMeshModelChunk(writer, model);
    }
};

// Moves the model's parts to the retired part of the bag's mesh list, so that a model that is
// given up leaves no entry the bag would still find.
void RetireParts(const MeshModel& model, ObjectBag& bag);
}  // namespace ra
