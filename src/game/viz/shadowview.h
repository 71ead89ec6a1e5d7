#pragma once

// The sun's shadow maps as views and scenes. A shadow view renders one map (0 near, 1 far):
// each frame it fits an orthographic light camera around the stretch of the followed camera's
// frustum it covers, supplies the caster cull volume, draws the casters with the technique
// "shadow" and publishes the map and its matrices as shader globals. A shadow scene runs one
// shadow view and can show its map on screen ("shadowmap_debug"). The far scene runs before
// the near one. Main thread.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/math/camera.h"
#include "engine/math/frustum.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "game/viz/scene.h"
#include "game/viz/vizview.h"

namespace pm
{
class SimpleShader;
class VertexBuffer;
}  // namespace pm
namespace ra
{
class Atmosphere;
}
class LightSource;

// The record of one shadow view: its map, light camera, targets and published matrices.
struct ShadowViewRecord;

class ShadowView final : public Viz::View
{
public:
    using CameraSource = std::function<const Math::Camera&()>;

    // The height of the horizontal plane shadows are received on, for a volume.
    class PlaneInterface
    {
    public:
        virtual ~PlaneInterface() = default;
        virtual float GetPlaneHeight(const Math::Frustum& volume,
                                     const ra::Atmosphere* atmosphere) const = 0;
    };

    // The cut-off of the near map: distance, 1 / fade length, fade start.
    struct CutOff
    {
        float distance = 0.0f;
        float inverseFade = 0.0f;
        float fadeStart = 0.0f;
    };

    ShadowView(CameraSource cameraSource, int32_t mapIndex, float rangeStart, float rangeEnd);
    ~ShadowView() override;

    void SetPlaneInterface(const PlaneInterface* planes, const ra::Atmosphere* atmosphere);
    void SetMaxFarDistance(float distance);

    // Viz::View: active while the shadow level is not 0; class 1.
    bool IsActive() const override;
    const Math::Camera& GetCamera() const override;
    bool GetCullVolume(Viz::CullVolume& volume) const override;
    void PrepareFrame() override;
    void SetRenderTarget(Viz::RenderTarget* target) override;
    void SetDepthStencil(Viz::DepthStencil* surface) override;
    void BeginRender() override;
    void Render(Viz::ViewRenderLists& lists) override;
    bool EndRender() override;
    int32_t GetViewClass() const override { return Viz::kShadowView; }

    int32_t GetMapIndex() const;
    bool WasRendered() const;
    const CutOff& GetCutOff() const;
    // The view x projection x texture matrix of the last render (row-vector convention).
    const Math::Matrix4f& GetShadowMatrix() const;

    // Fits the light camera around the view camera's far corners (moved onto the receiver plane
    // y = planeHeight by k = L.n) and returns the farthest corner distance.
    static float FitLightCamera(const Math::Vector3f& lightForward, const Math::Camera& view,
                                float planeHeight, float lightDepth, Math::Camera& light);

private:
    std::unique_ptr<ShadowViewRecord> m_record;
};

class ShadowScene final : public Scene::Scene
{
public:
    ShadowScene(std::string name, ShadowView* view);
    // The view's targets become none.
    ~ShadowScene() override;
    void Render() override;
    const char* GetName() const override { return m_name.c_str(); }
    // Shows the map on screen when the debug settings ask for it.
    int Finish() override;

private:
    std::string m_name;
    ShadowView* m_view;
    // The on-screen display's quad and the "shadowmap_debug" program, made at its first show.
    std::unique_ptr<pm::VertexBuffer> m_debugQuad;
    std::unique_ptr<pm::SimpleShader> m_debugShader;
};
