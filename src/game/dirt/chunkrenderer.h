#pragma once

// The chunk renderer: draws a render pass of the terrain (ground geometry through the
// composite's tile layers, depth-only for passes 2 and 3, the overlay when switched on in pass
// 0), the water of a pass, and keeps each chunk's light context. Main thread, between and
// during the frame's passes.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/camera.h"
#include "game/dirt/grassgeometry.h"
#include "game/dirt/meshshaders.h"

class LightManager;
class SimTerrain;
class TerrainViewport;
class TerrainLightList;
class WaterReflectionInterface;

namespace pm
{
class Device;
}

namespace Dirt
{
class GrassManager;
class OverlayTexture;
class RenderChunkManager;
struct TerrainPassView;

namespace TT
{
class RenderComposite;
struct VisibleChunk;
}  // namespace TT

class TerrainChunkRenderer
{
public:
    TerrainChunkRenderer(pm::Device& device, RenderChunkManager& chunks,
                         TT::RenderComposite& composite, const WaterReflectionInterface& water,
                         OverlayTexture* overlay);
    ~TerrainChunkRenderer();
    TerrainChunkRenderer(const TerrainChunkRenderer&) = delete;
    TerrainChunkRenderer& operator=(const TerrainChunkRenderer&) = delete;

    // The ground shader the tile compositor prepares for each chunk.
    MeshShaderGeometry& GetGeometryShader() { return m_geometry; }
    // The overlay over pass 0 (off by default; the debug switch of "dirt_showoverlay" also
    // turns it on).
    void SetOverlayEnabled(bool enabled) { m_overlayEnabled = enabled; }
    bool IsOverlayEnabled() const { return m_overlayEnabled; }
    // The grass drawn in pass 0 (null: none) and the ground its camera footprint is found on.
    void SetGrass(GrassManager* grass, const SimTerrain* ground);

    // The quality of pass 0 from "terraindetail" and the device's capability (0 or 1).
    static int32_t ComputeQuality(int32_t terrainDetail, int32_t capability, int32_t pass);

    // Draws the pass whose visible set is current; the number of chunks drawn. Passes 0 and 1
    // then run the texture debug views.
    int32_t RenderPass(int32_t pass, const TerrainViewport& viewport,
                       const TerrainLightList& lights);
    // Draws the water meshes of the pass's water-visible chunks through their occlusion
    // queries; the number of water chunks drawn.
    int32_t RenderWaterPass(TerrainPassView& view, const Math::Camera& camera, int32_t pass,
                            const TerrainLightList& lights);
    // A lighting state per chunk with a mesh, kept while the mesh's sphere is unchanged; a
    // missing record or mesh is traced once per chunk.
    void UpdateLightContexts(LightManager* lighting);

    // The pass's ground (DrawGeometry) timed into the pass's statistics, then grass in pass 0
    // (unless the debug state "nograss" is on); nothing while "norender" is on.
    int32_t DrawPass(int32_t pass, const TerrainLightList& lights);
    // Depth-only for passes 2 and 3, else the composite's tile layers at the pass's quality;
    // the number of chunks drawn.
    int32_t DrawGeometry(int32_t pass, const TerrainLightList& lights);
    // The visible single-chunk entries with a record and a mesh, each counted visible; their
    // light contexts are applied first when `lights` is given.
    void CollectDrawItems(const TerrainPassView& view, const TerrainLightList* lights,
                          std::vector<TT::VisibleChunk>& items) const;
    // Grass over the pass's visible chunks within the camera's footprint, while the terrain
    // has a grass manager with buffers and grass is enabled; the chunks drawn.
    int32_t DrawGrass(const TerrainPassView& view, const TerrainLightList& lights);

    // Clears the dump request; with the debug state "texture" on draws the tile compositor's
    // masks and layer textures as a row of quads along the bottom of the screen, with
    // "perfinfo" on the composite's material statistics as debug text. The number of
    // textures drawn.
    int32_t RunTextureDebugViews();

private:
    void DrawOverlay(const TerrainPassView& view, const TerrainLightList& lights);

    pm::Device* m_device;
    RenderChunkManager* m_chunks;
    TT::RenderComposite* m_composite;
    OverlayTexture* m_overlay;
    MeshShaderGeometry m_geometry;
    MeshShaderDepth m_depth;
    MeshShaderWater m_water;
    MeshShaderOverlay m_overlayShader;
    GrassShader m_grassShader;
    GrassManager* m_grass = nullptr;
    const SimTerrain* m_ground = nullptr;
    GrassSpans m_grassSpans;  // the footprint of the last grass pass
    Math::Camera m_lastWaterCamera;
    std::vector<uint8_t> m_missingTraced;  // per chunk: 1 no record, 2 no mesh traced
    // The chunks of the pass being drawn, kept so that a pass allocates nothing.
    std::vector<TT::VisibleChunk> m_visible;
    int32_t m_terrainDetail = 3;  // "terraindetail": the full detail
    bool m_overlayEnabled = false;
};
}  // namespace Dirt
