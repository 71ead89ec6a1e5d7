#pragma once

// The drawing side of the terrain as the terrain object reaches it. The simulation's terrain
// does not link the renderer: the presentation makes the render state (terrainrenderstate.h)
// over the terrain and the presentation's height mirror and attaches it
// (Terrain::AttachRenderState). The terrain's presentation slots forward to it; without one
// they answer null, nothing or the values of an empty view. Main thread only, between the
// simulation's steps.

#include <cstdint>
#include <vector>

#include "engine/math/shapes.h"
#include "game/dirt/terrainvis.h"

class TerrainGrassInterface;

namespace Dirt
{
class GrassChunkWriter;

class TerrainRenderStateInterface
{
public:
    virtual ~TerrainRenderStateInterface() = default;

    // The per-frame update: the one-time level steps, the terrain bounds from the chunk
    // meshes, the composite's update, the dirty meshes of the height mirror's patches and the
    // chunks' light contexts. Called by the presentation once per frame between passes.
    virtual void Update() = 0;

    // The sub-objects the drawing owns.
    virtual TerrainOverlayInterface* GetOverlay() const = 0;
    virtual TileCompositorInterface* GetTiles() const = 0;
    virtual SplatCompositorInterface* GetSplats() const = 0;
    virtual StripCompositorInterface* GetStrips() const = 0;
    // The grass manager while grass is drawn, and the writer of the grass chunks the save
    // uses then; null when the drawing has no grass (the chunks read are written back).
    virtual TerrainGrassInterface* GetGrass() const { return nullptr; }
    virtual const GrassChunkWriter* GetGrassWriter() const { return nullptr; }

    // The terrain's presentation slots, as TerrainVis describes them.
    // Each splat waiting to become visible is shown once the predicate sees it.
    virtual void RevealPendingSplats(const TerrainVis::VisibilityInterface& /*visibility*/) {}
    virtual void UpdatePassVisibility(const Math::Camera& camera, int32_t parameter,
                                      int32_t pass) = 0;
    virtual float GetLowestVisibleHeight(const Math::Frustum& frustum,
                                         const TerrainFogReference* const* fog) const = 0;
    virtual float GatherVisibleWater(const Math::Camera& camera, int32_t parameter, int32_t pass,
                                     std::vector<Math::Spheref>& spheres, Math::AABBf& box) = 0;
    virtual void CollectTextureUse(std::vector<uint32_t>& ids) const = 0;
    virtual void Render(const Math::Camera& camera, const TerrainViewport& viewport,
                        const TerrainLightList& lights, int32_t pass, bool morePasses) = 0;
    virtual void RenderWater(const Math::Camera& camera, int32_t parameter, int32_t pass) = 0;
};
}  // namespace Dirt
