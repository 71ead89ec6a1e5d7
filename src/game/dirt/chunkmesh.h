#pragma once

// The mesh of one terrain chunk, ground or water: a vertex set (position, packed normal) and
// a 16-bit index set written from a grid mesh builder, its bounding box, one shader variable
// buffer per terrain shader, the light buffer and the chunk's occlusion query. Meshes of more
// than 65536 vertices are refused (16-bit indices cannot reach them). Main thread.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/math/shapes.h"
#include "engine/prismel/device.h"

namespace pm
{
class IndexBuffer;
class OcclusionQuery;
class VertexBuffer;
}  // namespace pm

namespace RunTimeStruct
{
class Buffer;
}

namespace Dirt
{
class BuilderMesh;

// The terrain's shaders, in the order of a mesh's variable buffers.
enum class TerrainShaderKind : int32_t
{
    kGeometry = 0,  // "terrain_tileongeometry"
    kDepthOnly,     // "terrainDepthOnly"
    kWater,         // "terrainwater"
    kOverlay,       // "terrainoverlay"
};
constexpr int32_t kTerrainShaderCount = 4;
constexpr const char* kTerrainShaderNames[kTerrainShaderCount] = {
    "terrain_tileongeometry", "terrainDepthOnly", "terrainwater", "terrainoverlay"};
constexpr uint32_t kMaxChunkMeshVertices = 65536;

struct ChunkOcclusion
{
    bool pending = false;
    bool visible = true;
    std::unique_ptr<pm::OcclusionQuery> query;  // null: always visible
};

// What a mesh's draws cover: the whole vertex set and index set, as a triangle list.
struct ChunkDrawRange
{
    int32_t vertexStride = 0;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
    int32_t primitiveCount = 0;  // indexCount / 3
    int32_t primitiveCode = pm::kPrimitiveTriangleList;
};

struct TerrainChunkMesh
{
    TerrainChunkMesh();
    ~TerrainChunkMesh();
    TerrainChunkMesh(const TerrainChunkMesh&) = delete;
    TerrainChunkMesh& operator=(const TerrainChunkMesh&) = delete;

    Math::AABBf bounds;                           // empty, grown by every vertex written
    std::unique_ptr<pm::VertexBuffer> vertexSet;  // "Terrain mesh"
    std::unique_ptr<pm::IndexBuffer> indexSet;    // "Terrain mesh", 16-bit
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    ChunkDrawRange drawRange;
    // One prepared draw per terrain shader (its shader null where the device has none): the
    // shader's "default" technique over drawRange with its variable buffer and the light buffer.
    std::array<pm::DrawItem, kTerrainShaderCount> drawJobs{};
    std::array<std::unique_ptr<RunTimeStruct::Buffer>, kTerrainShaderCount> variableBuffers;
    std::unique_ptr<RunTimeStruct::Buffer> lightBuffer;  // laid out by the shared light layout
    ChunkOcclusion occlusion;
};

// A mesh of the builder's vertices and indices on the device; null (with a "RENDERING -- "
// trace) for more than kMaxChunkMeshVertices vertices or when the device makes no buffers.
std::unique_ptr<TerrainChunkMesh> CreateChunkMesh(pm::Device& device, const BuilderMesh& builder,
                                                  uint32_t samplesX, uint32_t samplesZ,
                                                  float spacing);
// Rewrites the vertices in place when the slot's mesh has as many, else makes a new mesh (the
// slot is emptied when that fails). False when the slot is empty afterwards.
bool UpdateChunkMesh(pm::Device& device, std::unique_ptr<TerrainChunkMesh>& slot,
                     const BuilderMesh& builder, uint32_t samplesX, uint32_t samplesZ,
                     float spacing);
// A vertex set of `vertexCount` vertices in the chunk format; false (the set left null) when
// the device makes none.
bool CreateVertexSet(pm::Device& device, TerrainChunkMesh& mesh, int32_t vertexCount);
// drawRange from the mesh's vertex and index sets.
void BuildDrawRange(TerrainChunkMesh& mesh);
// The four draw jobs over drawRange, each with the device's shader of its name.
void BuildDrawJobs(pm::Device& device, TerrainChunkMesh& mesh);
// Releases the buffers, draw jobs, occlusion query, range and both sets.
void DestroyChunkMesh(TerrainChunkMesh& mesh);
// Positions (sample to world, the grid centred on the origin) and packed normals.
void WriteVertices(TerrainChunkMesh& mesh, const BuilderMesh& builder, uint32_t samplesX,
                   uint32_t samplesZ, float spacing);
// False, writing nothing, when an index reaches kMaxChunkMeshVertices.
bool WriteIndices(TerrainChunkMesh& mesh, const BuilderMesh& builder);

// The mesh's last occlusion answer, refreshed from a finished query; `force` answers true.
// Without a query object: true.
bool QueryVisible(pm::Device& device, ChunkOcclusion& occlusion, bool force);
}  // namespace Dirt
