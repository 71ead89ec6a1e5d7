/*
 * Draws terrain chunk meshes with the geometry, depth, water and overlay shaders. Each Draw takes
 * the mesh's variable buffer for its shader from PrepareBuffer, writes its values into it by name
 * key, and ends in Submit, which updates the mesh's light buffer and sends the draw item to the
 * device. The buffers belong to the mesh and are reused from draw to draw, so a value stays until
 * it is overwritten. A variable the shader's layout lacks is skipped, while a missing shader or
 * vertex set makes Draw answer false.
 */
#include "game/dirt/meshshaders.h"

#include <array>
#include <cstring>
#include <memory>

#include "engine/prismel/device.h"
#include "engine/prismel/shader.h"
#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"
#include "game/dirt/chunkmesh.h"
#include "game/dirt/waterreflectioninterface.h"
#include "shared/renderanim/scenelighting.h"

namespace Dirt
{
namespace
{
namespace rts = RunTimeStruct;

// Identity reads the same by rows and by columns, so the shader's matrix order does not matter
// here.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Dictionary::Key Key(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

// The keys of the variables the terrain shaders take, looked up once: the draws run for every
// chunk of every pass.
struct VariableKeys
{
    Dictionary::Key world = Key("World");
    // The position in the array is the number in the name. The eight names must match
    // kMaxTileLayers: a smaller constant would not compile, and a larger one would leave default
    // keys at the end.
    std::array<Dictionary::Key, kMaxTileLayers> layerTextures = {
        Key("layerTexture0"), Key("layerTexture1"), Key("layerTexture2"), Key("layerTexture3"),
        Key("layerTexture4"), Key("layerTexture5"), Key("layerTexture6"), Key("layerTexture7")};
    Dictionary::Key maskTexture0 = Key("maskTexture0");
    Dictionary::Key maskTexture1 = Key("maskTexture1");
    Dictionary::Key numActiveLayers = Key("numActiveLayers");
    Dictionary::Key layerActive = Key("layerActive");
    Dictionary::Key mask0Select = Key("mask0Select");
    Dictionary::Key mask1Select = Key("mask1Select");
    Dictionary::Key waterReflectionMode = Key("WaterReflectionMode");
    Dictionary::Key waterAspectRatio = Key("WaterAspectRatio");
    Dictionary::Key waterColourWindScale = Key("WaterColourWindScale");
    Dictionary::Key waterReflectionTexture = Key("WaterReflectionTexture");
    Dictionary::Key waterReflectionNormalMap = Key("WaterReflection_NormalMap");
    Dictionary::Key waterReflectionColourWindTexture = Key("WaterReflection_ColourWindTexture");
    Dictionary::Key waterReflectionFoamMap = Key("WaterReflection_FoamMap");
    Dictionary::Key waterReflectionSurfaceOffset = Key("WaterReflection_SurfaceOffset");
    Dictionary::Key waterReflectionWindDirection = Key("WaterReflection_WindDirection");
    Dictionary::Key waterReflectionSurfaceBumpiness = Key("WaterReflection_SurfaceBumpiness");
    Dictionary::Key waterReflectionScreenScaleOffset = Key("WaterReflection_ScreenScaleOffset");
    Dictionary::Key overlayWorld = Key("world");
    Dictionary::Key diffuseTexture = Key("diffuseTexture");
    Dictionary::Key diffuseOffsetScale = Key("diffuseOffsetScale");
};

const VariableKeys& Keys()
{
    // Built on the first call, so the dictionary is first asked when something is drawn and not
    // during static initialisation.
    static const VariableKeys keys;
    return keys;
}

// The storage of `count` elements of the variable in the buffer; null (the variable skipped)
// when the buffer's layout has no such member.
void* Find(rts::Buffer& buffer, Dictionary::Key name, const rts::TypeInfo* type, uint32_t count = 1)
{
    return buffer.GetVoidPtr(rts::Ref(name, count, type));
}

// `count` is the number of array elements used for the lookup, `floats` the total number of floats
// copied. They must agree: eight Vector4f elements need count 8 and floats 32, and nothing here
// checks it.
void WriteFloats(rts::Buffer& buffer, Dictionary::Key name, const rts::TypeInfo* type,
                 const void* values, size_t floats, uint32_t count = 1)
{
    if (void* at = Find(buffer, name, type, count))
    {
        std::memcpy(at, values, floats * sizeof(float));
    }
}

// Components 0 to 3 are x, y, z and w; anything above 3 also lands in w, so callers mask the index
// first.
void SetComponent(Math::Vector4f& v, uint32_t component, float value)
{
    switch (component)
    {
        case 0:
            v.x = value;
            break;
        case 1:
            v.y = value;
            break;
        case 2:
            v.z = value;
            break;
        default:
            v.w = value;
            break;
    }
}

// Stores the pointer itself, not the texture's contents. Null is written too, which clears a
// texture left in the buffer by an earlier draw.
void WriteTexture(rts::Buffer& buffer, Dictionary::Key name, const pm::Texture* texture)
{
    if (void* at = Find(buffer, name, rts::GetTypeInfo_pm_Texture()))
    {
        std::memcpy(at, &texture, sizeof(texture));  // the member holds one pointer
    }
}

void WriteInt(rts::Buffer& buffer, Dictionary::Key name, int32_t value)
{
    if (void* at = Find(buffer, name, rts::GetTypeInfo_int()))
    {
        std::memcpy(at, &value, sizeof(value));
    }
}

void WriteBool(rts::Buffer& buffer, Dictionary::Key name, bool value)
{
    if (void* at = Find(buffer, name, rts::GetTypeInfo_bool()))
    {
        *static_cast<bool*>(at) = value;
    }
}

// The mesh's variable buffer of the shader, laid out by the shader's variables (every terrain
// variable is a material variable); null when the device has no such shader.
rts::Buffer* PrepareBuffer(TerrainChunkMesh& mesh, TerrainShaderKind kind)
{
    // The shader kind indexes both the draw jobs and the variable buffers, so each kind has its
    // own buffer in the mesh.
    const auto index = static_cast<size_t>(kind);
    const pm::Shader* shader = mesh.drawJobs[index].shader;
    if (shader == nullptr)
    {
        return nullptr;
    }
    std::unique_ptr<rts::Buffer>& buffer = mesh.variableBuffers[index];
    if (buffer == nullptr)
    {
        buffer = std::make_unique<rts::Buffer>();
    }
    // The layout is made once per mesh and kind; later draws find the buffer set up and only
    // overwrite values.
    if (!buffer->IsSetUp())
    {
        shader->GetVariables().SetupBuffer(pm::Shader::kPerMaterial, *buffer);
    }
    return buffer.get();
}

void WriteIdentityWorld(rts::Buffer& buffer)
{
    WriteFloats(buffer, Keys().world, rts::GetTypeInfo_Math_Matrix4f(), kIdentity, 16);
}

// The first enabled light into the mesh's light buffer (when a lighting and a context are
// given), then the mesh's draw job of the shader with the given variables.
bool Submit(pm::Device& device, TerrainChunkMesh& mesh, TerrainShaderKind kind,
            const rts::Buffer& variables, LightManager* lighting, const LitObject* lightContext)
{
    // Tested before the light work, which would be wasted on a mesh without vertices.
    if (mesh.vertexSet == nullptr)
    {
        return false;
    }
    if (lighting != nullptr && lightContext != nullptr)
    {
        if (mesh.lightBuffer == nullptr)
        {
            mesh.lightBuffer = std::make_unique<rts::Buffer>();
        }
        if (!mesh.lightBuffer->IsSetUp())
        {
            // The light buffer takes its layout from the lighting, not from the shader, so one
            // buffer serves all shader kinds of the mesh.
            mesh.lightBuffer->Setup(SharedLightLayout(*lighting));
        }
        ApplyLightToShaderBuffer(*lighting, *lightContext, *mesh.lightBuffer);
    }
    // Works on a copy, so the block pointers of this draw are not left in the mesh's stored job.
    pm::DrawItem item = mesh.drawJobs[static_cast<size_t>(kind)];
    item.materialBlock = &variables;
    // Depends on the buffer and not on this call's arguments: a light buffer set up by an earlier
    // draw is passed on even when no lighting is given now.
    item.lightingBlock = mesh.lightBuffer != nullptr && mesh.lightBuffer->IsSetUp()
                             ? mesh.lightBuffer.get()
                             : nullptr;
    return device.SubmitDrawItem(item);
}
}  // namespace

// For shaders whose other variables are already written; the world matrix must be in the buffer
// before Submit hands it over.
bool TerrainBaseShader::DrawWithIdentityWorld(pm::Device& device, TerrainChunkMesh& mesh,
                                              TerrainShaderKind kind, rts::Buffer& variables,
                                              LightManager* lighting, const LitObject* lightContext)
{
    WriteIdentityWorld(variables);
    return Submit(device, mesh, kind, variables, lighting, lightContext);
}

void MeshShaderGeometry::SetLayers(const std::array<const pm::Texture*, kMaxTileLayers>& textures,
                                   uint32_t layerCount)
{
    m_layerTextures = textures;
    // The count is clamped because the loops over m_layerCount index arrays of kMaxTileLayers
    // entries.
    m_layerCount = layerCount < kMaxTileLayers ? layerCount : kMaxTileLayers;
}

// A layer beyond the arrays is ignored. A flag at or above the current layer count is stored, but
// has no effect until SetLayers raises the count.
void MeshShaderGeometry::SetLayerActive(uint32_t layer, bool active)
{
    if (layer < kMaxTileLayers)
    {
        m_active[layer] = active;
    }
}

uint32_t MeshShaderGeometry::GetActiveCount() const
{
    uint32_t count = 0;
    // Stops at the layer count, so it agrees with the number of layers Draw activates.
    for (uint32_t layer = 0; layer < m_layerCount; ++layer)
    {
        count += m_active[layer] ? 1u : 0u;
    }
    return count;
}

void MeshShaderGeometry::SetMasks(const pm::Texture* mask0, const pm::Texture* mask1)
{
    m_mask0 = mask0;
    m_mask1 = mask1;
}

// Gives each active layer one row, numbered by its place among the active layers, with a 1 in the
// component of its mask channel. With layers 0, 2 and 5 active, mask0[0].x, mask0[1].z and
// mask1[2].y become 1 and the result is 3.
uint32_t MeshShaderGeometry::BuildMaskSelects(const std::array<bool, kMaxTileLayers>& active,
                                              std::array<Math::Vector4f, kMaxTileLayers>& mask0,
                                              std::array<Math::Vector4f, kMaxTileLayers>& mask1)
{
    // Draw passes uninitialised arrays, and rows without an active layer are not written below, so
    // both must be cleared here.
    mask0.fill(Math::Vector4f{});
    mask1.fill(Math::Vector4f{});
    uint32_t count = 0;
    for (uint32_t layer = 0; layer < kMaxTileLayers; ++layer)
    {
        if (!active[layer])
        {
            continue;
        }
        // Layers 0 to 3 use the first mask and 4 to 7 the second. The low two bits pick the
        // channel: layer 5 gives 5 & 3 = 1, which is y.
        std::array<Math::Vector4f, kMaxTileLayers>& rows = layer < 4 ? mask0 : mask1;
        // Both masks share the row number, so for a given row only one of them holds a 1.
        SetComponent(rows[count], layer & 3u, 1.0f);
        ++count;
    }
    return count;
}

bool MeshShaderGeometry::Draw(pm::Device& device, TerrainChunkMesh& mesh, LightManager* lighting,
                              const LitObject* lightContext)
{
    rts::Buffer* buffer = PrepareBuffer(mesh, TerrainShaderKind::kGeometry);
    if (buffer == nullptr)
    {
        return false;
    }
    WriteIdentityWorld(*buffer);
    // Flags at or above the layer count stay false here, so a flag set for a layer that does not
    // exist draws nothing.
    std::array<bool, kMaxTileLayers> active{};
    for (uint32_t layer = 0; layer < m_layerCount; ++layer)
    {
        active[layer] = m_active[layer];
    }
    std::array<Math::Vector4f, kMaxTileLayers> mask0;
    std::array<Math::Vector4f, kMaxTileLayers> mask1;
    const uint32_t activeCount = BuildMaskSelects(active, mask0, mask1);
    // The active layers' textures first, in layer order, then none.
    std::array<const pm::Texture*, kMaxTileLayers> textureRefs{};
    std::array<int32_t, kMaxTileLayers> activeFlags{};
    // Textures are packed while the flags keep their layer index. With layers 0, 2 and 5 active,
    // the textures go to slots 0, 1 and 2 and the flags to 0, 2 and 5. The slots follow the same
    // order as the rows of BuildMaskSelects, so slot i and row i describe the same layer.
    uint32_t next = 0;
    for (uint32_t layer = 0; layer < kMaxTileLayers; ++layer)
    {
        if (active[layer])
        {
            textureRefs[next++] = m_layerTextures[layer];
            activeFlags[layer] = 1;
        }
    }
    // Writes every slot, including the null ones, since the reused buffer may still hold textures
    // from a draw with more active layers.
    for (uint32_t i = 0; i < kMaxTileLayers; ++i)
    {
        WriteTexture(*buffer, Keys().layerTextures[i], textureRefs[i]);
    }
    WriteTexture(*buffer, Keys().maskTexture0, m_mask0);
    WriteTexture(*buffer, Keys().maskTexture1, m_mask1);
    WriteInt(*buffer, Keys().numActiveLayers, static_cast<int32_t>(activeCount));
    // The lookup needs the element count, because the variable is an array and the copy fills all
    // of it.
    if (void* at = Find(*buffer, Keys().layerActive, rts::GetTypeInfo_int(), kMaxTileLayers))
    {
        std::memcpy(at, activeFlags.data(), sizeof(activeFlags));
    }
    // The rows are copied as one run of floats, which is right only if Vector4f has no padding.
    static_assert(sizeof(Math::Vector4f) == 4 * sizeof(float));
    WriteFloats(*buffer, Keys().mask0Select, rts::GetTypeInfo_Math_Vector4f(), mask0.data(),
                4 * kMaxTileLayers, kMaxTileLayers);
    WriteFloats(*buffer, Keys().mask1Select, rts::GetTypeInfo_Math_Vector4f(), mask1.data(),
                4 * kMaxTileLayers, kMaxTileLayers);
    return Submit(device, mesh, TerrainShaderKind::kGeometry, *buffer, lighting, lightContext);
}

bool MeshShaderDepth::Draw(pm::Device& device, TerrainChunkMesh& mesh, LightManager* lighting,
                           const LitObject* lightContext)
{
    // Takes no variables of its own; the world matrix is all that is written before the draw is
    // submitted.
    rts::Buffer* buffer = PrepareBuffer(mesh, TerrainShaderKind::kDepthOnly);
    return buffer != nullptr && DrawWithIdentityWorld(device, mesh, TerrainShaderKind::kDepthOnly,
                                                      *buffer, lighting, lightContext);
}

bool MeshShaderWater::Draw(pm::Device& device, TerrainChunkMesh& mesh, LightManager* lighting,
                           const LitObject* lightContext)
{
    rts::Buffer* buffer = PrepareBuffer(mesh, TerrainShaderKind::kWater);
    if (buffer == nullptr)
    {
        return false;
    }
    const WaterReflectionInterface& water = *m_water;
    // The shader gets a flag, not the mode number: only mode 1 turns it on.
    WriteBool(*buffer, Keys().waterReflectionMode, water.GetReflectionMode() == 1);
    // The float counts here and below must match what each getter points to, as the copy trusts
    // them.
    WriteFloats(*buffer, Keys().waterAspectRatio, rts::GetTypeInfo_Math_Vector2f(),
                water.GetAspectRatio(), 2);
    WriteFloats(*buffer, Keys().waterColourWindScale, rts::GetTypeInfo_Math_Vector2f(),
                water.GetColourWindScale(), 2);
    WriteTexture(*buffer, Keys().waterReflectionTexture, water.GetReflectionTexture());
    WriteTexture(*buffer, Keys().waterReflectionNormalMap, water.GetNormalMap());
    WriteTexture(*buffer, Keys().waterReflectionColourWindTexture, water.GetColourWindTexture());
    WriteTexture(*buffer, Keys().waterReflectionFoamMap, water.GetFoamTexture());
    WriteFloats(*buffer, Keys().waterReflectionSurfaceOffset, rts::GetTypeInfo_Math_Vector4f(),
                water.GetSurfaceOffset(), 4);
    WriteFloats(*buffer, Keys().waterReflectionWindDirection, rts::GetTypeInfo_Math_Vector2f(),
                water.GetWindDirection(), 2);
    // Returned by value, so it needs a local whose address can be passed on.
    const float bumpiness = water.GetSurfaceBumpiness();
    WriteFloats(*buffer, Keys().waterReflectionSurfaceBumpiness, rts::GetTypeInfo_float(),
                &bumpiness, 1);
    // Lent to the getter as working space; what gets copied is the four floats at the pointer it
    // returns.
    float screenScaleOffset[4];
    WriteFloats(*buffer, Keys().waterReflectionScreenScaleOffset, rts::GetTypeInfo_Math_Vector4f(),
                water.GetScreenScaleOffset(screenScaleOffset), 4);
    return DrawWithIdentityWorld(device, mesh, TerrainShaderKind::kWater, *buffer, lighting,
                                 lightContext);
}

bool MeshShaderOverlay::Draw(pm::Device& device, TerrainChunkMesh& mesh, LightManager* lighting,
                             const LitObject* lightContext)
{
    rts::Buffer* buffer = PrepareBuffer(mesh, TerrainShaderKind::kOverlay);
    if (buffer == nullptr)
    {
        return false;
    }
    // The overlay's own world matrix is "world" (lower case).
    WriteFloats(*buffer, Keys().overlayWorld, rts::GetTypeInfo_Math_Matrix4f(), kIdentity, 16);
    WriteTexture(*buffer, Keys().diffuseTexture, m_texture);
    // All four floats go in one copy, so the member must hold them in the order the shader reads
    // them.
    WriteFloats(*buffer, Keys().diffuseOffsetScale, rts::GetTypeInfo_Math_Vector4f(),
                &m_offsetScale, 4);
    // This also writes "World", which is skipped if the overlay shader's layout has no such
    // variable.
    return DrawWithIdentityWorld(device, mesh, TerrainShaderKind::kOverlay, *buffer, lighting,
                                 lightContext);
}
}  // namespace Dirt
