#pragma once

// The ground of a match: one object that the simulation core holds as its SimTerrain, the
// physics glue as Havok::HavokSimTerrain and the presentation as TerrainVis. It is made only
// by the TERR reader (terrainsavechunk.h) or, for tools and tests, by BuildTerrain from a
// plain record; both fill the core and then call FinishLoad. Every simulation query is a pure
// function of the loaded (and deformed) heights, in single precision.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/collision/simterrain.h"
#include "game/dirt/terraingrid.h"
#include "game/dirt/terrainrenderstateinterface.h"
#include "game/dirt/terrainvis.h"

namespace Dirt
{
class DeformationImp;
class GrassChunks;
class HeightFieldInterface;
class HeightManager;
class TChunkManager;
class Terrain;
class TerrainMaterial;
class TerrainTextureLoad;
class WaterReflectionTextureManager;
struct DeformationMask;
struct TerrainData;

// Samples along a chunk's side at most (its mesh indexes them with 16 bits).
constexpr uint32_t kMaxChunkSamples = 256;

// The grid and the sub-managers that the simulation and the save chunk need.
struct TerrainCore
{
    TerrainCore();
    ~TerrainCore();
    TerrainCore(const TerrainCore&) = delete;
    TerrainCore& operator=(const TerrainCore&) = delete;

    // The play area: play width (x) by play length (z), centred on the origin.
    float playWidth = 0.0f;
    float playLength = 0.0f;
    TerrainGrid grid;
    ChunkHeightBoundsArray chunkHeightBounds;
    // Margin of every chunk height range in the ray walk; never changed here.
    float boundsTolerance = 0.0f;
    std::unique_ptr<HeightManager> heightManager;
    std::unique_ptr<TChunkManager> chunkManager;
    // The grass chunks (GMGR, each record's GRAS) as read, sized to the chunk grid by
    // InitLayout; the save writes them back while the drawing's grass manager does not run.
    std::unique_ptr<GrassChunks> grassChunks;
    std::unique_ptr<WaterReflectionTextureManager> waterReflection;
    std::unique_ptr<TerrainTextureLoad> terrainTexture;
    std::unique_ptr<TerrainMaterial> material;
    std::unique_ptr<DeformationMask> deformationMask;
    Terrain* owner = nullptr;
    const SimTerrainDebugOverlaySource* debugOverlaySource = nullptr;  // not owned
    // The level bytes the save writes in LVAL when set: the drawing's (the height mirror's
    // field, whose levels the ground's levels of detail write); else those read. Not owned; the
    // render state sets and clears it. The simulation never reads level bytes.
    const HeightFieldInterface* levelSource = nullptr;
    // Set for terrain data of version 2009 and later.
    bool lodPropagated = false;
    bool generated = false;
};

// What the terrain keeps beside the core for the simulation and the save: the deformation
// object and the flags of the views. The drawing is the attached render state
// (terrainrenderstateinterface.h).
struct TerrainSimState
{
    TerrainSimState();
    ~TerrainSimState();
    TerrainSimState(const TerrainSimState&) = delete;
    TerrainSimState& operator=(const TerrainSimState&) = delete;

    // Over the core; its offsets are sized by FinishLoad.
    std::unique_ptr<DeformationImp> deformation;
    // The overlay's texels per world unit (none until the overlay is drawn) and its play-area
    // rectangle in those texels, inclusive; empty as made.
    float overlayTexelsPerUnitX = 0.0f;
    float overlayTexelsPerUnitZ = 0.0f;
    SampleRect overlayTexelRect = SampleRect::Empty();
    bool waterPassEnabled = true;
    bool viewFlag = false;
    bool debugOverlay = false;
};

class Terrain final : public TerrainVis, public TerrainVis::DecalRevealer
{
public:
    // Empty: the reader fills the core and calls FinishLoad before any query.
    Terrain();
    ~Terrain() override;
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    TerrainCore& GetCore() { return *m_core; }
    const TerrainCore& GetCore() const { return *m_core; }
    TerrainSimState& GetSimState() { return *m_simState; }
    const TerrainSimState& GetSimState() const { return *m_simState; }
    // The drawing, attached by the presentation after FinishLoad (replacing any before); null
    // in headless and simulation-only runs.
    void AttachRenderState(std::unique_ptr<TerrainRenderStateInterface> state);
    TerrainRenderStateInterface* GetRenderState() const { return m_renderState.get(); }

    // After the core has been filled (grid, heights, chunk records, what was read of the
    // rest): the overlay rectangle, the material and the deformation mask when none were read
    // (a mask of another size than the grid is made afresh), the deformation offsets, the
    // chunk height bounds.
    void FinishLoad();
    // The first step of a fill: the play area, the grid, the size of the chunk height bounds,
    // the water settings and the view flag from a record's INFO fields. False, with nothing
    // changed, when the grid cannot be built from them or a chunk would span more than
    // kMaxChunkSamples samples along a side.
    bool InitLayout(const TerrainData& info);

    // Havok::HavokSimTerrain
    float GetSampleSpacing() const override;
    float GetHeightAndNormal(float x, float z, Math::Vector3f& normal) const override;
    float GetWorldWidth() const override;
    float GetWorldLength() const override;
    Havok::HeightGrid GetHeightFieldData() const override;

    // SimTerrain
    SimTerrainDeformationInterface* GetDeformation() override;
    // Called by the presentation once per frame, never by the core: the render state's update
    // (nothing without one).
    void Update() override;
    float GetHeight(float x, float z) const override;
    float GetSurfaceHeight(float x, float z, Math::Vector3f& normal,
                           int32_t* surface) const override;
    float GetSurfaceHeight(float x, float z, Math::Vector3f& normal) const override;
    float GetSurfaceHeight(float x, float z, int32_t* surface) const override;
    float GetSurfaceHeight(float x, float z) const override;
    float GetCentreHeight() const override;
    float GetWaterHeight(float x, float z) const override;
    float GetMaxHeight(float x, float z, float radius) const override;
    float GetPlayWidth() const override;
    float GetPlayLength() const override;
    float GetHeightNormal(float x, float z, Math::Vector3f& normal) const override;
    void GetBounds(Math::AABBf& bounds) const override;
    int32_t GetSurfaceKind(float x, float z) const override;
    bool IntersectSphere(const Math::Spheref& sphere, Math::Vector3f& hit, Math::Vector3f& normal,
                         int32_t* surface, bool includeWater,
                         float maxDistanceSquared) const override;
    bool IntersectRay(const Math::Vector3f& origin, const Math::Vector3f& direction,
                      Math::Vector3f& hit, Math::Vector3f& normal, int32_t* surface,
                      bool includeWater, float maxDistanceSquared) const override;
    SimTerrainRayResult IntersectRay(const Math::Vector3f& origin, const Math::Vector3f& direction,
                                     bool includeWater, float maxDistanceSquared) const override;
    bool IsPointAboveGround(const Math::Vector3f& point) const override;
    void SetDebugOverlaySource(const SimTerrainDebugOverlaySource* source) override;
    void SetDebugOverlay(bool on) override;
    bool GetDebugOverlay() const override;

    // TerrainVis: the presentation parts forward to the attached render state and answer null
    // or nothing without one; the material and the view flag are the terrain's own.
    const TerrainGrassInterface* GetGrass() const override;
    TerrainGrassInterface* GetGrass() override;
    const SplatCompositorInterface* GetSplats() const override;
    SplatCompositorInterface* GetSplats() override;
    const TerrainOverlayInterface* GetOverlay() const override;
    TerrainOverlayInterface* GetOverlay() override;
    const TerrainMaterialInterface* GetMaterial() const override;
    TerrainMaterialInterface* GetMaterial() override;
    const WaterReflectionInterface* GetWaterReflection() const override;
    WaterReflectionInterface* GetWaterReflection() override;
    void UpdateSplatVisibility(const VisibilityInterface& visibility) override;
    // The fog of war's pass over the pending splats: UpdateSplatVisibility.
    void RevealVisibleDecals(const VisibilityInterface& visibility) override
    {
        UpdateSplatVisibility(visibility);
    }
    void UpdatePassVisibility(const Math::Camera& camera, int32_t parameter, int32_t pass) override;
    float GetLowestVisibleHeight(const Math::Frustum& frustum,
                                 const TerrainFogReference* const* fog) const override;
    float GatherVisibleWater(const Math::Camera& camera, int32_t parameter, int32_t pass,
                             std::vector<Math::Spheref>& spheres, Math::AABBf& box) override;
    void SetViewFlag(bool flag) override;
    bool GetViewFlag() const override;
    void CollectTextureUse(std::vector<uint32_t>& ids) const override;
    void Render(const Math::Camera& camera, const TerrainViewport& viewport,
                const TerrainLightList& lights, int32_t pass, bool morePasses) override;
    void RenderWater(const Math::Camera& camera, int32_t parameter, int32_t pass) override;
    const StripCompositorInterface* GetStrips() const override;
    StripCompositorInterface* GetStrips() override;
    const Dirt::TileCompositorInterface* GetTiles() const override;
    Dirt::TileCompositorInterface* GetTiles() override;

private:
    std::unique_ptr<TerrainCore> m_core;
    std::unique_ptr<TerrainSimState> m_simState;
    // Declared last: it reads the core and the sim state while it goes.
    std::unique_ptr<TerrainRenderStateInterface> m_renderState;
};

// A terrain from a plain record through the same fill as the reader, FinishLoad included.
// The record's grid must lie within the height field's limits and its base heights cover it.
std::unique_ptr<Terrain> BuildTerrain(const TerrainData& data);
}  // namespace Dirt
