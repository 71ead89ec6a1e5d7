#pragma once

// The scene that draws the world view: into the device's frame, or, when the view renders to
// a texture (post-processing, later), into its own target whose texture the next scene reads.
// It rebuilds that target on every mode change (device events 3 and 4) and drops it when the
// device stops (event 1). Main thread.

#include <cstdint>
#include <functional>

#include "game/viz/scene.h"

class WorldView;

class WorldScene final : public Scene::Scene
{
public:
    static constexpr const char* kTargetName = "WorldScene render target";
    static constexpr const char* kTextureName = "WorldScene render target texture";

    // What the scene asks of its view besides drawing it: the world view's render-to-texture
    // switch and soft-particle target (a scene of another view, as in tests, gives its own).
    struct ViewLink
    {
        Viz::View* view = nullptr;
        std::function<bool()> rendersToTexture;
        // Remakes the view's soft-particle target for the new targets; false when it cannot.
        std::function<bool()> ensureDepthPrePass;
        std::function<void()> softParticlesOff;
    };

    // The world view's link (worldsceneview.cpp).
    explicit WorldScene(WorldView* view);
    explicit WorldScene(ViewLink link);
    // Unregisters the callbacks; the view gets null targets; the target is released.
    ~WorldScene() override;

    // Registers the callbacks and builds the targets. True when a colour target exists: the
    // off-screen target when the view renders to a texture, else the device's frame (which the
    // GL and null devices always have once a mode is set).
    bool Setup();
    void OnResize();
    void Render() override;
    const char* GetName() const override { return "WorldScene"; }

    // The colour target the view is drawn into this frame (null: nothing is drawn).
    pm::RenderSurface* GetColourTarget() const;
    const SceneRenderTarget& GetTarget() const { return m_target; }

private:
    void OnShutdown();
    bool RendersToTexture() const;
    // The view draws into the colour surface with the frame's depth-stencil surface.
    void HandTargets(pm::RenderSurface* colour);
    void RemoveCallbacks();

    ViewLink m_link;
    SceneRenderTarget m_target;
    SurfaceTarget m_colour;
    SurfaceDepth m_depth;
    int32_t m_modeBeforeId = 0;
    int32_t m_modeAfterId = 0;
    int32_t m_shutdownId = 0;
};

// Whether the device could make the targets the world view needs at a display mode, without
// making them: its target and texture in the "PostProcessing" formats, the post-process
// scene's bright-pass texture and, with "SoftParticles" 1, the depth pre-pass texture
// ("PostProcessing" below 1: false).
bool ProbeWorldSceneTargets(int32_t width, int32_t height, bool multisample);
