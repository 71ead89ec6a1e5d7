// Fuzz target: the mesh data readers (vertex set, index set and attribute list records) over
// arbitrary bytes, inside a data chunk "DATA" whose version picks the forms: 1 per-component
// vertices (texture V flipped) with the version-2 attribute list, 2 per-component vertices with
// the current list, 3 interleaved vertices with the current list (what the writers write). Bad
// input may only raise the stream or chunk exceptions; what the readers accept saves, loads and
// saves to the same bytes once settled, and every index it keeps lies within its vertices.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunkroundtrip.h"
#include "shared/renderanim/meshloadutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr uint32_t kPerComponentV2Attributes = 1;
constexpr uint32_t kInterleaved = 3;

struct MeshData
{
    std::unique_ptr<pm::VertexBuffer> vertices;
    std::unique_ptr<pm::IndexBuffer> indices;
    ra::CustomAttributeList attributes;
};

std::unique_ptr<MeshData> Load(fs::Chunky& chunky)
{
    const uint32_t version = chunky.ReadDataChunk("DATA", kInterleaved).GetVersion();
    if (version < kPerComponentV2Attributes || version > kInterleaved)
    {
        return nullptr;
    }
    auto mesh = std::make_unique<MeshData>();
    mesh->vertices = ra::ReadVertexSet(chunky, version == kInterleaved, version != kInterleaved);
    if (mesh->vertices == nullptr)
    {
        return nullptr;
    }
    mesh->indices = ra::ReadIndexSet(chunky, mesh->vertices->GetCount());
    if (mesh->indices == nullptr)
    {
        return nullptr;
    }
    if (version == kPerComponentV2Attributes)
    {
        ra::ReadCustomAttributesV2(chunky, mesh->attributes);
    }
    else
    {
        ra::ReadCustomAttributes(chunky, mesh->attributes);
    }
    chunky.PopChunk();
    return mesh;
}

void Save(const MeshData& mesh, fs::Chunky& chunky)
{
    chunky.WriteDataChunk("DATA", kInterleaved);
    ra::WriteVertexSet(chunky, *mesh.vertices);
    ra::WriteIndexSet(*mesh.indices, chunky);
    ra::WriteCustomAttributes(mesh.attributes, chunky);
    chunky.PopChunk();
}

bool IndicesWithinVertices(const MeshData& mesh)
{
    for (const uint16_t index : mesh.indices->GetIndices())
    {
        if (index >= mesh.vertices->GetCount())
        {
            return false;
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One settling round: the older forms keep longer names and value types the current form
    // stores as no value.
    return fuzzsupport::RoundTrip(data, size, Load, Save, IndicesWithinVertices, 2);
}
