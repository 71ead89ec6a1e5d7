#pragma once

// The view the player sees the world through (view class 0): it follows the current camera,
// clears the frame, draws the render lists (the ground through the terrain visual, the units
// as lit models in their team colours, shadowed through the shadow maps), then the stencil
// colour passes (self, ally, enemy: the parts of units that buildings hide, tinted green,
// blue or red), the screen overlays and the shader statistics. It
// publishes the frame's shader switches ("depthPrePassEnabled", "softParticlesEnabled",
// "postProcessEnabled", "shaderQuality", and without post-processing "exposureEnabled",
// "exposure_control" and "desaturation"). Main thread.

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/frustum.h"
#include "engine/math/shapes.h"
#include "engine/util/dictionary.h"
#include "game/viz/scene.h"
#include "game/viz/vizview.h"

namespace pm
{
class Device;
class Texture;
struct ImmediateVertex;
}  // namespace pm
class WorldVisContext;
namespace ra
{
class RainSplashesIntersectionInterface;
}

class AnimatorVisual;
struct LitObject;

// The lighting records of the animator visuals' models that a view draws, one per attachment,
// kept while the attachment is drawn and released after a frame without it.
class AnimatorModelLighting
{
public:
    AnimatorModelLighting() = default;
    ~AnimatorModelLighting();
    AnimatorModelLighting(const AnimatorModelLighting&) = delete;
    AnimatorModelLighting& operator=(const AnimatorModelLighting&) = delete;

    // The record of the attachment (made at its first frame); null without a light manager.
    LitObject* For(const void* attachment, const Math::Spheref& bounds);
    // Releases the records not asked for since the last call.
    void EndFrame();
    size_t GetCount() const { return m_records.size(); }

private:
    struct Record
    {
        LitObject* lit = nullptr;
        bool seen = false;
    };
    std::map<const void*, Record> m_records;  // looked up only: the order never matters
};

// Draws the models of the animator visuals (every attached model's mesh lists at the visual's
// level of detail, straight to the device), each in its paint 0 team colour when it has one,
// lit through `lighting` (null: unlit, as depth and shadow passes draw). `shader` overrides the
// models' own shader (null: their own). Returns the number of visuals drawn.
int32_t DrawAnimatorVisualModels(const std::vector<Viz::Object*>& visuals,
                                 const Dictionary::Key* shader, AnimatorModelLighting* lighting);

// The stencil value the hidden parts of a unit write (1 self, 2 ally, 3 enemy): a visual of
// render class 1 in the world view whose occlusion value is 3, 5 or 9; 0 for every other.
int32_t OcclusionStencilOf(const AnimatorVisual& visual);

// Draws the visuals as DrawAnimatorVisualModels does, the units that show behind others last:
// first the others (the buildings and props that hide them), then each such unit's model
// without colour, writing its stencil value where the drawn scene hides it, then the units
// lit, clearing the stencil where they show. The stencil colour passes colour what is left.
// Returns the number of visuals drawn (the units once).
int32_t DrawAnimatorVisualModelsWithOcclusion(const std::vector<Viz::Object*>& visuals,
                                              const Dictionary::Key* shader,
                                              AnimatorModelLighting* lighting);

// Lands the rain splashes that wait for a surface on the upward faces of the animator visuals'
// meshes and asks for new ones on them (one receiver per node of each attached model's mesh
// group), while object splashes are on and the material manager runs. For the world view's
// main pass only, between the maker's PrepareFrame and Render, before the ground takes what
// is left. Returns the number of splashes landed.
int32_t PlaceRainSplashesOnAnimatorVisuals(const std::vector<Viz::Object*>& visuals,
                                           const Math::Vector3f& cameraPosition,
                                           ra::RainSplashesIntersectionInterface& splashes);

class WorldView final : public Viz::View
{
public:
    using CameraSource = std::function<const Math::Camera&()>;
    using PreRenderCallback = void (*)(const Math::Camera& camera, void* userData);
    static constexpr uint32_t kClearColour = 0xFF000000u;

    WorldView(WorldVisContext* context, CameraSource cameraSource);
    ~WorldView() override;

    bool IsActive() const override { return true; }
    const Math::Camera& GetCamera() const override;
    const Math::Frustum& GetFrustum() const override;
    float GetSizeCullFactor() const override;
    float GetSizeCullMinDistance() const override;
    void SetAggressiveCulling(bool aggressive) override;
    bool IsAggressiveCulling() const override;
    void SetRenderTarget(Viz::RenderTarget* target) override;
    void SetDepthStencil(Viz::DepthStencil* surface) override;
    void BeginRender() override;
    void Render(Viz::ViewRenderLists& lists) override;
    bool EndRender() override;
    int32_t GetViewClass() const override { return Viz::kWorldView; }

    void SetFixedFrustum(const Math::Frustum& frustum);
    void UseFixedFrustum(bool use);
    void AddPreRenderCallback(PreRenderCallback callback, void* userData);
    // Called once the ground is drawn and before the units' models, with the world's view
    // set: the interface's marks on the ground (selection rings, footprints, previews).
    void AddGroundOverlayCallback(PreRenderCallback callback, void* userData);
    void SetPostProcess(bool on);
    bool IsPostProcess() const;
    // Renders to a texture only with post-processing (not until that scene exists).
    bool IsRenderToTexture() const;
    // Soft particles off: releases the pre-pass target and answers true.
    bool EnsureDepthPrePassTarget();
    // The clear colour the sky keeps until a sky is drawn (kClearColour unless set).
    uint32_t GetClearColour() const { return m_clearColour; }
    void SetClearColour(uint32_t colour) { m_clearColour = colour; }
    // Draw calls and visuals drawn by the last Render (the run's summary).
    int32_t GetLastDrawCalls() const;
    int32_t GetLastVisualsDrawn() const;

    // Process-wide switches of the Lua functions "FX_SoftParticles", "VIS_Wireframe",
    // "VIS_MinimalShader".
    static void SetSoftParticles(bool on);
    static bool GetSoftParticles();
    static void SetWireframe(bool on);
    static void SetMinimalShading(bool on);

private:
    uint32_t m_clearColour = kClearColour;
    struct Data;
    // The three stencil colour programs over the quad, each once.
    void DrawStencilPasses(pm::Device& device, const pm::ImmediateVertex (&quad)[6]);

    std::unique_ptr<Data> m_data;
};
