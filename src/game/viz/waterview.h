#pragma once

// The water reflection view (view class 2): each frame it finds the water nearest to the
// followed camera, mirrors the camera about that water's height and renders the world mirrored
// into its own 512 x 512 render texture, clipped at the water surface by an oblique near plane
// in the projection matrix and with the front face flipped. The terrain's water shader samples
// that texture through the terrain's reflection manager, which the view keeps told of the
// texture, mode, height and viewport. Culling is restricted to the objects near the visible
// water. Main thread.

#include <memory>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/frustum.h"
#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "engine/prismel/devicetypes.h"
#include "game/viz/vizview.h"

namespace pm
{
class RenderSurface;
class RenderTexture;
}  // namespace pm
class AnimatorModelLighting;
class WaterReflectionInterface;
class WaterReflectionSettings;
class WorldVisContext;

class WaterView final : public Viz::View
{
public:
    static constexpr int32_t kTargetSide = 512;
    static constexpr float kSizeCullFactor = 0.002f;
    static constexpr float kSizeCullMinDistance = 95.0f;
    // The clip plane lies this far below the water so that the shore line does not flicker.
    static constexpr float kClipPlaneOffset = 0.001f;

    // Makes the render texture when the settings' mode is 1 (a view made in another mode has
    // none for its life; a "Reflections" change rebuilds the game view and with it this view).
    explicit WaterView(WorldVisContext* context);
    ~WaterView() override;

    // Viz::View
    bool IsActive() const override;
    const Math::Camera& GetCamera() const override { return m_camera; }
    const Math::Frustum& GetFrustum() const override { return m_reflectionFrustum; }
    bool GetCullVolume(Viz::CullVolume& volume) const override;
    float GetSizeCullFactor() const override { return m_sizeCullFactor; }
    float GetSizeCullMinDistance() const override { return m_sizeCullMinDistance; }
    void SetAggressiveCulling(bool aggressive) override;
    bool IsAggressiveCulling() const override { return m_aggressiveCulling; }
    void PrepareFrame() override;
    void SetRenderTarget(Viz::RenderTarget*) override {}
    void SetDepthStencil(Viz::DepthStencil*) override {}
    void BeginRender() override;
    void Render(Viz::ViewRenderLists& lists) override;
    bool EndRender() override;
    int32_t GetViewClass() const override { return Viz::kWaterReflectionView; }

    // Copies the frustum and mirrors it about the current water height.
    void SetMirrorFrustum(const Math::Frustum& frustum);
    // False stops the per-frame mirroring of the camera's frustum.
    void SetFrustumUpdate(bool freeze);

    // The debug copies (debugUpdate): the camera's, the reflection's and the cull frustum, and
    // the water box; drawn into the global debug frame while debugDisplay is set.
    static constexpr int kDebugFrustumCount = 3;
    const Math::Frustum& GetDebugFrustum(int index) const { return m_debugFrustums[index]; }
    const Math::AABBf& GetDebugBox() const { return m_debugBox; }

    // The reflection texture (null without one) and the frame's water.
    const pm::RenderTexture* GetTexture() const { return m_texture.get(); }
    float GetWaterHeight() const { return m_waterHeight; }
    const Math::AABBf& GetWaterBox() const { return m_waterBox; }
    const std::vector<Math::Spheref>& GetPatches() const { return m_patches; }
    const Math::Matrix4f& GetMirror() const { return m_mirror; }

    // The reflection about y = h of a frustum: apex and far corners mirrored (the corners in
    // mirrored order so that the planes still face out), the planes rebuilt, reaching as far
    // as the farthest corner.
    static Math::Frustum MirrorFrustum(const Math::Frustum& frustum, float h);
    // Frame to frame: a height that moved by less than 0.4 between two heights above 0 moves
    // half-way; otherwise the new height is taken.
    static float SmoothHeight(float previous, float current);
    // Whether the optimisation cuts the reflection for a camera at `eye` looking along a
    // forward axis whose y is `forwardY`, for water at h inside `box` (never for h <= 0 or an
    // empty box).
    static bool IsTooFarFromWater(const WaterReflectionSettings& settings,
                                  const Math::Vector3f& eye, float forwardY, float h,
                                  const Math::AABBf& box);
    // Replaces the near plane of a (row-vector, depth 0..1) perspective projection by a plane
    // given in view space (a, b, c, d with a x + b y + c z + d >= 0 kept): oblique near-plane
    // clipping.
    static void SetObliqueNearPlane(Math::Matrix4f& projection, const float plane[4]);

private:
    WaterReflectionInterface* GetManager() const;
    // The manager's paused state, the switches, mode 1, a target, water in view.
    bool IsRendering() const;
    void MirrorCameraFrustum();
    void DrawDebug() const;

    WorldVisContext* m_context;  // not owned
    std::unique_ptr<pm::RenderTexture> m_texture;
    std::unique_ptr<pm::RenderSurface> m_depthSurface;
    Math::Camera m_camera;
    Math::Frustum m_reflectionFrustum;
    bool m_useFrustumUpdate = true;
    Math::Matrix4f m_mirror;
    float m_waterHeight = 0.0f;
    Math::AABBf m_waterBox;
    std::vector<Math::Spheref> m_patches;
    float m_sizeCullFactor = kSizeCullFactor;
    float m_sizeCullMinDistance = kSizeCullMinDistance;
    bool m_aggressiveCulling = true;
    // Saved across a render: the fog switch, the device's view and wireframe.
    bool m_savedFog = true;
    bool m_rendering = false;
    bool m_wireframe = false;
    pm::View m_savedView;
    std::unique_ptr<AnimatorModelLighting> m_modelLighting;
    mutable Math::Frustum m_cullFrustum;
    Math::Frustum m_debugFrustums[kDebugFrustumCount];
    Math::AABBf m_debugBox;
    uint32_t m_clearColour = 0xFF000000u;
};
