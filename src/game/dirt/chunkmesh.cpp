/*
 * Builds, refills and releases the device mesh of a terrain chunk and reads back its occlusion
 * answer. CreateChunkMesh checks that the builder fits 16-bit indices, makes the shader buffers
 * and the two sets, writes the indices, derives the draw range, prepares the draw jobs and writes
 * the vertices. Later steps read what earlier ones stored: the range takes its index count from
 * WriteIndices, and the jobs copy the range and raw pointers to the buffers and sets.
 * UpdateChunkMesh refills a mesh in place while both counts stay the same and goes through
 * CreateChunkMesh otherwise.
 */
#include "game/dirt/chunkmesh.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/occlusionquery.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/prismel/vertexdir.h"
#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"
#include "game/dirt/gridmesh.h"
#include "shared/renderanim/scenelighting.h"

namespace Dirt
{
namespace
{
constexpr float kFloatMax = std::numeric_limits<float>::max();

// An inverted box, minimum above maximum, so the first point it is grown by sets both corners:
// growing it by (1, 2, 3) gives minimum and maximum (1, 2, 3). A box that is never grown stays
// inverted.
Math::AABBf EmptyBox()
{
    return {{kFloatMax, kFloatMax, kFloatMax}, {-kFloatMax, -kFloatMax, -kFloatMax}};
}

const std::vector<pm::VertexElement>& ChunkVertexFormat()
{
    // Built on the first call and shared by later ones. WriteVertices asks the vertex set for the
    // element offsets, so the order here is not repeated there.
    static const std::vector<pm::VertexElement> format = {
        {pm::kElementPosition, pm::kDataFloat3, 0}, {pm::kElementNormal, pm::kDataBytes4, 0}};
    return format;
}

// The first index that does not fit 16 bits, or -1.
int64_t FirstWideIndex(const BuilderMesh& builder)
{
    for (const uint32_t index : builder.GetIndices())
    {
        // 65535 passes and 65536 is returned. The 64-bit result has room for every uint32_t index
        // as well as the -1.
        if (index >= kMaxChunkMeshVertices)
        {
            return index;
        }
    }
    return -1;
}

// False, traced, when the builder's vertices or indices do not fit a chunk mesh.
bool FitsChunkMesh(const BuilderMesh& builder)
{
    const size_t vertices = builder.GetVertices().size();
    if (vertices > kMaxChunkMeshVertices)
    {
        dbTracef("RENDERING -- Terrain mesh of %u vertices refused: 16-bit indices reach %u",
                 static_cast<uint32_t>(vertices), kMaxChunkMeshVertices);
        return false;
    }
    // Checked apart from the vertex count, because a small count does not prove that the indices
    // stay below it.
    const int64_t wide = FirstWideIndex(builder);
    if (wide >= 0)
    {
        dbTracef("RENDERING -- Terrain mesh refused: index %u does not fit 16 bits",
                 static_cast<uint32_t>(wide));
        return false;
    }
    return true;
}
}  // namespace

TerrainChunkMesh::TerrainChunkMesh() : bounds(EmptyBox()) {}

TerrainChunkMesh::~TerrainChunkMesh()
{
    DestroyChunkMesh(*this);
}

std::unique_ptr<TerrainChunkMesh> CreateChunkMesh(pm::Device& device, const BuilderMesh& builder,
                                                  uint32_t samplesX, uint32_t samplesZ,
                                                  float spacing)
{
    if (!FitsChunkMesh(builder))
    {
        return nullptr;
    }
    const int32_t vertexCount = static_cast<int32_t>(builder.GetVertices().size());
    const int32_t indexCount = static_cast<int32_t>(builder.GetIndices().size());
    // A builder without a vertex or without one whole triangle gives null with no trace, unlike
    // the refusals above.
    if (vertexCount < 1 || indexCount < 3)
    {
        return nullptr;
    }
    auto mesh = std::make_unique<TerrainChunkMesh>();
    for (int32_t i = 0; i < kTerrainShaderCount; ++i)
    {
        const size_t slot = static_cast<size_t>(i);
        // The buffer is made even where the device has no such shader; it is then left without a
        // layout, and the draw job still points at it.
        mesh->variableBuffers[slot] = std::make_unique<RunTimeStruct::Buffer>();
        if (const pm::Shader* shader = device.GetShader(kTerrainShaderNames[i]))
        {
            shader->GetVariables().SetupBuffer(pm::Shader::kPerMaterial,
                                               *mesh->variableBuffers[slot]);
        }
    }
    mesh->lightBuffer = std::make_unique<RunTimeStruct::Buffer>();
    if (const SceneLighting* lighting = LightManager::Instance(); lighting != nullptr)
    {
        mesh->lightBuffer->Setup(SharedLightLayout(*lighting));
    }
    // The result is not looked at here because both sets are tested together below.
    CreateVertexSet(device, *mesh, vertexCount);
    mesh->indexSet = device.CreateIndexBuffer(indexCount);
    if (!mesh->vertexSet || !mesh->indexSet)
    {
        dbTracef("RENDERING -- Terrain mesh: no vertex or index set of %i vertices, %i indices",
                 vertexCount, indexCount);
        return nullptr;
    }
    // Has to run before BuildDrawRange: it sets mesh.indexCount, which is 0 until then, and a
    // range built earlier would cover no indices.
    if (!WriteIndices(*mesh, builder))
    {
        return nullptr;
    }
    BuildDrawRange(*mesh);
    BuildDrawJobs(device, *mesh);
    WriteVertices(*mesh, builder, samplesX, samplesZ, spacing);
    // A null query does not fail the mesh; QueryVisible then answers true.
    mesh->occlusion.query = device.CreateOcclusionQuery();
    return mesh;
}

bool CreateVertexSet(pm::Device& device, TerrainChunkMesh& mesh, int32_t vertexCount)
{
    mesh.vertexSet = device.CreateVertexBuffer(ChunkVertexFormat(), vertexCount);
    // Kept in step with the set, so a mesh without a vertex set reports 0 vertices to
    // BuildDrawRange.
    mesh.vertexCount = mesh.vertexSet ? vertexCount : 0;
    return mesh.vertexSet != nullptr;
}

void BuildDrawRange(TerrainChunkMesh& mesh)
{
    ChunkDrawRange& range = mesh.drawRange;
    range = ChunkDrawRange{};
    range.vertexStride = mesh.vertexSet ? mesh.vertexSet->GetStride() : 0;
    range.vertexCount = mesh.vertexCount;
    range.indexCount = mesh.indexSet ? mesh.indexCount : 0;
    // 600 indices make 200 triangles; the integer division drops an incomplete last one.
    range.primitiveCount = range.indexCount / 3;
}

void BuildDrawJobs(pm::Device& device, TerrainChunkMesh& mesh)
{
    static const Dictionary::Key technique = Dictionary::Instance().GetKey("default");
    const ChunkDrawRange& range = mesh.drawRange;
    for (int32_t i = 0; i < kTerrainShaderCount; ++i)
    {
        const size_t slot = static_cast<size_t>(i);
        pm::DrawItem& job = mesh.drawJobs[slot];
        job = pm::DrawItem{};
        job.shader = device.GetShader(kTerrainShaderNames[i]);
        job.technique = technique;
        // The jobs borrow the sets and buffers through raw pointers that the mesh owns. Whoever
        // replaces one of these objects must build the jobs again before drawing.
        job.vertices = mesh.vertexSet.get();
        job.indices = mesh.indexSet.get();
        job.primitiveCode = range.primitiveCode;
        // With an index set, first and count are measured in indices, otherwise in vertices.
        job.first = mesh.indexSet ? range.firstIndex : range.firstVertex;
        job.count = mesh.indexSet ? range.indexCount : range.vertexCount;
        job.materialBlock = mesh.variableBuffers[slot].get();
        job.lightingBlock = mesh.lightBuffer.get();
    }
}

void DestroyChunkMesh(TerrainChunkMesh& mesh)
{
    mesh.occlusion.query.reset();
    mesh.occlusion.pending = false;
    mesh.lightBuffer.reset();
    for (std::unique_ptr<RunTimeStruct::Buffer>& buffer : mesh.variableBuffers)
    {
        buffer.reset();
    }
    // The jobs are cleared before the two sets they point at are released.
    mesh.drawJobs.fill(pm::DrawItem{});
    mesh.drawRange = ChunkDrawRange{};
    mesh.indexSet.reset();
    mesh.vertexSet.reset();
    mesh.vertexCount = 0;
    mesh.indexCount = 0;
}

bool UpdateChunkMesh(pm::Device& device, std::unique_ptr<TerrainChunkMesh>& slot,
                     const BuilderMesh& builder, uint32_t samplesX, uint32_t samplesZ,
                     float spacing)
{
    if (!FitsChunkMesh(builder))
    {
        // The earlier mesh goes too, so a refused builder leaves nothing to draw in this slot.
        slot.reset();
        return false;
    }
    const int32_t vertexCount = static_cast<int32_t>(builder.GetVertices().size());
    const int32_t indexCount = static_cast<int32_t>(builder.GetIndices().size());
    // With equal counts the sets and buffers stay the same objects, so drawRange and drawJobs
    // remain valid and are not rebuilt.
    if (slot && slot->vertexSet && slot->indexSet && slot->vertexCount == vertexCount &&
        slot->indexCount == indexCount)
    {
        // The same counts: the triangles of an adaptive mesh may still differ, so the
        // indices are written again with the vertices.
        if (WriteIndices(*slot, builder))
        {
            WriteVertices(*slot, builder, samplesX, samplesZ, spacing);
            return true;
        }
    }
    // Also reached when the in-place index write failed. The new mesh is complete before the
    // assignment destroys the old one, so both exist for a moment.
    slot = CreateChunkMesh(device, builder, samplesX, samplesZ, spacing);
    return slot != nullptr;
}

void WriteVertices(TerrainChunkMesh& mesh, const BuilderMesh& builder, uint32_t samplesX,
                   uint32_t samplesZ, float spacing)
{
    // Reset ahead of the early returns: when the lock fails the box is left empty instead of
    // describing earlier vertices.
    mesh.bounds = EmptyBox();
    if (!mesh.vertexSet)
    {
        return;
    }
    const std::vector<BuilderMesh::Vertex>& vertices = builder.GetVertices();
    // Bounded by the set's own size, so a larger builder cannot write past the locked memory.
    const size_t count = std::min(vertices.size(), static_cast<size_t>(mesh.vertexSet->GetCount()));
    const int32_t positionOffset = mesh.vertexSet->GetElementOffset(pm::kElementPosition, 0);
    const int32_t normalOffset = mesh.vertexSet->GetElementOffset(pm::kElementNormal, 0);
    pm::Texture::LockResult lock;
    if (positionOffset < 0 || normalOffset < 0 || !mesh.vertexSet->LockAll(lock))
    {
        return;
    }
    // With 33 samples and a spacing of 2 the half width is 32, so columns 0 to 32 land on -32 to
    // 32. The test for 0 samples keeps the unsigned subtraction from wrapping.
    const float halfWidth = static_cast<float>(samplesX > 0 ? samplesX - 1 : 0) * spacing * 0.5f;
    const float halfDepth = static_cast<float>(samplesZ > 0 ? samplesZ - 1 : 0) * spacing * 0.5f;
    for (size_t i = 0; i < count; ++i)
    {
        const BuilderMesh::Vertex& v = vertices[i];
        const float position[3] = {static_cast<float>(v.column) * spacing - halfWidth, v.height,
                                   static_cast<float>(v.row) * spacing - halfDepth};
        // The lock's rowPitch is the step from one vertex to the next. Copying with memcpy asks no
        // alignment of the element offsets.
        uint8_t* at = lock.data + i * static_cast<size_t>(lock.rowPitch);
        std::memcpy(at + positionOffset, position, sizeof(position));
        const uint32_t normal = pm::Util_CompressVertexDir({v.normalX, v.normalY, v.normalZ});
        std::memcpy(at + normalOffset, &normal, sizeof(normal));
        mesh.bounds.minimum = {std::min(mesh.bounds.minimum.x, position[0]),
                               std::min(mesh.bounds.minimum.y, position[1]),
                               std::min(mesh.bounds.minimum.z, position[2])};
        mesh.bounds.maximum = {std::max(mesh.bounds.maximum.x, position[0]),
                               std::max(mesh.bounds.maximum.y, position[1]),
                               std::max(mesh.bounds.maximum.z, position[2])};
    }
    mesh.vertexSet->Unlock();
}

bool WriteIndices(TerrainChunkMesh& mesh, const BuilderMesh& builder)
{
    // Repeated here because this function can be called by itself; without the check the cast
    // below would turn index 65536 into 0.
    if (!FitsChunkMesh(builder) || !mesh.indexSet)
    {
        return false;
    }
    const std::vector<uint32_t>& indices = builder.GetIndices();
    if (indices.size() > static_cast<size_t>(mesh.indexSet->GetCount()))
    {
        dbTracef("RENDERING -- Terrain mesh: %u indices do not fit its index set of %i",
                 static_cast<uint32_t>(indices.size()), mesh.indexSet->GetCount());
        return false;
    }
    pm::Texture::LockResult lock;
    if (!mesh.indexSet->Lock(lock))
    {
        return false;
    }
    auto* out = reinterpret_cast<uint16_t*>(lock.data);
    for (size_t i = 0; i < indices.size(); ++i)
    {
        out[i] = static_cast<uint16_t>(indices[i]);
    }
    mesh.indexSet->Unlock();
    // A shorter list is accepted, and this count says how much of the set is in use. drawRange is
    // not touched, so a changed count needs BuildDrawRange and then BuildDrawJobs.
    mesh.indexCount = static_cast<int32_t>(indices.size());
    return true;
}

bool QueryVisible(pm::Device& device, ChunkOcclusion& occlusion, bool force)
{
    if (!occlusion.query)
    {
        return true;
    }
    if (occlusion.pending)
    {
        // Cleared before the result is known, so each query is asked for once. If no result comes
        // back, the previous answer stays.
        occlusion.pending = false;
        bool anySamplesPassed = false;
        if (device.GetOcclusionQueryResult(*occlusion.query, anySamplesPassed))
        {
            occlusion.visible = anySamplesPassed;
        }
    }
    if (force)
    {
        // Stored as well as returned, so the forced answer lasts until a later query result
        // replaces it.
        occlusion.visible = true;
    }
    return occlusion.visible;
}
}  // namespace Dirt
