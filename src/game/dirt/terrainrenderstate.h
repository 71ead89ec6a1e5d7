#pragma once

// The terrain's drawing, made by the presentation over the loaded terrain and its height
// mirror and attached to the terrain (Terrain::AttachRenderState): the overlay, the drawing
// chunk records with their quadtree and meshes (heights from the mirror), the ground-texture
// compositor loaded from the terrain texture object's chunks, the water textures, the chunk
// renderer and the statistics. The mirror's patches mark and rebuild the chunks they touch at
// the next Update. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/shapes.h"
#include "game/dirt/terraingrid.h"
#include "game/dirt/terrainrenderstateinterface.h"

namespace pm
{
class Device;
}

namespace Dirt
{
class DeviceWaterTextureSource;
class GrassManager;
class HeightMirror;
class OverlayTexture;
class RenderChunkManager;
class Terrain;
class TerrainChunkRenderer;
struct TerrainPassView;

namespace TT
{
class RenderComposite;
}

class TerrainRenderState final : public TerrainRenderStateInterface
{
public:
    // Over the terrain (after FinishLoad) and the mirror made from it; both outlive the state.
    // Sizes the overlay and its play region, builds the chunk records and the compositor and
    // runs the first update's level and mesh steps.
    TerrainRenderState(Terrain& terrain, HeightMirror& mirror, pm::Device& device);
    ~TerrainRenderState() override;
    TerrainRenderState(const TerrainRenderState&) = delete;
    TerrainRenderState& operator=(const TerrainRenderState&) = delete;

    // The overlay over pass 0.
    void SetOverlayEnabled(bool enabled);
    // The terrain bounds from the chunk meshes (recomputed by Update).
    const Math::AABBf& GetMeshBounds() const { return m_bounds; }
    // Chunks drawn by the last pass 0, water chunks by the last water pass, chunks the
    // occlusion queries culled.
    int32_t GetChunksDrawn() const { return m_chunksDrawn; }
    int32_t GetWaterChunksDrawn() const { return m_waterChunksDrawn; }
    int32_t GetChunksCulled() const { return m_chunksCulled; }
    uint32_t GetChunkCount() const;
    RenderChunkManager& GetChunks() { return *m_chunks; }
    TT::RenderComposite& GetComposite() { return *m_composite; }
    TerrainChunkRenderer& GetRenderer() { return *m_renderer; }
    OverlayTexture& GetOverlayTexture() { return *m_overlay; }

    // TerrainRenderStateInterface
    void Update() override;
    TerrainOverlayInterface* GetOverlay() const override;
    TileCompositorInterface* GetTiles() const override;
    SplatCompositorInterface* GetSplats() const override;
    void RevealPendingSplats(const TerrainVis::VisibilityInterface& visibility) override;
    StripCompositorInterface* GetStrips() const override;
    TerrainGrassInterface* GetGrass() const override;
    const GrassChunkWriter* GetGrassWriter() const override;
    void UpdatePassVisibility(const Math::Camera& camera, int32_t parameter, int32_t pass) override;
    float GetLowestVisibleHeight(const Math::Frustum& frustum,
                                 const TerrainFogReference* const* fog) const override;
    float GatherVisibleWater(const Math::Camera& camera, int32_t parameter, int32_t pass,
                             std::vector<Math::Spheref>& spheres, Math::AABBf& box) override;
    void CollectTextureUse(std::vector<uint32_t>& ids) const override;
    void Render(const Math::Camera& camera, const TerrainViewport& viewport,
                const TerrainLightList& lights, int32_t pass, bool morePasses) override;
    void RenderWater(const Math::Camera& camera, int32_t parameter, int32_t pass) override;

private:
    class TileForwarder;
    class GrassForwarder;

    // The level and mesh steps that run once; the queued patches turned into rebuilt chunks;
    // the pass's visible set for the camera (recomputed when it changed) and its dirty meshes.
    void RunFirstSteps();
    void ApplyPendingPatches();
    TerrainPassView& RefreshPass(const Math::Camera& camera, int32_t pass);
    // The compositor's chunks into the terrain texture object's carrier.
    void WriteBackComposite();
    // The grass manager from the terrain's grass chunks when grass is enabled and they hold
    // an enabled manager; its chunks back into them when the state goes.
    void LoadGrass();
    void WriteBackGrass();

    Terrain* m_terrain;
    HeightMirror* m_mirror;
    pm::Device* m_device;
    std::unique_ptr<OverlayTexture> m_overlay;
    std::unique_ptr<RenderChunkManager> m_chunks;
    std::unique_ptr<TT::RenderComposite> m_composite;
    std::unique_ptr<TileForwarder> m_tiles;  // over the composite's tiles
    std::unique_ptr<DeviceWaterTextureSource> m_waterTextures;
    std::unique_ptr<TerrainChunkRenderer> m_renderer;
    std::unique_ptr<GrassManager> m_grass;  // null while no grass is drawn
    std::unique_ptr<GrassForwarder> m_grassWriter;
    std::vector<SampleRect> m_pendingPatches;  // from the mirror, for the next Update
    Math::AABBf m_bounds;
    int32_t m_chunksDrawn = 0;
    int32_t m_waterChunksDrawn = 0;
    int32_t m_chunksCulled = 0;
    bool m_lodPropagated = false;
    bool m_generated = false;
};
}  // namespace Dirt
