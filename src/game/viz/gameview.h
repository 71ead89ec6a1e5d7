#pragma once

// The render pipeline of a running match: the scenes that run every frame, in their order, and
// the views they draw, registered with the visualisation manager. The game view owns the
// views; the scene registry owns the scenes. Set up at match start and again when "Shadows"
// or "PostProcessing" changes. Without post-processing or water the pipeline is four scenes
// ("MiniMapScene", "ShadowFar", "ShadowNear", "WorldScene") and three views (near shadow, far
// shadow, world); water adds its view before the world view and "WaterScene" before the world
// scene, post-processing adds "PostProcess" after the world scene.
// Main thread.

#include <memory>
#include <vector>

#include "game/viz/shadowview.h"

class TerrainVis;
namespace Viz
{
class View;
}
namespace ra
{
class Atmosphere;
}
class WorldVisContext;
class WorldView;

class GameView
{
public:
    // The shadow receiver plane from the context's terrain as it was at construction (its
    // shadow-plane height query: the lowest visible ground in the volume, at least the
    // atmosphere's fog base); 0 without a terrain.
    class TerrainVisPlaneInterface final : public ShadowView::PlaneInterface
    {
    public:
        explicit TerrainVisPlaneInterface(WorldVisContext* context);
        float GetPlaneHeight(const Math::Frustum& volume,
                             const ra::Atmosphere* atmosphere) const override;

    private:
        TerrainVis* m_terrain;
    };

    // Touches neither scenes nor views.
    explicit GameView(WorldVisContext* context);
    // Releases the shadow globals, clears the scenes and the views.
    ~GameView();
    GameView(const GameView&) = delete;
    GameView& operator=(const GameView&) = delete;

    // Tears a previous pipeline down, then builds it. With `postProcess` the world scene draws
    // into its texture and a post-process scene finishes it into the device's frame; when
    // either cannot be set up, silently the pipeline without them. With `water` a water view
    // (before the world view) and its "WaterScene" (before the world scene) join. The world
    // scene into the frame cannot fail on a device with a frame; a device that refuses its
    // own frame stops the program with "Unable to setup WorldScene".
    void Setup(bool postProcess, bool water, ra::Atmosphere* atmosphere);
    void AddView(Viz::View* view);
    void ClearViews();

    const std::vector<Viz::View*>& GetViews() const { return m_views; }
    WorldView* GetWorldView() const { return m_worldView; }
    ShadowView* GetShadowView(int32_t map) const;

private:
    // The world scene into a texture and the post-process scene, added when both set up.
    bool SetupPostProcess(ra::Atmosphere* atmosphere);

    WorldVisContext* m_context;
    std::vector<Viz::View*> m_views;  // owned
    std::unique_ptr<TerrainVisPlaneInterface> m_planeInterface;
    WorldView* m_worldView = nullptr;
    ShadowView* m_nearView = nullptr;
    ShadowView* m_farView = nullptr;
};
