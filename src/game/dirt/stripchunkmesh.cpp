/*
 * Keeps the strip pieces of each terrain chunk as entries sorted by layer, and turns neighbouring
 * entries that match into shared vertex and index buffers with one draw each. Adding, removing or
 * relayering an entry only marks the chunk out of date; Rebuild, reached from RebuildOutOfDate,
 * PrepareStripChunk or DrawStripChunk, does the grouping and the writing. A piece and its entry
 * point at each other, so the pieces have to stay alive while their entries are in use. When
 * nothing but the heights changed, PrepareStripChunk rewrites positions and normals in place.
 */
#include "game/dirt/stripchunkmesh.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/debug/trace.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/texture.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/prismel/vertexdir.h"
#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"
#include "game/dirt/chunkmeshgrouping.h"
#include "game/dirt/strippiece.h"
#include "shared/renderanim/scenelighting.h"

namespace Dirt
{
namespace
{
namespace rts = RunTimeStruct;

// The two ground directions of a strip vertex travel in the texture coordinate slots after the
// real one.
constexpr int32_t kFirstDirection = pm::kElementTexCoord0 + 1;
constexpr int32_t kSecondDirection = pm::kElementTexCoord0 + 2;

struct StripKeys
{
    Dictionary::Key diffuseTexture = Dictionary::Instance().GetKey("diffuseTexture");
    Dictionary::Key specularTexture = Dictionary::Instance().GetKey("specularTexture");
    Dictionary::Key normalTexture = Dictionary::Instance().GetKey("normalTexture");
    Dictionary::Key lightmapUVMatrix = Dictionary::Instance().GetKey("lightmapUVMatrix");
    Dictionary::Key stripMirror = Dictionary::Instance().GetKey("stripMirror");
    Dictionary::Key technique = Dictionary::Instance().GetKey("default");
};

// Built at the first call rather than at program start, so the dictionary is not used during
// static initialisation.
const StripKeys& Keys()
{
    static const StripKeys keys;
    return keys;
}

// A variable for which the buffer gives no address is skipped, so a shader need not declare all of
// them. The caller must pass the byte count that belongs to the type.
void Write(rts::Buffer& buffer, Dictionary::Key name, const rts::TypeInfo* type, const void* value,
           size_t bytes)
{
    if (void* at = buffer.GetVoidPtr(rts::Ref(name, 1, type)))
    {
        std::memcpy(at, value, bytes);
    }
}

void WriteTexture(rts::Buffer& buffer, Dictionary::Key name, const pm::Texture* texture)
{
    // The member holds the texture's address.
    const auto address = reinterpret_cast<std::uintptr_t>(texture);
    Write(buffer, name, rts::GetTypeInfo_pm_Texture(), &address, sizeof(address));
}

// A ground direction has no height part: its y goes into z, so (0, 1) is packed as (0, 0, 1).
uint32_t PackDirection(const Math::Vector2f& direction)
{
    return pm::Util_CompressVertexDir({direction.x, 0.0f, direction.y});
}

struct StripOffsets
{
    int32_t position;
    int32_t normal;
    int32_t first;
    int32_t second;
    int32_t colour;
    int32_t texCoord;
};

// Asks the vertex buffer for the offsets instead of adding up sizes, so the writers follow the
// buffer's own layout. Called once per mesh, not per vertex.
StripOffsets OffsetsOf(const pm::VertexBuffer& set)
{
    return {set.GetElementOffset(pm::kElementPosition, 0),
            set.GetElementOffset(pm::kElementNormal, 0),
            set.GetElementOffset(kFirstDirection, 0),
            set.GetElementOffset(kSecondDirection, 0),
            set.GetElementOffset(pm::kElementDiffuse, 0),
            set.GetElementOffset(pm::kElementTexCoord0, 0)};
}

// Shared by BuildMesh and RefreshPositions, so a refresh writes the same form as the first build.
// The copies go through memcpy, which needs no alignment of the target.
void WritePositionNormal(uint8_t* at, const StripOffsets& offsets, const StripPieceVertex& vertex)
{
    const float position[3] = {vertex.position.x, vertex.position.y, vertex.position.z};
    std::memcpy(at + offsets.position, position, sizeof(position));
    const uint32_t normal = pm::Util_CompressVertexDir(vertex.normal);
    std::memcpy(at + offsets.normal, &normal, sizeof(normal));
}
}  // namespace

// Defined here, where the types that the owning pointers delete are complete.
StripMesh::StripMesh() = default;
StripMesh::~StripMesh() = default;
StripChunkMesh::StripChunkMesh() = default;
StripChunkMesh::~StripChunkMesh() = default;

StripChunkMeshGrid::StripChunkMeshGrid(pm::Device* device) : m_device(device)
{
    FindShader();
}

// The strip compositor removes its entries before the grid goes: the pieces may be gone.
StripChunkMeshGrid::~StripChunkMeshGrid() = default;

// The elements hold 12 + 4 + 4 + 4 + 4 + 8 = 36 bytes. The distance between vertices is still
// taken from the lock's rowPitch.
const std::vector<pm::VertexElement>& StripChunkMeshGrid::VertexFormat()
{
    static const std::vector<pm::VertexElement> format = {
        {pm::kElementPosition, pm::kDataFloat3, 0}, {pm::kElementNormal, pm::kDataBytes4, 0},
        {kFirstDirection, pm::kDataBytes4, 0},      {kSecondDirection, pm::kDataBytes4, 0},
        {pm::kElementDiffuse, pm::kDataBytes4, 0},  {pm::kElementTexCoord0, pm::kDataFloat2, 0}};
    return format;
}

// Without a device or the technique hasTechnique stays false, and DrawStripChunk then submits
// nothing.
void StripChunkMeshGrid::FindShader()
{
    m_shader.shader =
        m_device != nullptr ? m_device->GetShader(StripShaderVariables::kShaderName) : nullptr;
    m_shader.technique = Keys().technique;
    m_shader.hasTechnique =
        m_shader.shader != nullptr && m_shader.shader->FindTechnique(Keys().technique) != nullptr;
}

// Clears the pieces' back pointers before their entries are destroyed. Reads the pieces, so they
// must still exist at this point.
void StripChunkMeshGrid::ForgetPieces()
{
    for (const std::unique_ptr<StripChunkMesh>& mesh : m_chunks)
    {
        for (const std::unique_ptr<StripMeshEntry>& entry : mesh->entries)
        {
            // A piece that has since been given another entry keeps that newer pointer.
            if (entry->piece != nullptr && entry->piece->meshEntry == entry.get())
            {
                entry->piece->meshEntry = nullptr;
            }
        }
    }
}

// Drops all chunk meshes with their entries, so pointers from GetChunkMesh or AddStripEntry end
// here. The back pointers have to be cleared first, while the entries can still be walked.
void StripChunkMeshGrid::SetChunkGrid(uint32_t columns, uint32_t rows)
{
    ForgetPieces();
    m_columns = columns;
    m_rows = rows;
    m_chunks.clear();
    m_chunks.resize(static_cast<size_t>(columns) * rows);
    for (uint32_t row = 0; row < rows; ++row)
    {
        for (uint32_t column = 0; column < columns; ++column)
        {
            auto mesh = std::make_unique<StripChunkMesh>();
            mesh->column = static_cast<int32_t>(column);
            mesh->row = static_cast<int32_t>(row);
            // Row by row: with 4 columns, column 1 of row 2 is element 9. The cast keeps the
            // product from overflowing 32 bits.
            m_chunks[static_cast<size_t>(row) * columns + column] = std::move(mesh);
        }
    }
}

void StripChunkMeshGrid::SetLightmapMatrix(float minX, float maxX, float minZ, float maxZ)
{
    std::array<float, 16>& m = m_shader.lightmapUVMatrix;
    m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A world from -100 to 100 gets a scale of 1 / 200 = 0.005, which takes its ends to -0.5 and
    // 0.5; the offset of 0.5 moves them to 0 and 1. An empty or reversed range keeps the scale 1
    // and avoids a division by zero.
    m[0] = maxX > minX ? 1.0f / (maxX - minX) : 1.0f;
    m[5] = maxZ > minZ ? 1.0f / (maxZ - minZ) : 1.0f;
    m[8] = 0.5f;
    m[9] = 0.5f;
}

StripChunkMesh* StripChunkMeshGrid::GetChunkMesh(int32_t column, int32_t row)
{
    // Negative values are ruled out before the casts, which would turn them into large unsigned
    // numbers.
    if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= m_columns ||
        static_cast<uint32_t>(row) >= m_rows)
    {
        return nullptr;
    }
    return m_chunks[static_cast<size_t>(row) * m_columns + static_cast<size_t>(column)].get();
}

const StripChunkMesh* StripChunkMeshGrid::GetChunkMesh(int32_t column, int32_t row) const
{
    // The other overload only reads, so casting the const away changes nothing.
    return const_cast<StripChunkMeshGrid*>(this)->GetChunkMesh(column, row);
}

// Stores the address of the piece, which must outlive the entry or be detached by
// RemoveStripEntry. The returned pointer stays valid while the entry exists, since sorting moves
// only the owning pointers.
StripMeshEntry* StripChunkMeshGrid::AddStripEntry(StripChunkMesh& mesh, StripPiece& piece,
                                                  int32_t layer, const StripTextures& textures,
                                                  float signU, float signV)
{
    auto entry = std::make_unique<StripMeshEntry>();
    entry->piece = &piece;
    entry->layer = layer;
    entry->vertexCount = static_cast<uint32_t>(piece.vertices.size());
    entry->indexCount = static_cast<uint32_t>(piece.indices.size());
    entry->textures = textures;
    entry->signU = signU;
    entry->signV = signV;
    StripMeshEntry* added = entry.get();
    piece.meshEntry = added;
    mesh.entries.push_back(std::move(entry));
    // Stable, so pieces of one layer keep the order in which they were added: a new entry of layer
    // 1 among layers 1, 2, 2 lands second.
    std::stable_sort(mesh.entries.begin(), mesh.entries.end(),
                     [](const std::unique_ptr<StripMeshEntry>& a,
                        const std::unique_ptr<StripMeshEntry>& b) { return a->layer < b->layer; });
    mesh.outOfDate = true;
    return added;
}

// The chunk is marked out of date even when the entry is not found. The given pointer is only
// compared until a match proves that the entry exists.
void StripChunkMeshGrid::RemoveStripEntry(StripChunkMesh& mesh, const StripMeshEntry* entry)
{
    mesh.outOfDate = true;
    const auto at = std::find_if(mesh.entries.begin(), mesh.entries.end(),
                                 [entry](const std::unique_ptr<StripMeshEntry>& e)
                                 { return e.get() == entry; });
    if (at == mesh.entries.end())
    {
        return;
    }
    // The piece may already belong to a newer entry, whose pointer must stay.
    if ((*at)->piece != nullptr && (*at)->piece->meshEntry == entry)
    {
        (*at)->piece->meshEntry = nullptr;
    }
    // The meshes point at the entries: they go now and come back with the next rebuild.
    mesh.meshes.clear();
    mesh.entries.erase(at);
}

// The entry keeps its place in the list for now; the sort in Rebuild moves it. It must belong to
// the given chunk mesh, or the wrong one is marked.
void StripChunkMeshGrid::SetEntryLayer(StripChunkMesh& mesh, StripMeshEntry& entry, int32_t layer)
{
    entry.layer = layer;
    mesh.outOfDate = true;
}

void StripChunkMeshGrid::RebuildOutOfDate()
{
    for (const std::unique_ptr<StripChunkMesh>& mesh : m_chunks)
    {
        if (mesh->outOfDate)
        {
            Rebuild(*mesh);
        }
    }
}

// Sorts the entries, decides which neighbours may share a mesh, and builds one mesh per group. The
// old meshes go first, along with their buffers and light blocks.
void StripChunkMeshGrid::Rebuild(StripChunkMesh& mesh)
{
    mesh.meshes.clear();
    // Needed although AddStripEntry sorts too, because SetEntryLayer changes layers without moving
    // entries.
    std::stable_sort(mesh.entries.begin(), mesh.entries.end(),
                     [](const std::unique_ptr<StripMeshEntry>& a,
                        const std::unique_ptr<StripMeshEntry>& b) { return a->layer < b->layer; });
    std::vector<MeshEntrySize> sizes(mesh.entries.size());
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        StripMeshEntry& entry = *mesh.entries[i];
        // The piece may have been cut again since the entry was made.
        if (entry.piece != nullptr)
        {
            entry.vertexCount = static_cast<uint32_t>(entry.piece->vertices.size());
            entry.indexCount = static_cast<uint32_t>(entry.piece->indices.size());
        }
        // Only the direct predecessor is compared, which keeps the layer order: textures A, A, B,
        // A give false, true, false, false, so the last A does not join the first two across B.
        const StripMeshEntry* previous = i > 0 ? mesh.entries[i - 1].get() : nullptr;
        sizes[i] = {entry.vertexCount, entry.indexCount,
                    previous != nullptr && previous->textures == entry.textures &&
                        previous->signU == entry.signU && previous->signV == entry.signV};
    }
    // Cuts the sorted list into runs; a run can also end at the limits, so equal neighbours may
    // still land in two meshes.
    for (const MeshEntryGroup& group : GroupMeshEntries(sizes, MeshGroupLimits{}))
    {
        auto built = std::make_unique<StripMesh>();
        // The first entry can stand for the whole group, as each later one matched its
        // predecessor. BuildMesh applies a single uvRect to all of them, so equal textures have to
        // mean equal rectangles.
        const StripMeshEntry& first = *mesh.entries[group.first];
        built->textures = first.textures;
        built->signU = first.signU;
        built->signV = first.signV;
        built->vertexTotal = group.vertexTotal;
        built->indexTotal = group.indexTotal;
        for (uint32_t i = 0; i < group.count; ++i)
        {
            built->entries.push_back(mesh.entries[group.first + i].get());
        }
        BuildMesh(*built);
        mesh.meshes.push_back(std::move(built));
    }
    // Also set when BuildMesh could open no buffers: the chunk is tried again only after something
    // marks it out of date.
    mesh.outOfDate = false;
}

// Writes the pieces one after another into a vertex and an index buffer and prepares the draw. On
// an early return draw and variables stay unset, and DrawStripChunk passes over such a mesh.
void StripChunkMeshGrid::BuildMesh(StripMesh& mesh)
{
    pm::Texture::LockResult vertices;
    pm::Texture::LockResult indices;
    if (!OpenMeshBuffers(m_device, VertexFormat(), "Strip",
                         static_cast<uint32_t>(mesh.entries.size()), mesh.vertexTotal,
                         mesh.indexTotal, {mesh.vertexSet, mesh.indexSet, mesh.description},
                         vertices, indices))
    {
        return;
    }
    const StripOffsets offsets = OffsetsOf(*mesh.vertexSet);
    // The strip's rectangle in the texture: x and y are its origin, z and w its size.
    const Math::Vector4f& uv = mesh.textures.uvRect;
    auto* out = reinterpret_cast<uint16_t*>(indices.data);
    // Where the current piece starts in the shared buffers. Both advance by the piece's real
    // sizes, which Rebuild used for the totals just before.
    uint32_t vertexBase = 0;
    uint32_t indexBase = 0;
    for (const StripMeshEntry* entry : mesh.entries)
    {
        const StripPiece& piece = *entry->piece;
        for (size_t i = 0; i < piece.vertices.size(); ++i)
        {
            const StripPieceVertex& vertex = piece.vertices[i];
            uint8_t* at = vertices.data + (vertexBase + i) * static_cast<size_t>(vertices.rowPitch);
            WritePositionNormal(at, offsets, vertex);
            const uint32_t first = PackDirection(vertex.firstDirection);
            const uint32_t second = PackDirection(vertex.secondDirection);
            std::memcpy(at + offsets.first, &first, sizeof(first));
            std::memcpy(at + offsets.second, &second, sizeof(second));
            std::memcpy(at + offsets.colour, &vertex.colour, sizeof(vertex.colour));
            // Maps the strip's own coordinates into the rectangle: u = 0.5 with origin 0.5 and
            // width 0.25 gives 0.625. The mirror signs are not applied here but passed to the
            // shader as stripMirror.
            const float texCoord[2] = {vertex.u * uv.z + uv.x, vertex.v * uv.w + uv.y};
            std::memcpy(at + offsets.texCoord, texCoord, sizeof(texCoord));
        }
        for (size_t i = 0; i < piece.indices.size(); ++i)
        {
            // An index past the piece's vertices would reach another piece: it is held to the
            // piece's first vertex.
            const uint32_t index = piece.indices[i] < piece.vertices.size() ? piece.indices[i] : 0;
            // Piece indices count from the piece's own first vertex. After a first piece of 8
            // vertices, index 3 of the second becomes 11. The sum must fit 16 bits, which depends
            // on the limits used for grouping.
            out[indexBase + i] = static_cast<uint16_t>(vertexBase + index);
        }
        vertexBase += static_cast<uint32_t>(piece.vertices.size());
        indexBase += static_cast<uint32_t>(piece.indices.size());
    }
    mesh.indexSet->Unlock();
    mesh.vertexSet->Unlock();
    mesh.draw = pm::DrawItem{};
    mesh.draw.shader = m_shader.shader;
    mesh.draw.vertices = mesh.vertexSet.get();
    mesh.draw.indices = mesh.indexSet.get();
    mesh.draw.primitiveCode = pm::kPrimitiveTriangleList;
    mesh.draw.count = static_cast<int32_t>(mesh.indexTotal);
    mesh.variables = std::make_unique<rts::Buffer>();
    if (m_shader.shader != nullptr)
    {
        // Gives the block the layout of the shader's per-material variables; DrawStripChunk fills
        // in the values.
        m_shader.shader->GetVariables().SetupBuffer(pm::Shader::kPerMaterial, *mesh.variables);
    }
}

// Walks entries and vertices in the order BuildMesh used, so vertex n here is vertex n there.
// Directions, colours and texture coordinates keep their bytes.
void StripChunkMeshGrid::RefreshPositions(StripMesh& mesh)
{
    pm::Texture::LockResult vertices;
    if (!mesh.vertexSet || !mesh.vertexSet->LockAll(vertices))
    {
        return;
    }
    const StripOffsets offsets = OffsetsOf(*mesh.vertexSet);
    size_t vertex = 0;
    for (const StripMeshEntry* entry : mesh.entries)
    {
        for (const StripPieceVertex& v : entry->piece->vertices)
        {
            // A piece that has grown since the build must not write past the end of the locked
            // buffer.
            if (vertex >= mesh.vertexTotal)
            {
                break;
            }
            WritePositionNormal(vertices.data + vertex * static_cast<size_t>(vertices.rowPitch),
                                offsets, v);
            ++vertex;
        }
    }
    mesh.vertexSet->Unlock();
}

void StripChunkMeshGrid::PrepareStripChunk(StripChunkMesh& mesh, const TerrainGrid& grid,
                                           const HeightCollisionInterface& heights)
{
    for (const std::unique_ptr<StripMeshEntry>& entry : mesh.entries)
    {
        if (entry->piece != nullptr)
        {
            // Lifting comes before the choice below, because the rebuild and the refresh both read
            // the lifted vertices.
            LiftPiece(*entry->piece, grid, heights);
        }
    }
    if (mesh.outOfDate)
    {
        Rebuild(mesh);
        // Rebuild has just written the new heights with everything else, so a refresh would only
        // repeat it.
        return;
    }
    for (const std::unique_ptr<StripMesh>& built : mesh.meshes)
    {
        RefreshPositions(*built);
    }
}

int32_t StripChunkMeshGrid::DrawStripChunk(StripChunkMesh& mesh, LightManager* lighting,
                                           const LitObject* lightContext)
{
    // Comes before the device test, so the grouping and the stats are up to date even when nothing
    // can be drawn.
    if (mesh.outOfDate)
    {
        Rebuild(mesh);
    }
    if (m_device == nullptr || !m_shader.hasTechnique)
    {
        return 0;
    }
    int32_t draws = 0;
    for (const std::unique_ptr<StripMesh>& built : mesh.meshes)
    {
        if (!built->vertexSet || !built->indexSet || !built->variables)
        {
            continue;
        }
        if (lighting != nullptr && lightContext != nullptr)
        {
            // The light block is made at the first lit draw and reused until a rebuild replaces
            // the mesh; its values are written anew for each lit draw.
            if (built->lightBuffer == nullptr)
            {
                built->lightBuffer = std::make_unique<rts::Buffer>();
                built->lightBuffer->Setup(SharedLightLayout(*lighting));
            }
            ApplyLightToShaderBuffer(*lighting, *lightContext, *built->lightBuffer);
        }
        rts::Buffer& buffer = *built->variables;
        WriteTexture(buffer, Keys().diffuseTexture, built->textures.diffuse);
        WriteTexture(buffer, Keys().specularTexture, built->textures.specular);
        WriteTexture(buffer, Keys().normalTexture, built->textures.bump);
        const Math::Vector2f mirror{built->signU, built->signV};
        // The signs are the same for the whole mesh, as entries with other signs were put into
        // another one.
        Write(buffer, Keys().stripMirror, rts::GetTypeInfo_Math_Vector2f(), &mirror,
              sizeof(mirror));
        Write(buffer, Keys().lightmapUVMatrix, rts::GetTypeInfo_Math_Matrix4f(),
              m_shader.lightmapUVMatrix.data(), sizeof(float) * 16);
        // A copy takes the per-draw fields, so the item stored in the mesh keeps what BuildMesh
        // set.
        pm::DrawItem item = built->draw;
        item.shader = m_shader.shader;
        item.technique = m_shader.technique;
        item.materialBlock = &buffer;
        item.lightingBlock = built->lightBuffer.get();
        // Only accepted items count, so the result can be lower than the number of meshes.
        draws += m_device->SubmitDrawItem(item) ? 1 : 0;
    }
    return draws;
}

// Adds up the vertices the meshes were built with, not those of the pieces now. A chunk without
// meshes gives 0 and 0 and also returns true.
bool StripChunkMeshGrid::AppendStripChunkStats(const StripChunkMesh& mesh, std::string& text)
{
    uint32_t vertices = 0;
    for (const std::unique_ptr<StripMesh>& built : mesh.meshes)
    {
        vertices += built->vertexTotal;
    }
    // Large enough: the fixed text is 36 characters and two 32-bit numbers add at most 22.
    char line[96];
    std::snprintf(line, sizeof(line), "Strip - Num Meshes: %d, Num Vertices %d\n",
                  static_cast<int32_t>(mesh.meshes.size()), static_cast<int32_t>(vertices));
    text += line;
    return mesh.meshes.size() <= 1;
}
}  // namespace Dirt
