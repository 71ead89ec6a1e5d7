#pragma once

// Scenes: the steps of a rendered frame (minimap, shadow maps, world, later water and
// post-processing). Each scene draws itself, usually by asking the visualisation manager to
// draw one view, and has a name. The scene registry keeps the scenes of the running game in
// the order added, switches them on and off, and runs the active ones once a frame, each
// timed by its own profiling block "Scene_<name>". A scene render target bundles the
// off-screen target and texture a scene draws into. Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/prismel/rendersurface.h"
#include "game/viz/vizview.h"

namespace Scene
{
class Scene
{
public:
    virtual ~Scene() = default;
    virtual void Render() = 0;
    virtual const char* GetName() const = 0;
    // Runs after every active scene has drawn; the result is not used.
    virtual int Finish() { return 0; }
};
}  // namespace Scene

// The registry (free functions over the single registry). Operations do nothing without one.
void CreateSceneRegistry();
// Clears the scenes first.
void DestroySceneRegistry();
bool HasSceneRegistry();
// Takes ownership; the entry is active.
void AddScene(std::unique_ptr<Scene::Scene> scene);
// The first scene whose name equals `name` ignoring ASCII case; null when none.
Scene::Scene* FindScene(const char* name);
// Every entry holding the scene; null is ignored.
void SetSceneActive(Scene::Scene* scene, bool active);
void SetAllScenesActive(bool active);
// Renders every active scene in order (each inside its "Scene_<name>" block), then finishes
// every active scene in order.
void RunActiveScenes();
void ClearScenes();
// Flips each scene's statistics channel "Scene_<name>".
void ToggleSceneStats();
// The number of scenes and the name of scene i, in registry order (tests, the run summary).
int32_t GetSceneCount();
const char* GetSceneName(int32_t index);
// The last Render time of the scene's block in milliseconds (0 for an unknown name).
double GetSceneMilliseconds(const char* name);

// The surfaces handed to views (Viz::View::SetRenderTarget / SetDepthStencil) wrap device
// surfaces.
class SurfaceTarget final : public Viz::RenderTarget
{
public:
    explicit SurfaceTarget(pm::RenderSurface* surface = nullptr) : surface(surface) {}
    pm::RenderSurface* surface;
};
class SurfaceDepth final : public Viz::DepthStencil
{
public:
    explicit SurfaceDepth(pm::RenderSurface* surface = nullptr) : surface(surface) {}
    pm::RenderSurface* surface;
};
// Null for null or a target of another kind.
inline pm::RenderSurface* SurfaceOf(Viz::RenderTarget* target)
{
    auto* wrapped = dynamic_cast<SurfaceTarget*>(target);
    return wrapped != nullptr ? wrapped->surface : nullptr;
}
inline pm::RenderSurface* SurfaceOf(Viz::DepthStencil* depth)
{
    auto* wrapped = dynamic_cast<SurfaceDepth*>(depth);
    return wrapped != nullptr ? wrapped->surface : nullptr;
}

class SceneRenderTarget
{
public:
    SceneRenderTarget() = default;
    SceneRenderTarget(const SceneRenderTarget&) = delete;
    SceneRenderTarget& operator=(const SceneRenderTarget&) = delete;
    ~SceneRenderTarget();

    // Releases, then makes the target (with a target name) and the render texture (with a
    // texture name) on the running device. True only when both exist and the device can use
    // the target with its frame's depth-stencil surface.
    bool Setup(const char* targetName, int32_t width, int32_t height, bool multisample,
               int32_t colourFormat, int32_t textureFormat, const char* textureName);
    void Release();

    pm::RenderSurface* GetTarget() const { return m_target.get(); }
    pm::RenderTexture* GetTexture() const { return m_texture.get(); }

private:
    std::unique_ptr<pm::RenderSurface> m_target;
    std::unique_ptr<pm::RenderTexture> m_texture;
};
