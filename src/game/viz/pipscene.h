#pragma once

// The scene that draws a world view into its own off-screen target, for a 3D picture inside
// the user interface (the front end's 3D panels). Its target is made like the world scene's
// (the world scene's names, the "PostProcessing" formats); a post-process scene may read its
// texture. Fog of war and the giant shadow map are off while it draws. Main thread.

#include <cstdint>

#include "game/viz/scene.h"

class PIPScene final : public Scene::Scene
{
public:
    // The view is not owned.
    explicit PIPScene(Viz::View* view);
    // The view gets null targets; the target is released.
    ~PIPScene() override;
    PIPScene(const PIPScene&) = delete;
    PIPScene& operator=(const PIPScene&) = delete;

    // Releases the target and makes it again at that size, multisampled when "AntiAliasing" is
    // at least 1. False when the device cannot make it.
    bool SetupTarget(int32_t width, int32_t height);
    void Render() override;
    const char* GetName() const override { return "PIPScene"; }

    const SceneRenderTarget& GetTarget() const { return m_target; }

private:
    Viz::View* m_view;
    SceneRenderTarget m_target;
    SurfaceTarget m_colour;
    SurfaceDepth m_depth;
};
