#include "game/dirt/meshshaders.h"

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

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Dictionary::Key Key(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

// The storage of `count` elements of the variable in the buffer; null (the variable skipped)
// when the buffer's layout has no such member.
void* Find(rts::Buffer& buffer, const char* name, const rts::TypeInfo* type, uint32_t count = 1)
{
    return buffer.GetVoidPtr(rts::Ref(Key(name), count, type));
}

void WriteFloats(rts::Buffer& buffer, const char* name, const rts::TypeInfo* type,
                 const void* values, size_t floats, uint32_t count = 1)
{
    if (void* at = Find(buffer, name, type, count))
    {
        std::memcpy(at, values, floats * sizeof(float));
    }
}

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

void WriteTexture(rts::Buffer& buffer, const char* name, const pm::Texture* texture)
{
    if (void* at = Find(buffer, name, rts::GetTypeInfo_pm_Texture()))
    {
        std::memcpy(at, &texture, sizeof(texture));  // the member holds one pointer
    }
}

void WriteInt(rts::Buffer& buffer, const char* name, int32_t value)
{
    if (void* at = Find(buffer, name, rts::GetTypeInfo_int()))
    {
        std::memcpy(at, &value, sizeof(value));
    }
}

void WriteBool(rts::Buffer& buffer, const char* name, bool value)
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
    if (!buffer->IsSetUp())
    {
        shader->GetVariables().SetupBuffer(pm::Shader::kPerMaterial, *buffer);
    }
    return buffer.get();
}

void WriteIdentityWorld(rts::Buffer& buffer)
{
    WriteFloats(buffer, "World", rts::GetTypeInfo_Math_Matrix4f(), kIdentity, 16);
}

// The first enabled light into the mesh's light buffer (when a lighting and a context are
// given), then the mesh's draw job of the shader with the given variables.
bool Submit(pm::Device& device, TerrainChunkMesh& mesh, TerrainShaderKind kind,
            const rts::Buffer& variables, LightManager* lighting, const LitObject* lightContext)
{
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
            mesh.lightBuffer->Setup(SharedLightLayout(*lighting));
        }
        ApplyLightToShaderBuffer(*lighting, *lightContext, *mesh.lightBuffer);
    }
    pm::DrawItem item = mesh.drawJobs[static_cast<size_t>(kind)];
    item.materialBlock = &variables;
    item.lightingBlock = mesh.lightBuffer != nullptr && mesh.lightBuffer->IsSetUp()
                             ? mesh.lightBuffer.get()
                             : nullptr;
    return device.SubmitDrawItem(item);
}
}  // namespace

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
    m_layerCount = layerCount < kMaxTileLayers ? layerCount : kMaxTileLayers;
}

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

uint32_t MeshShaderGeometry::BuildMaskSelects(const std::array<bool, kMaxTileLayers>& active,
                                              std::array<Math::Vector4f, kMaxTileLayers>& mask0,
                                              std::array<Math::Vector4f, kMaxTileLayers>& mask1)
{
    mask0.fill(Math::Vector4f{});
    mask1.fill(Math::Vector4f{});
    uint32_t count = 0;
    for (uint32_t layer = 0; layer < kMaxTileLayers; ++layer)
    {
        if (!active[layer])
        {
            continue;
        }
        std::array<Math::Vector4f, kMaxTileLayers>& rows = layer < 4 ? mask0 : mask1;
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
    uint32_t next = 0;
    for (uint32_t layer = 0; layer < kMaxTileLayers; ++layer)
    {
        if (active[layer])
        {
            textureRefs[next++] = m_layerTextures[layer];
            activeFlags[layer] = 1;
        }
    }
    static const char* const kLayerNames[kMaxTileLayers] = {
        "layerTexture0", "layerTexture1", "layerTexture2", "layerTexture3",
        "layerTexture4", "layerTexture5", "layerTexture6", "layerTexture7"};
    for (uint32_t i = 0; i < kMaxTileLayers; ++i)
    {
        WriteTexture(*buffer, kLayerNames[i], textureRefs[i]);
    }
    WriteTexture(*buffer, "maskTexture0", m_mask0);
    WriteTexture(*buffer, "maskTexture1", m_mask1);
    WriteInt(*buffer, "numActiveLayers", static_cast<int32_t>(activeCount));
    if (void* at = Find(*buffer, "layerActive", rts::GetTypeInfo_int(), kMaxTileLayers))
    {
        std::memcpy(at, activeFlags.data(), sizeof(activeFlags));
    }
    static_assert(sizeof(Math::Vector4f) == 4 * sizeof(float));
    WriteFloats(*buffer, "mask0Select", rts::GetTypeInfo_Math_Vector4f(), mask0.data(),
                4 * kMaxTileLayers, kMaxTileLayers);
    WriteFloats(*buffer, "mask1Select", rts::GetTypeInfo_Math_Vector4f(), mask1.data(),
                4 * kMaxTileLayers, kMaxTileLayers);
    return Submit(device, mesh, TerrainShaderKind::kGeometry, *buffer, lighting, lightContext);
}

bool MeshShaderDepth::Draw(pm::Device& device, TerrainChunkMesh& mesh, LightManager* lighting,
                           const LitObject* lightContext)
{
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
    WriteBool(*buffer, "WaterReflectionMode", water.GetReflectionMode() == 1);
    WriteFloats(*buffer, "WaterAspectRatio", rts::GetTypeInfo_Math_Vector2f(),
                water.GetAspectRatio(), 2);
    WriteFloats(*buffer, "WaterColourWindScale", rts::GetTypeInfo_Math_Vector2f(),
                water.GetColourWindScale(), 2);
    WriteTexture(*buffer, "WaterReflectionTexture", water.GetReflectionTexture());
    WriteTexture(*buffer, "WaterReflection_NormalMap", water.GetNormalMap());
    WriteTexture(*buffer, "WaterReflection_ColourWindTexture", water.GetColourWindTexture());
    WriteTexture(*buffer, "WaterReflection_FoamMap", water.GetFoamTexture());
    WriteFloats(*buffer, "WaterReflection_SurfaceOffset", rts::GetTypeInfo_Math_Vector4f(),
                water.GetSurfaceOffset(), 4);
    WriteFloats(*buffer, "WaterReflection_WindDirection", rts::GetTypeInfo_Math_Vector2f(),
                water.GetWindDirection(), 2);
    const float bumpiness = water.GetSurfaceBumpiness();
    WriteFloats(*buffer, "WaterReflection_SurfaceBumpiness", rts::GetTypeInfo_float(), &bumpiness,
                1);
    float screenScaleOffset[4];
    WriteFloats(*buffer, "WaterReflection_ScreenScaleOffset", rts::GetTypeInfo_Math_Vector4f(),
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
    WriteFloats(*buffer, "world", rts::GetTypeInfo_Math_Matrix4f(), kIdentity, 16);
    WriteTexture(*buffer, "diffuseTexture", m_texture);
    WriteFloats(*buffer, "diffuseOffsetScale", rts::GetTypeInfo_Math_Vector4f(), &m_offsetScale, 4);
    return DrawWithIdentityWorld(device, mesh, TerrainShaderKind::kOverlay, *buffer, lighting,
                                 lightContext);
}
}  // namespace Dirt
