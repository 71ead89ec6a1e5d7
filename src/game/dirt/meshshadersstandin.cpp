// The ground shader's layer settings while its drawing code is not in the tree (the build adds
// this file only then): the layers and flags are kept and counted, nothing is drawn.
#include "game/dirt/meshshaders.h"

namespace Dirt
{
void MeshShaderGeometry::SetLayers(const std::array<const pm::Texture*, kMaxTileLayers>& textures,
                                   uint32_t layerCount)
{
    m_layers = textures;
    m_layerCount = layerCount < kMaxTileLayers ? layerCount : kMaxTileLayers;
}

void MeshShaderGeometry::SetLayerActive(uint32_t layer, bool active)
{
    if (layer >= kMaxTileLayers)
    {
        return;
    }
    m_active[layer] = active;
    m_activeCount = 0;
    for (uint32_t i = 0; i < m_layerCount; ++i)
    {
        m_activeCount += m_active[i] ? 1u : 0u;
    }
}

void MeshShaderGeometry::SetMasks(const pm::Texture* mask0, const pm::Texture* mask1)
{
    m_mask0 = mask0;
    m_mask1 = mask1;
}

bool MeshShaderGeometry::Draw(pm::Device& /*device*/, TerrainChunkMesh& /*mesh*/,
                              LightManager* /*lighting*/, const LitObject* /*lightContext*/)
{
    return false;
}
}  // namespace Dirt
