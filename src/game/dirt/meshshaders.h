#pragma once

// The shaders the terrain draws its chunk meshes with: the tile-layer ground shader
// ("terrain_tileongeometry": up to eight layer textures blended by two masks), the depth-only
// shader ("terrainDepthOnly"), the water shader ("terrainwater", its values from the water
// reflection manager) and the overlay shader ("terrainoverlay"). Each draws one chunk mesh
// through pm::Device; a shader the device does not have draws nothing and answers false.
// Main thread.

#include <array>
#include <cstdint>

#include "engine/math/vector.h"

struct LitObject;
class LightManager;
class WaterReflectionInterface;

namespace pm
{
class Device;
class Texture;
}  // namespace pm

namespace RunTimeStruct
{
class Buffer;
}

namespace Dirt
{
struct TerrainChunkMesh;
enum class TerrainShaderKind : int32_t;

constexpr uint32_t kMaxTileLayers = 8;

// What every terrain shader does before it submits a mesh: the world matrix (identity) and,
// with a lighting and a light context, the first enabled light into the mesh's light buffer.
class TerrainBaseShader
{
public:
    virtual ~TerrainBaseShader() = default;
    virtual bool Draw(pm::Device& device, TerrainChunkMesh& mesh, LightManager* lighting,
                      const LitObject* lightContext) = 0;

protected:
    // "World" = identity into the variables, then the mesh's draw job of the shader (with the
    // first enabled light when a lighting and a context are given).
    static bool DrawWithIdentityWorld(pm::Device& device, TerrainChunkMesh& mesh,
                                      TerrainShaderKind kind, RunTimeStruct::Buffer& variables,
                                      LightManager* lighting, const LitObject* lightContext);
};

class MeshShaderGeometry final : public TerrainBaseShader
{
public:
    // The layer textures (null: none) and which of them are active for the next draw; the
    // tile compositor sets them for each chunk.
    void SetLayers(const std::array<const pm::Texture*, kMaxTileLayers>& textures,
                   uint32_t layerCount);
    void SetLayerActive(uint32_t layer, bool active);
    void SetMasks(const pm::Texture* mask0, const pm::Texture* mask1);
    // The active layers among those set.
    uint32_t GetActiveCount() const;

    // "mask0Select" and "mask1Select": for each active layer in order, the row picks the
    // mask channel that weighs it (layers 0 to 3 in mask 0, 4 to 7 in mask 1); inactive
    // layers and the rows past the active count are zero. The active count out.
    static uint32_t BuildMaskSelects(const std::array<bool, kMaxTileLayers>& active,
                                     std::array<Math::Vector4f, kMaxTileLayers>& mask0,
                                     std::array<Math::Vector4f, kMaxTileLayers>& mask1);

    bool Draw(pm::Device& device, TerrainChunkMesh& mesh, LightManager* lighting,
              const LitObject* lightContext) override;

private:
    std::array<const pm::Texture*, kMaxTileLayers> m_layerTextures{};
    std::array<bool, kMaxTileLayers> m_active{};
    const pm::Texture* m_mask0 = nullptr;
    const pm::Texture* m_mask1 = nullptr;
    uint32_t m_layerCount = 0;
};

class MeshShaderDepth final : public TerrainBaseShader
{
public:
    bool Draw(pm::Device& device, TerrainChunkMesh& mesh, LightManager* lighting,
              const LitObject* lightContext) override;
};

class MeshShaderWater final : public TerrainBaseShader
{
public:
    explicit MeshShaderWater(const WaterReflectionInterface& water) : m_water(&water) {}
    // The twelve water variables from the manager, then the draw.
    bool Draw(pm::Device& device, TerrainChunkMesh& mesh, LightManager* lighting,
              const LitObject* lightContext) override;

private:
    const WaterReflectionInterface* m_water;
};

class MeshShaderOverlay final : public TerrainBaseShader
{
public:
    void SetTexture(const pm::Texture* texture) { m_texture = texture; }
    // "diffuseOffsetScale": (-x0, -z0, 1 / (x1 - x0), 1 / (z1 - z0)) of the chunk's rectangle.
    void SetOffsetScale(const Math::Vector4f& offsetScale) { m_offsetScale = offsetScale; }
    bool Draw(pm::Device& device, TerrainChunkMesh& mesh, LightManager* lighting,
              const LitObject* lightContext) override;

private:
    const pm::Texture* m_texture = nullptr;
    Math::Vector4f m_offsetScale{0.0f, 0.0f, 1.0f, 1.0f};
};
}  // namespace Dirt
