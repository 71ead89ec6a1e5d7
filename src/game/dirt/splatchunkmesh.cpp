/*
 * Builds and draws the ground splats of each terrain chunk as triangle meshes, one mesh covering a
 * run of consecutive entries that share a set of textures. Adding or removing an entry only marks
 * its chunk out of date; the buffers are made later, by RebuildOutOfDate, PrepareSplatChunk or the
 * draw itself. A rebuild sorts the entries by priority, groups them and gives every vertex its
 * entry's position in the mesh, the same order in which the colour, UV and centre arrays are laid
 * out. Those arrays are filled again at each draw from the parts the entries point at.
 * SetChunkGrid must run before a chunk can be fetched.
 */
#include "game/dirt/splatchunkmesh.h"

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
#include "game/dirt/heightaccessor.h"
#include "shared/renderanim/scenelighting.h"

namespace Dirt
{
namespace
{
namespace rts = RunTimeStruct;

// Scales a colour byte to 0 .. 1: 255 gives 1 and 128 gives about 0.502.
constexpr float kByteToUnit = 0.003921569f;

// The strings must match the names the splat shader declares, since WriteArray silently skips a
// variable the buffer doesn't have.
struct SplatKeys
{
    Dictionary::Key diffuseTexture = Dictionary::Instance().GetKey("diffuseTexture");
    Dictionary::Key specularTexture = Dictionary::Instance().GetKey("specularTexture");
    Dictionary::Key normalTexture = Dictionary::Instance().GetKey("normalTexture");
    Dictionary::Key textureSize = Dictionary::Instance().GetKey("textureSize");
    Dictionary::Key splatColour = Dictionary::Instance().GetKey("splatColour");
    Dictionary::Key splatUVRect = Dictionary::Instance().GetKey("splatUVRect");
    Dictionary::Key splatCenterPos = Dictionary::Instance().GetKey("splatCenterPos_UDir");
    Dictionary::Key splatXY2UV = Dictionary::Instance().GetKey("splatXY2UV");
    Dictionary::Key lightmapUVMatrix = Dictionary::Instance().GetKey("lightmapUVMatrix");
};

// The keys are looked up once, at the first call, so the dictionary isn't touched during static
// initialisation.
const SplatKeys& Keys()
{
    static const SplatKeys keys;
    return keys;
}

// Both ends of the rectangle are inclusive: x 2 .. 5 and z 7 .. 8 give 4 * 2 = 8 samples. An
// inverted rectangle counts as empty, which also keeps a negative size out of the unsigned
// product.
uint32_t SampleCount(const SampleRect& rect)
{
    if (rect.x1 < rect.x0 || rect.z1 < rect.z0)
    {
        return 0;
    }
    return static_cast<uint32_t>(rect.x1 - rect.x0 + 1) *
           static_cast<uint32_t>(rect.z1 - rect.z0 + 1);
}

// At least two samples both ways, and every sample inside the height source.
bool HasCells(const SampleRect& rect, const HeightAccessor& heights)
{
    // The comparisons are strict because a single row or column of samples has no area to
    // triangulate. The checks for negative corners come before the casts of the far corner and
    // keep WriteSamples from reading heights outside the source.
    return rect.x1 > rect.x0 && rect.z1 > rect.z0 && rect.x0 >= 0 && rect.z0 >= 0 &&
           rect.x1 < static_cast<int32_t>(heights.GetWidth()) &&
           rect.z1 < static_cast<int32_t>(heights.GetHeight());
}

// Writes `count` elements of the variable when the buffer declares at least that many.
void WriteArray(rts::Buffer& buffer, Dictionary::Key name, const rts::TypeInfo* type,
                const void* values, size_t bytes, uint32_t count)
{
    if (count == 0)
    {
        return;
    }
    // A null pointer means the shader has no such variable with room for `count` elements; the
    // write is then skipped whole, never cut short. `bytes` must be the size of `count` elements
    // of `type`, as nothing compares the two here.
    if (void* at = buffer.GetVoidPtr(rts::Ref(name, count, type)))
    {
        std::memcpy(at, values, bytes);
    }
}

void WriteTexture(rts::Buffer& buffer, Dictionary::Key name, const pm::Texture* texture)
{
    // The member holds the texture's address.
    const auto address = reinterpret_cast<std::uintptr_t>(texture);
    // A null texture is written as address zero, so it replaces whatever the member held before.
    WriteArray(buffer, name, rts::GetTypeInfo_pm_Texture(), &address, sizeof(address), 1);
}

// Position and packed normal of every sample of the entry, written at its vertex base.
void WriteSamples(uint8_t* data, int32_t stride, int32_t positionOffset, int32_t normalOffset,
                  uint32_t vertexBase, const SampleRect& rect, const TerrainGrid& grid,
                  const HeightAccessor& heights)
{
    // Vertices run row by row from z0, x fastest. WriteCellIndices computes its indices from the
    // same order, so the two must change together.
    uint32_t vertex = vertexBase;
    for (int32_t r = rect.z0; r <= rect.z1; ++r)
    {
        for (int32_t c = rect.x0; c <= rect.x1; ++c, ++vertex)
        {
            uint8_t* at = data + static_cast<size_t>(vertex) * static_cast<size_t>(stride);
            const GroundPoint ground = SampleToWorld(grid, c, r);
            const float position[3] = {ground.x, heights.GetHeightAt(c, r), ground.z};
            std::memcpy(at + positionOffset, position, sizeof(position));
            // The normal comes from the height source and not from the entry's own samples, so its
            // value doesn't depend on where the splat's rectangle ends.
            const uint32_t normal =
                pm::Util_CompressVertexDir(SampleNormal(heights, heights.GetSpacing(), c, r));
            std::memcpy(at + normalOffset, &normal, sizeof(normal));
        }
    }
}

// Two triangles a cell, split on the diagonal of the drawn surface: a cell whose column and
// row have the same parity from its lower corner to the opposite one, the others on the other
// diagonal.
void WriteCellIndices(uint16_t* out, uint32_t vertexBase, const SampleRect& rect)
{
    // Samples in a row, not cells. With x 4 .. 6 the width is 3, and the sample one row down and
    // one column in is vertexBase + 3 + 1.
    const int32_t width = rect.x1 - rect.x0 + 1;
    const auto at = [&](int32_t c, int32_t r)
    {
        // Indices are 16 bits wide, so the vertices of one mesh must all be numbered below 65536.
        return static_cast<uint16_t>(vertexBase +
                                     static_cast<uint32_t>((r - rect.z0) * width + (c - rect.x0)));
    };
    for (int32_t r = rect.z0; r < rect.z1; ++r)
    {
        for (int32_t c = rect.x0; c < rect.x1; ++c)
        {
            const uint16_t c00 = at(c, r);
            const uint16_t c10 = at(c + 1, r);
            const uint16_t c01 = at(c, r + 1);
            const uint16_t c11 = at(c + 1, r + 1);
            // The parity uses the terrain's sample coordinates, not ones counted from the
            // rectangle, so overlapping splats split a cell alike. Cell (2, 4) is even and is cut
            // from c00 to c11; cell (3, 4) is odd and is cut from c10 to c01. All four triangles
            // wind the same way.
            const std::array<uint16_t, 6> cell =
                (((c ^ r) & 1) == 0) ? std::array<uint16_t, 6>{c00, c01, c11, c00, c11, c10}
                                     : std::array<uint16_t, 6>{c00, c01, c10, c10, c01, c11};
            out = std::copy(cell.begin(), cell.end(), out);
        }
    }
}
}  // namespace

SplatMesh::SplatMesh() = default;
SplatMesh::~SplatMesh() = default;
SplatChunkMesh::SplatChunkMesh() = default;
SplatChunkMesh::~SplatChunkMesh() = default;

// The shader is looked up once, here. A null device leaves the shader null, and DrawSplatChunk
// then submits nothing.
SplatChunkMeshGrid::SplatChunkMeshGrid(pm::Device* device) : m_device(device)
{
    FindShader();
}

SplatChunkMeshGrid::~SplatChunkMeshGrid() = default;

// The single float of texture coordinate 0 holds the splat's index in its mesh, not a UV.
// BuildMesh and RefreshHeights ask the vertex set for the offsets of these elements, so no byte
// layout is repeated there.
const std::vector<pm::VertexElement>& SplatChunkMeshGrid::VertexFormat()
{
    static const std::vector<pm::VertexElement> format = {
        {pm::kElementPosition, pm::kDataFloat3, 0},
        {pm::kElementNormal, pm::kDataBytes4, 0},
        {pm::kElementTexCoord0, pm::kDataFloat1, 0}};
    return format;
}

// The size of the shader's splatColour array decides how many splats one mesh may hold. The
// default stays when there is no shader or the variable isn't found.
void SplatChunkMeshGrid::FindShader()
{
    m_shader.shader = m_device != nullptr ? m_device->GetShader(kShaderName) : nullptr;
    m_shader.maxSplats = SplatShaderVariables::kDefaultMaxSplats;
    if (m_shader.shader == nullptr)
    {
        return;
    }
    const auto* colours = m_shader.shader->GetVariables().FindVariable(Keys().splatColour);
    if (colours != nullptr && colours->count > 0)
    {
        m_shader.maxSplats = static_cast<uint32_t>(colours->count);
    }
}

// Frees every chunk mesh with its entries, even when the size is unchanged, so pointers obtained
// earlier from GetChunkMesh or AddSplatEntry are dead afterwards. Chunks are stored row by row,
// and every slot is filled, which lets the other methods skip a null check.
void SplatChunkMeshGrid::SetChunkGrid(uint32_t columns, uint32_t rows)
{
    m_columns = columns;
    m_rows = rows;
    m_chunks.clear();
    m_chunks.resize(static_cast<size_t>(columns) * rows);
    for (uint32_t row = 0; row < rows; ++row)
    {
        for (uint32_t column = 0; column < columns; ++column)
        {
            auto mesh = std::make_unique<SplatChunkMesh>();
            mesh->column = static_cast<int32_t>(column);
            mesh->row = static_cast<int32_t>(row);
            m_chunks[static_cast<size_t>(row) * columns + column] = std::move(mesh);
        }
    }
}

// Only the pointers are kept, so both objects must outlive their use here. While either is null,
// out-of-date chunks stay marked and are rebuilt once both are set. Chunks already built are not
// marked by this call.
void SplatChunkMeshGrid::SetHeightSources(const TerrainGrid* grid,
                                          const HeightFieldInterface* heights)
{
    m_grid = grid;
    m_heights = heights;
}

// Scales by the size of the bounds and adds a half, which fits bounds centred on the origin: for x
// from -512 to 512 the scale is 1/1024, so -512 gives 0 and 512 gives 1. An empty or inverted
// range uses scale 1 and avoids a division by zero. Meshes already built get the new matrix at
// their next draw, through FillArrays.
void SplatChunkMeshGrid::SetLightmapMatrix(float minX, float maxX, float minZ, float maxZ)
{
    std::array<float, 16>& m = m_shader.lightmapUVMatrix;
    m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m[0] = maxX > minX ? 1.0f / (maxX - minX) : 1.0f;
    m[5] = maxZ > minZ ? 1.0f / (maxZ - minZ) : 1.0f;
    m[8] = 0.5f;  // row 2, columns 0 and 1
    m[9] = 0.5f;
}

SplatChunkMesh* SplatChunkMeshGrid::GetChunkMesh(int32_t column, int32_t row)
{
    // Negative values are rejected before the casts, which would turn them into large unsigned
    // numbers.
    if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= m_columns ||
        static_cast<uint32_t>(row) >= m_rows)
    {
        return nullptr;
    }
    return m_chunks[static_cast<size_t>(row) * m_columns + static_cast<size_t>(column)].get();
}

const SplatChunkMesh* SplatChunkMeshGrid::GetChunkMesh(int32_t column, int32_t row) const
{
    // The cast is only there to share the range check; the other overload changes nothing.
    return const_cast<SplatChunkMeshGrid*>(this)->GetChunkMesh(column, row);
}

// The chunk owns the entry, and the returned pointer holds until RemoveSplatEntry or SetChunkGrid,
// since inserting or sorting moves only the owning pointers. The part is not copied: it must
// outlive the entry, because each draw reads it.
SplatMeshEntry* SplatChunkMeshGrid::AddSplatEntry(SplatChunkMesh& mesh, const SplatMeshPart& part,
                                                  int32_t priority, const SampleRect& samples,
                                                  const SplatTextures& textures)
{
    auto entry = std::make_unique<SplatMeshEntry>();
    entry->part = &part;
    entry->priority = priority;
    entry->samples = samples;
    entry->vertexCount = SampleCount(samples);
    // Six indices a sample is more than the cells need but simple to total. A 3 x 3 rectangle has
    // 9 samples and 54 slots, while its 4 cells fill 24; BuildMesh makes the other 30 degenerate.
    entry->indexCount = 6 * entry->vertexCount;
    entry->textures = textures;
    SplatMeshEntry* added = entry.get();
    // After the entries of a lower or equal priority: the order stays the order of arrival.
    const auto at = std::upper_bound(mesh.entries.begin(), mesh.entries.end(), priority,
                                     [](int32_t value, const std::unique_ptr<SplatMeshEntry>& e)
                                     { return value < e->priority; });
    // With priorities 1, 2, 2, 5 a new 2 goes in before the 5. The search relies on the list being
    // sorted by priority.
    mesh.entries.insert(at, std::move(entry));
    mesh.outOfDate = true;
    return added;
}

// An entry the chunk doesn't hold is left alone, though the chunk is still marked for a rebuild.
// The pointer is only compared, not read.
void SplatChunkMeshGrid::RemoveSplatEntry(SplatChunkMesh& mesh, const SplatMeshEntry* entry)
{
    mesh.outOfDate = true;
    const auto at = std::find_if(mesh.entries.begin(), mesh.entries.end(),
                                 [entry](const std::unique_ptr<SplatMeshEntry>& e)
                                 { return e.get() == entry; });
    if (at == mesh.entries.end())
    {
        return;
    }
    // The meshes point at the entries: they go with the next rebuild, and until then draw
    // nothing of the freed one.
    mesh.meshes.clear();
    // This frees the entry, so it must come after the meshes that point at it are gone.
    mesh.entries.erase(at);
}

void SplatChunkMeshGrid::RebuildOutOfDate()
{
    if (m_grid == nullptr || m_heights == nullptr)
    {
        return;
    }
    const HeightFieldInterfaceAccessor heights(m_heights);
    for (const std::unique_ptr<SplatChunkMesh>& mesh : m_chunks)
    {
        if (mesh->outOfDate)
        {
            Rebuild(*mesh, *m_grid, heights);
        }
    }
}

// Sorts, groups and builds all of a chunk's meshes anew; nothing of the old ones is reused.
void SplatChunkMeshGrid::Rebuild(SplatChunkMesh& mesh, const TerrainGrid& grid,
                                 const HeightAccessor& heights)
{
    mesh.meshes.clear();
    // The sort is stable so that entries of equal priority keep their order of arrival, and with
    // it their drawing order.
    std::stable_sort(
        mesh.entries.begin(), mesh.entries.end(),
        [](const std::unique_ptr<SplatMeshEntry>& a, const std::unique_ptr<SplatMeshEntry>& b)
        { return a->priority < b->priority; });
    std::vector<MeshEntrySize> sizes(mesh.entries.size());
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        // The last field tells whether the entry has the textures of the one before it. Only
        // neighbours are compared, as joining entries further apart would change the drawing
        // order.
        sizes[i] = {mesh.entries[i]->vertexCount, mesh.entries[i]->indexCount,
                    i > 0 && mesh.entries[i]->textures == mesh.entries[i - 1]->textures};
    }
    MeshGroupLimits limits;
    // Each splat takes one element of the shader's arrays, so a mesh with more entries than this
    // would not fit them.
    limits.maxEntries = m_shader.maxSplats;
    for (const MeshEntryGroup& group : GroupMeshEntries(sizes, limits))
    {
        auto built = std::make_unique<SplatMesh>();
        // The whole group is drawn with its first entry's textures.
        built->textures = mesh.entries[group.first]->textures;
        built->vertexTotal = group.vertexTotal;
        built->indexTotal = group.indexTotal;
        for (uint32_t i = 0; i < group.count; ++i)
        {
            built->entries.push_back(mesh.entries[group.first + i].get());
        }
        BuildMesh(*built, grid, heights);
        mesh.meshes.push_back(std::move(built));
    }
    mesh.outOfDate = false;
}

// Fills one vertex and one index buffer with the entries back to back, then prepares the draw item
// and the shader variables. Expects the entries and both totals to be set already.
void SplatChunkMeshGrid::BuildMesh(SplatMesh& mesh, const TerrainGrid& grid,
                                   const HeightAccessor& heights)
{
    pm::Texture::LockResult vertices;
    pm::Texture::LockResult indices;
    if (!OpenMeshBuffers(m_device, VertexFormat(), "Splat",
                         static_cast<uint32_t>(mesh.entries.size()), mesh.vertexTotal,
                         mesh.indexTotal, {mesh.vertexSet, mesh.indexSet, mesh.description},
                         vertices, indices))
    {
        // The variables are still null here, and DrawSplatChunk skips such a mesh.
        return;
    }
    const int32_t stride = vertices.rowPitch;
    const int32_t positionOffset = mesh.vertexSet->GetElementOffset(pm::kElementPosition, 0);
    const int32_t normalOffset = mesh.vertexSet->GetElementOffset(pm::kElementNormal, 0);
    const int32_t indexOffset = mesh.vertexSet->GetElementOffset(pm::kElementTexCoord0, 0);
    // Entries without cells write no vertices, so the clearing gives theirs a defined value.
    std::memset(vertices.data, 0, static_cast<size_t>(stride) * mesh.vertexTotal);
    auto* out = reinterpret_cast<uint16_t*>(indices.data);
    uint32_t vertexBase = 0;
    uint32_t indexBase = 0;
    for (size_t k = 0; k < mesh.entries.size(); ++k)
    {
        const SplatMeshEntry& entry = *mesh.entries[k];
        // Unused slots hold the degenerate triangle of the entry's first vertex.
        std::fill(out + indexBase, out + indexBase + entry.indexCount,
                  static_cast<uint16_t>(vertexBase));
        // An entry that fails this keeps its slots in both buffers but draws nothing, since all
        // its indices name one vertex.
        if (HasCells(entry.samples, heights))
        {
            WriteSamples(vertices.data, stride, positionOffset, normalOffset, vertexBase,
                         entry.samples, grid, heights);
            // The index counts within this mesh and must equal the entry's place in mesh.entries,
            // the order FillArrays uses.
            const float splatIndex = static_cast<float>(k);
            for (uint32_t v = 0; v < entry.vertexCount; ++v)
            {
                std::memcpy(
                    vertices.data + static_cast<size_t>(vertexBase + v) * stride + indexOffset,
                    &splatIndex, sizeof(splatIndex));
            }
            WriteCellIndices(out + indexBase, vertexBase, entry.samples);
        }
        // The bases advance by the reserved counts even for an entry without cells. After an entry
        // of 4 vertices the next starts at vertex 4 and index 24.
        vertexBase += entry.vertexCount;
        indexBase += entry.indexCount;
    }
    mesh.indexSet->Unlock();
    mesh.vertexSet->Unlock();
    mesh.draw = pm::DrawItem{};
    mesh.draw.shader = m_shader.shader;
    mesh.draw.vertices = mesh.vertexSet.get();
    mesh.draw.indices = mesh.indexSet.get();
    mesh.draw.primitiveCode = pm::kPrimitiveTriangleList;
    mesh.draw.first = 0;
    mesh.draw.count = static_cast<int32_t>(mesh.indexTotal);
    mesh.variables = std::make_unique<rts::Buffer>();
    if (m_shader.shader != nullptr)
    {
        m_shader.shader->GetVariables().SetupBuffer(pm::Shader::kPerMaterial, *mesh.variables);
    }
    FillArrays(mesh);
}

// Rewrites positions and normals in the existing vertex buffers. Splat indices and triangles
// depend only on the entries and their rectangles, whose changes need a Rebuild instead.
void SplatChunkMeshGrid::RefreshHeights(SplatChunkMesh& mesh, const TerrainGrid& grid,
                                        const HeightAccessor& heights)
{
    for (const std::unique_ptr<SplatMesh>& built : mesh.meshes)
    {
        pm::Texture::LockResult vertices;
        if (!built->vertexSet || !built->vertexSet->LockAll(vertices))
        {
            continue;
        }
        const int32_t positionOffset = built->vertexSet->GetElementOffset(pm::kElementPosition, 0);
        const int32_t normalOffset = built->vertexSet->GetElementOffset(pm::kElementNormal, 0);
        uint32_t vertexBase = 0;
        for (const SplatMeshEntry* entry : built->entries)
        {
            if (HasCells(entry->samples, heights))
            {
                WriteSamples(vertices.data, vertices.rowPitch, positionOffset, normalOffset,
                             vertexBase, entry->samples, grid, heights);
            }
            // Skipped entries must still be counted, or those after them would be written over the
            // wrong vertices.
            vertexBase += entry->vertexCount;
        }
        built->vertexSet->Unlock();
    }
}

// Takes its heights from the collision interface given here, not from the sources set by
// SetHeightSources. A rebuild already writes current heights, so the refresh is needed only for a
// chunk that is up to date.
void SplatChunkMeshGrid::PrepareSplatChunk(SplatChunkMesh& mesh, const TerrainGrid& grid,
                                           const HeightCollisionInterface& heights)
{
    const HeightAccessor_HCI accessor(&heights, grid.spacing);
    if (mesh.outOfDate)
    {
        Rebuild(mesh, grid, accessor);
        return;
    }
    RefreshHeights(mesh, grid, accessor);
}

// Copies the parts' values into the mesh's arrays, then into its shader variables. Changes to a
// part's colour or UVs therefore show without a rebuild, but changed textures don't: those were
// fixed when the mesh was grouped.
void SplatChunkMeshGrid::FillArrays(SplatMesh& mesh) const
{
    const size_t count = mesh.entries.size();
    mesh.splatColour.resize(count);
    mesh.splatUVRect.resize(count);
    mesh.splatXY2UV.resize(count);
    mesh.splatCenterPos_UDir.resize(count);
    for (size_t k = 0; k < count; ++k)
    {
        const SplatMeshPart& part = *mesh.entries[k]->part;
        const uint32_t c = part.colour;
        // The packed colour holds alpha in the top byte, then red, green and blue. 0x80FF0000
        // becomes red 1, green 0, blue 0 and alpha about 0.502.
        mesh.splatColour[k] = {static_cast<float>((c >> 16) & 0xFFu) * kByteToUnit,
                               static_cast<float>((c >> 8) & 0xFFu) * kByteToUnit,
                               static_cast<float>(c & 0xFFu) * kByteToUnit,
                               static_cast<float>(c >> 24) * kByteToUnit};
        const Math::Vector4f& uv = part.uvRect;
        // The part stores a corner and a size, the shader variable two corners: {0.25, 0.5, 0.25,
        // 0.5} becomes {0.25, 0.5, 0.5, 1}.
        mesh.splatUVRect[k] = {uv.x, uv.y, uv.x + uv.z, uv.y + uv.w};
        mesh.splatXY2UV[k] = part.xy2uv;
        mesh.splatCenterPos_UDir[k] = {part.centre.x, part.centre.y, 0.0f, 0.0f};
    }
    // Without a shader the buffer is never set up, and only the arrays above are filled.
    if (!mesh.variables || !mesh.variables->IsSetUp())
    {
        return;
    }
    rts::Buffer& buffer = *mesh.variables;
    const auto n = static_cast<uint32_t>(count);
    const rts::TypeInfo* vec4 = rts::GetTypeInfo_Math_Vector4f();
    const size_t bytes = count * sizeof(Math::Vector4f);
    WriteArray(buffer, Keys().splatColour, vec4, mesh.splatColour.data(), bytes, n);
    WriteArray(buffer, Keys().splatUVRect, vec4, mesh.splatUVRect.data(), bytes, n);
    WriteArray(buffer, Keys().splatXY2UV, vec4, mesh.splatXY2UV.data(), bytes, n);
    WriteArray(buffer, Keys().splatCenterPos, vec4, mesh.splatCenterPos_UDir.data(), bytes, n);
    WriteTexture(buffer, Keys().diffuseTexture, mesh.textures[0]);
    WriteTexture(buffer, Keys().specularTexture, mesh.textures[1]);
    WriteTexture(buffer, Keys().normalTexture, mesh.textures[2]);
    // The size needs a diffuse texture to read from; without one the variable keeps its earlier
    // value.
    if (const pm::Texture* diffuse = mesh.textures[0])
    {
        const Math::Vector2f size{static_cast<float>(diffuse->GetLevelWidth(0)),
                                  static_cast<float>(diffuse->GetLevelHeight(0))};
        WriteArray(buffer, Keys().textureSize, rts::GetTypeInfo_Math_Vector2f(), &size,
                   sizeof(size), 1);
    }
    WriteArray(buffer, Keys().lightmapUVMatrix, rts::GetTypeInfo_Math_Matrix4f(),
               m_shader.lightmapUVMatrix.data(), sizeof(float) * 16, 1);
}

// Returns how many meshes the device accepted. An out-of-date chunk is rebuilt first, even if the
// technique then proves to be missing, and gives 0 when there are no height sources to build from.
int32_t SplatChunkMeshGrid::DrawSplatChunk(SplatChunkMesh& mesh, Dictionary::Key technique,
                                           LightManager* lighting, const LitObject* lightContext)
{
    if (mesh.outOfDate)
    {
        if (m_grid == nullptr || m_heights == nullptr)
        {
            return 0;
        }
        const HeightFieldInterfaceAccessor heights(m_heights);
        Rebuild(mesh, *m_grid, heights);
    }
    if (m_device == nullptr || m_shader.shader == nullptr ||
        m_shader.shader->FindTechnique(technique) == nullptr)
    {
        return 0;
    }
    int32_t draws = 0;
    for (const std::unique_ptr<SplatMesh>& built : mesh.meshes)
    {
        if (!built->vertexSet || !built->indexSet || !built->variables)
        {
            continue;
        }
        if (lighting != nullptr && lightContext != nullptr)
        {
            // The light buffer is made at the mesh's first lit draw and reused after that; a
            // rebuild drops it along with the mesh.
            if (built->lightBuffer == nullptr)
            {
                built->lightBuffer = std::make_unique<rts::Buffer>();
                built->lightBuffer->Setup(SharedLightLayout(*lighting));
            }
            ApplyLightToShaderBuffer(*lighting, *lightContext, *built->lightBuffer);
        }
        FillArrays(*built);
        // The draw works on a copy, so the technique and blocks of one pass don't stay in the
        // stored item.
        pm::DrawItem item = built->draw;
        item.technique = technique;
        item.materialBlock = built->variables.get();
        item.lightingBlock = built->lightBuffer.get();
        draws += m_device->SubmitDrawItem(item) ? 1 : 0;
    }
    return draws;
}

// Appends one line to the text and returns true when the chunk needs at most one mesh, so false
// shows that its splats were split over several. The vertices counted include those of entries
// that draw nothing.
bool SplatChunkMeshGrid::AppendSplatChunkStats(const SplatChunkMesh& mesh, std::string& text)
{
    uint32_t vertices = 0;
    for (const std::unique_ptr<SplatMesh>& built : mesh.meshes)
    {
        vertices += built->vertexTotal;
    }
    char line[96];
    std::snprintf(line, sizeof(line), "Splat - Num Meshes: %d, Num Vertices %d\n",
                  static_cast<int32_t>(mesh.meshes.size()), static_cast<int32_t>(vertices));
    text += line;
    return mesh.meshes.size() <= 1;
}
}  // namespace Dirt
