#pragma once

// The strip meshes of the terrain chunks. Each strip piece (the part of a strip's ribbon in one
// chunk, strippiece.h) adds an entry to its chunk's mesh; the chunk mesh sorts its entries by
// layer, batches neighbours with the same textures and signs into meshes (one vertex and one
// 16-bit index set and one draw each) and draws them through "terrain_stripongeometry". When
// the heights change, the pieces are lifted again and only positions and normals are written.
// Main and render thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/prismel/device.h"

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
class HeightCollisionInterface;
struct StripPiece;
struct TerrainGrid;

// What a strip draws with: its three pack textures (any may be null) and where its diffuse
// texture lies in its pack page (offset u, offset v, scale u, scale v).
struct StripTextures
{
    const pm::Texture* diffuse = nullptr;
    const pm::Texture* specular = nullptr;
    const pm::Texture* bump = nullptr;
    Math::Vector4f uvRect{0.0f, 0.0f, 1.0f, 1.0f};

    friend bool operator==(const StripTextures& a, const StripTextures& b)
    {
        return a.diffuse == b.diffuse && a.specular == b.specular && a.bump == b.bump &&
               a.uvRect.x == b.uvRect.x && a.uvRect.y == b.uvRect.y && a.uvRect.z == b.uvRect.z &&
               a.uvRect.w == b.uvRect.w;
    }
};

struct StripMeshEntry
{
    StripPiece* piece = nullptr;  // not owned; remembers this entry
    int32_t layer = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    StripTextures textures;
    float signU = 1.0f;  // -1 mirrored across
    float signV = 1.0f;  // -1 reversed along
};

struct StripMesh
{
    StripMesh();
    ~StripMesh();

    StripTextures textures;
    float signU = 1.0f;
    float signV = 1.0f;
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    std::vector<const StripMeshEntry*> entries;   // not owned
    std::unique_ptr<pm::VertexBuffer> vertexSet;  // none for an empty mesh
    std::unique_ptr<pm::IndexBuffer> indexSet;
    pm::DrawItem draw;
    std::unique_ptr<RunTimeStruct::Buffer> variables;
    std::unique_ptr<RunTimeStruct::Buffer> lightBuffer;
    std::string description;  // "entries(%d) verts(%d), indices(%d)"
};

struct StripChunkMesh
{
    StripChunkMesh();
    ~StripChunkMesh();

    int32_t column = 0;
    int32_t row = 0;
    bool outOfDate = true;
    std::vector<std::unique_ptr<StripMesh>> meshes;
    std::vector<std::unique_ptr<StripMeshEntry>> entries;  // by layer, ascending
};

// The strip shader and what every strip mesh draws with.
struct StripShaderVariables
{
    static constexpr const char* kShaderName = "terrain_stripongeometry";
    std::array<float, 16> lightmapUVMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const pm::Shader* shader = nullptr;
    Dictionary::Key technique;  // "default" once found
    bool hasTechnique = false;  // false: nothing is drawn
};

// One strip chunk mesh per terrain chunk, the strip vertex format and the strip shader.
class StripChunkMeshGrid
{
public:
    // Without a device the meshes are grouped but get no buffers and draw nothing.
    explicit StripChunkMeshGrid(pm::Device* device);
    ~StripChunkMeshGrid();
    StripChunkMeshGrid(const StripChunkMeshGrid&) = delete;
    StripChunkMeshGrid& operator=(const StripChunkMeshGrid&) = delete;

    // The element list of the strip vertex: position, packed normal, the two packed directions
    // (texture coordinate sets 1 and 2), colour, texture coordinate (two floats); 36 bytes.
    static const std::vector<pm::VertexElement>& VertexFormat();

    // Set up
    // A new out-of-date chunk mesh for every chunk; the pieces of the old ones forget them.
    void SetChunkGrid(uint32_t columns, uint32_t rows);
    // The shader's "lightmapUVMatrix" from the world rectangle, as the splats have it.
    void SetLightmapMatrix(float minX, float maxX, float minZ, float maxZ);
    // The device's strip shader and its "default" technique, looked up again.
    void FindShader();
    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetRows() const { return m_rows; }
    StripChunkMesh* GetChunkMesh(int32_t column, int32_t row);
    const StripChunkMesh* GetChunkMesh(int32_t column, int32_t row) const;
    StripShaderVariables& GetShaderVariables() { return m_shader; }

    // Entries
    // Appends an entry for the piece (which remembers it), re-sorted by layer; the chunk mesh
    // goes out of date.
    StripMeshEntry* AddStripEntry(StripChunkMesh& mesh, StripPiece& piece, int32_t layer,
                                  const StripTextures& textures, float signU, float signV);
    // Marks the chunk mesh out of date and frees the entry (order of the others kept).
    void RemoveStripEntry(StripChunkMesh& mesh, const StripMeshEntry* entry);
    // A new layer; the next rebuild sorts again.
    void SetEntryLayer(StripChunkMesh& mesh, StripMeshEntry& entry, int32_t layer);

    // Building and drawing
    void RebuildOutOfDate();
    // Lifts every piece onto the current heights; then rebuilds when out of date, else writes
    // the positions and normals of every mesh again.
    void PrepareStripChunk(StripChunkMesh& mesh, const TerrainGrid& grid,
                           const HeightCollisionInterface& heights);
    // Rebuilt first when out of date; then each mesh drawn, lit by the chunk's light context.
    // The draws made.
    int32_t DrawStripChunk(StripChunkMesh& mesh, LightManager* lighting,
                           const LitObject* lightContext);
    // "Strip - Num Meshes: %d, Num Vertices %d\n"; true with at most one mesh.
    static bool AppendStripChunkStats(const StripChunkMesh& mesh, std::string& text);
    // Grouped again and every mesh's buffers written from its pieces.
    void Rebuild(StripChunkMesh& mesh);

private:
    void BuildMesh(StripMesh& mesh);
    static void RefreshPositions(StripMesh& mesh);
    void ForgetPieces();

    pm::Device* m_device;
    StripShaderVariables m_shader;
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    std::vector<std::unique_ptr<StripChunkMesh>> m_chunks;  // column + row x columns
};
}  // namespace Dirt
