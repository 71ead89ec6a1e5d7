#pragma once

// The viz objects that stand for the whole terrain ("[terrain]") and the whole water surface
// ("[water]"): drawn, culled and picked through the visualisation manager like every other
// object, handing each request to the ground's drawing (TerrainVis, updated once a
// frame between passes) and answering rays and spheres from the height mirror. Also the area
// kill of visual-only objects. Main (visual-side) thread.

#include <memory>
#include <string>

#include "engine/math/scalar.h"
#include "engine/math/shapes.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizobject.h"

class TerrainVis;
namespace Dirt
{
class HeightMirror;
}  // namespace Dirt
namespace Havok
{
class HavokTerrainMaterialInterface;
}
namespace Viz
{
class Manager;
}

// The rain splashes that wait for a surface under them (the rain splash maker's side): the
// terrain visual's world pass places those not yet placed on the ground or the water.
class RainSplashPlacement
{
public:
    struct Pending
    {
        float x = 0.0f;
        float z = 0.0f;
        // The lowest height it may land at until placed; the surface it lands on once placed.
        float height = -Math::kMaxFloat;
        Math::Vector3f normal{0.0f, 1.0f, 0.0f};
        // Placed (by an object's surface or the ground): whatever its height, even below 0.
        bool placed = false;
    };
    virtual ~RainSplashPlacement() = default;
    virtual bool AreSplashesEnabled() const = 0;
    virtual int32_t GetPendingCount() const = 0;
    virtual Pending& GetPending(int32_t index) = 0;
    // The name of the surface material under the splash ("default", "water" or the ground's).
    virtual void SetPendingMaterial(int32_t index, const char* material) = 0;
};

// Places every pending splash that is not placed yet on the mirror's surface under it when that
// surface is at least its height: its height and normal become the surface's, it is marked
// placed, and its material is the terrain material there (surface 1 with a material), "default"
// (ground without one) or "water". Nothing when splashes are off. Returns how many were placed.
int32_t PlaceRainSplashes(RainSplashPlacement& splashes, const Dirt::HeightMirror& mirror,
                          const Havok::HavokTerrainMaterialInterface* material);

class TerrainVisual final : public Viz::Object
{
public:
    static constexpr int32_t kUpdatePriority = 10;
    // The ground's pass for a view class and technique.
    static int32_t RenderModeFor(int32_t viewClass, Dictionary::Key technique);
    // Where the world pass places rain splashes (none: no splashes); not owned.
    static void SetRainSplashPlacement(RainSplashPlacement* splashes);

    // Neither is owned; the mirror answers rays and spheres (none: no hits).
    TerrainVisual(TerrainVis* terrain, const Dirt::HeightMirror* mirror, bool isWater);
    ~TerrainVisual() override;

    // Bounds (-w/2, 0, -l/2) to (w/2, 1024, l/2) and the view mask.
    void Initialise() override;
    void SetActive(bool atLoadEnd) override;
    void Update(float elapsed, bool latent) override;
    void UpdateStage4() override;
    // Terrain mode from the view class: world 0 (3 with "depthprepass"), shadow 2, water 1.
    void Render(Viz::View* view, Viz::RenderContext* context, Dictionary::Key technique) override;
    bool IsVisibleIn(const Math::Frustum& frustum) const override;
    bool IntersectsSphere(const Math::Spheref& sphere) const override;
    bool IntersectRay(const Math::Rayf& ray, float& distance, bool precise) const override;
    const char* GetName() const override { return m_name.c_str(); }
    // Terrain 4; water 5 with water present, else 3.
    int32_t GetRenderClass(int32_t viewClass) const override;
    void SetTransform(const Math::Matrix43f& transform) override;
    Math::Matrix43f GetTransform() const override;

    bool IsWater() const { return m_isWater; }
    float GetLastDt() const { return m_dt; }

private:
    std::string m_name;
    TerrainVis* m_terrain;
    const Dirt::HeightMirror* m_mirror;
    bool m_isWater;
    float m_dt = 0.0f;
    int32_t m_lastTerrainFrame = -1;  // the ground's Update runs once a frame
};

// Makes the terrain visuals for the paths "[terrain]" and "[water]" over the terrain and
// mirror current when it is made; none while there is no terrain. Its objects are not saved.
class TerrainVisualFactory final : public Viz::Factory
{
public:
    static constexpr const char* kTerrainPath = "[terrain]";
    static constexpr const char* kWaterPath = "[water]";

    TerrainVisualFactory(TerrainVis* terrain, const Dirt::HeightMirror* mirror);
    Viz::Object* CreateObject(const char* path, int32_t id, int32_t flags, void* userData) override;
    void DestroyObject(Viz::Object* object) override;
    fs::ChunkId GetChunkId() const override;
    Viz::Object* LoadObject(fs::Chunky& chunky, int32_t id) override;
    void SaveObject(fs::Chunky& chunky, Viz::Object* object) override;
    bool CanSave() const override { return false; }

private:
    TerrainVis* m_terrain;
    const Dirt::HeightMirror* m_mirror;
};

// Registers a TerrainVisualFactory for the terrain (under the prefix "[") and makes
// "[terrain]" and "[water]" through the manager; nothing without a terrain.
void CreateTerrainVisuals(Viz::Manager& manager, TerrainVis* terrain,
                          const Dirt::HeightMirror* mirror);
// Visual-only animator visuals in the sphere with "Health" above 1e-6 get "Health" 0 and the
// event "Death"; visuals of simulated entities are spared. Returns how many were killed.
int32_t KillVisualsInSphere(const Math::Spheref& sphere);
