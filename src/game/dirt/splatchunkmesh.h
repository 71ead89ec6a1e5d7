#pragma once

// The splat meshes of the terrain chunks. A splat that touches a chunk adds an entry (the
// rectangle of height samples it covers there) to that chunk's mesh; the chunk mesh sorts its
// entries by priority, batches neighbours with the same pack textures into meshes (one vertex
// and one 16-bit index set and one draw each, at most M splats, M the shader's per-splat array
// size) and draws them through "terrain_splatongeometry". The vertices are the height samples
// themselves (position, packed normal, the splat's index in its mesh); shape, rotation and
// texture are applied by the shader from per-splat arrays. When the heights change only the
// positions and normals are written again. Main and render thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/prismel/device.h"
#include "game/dirt/terraingrid.h"

struct LitObject;
class LightManager;

namespace pm
{
class IndexBuffer;
class Shader;
class Texture;
class VertexBuffer;
}  // namespace pm

namespace RunTimeStruct
{
class Buffer;
}

namespace Dirt
{
class HeightAccessor;
class HeightCollisionInterface;
class HeightFieldInterface;
class SplatChunkMeshGrid;
struct SplatMeshEntry;

// The page textures a splat draws from: diffuse, specular, bump (null where a pack is absent).
using SplatTextures = std::array<const pm::Texture*, 3>;

// A splat's placement in the chunk meshes (kept in the splat's record).
struct SplatMeshPart
{
    struct ChunkEntry
    {
        SampleRect samples;  // covered in that chunk
        int32_t column = 0;
        int32_t row = 0;
        SplatMeshEntry* entry = nullptr;  // owned by the chunk mesh
    };

    SplatChunkMeshGrid* grid = nullptr;
    SampleRect cells = SampleRect::Empty();         // covered height cells, upper corner + 1
    uint32_t colour = 0xFFFFFFFFu;                  // 0xAARRGGBB
    Math::Vector4f uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // diffuse origin (u, v) and size (du, dv)
    // World (x, z) to page texture coordinates: u = xy2uv.x x + xy2uv.y z + centre.x,
    // v = xy2uv.z x + xy2uv.w z + centre.y.
    Math::Vector4f xy2uv{1.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector2f centre;
    std::vector<ChunkEntry> entries;
};

struct SplatMeshEntry
{
    const SplatMeshPart* part = nullptr;  // not owned
    int32_t priority = 0;
    SampleRect samples;  // inclusive, in this chunk
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;  // six a sample: more than its cells use
    SplatTextures textures{};
};

struct SplatMesh
{
    SplatMesh();
    ~SplatMesh();

    SplatTextures textures{};
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    std::vector<const SplatMeshEntry*> entries;  // not owned
    std::unique_ptr<pm::VertexBuffer> vertexSet;
    std::unique_ptr<pm::IndexBuffer> indexSet;
    pm::DrawItem draw;
    std::unique_ptr<RunTimeStruct::Buffer> variables;
    std::unique_ptr<RunTimeStruct::Buffer> lightBuffer;
    std::string description;  // "entries(%d) verts(%d), indices(%d)"
    // One element per entry: colour, UV rectangle, texture matrix (first four, last two).
    std::vector<Math::Vector4f> splatColour;
    std::vector<Math::Vector4f> splatUVRect;
    std::vector<Math::Vector4f> splatXY2UV;
    std::vector<Math::Vector4f> splatCenterPos_UDir;
};

struct SplatChunkMesh
{
    SplatChunkMesh();
    ~SplatChunkMesh();

    int32_t column = 0;
    int32_t row = 0;
    bool outOfDate = true;
    std::vector<std::unique_ptr<SplatMesh>> meshes;
    std::vector<std::unique_ptr<SplatMeshEntry>> entries;  // by priority, ascending
};

// The splat shader's variables: the per-splat array size and the lightmap matrix.
struct SplatShaderVariables
{
    static constexpr uint32_t kDefaultMaxSplats = 30;
    const pm::Shader* shader = nullptr;  // "terrain_splatongeometry"
    uint32_t maxSplats = kDefaultMaxSplats;
    std::array<float, 16> lightmapUVMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// One splat chunk mesh per terrain chunk, with the vertex format, the shader variables and
// the height sources the meshes are built from.
class SplatChunkMeshGrid
{
public:
    static constexpr const char* kShaderName = "terrain_splatongeometry";

    // Without a device the meshes are grouped but get no buffers and draw nothing.
    explicit SplatChunkMeshGrid(pm::Device* device);
    ~SplatChunkMeshGrid();
    SplatChunkMeshGrid(const SplatChunkMeshGrid&) = delete;
    SplatChunkMeshGrid& operator=(const SplatChunkMeshGrid&) = delete;

    // Set up
    // A new out-of-date chunk mesh for every chunk (entries of the old ones are dropped: their
    // owners must have removed them).
    void SetChunkGrid(uint32_t columns, uint32_t rows);
    // The heights the meshes are built from between two prepares.
    void SetHeightSources(const TerrainGrid* grid, const HeightFieldInterface* heights);
    // "lightmapUVMatrix": x and z scaled by the world's size, offset by 0.5.
    void SetLightmapMatrix(float minX, float maxX, float minZ, float maxZ);
    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetRows() const { return m_rows; }
    // Null outside the grid.
    SplatChunkMesh* GetChunkMesh(int32_t column, int32_t row);
    const SplatChunkMesh* GetChunkMesh(int32_t column, int32_t row) const;
    const TerrainGrid* GetTerrainGrid() const { return m_grid; }
    const SplatShaderVariables& GetShaderVariables() const { return m_shader; }
    // The element list of the splat vertex: position, packed normal, the splat's index.
    static const std::vector<pm::VertexElement>& VertexFormat();

    // Entries
    // Appends an entry (sorted in by priority) and marks the chunk mesh out of date.
    SplatMeshEntry* AddSplatEntry(SplatChunkMesh& mesh, const SplatMeshPart& part, int32_t priority,
                                  const SampleRect& samples, const SplatTextures& textures);
    // Marks the chunk mesh out of date and frees the entry (order of the others kept).
    void RemoveSplatEntry(SplatChunkMesh& mesh, const SplatMeshEntry* entry);

    // Building and drawing
    // Every out-of-date chunk mesh rebuilt from the height sources.
    void RebuildOutOfDate();
    // Out of date: rebuilt (and nothing else); else positions and normals from the heights.
    void PrepareSplatChunk(SplatChunkMesh& mesh, const TerrainGrid& grid,
                           const HeightCollisionInterface& heights);
    // Rebuilt first when out of date; then each mesh drawn with the technique (none drawn for
    // an invalid one), lit by the chunk's light context. The draws made.
    int32_t DrawSplatChunk(SplatChunkMesh& mesh, Dictionary::Key technique, LightManager* lighting,
                           const LitObject* lightContext);
    // "Splat - Num Meshes: %d, Num Vertices %d\n"; true with at most one mesh.
    static bool AppendSplatChunkStats(const SplatChunkMesh& mesh, std::string& text);

    // The meshes rebuilt from the heights: grouped, buffers made and written.
    void Rebuild(SplatChunkMesh& mesh, const TerrainGrid& grid, const HeightAccessor& heights);

private:
    void BuildMesh(SplatMesh& mesh, const TerrainGrid& grid, const HeightAccessor& heights);
    void RefreshHeights(SplatChunkMesh& mesh, const TerrainGrid& grid,
                        const HeightAccessor& heights);
    void FillArrays(SplatMesh& mesh) const;
    void FindShader();

    pm::Device* m_device;
    SplatShaderVariables m_shader;
    const TerrainGrid* m_grid = nullptr;
    const HeightFieldInterface* m_heights = nullptr;
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    std::vector<std::unique_ptr<SplatChunkMesh>> m_chunks;  // column + row x columns
};
}  // namespace Dirt
