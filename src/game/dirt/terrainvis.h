#pragma once

// The terrain as the presentation sees it: the simulation's `SimTerrain` plus what the terrain
// visual draws and queries (grass, splats, overlay, material, water reflection, strips, tiles,
// the per-pass visible chunk sets and the draw entry points). The presentation parts answer
// null, nothing or 0 until the renderer of the ground exists. Called on the thread that renders,
// between the simulation's steps.

#include <cstdint>
#include <vector>

#include "engine/corvane/collision/simterrain.h"
#include "engine/math/shapes.h"
#include "game/dirt/terrainvisforward.h"

class TerrainGrassInterface;
class TerrainMaterialInterface;
class WaterReflectionInterface;

class TerrainVis : public SimTerrain
{
public:
    // Answers whether a world rectangle (x and z) can be seen.
    class VisibilityInterface
    {
    public:
        virtual ~VisibilityInterface() = default;
        virtual bool IsVisible(float minX, float minZ, float maxX, float maxZ) const = 0;
    };

    // The terrain's pass that reveals each pending splat decal whose rectangle the predicate
    // reports visible.
    class DecalRevealer
    {
    public:
        virtual ~DecalRevealer() = default;
        virtual void RevealVisibleDecals(const VisibilityInterface& visibility) = 0;
    };

    // The sub-managers of the presentation; the const and non-const forms give one pointer.
    virtual const TerrainGrassInterface* GetGrass() const = 0;
    virtual TerrainGrassInterface* GetGrass() = 0;
    virtual const SplatCompositorInterface* GetSplats() const = 0;
    virtual SplatCompositorInterface* GetSplats() = 0;
    virtual const TerrainOverlayInterface* GetOverlay() const = 0;
    virtual TerrainOverlayInterface* GetOverlay() = 0;
    // The ground material per cell over the play area.
    virtual const TerrainMaterialInterface* GetMaterial() const = 0;
    virtual TerrainMaterialInterface* GetMaterial() = 0;
    virtual const WaterReflectionInterface* GetWaterReflection() const = 0;
    virtual WaterReflectionInterface* GetWaterReflection() = 0;

    // Clears the pending flags of every splat decal whose rectangle the predicate sees.
    virtual void UpdateSplatVisibility(const VisibilityInterface& visibility) = 0;
    // Recomputes the visible chunk set of a pass (0 world, 1 water, 2 and 3 depth).
    virtual void UpdatePassVisibility(const Math::Camera& camera, int32_t parameter,
                                      int32_t pass) = 0;
    // The lowest box bottom of the main pass's visible chunks inside the frustum, at least the
    // fog's reference height.
    virtual float GetLowestVisibleHeight(const Math::Frustum& frustum,
                                         const TerrainFogReference* const* fog) const = 0;
    // One sphere per visible water box of the pass and their union; answers the box's bottom
    // after the nearest water.
    virtual float GatherVisibleWater(const Math::Camera& camera, int32_t parameter, int32_t pass,
                                     std::vector<Math::Spheref>& spheres, Math::AABBf& box) = 0;
    // A flag the terrain visual keeps with the terrain.
    virtual void SetViewFlag(bool flag) = 0;
    virtual bool GetViewFlag() const = 0;
    // The texture ids the splats and tiles use, sorted, each once.
    virtual void CollectTextureUse(std::vector<uint32_t>& ids) const = 0;
    // Draws the pass; the last pass of a frame (`morePasses` false) also hands on the
    // statistics.
    virtual void Render(const Math::Camera& camera, const TerrainViewport& viewport,
                        const TerrainLightList& lights, int32_t pass, bool morePasses) = 0;
    virtual void RenderWater(const Math::Camera& camera, int32_t parameter, int32_t pass) = 0;
    virtual const StripCompositorInterface* GetStrips() const = 0;
    virtual StripCompositorInterface* GetStrips() = 0;
    virtual const Dirt::TileCompositorInterface* GetTiles() const = 0;
    virtual Dirt::TileCompositorInterface* GetTiles() = 0;
};
