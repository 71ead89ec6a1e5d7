#pragma once

// The viz objects that stand for the whole terrain ("[terrain]") and the whole water surface
// ("[water]"): drawn, culled and picked through the visualisation manager like every other
// object, handing each request to the ground's drawing (Dirt::TerrainVis, updated once a
// frame between passes) and answering rays and spheres from the height mirror. Also the area
// kill of visual-only objects. Main (visual-side) thread.

#include <memory>
#include <string>

#include "engine/math/shapes.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizobject.h"

namespace Dirt
{
class Terrain;
class HeightMirror;
}  // namespace Dirt
namespace Viz
{
class Manager;
}

class TerrainVisual final : public Viz::Object
{
public:
    static constexpr int32_t kUpdatePriority = 10;

    // Neither is owned; the mirror answers rays and spheres (none: no hits).
    TerrainVisual(Dirt::Terrain* terrain, const Dirt::HeightMirror* mirror, bool isWater);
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
    Dirt::Terrain* m_terrain;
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

    TerrainVisualFactory(Dirt::Terrain* terrain, const Dirt::HeightMirror* mirror);
    Viz::Object* CreateObject(const char* path, int32_t id, int32_t flags, void* userData) override;
    void DestroyObject(Viz::Object* object) override;
    fs::ChunkId GetChunkId() const override;
    Viz::Object* LoadObject(fs::Chunky& chunky, int32_t id) override;
    void SaveObject(fs::Chunky& chunky, Viz::Object* object) override;
    bool CanSave() const override { return false; }

private:
    Dirt::Terrain* m_terrain;
    const Dirt::HeightMirror* m_mirror;
};

// Registers a TerrainVisualFactory for the terrain (under the prefix "[") and makes
// "[terrain]" and "[water]" through the manager; nothing without a terrain.
void CreateTerrainVisuals(Viz::Manager& manager, Dirt::Terrain* terrain,
                          const Dirt::HeightMirror* mirror);
// Visual-only animator visuals in the sphere with "Health" above 1e-6 get "Health" 0 and the
// event "Death"; visuals of simulated entities are spared. Returns how many were killed.
int32_t KillVisualsInSphere(const Math::Spheref& sphere);
