/*
 * Renders the world mirrored at the height of the visible water into a square texture and gives
 * that texture to the terrain's reflection manager. PrepareFrame settles the camera, water height,
 * box and patches, and derives the mirror matrix and mirrored frustum from them; GetCullVolume
 * narrows the world to what can be seen through the water. BeginRender binds the target and sets
 * up the device, Render draws the lists, and EndRender puts back the view, targets and fog. Render
 * and EndRender do nothing unless BeginRender set m_rendering. A water height of 0 stands for no
 * water and stops the pass.
 */
#include "game/viz/waterview.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/debug/trace.h"
#include "engine/math/transform.h"
#include "engine/prismel/device.h"
#include "engine/prismel/rendersurface.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/util/debugrender.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/terrainvis.h"
#include "game/dirt/waterreflectioninterface.h"
#include "game/viz/waterreflectionsettings.h"
#include "game/viz/worldview.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherestate.h"

namespace
{
constexpr uint32_t kClearAll = pm::kClearColour | pm::kClearDepth | pm::kClearStencil;
constexpr float kFloatMax = 3.402823466e+38f;

// The reflection's draws go straight to the device: nothing is batched.
class ImmediateRenderContext final : public Viz::RenderContext
{
public:
    void Flush() override {}
};
ImmediateRenderContext g_renderContext;

// The box is inverted: a minimum above the maximum marks it as empty for IsEmptyOrFlat, and the
// first point merged in by min and max becomes both ends.
Math::AABBf EmptyBox()
{
    return {{kFloatMax, kFloatMax, kFloatMax}, {-kFloatMax, -kFloatMax, -kFloatMax}};
}

// Flat here means shrunk to a single point, with no extent on all three axes. Level water from (0,
// 5, 0) to (10, 5, 10) has no height but still counts as a usable box.
bool IsEmptyOrFlat(const Math::AABBf& box)
{
    const Math::Vector3f& a = box.minimum;
    const Math::Vector3f& b = box.maximum;
    return a.x > b.x || a.y > b.y || a.z > b.z || (a.x == b.x && a.y == b.y && a.z == b.z);
}

// 1 / sqrt(x): the bit-pattern guess and two Newton-Raphson steps.
float FastInverseSqrt(float x)
{
    // x must be above 0. Shifting the bits right halves the exponent, which gives a guess within a
    // few percent; each step then sharpens it, so an x of 4 ends very near 0.5.
    const float half = 0.5f * x;
    float y = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<uint32_t>(x) >> 1));
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    return y;
}

int32_t Setting(const char* name)
{
    if (!SystemConfig::IsInitialized())
    {
        return SystemConfig::kUnset;
    }
    return SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey(name));
}

void SetBoolGlobal(const char* name, bool value)
{
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeBool);
    if (!pm::ShaderGlobals::SetBool(name, value))
    {
        dbTracef("RENDERING -- could not set the shader variable \"%s\"", name);
    }
}

void SetIntGlobal(const char* name, int32_t value)
{
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeInt);
    if (!pm::ShaderGlobals::SetInt(name, value))
    {
        dbTracef("RENDERING -- could not set the shader variable \"%s\"", name);
    }
}

// Without a context or a camera this returns a shared default camera, so callers can copy the
// result unchecked.
const Math::Camera& CurrentCamera(const WorldVisContext* context)
{
    static const Math::Camera kNoCamera;
    const Math::Camera* camera = context != nullptr ? context->GetCurrentCamera() : nullptr;
    return camera != nullptr ? *camera : kNoCamera;
}

Math::Vector3f MirrorPoint(const Math::Vector3f& p, float h)
{
    // A point and its image lie equally far from h: with h = 5, a y of 8 goes to 2.
    return {p.x, 2.0f * h - p.y, p.z};
}
}  // namespace

WaterView::WaterView(WorldVisContext* context)
    : m_context(context), m_modelLighting(std::make_unique<AnimatorModelLighting>())
{
    // With row vectors, -1 here and 2h in m[3][1] give y' = 2h - y, the same as MirrorPoint.
    // PrepareFrame fills in the height part each frame.
    m_mirror.m[1][1] = -1.0f;
    m_waterBox = EmptyBox();
    m_debugBox = EmptyBox();
    WaterReflectionSettings* settings = WaterReflectionSettings::Instance();
    WaterReflectionInterface* manager = GetManager();
    pm::Device* device = pm::Device::Instance();
    // The texture is made only if the mode is real time at this moment; a view made in another
    // mode has no target and does not draw even if the mode changes later.
    if (settings != nullptr && settings->mode == WaterReflectionSettings::kModeRealTime &&
        device != nullptr)
    {
        pm::RenderTextureDesc desc;
        desc.width = kTargetSide;
        desc.height = kTargetSide;
        desc.levels = 1;
        desc.format =
            Setting("PostProcessing") >= 2 ? pm::kSurfaceRGBA16FTexture : pm::kSurfaceRGBA8Texture;
        desc.name = "Water render target texture";
        m_texture = device->CreateRenderTexture(desc);
        if (m_texture != nullptr)
        {
            m_depthSurface = device->CreateDepthStencilSurface(kTargetSide, kTargetSide,
                                                               pm::kSurfaceD24S8, false);
        }
        // Texture and depth surface come as a pair: without the depth surface the texture goes
        // too, so a non-null m_texture means that both are there.
        if (m_depthSurface == nullptr)
        {
            m_texture.reset();
        }
    }
    if (settings != nullptr)
    {
        // This must be set before GetEffectiveMode is asked below, because that turns mode 1 into
        // 2 when there is no render texture.
        settings->targetAvailable = m_texture != nullptr;
    }
    if (m_texture != nullptr)
    {
        // Cleared once to white; back to the frame afterwards.
        pm::RenderSurface* surface = m_texture->GetSurface();
        if (device->SetRenderTargets(&surface, 1, m_depthSurface.get()))
        {
            device->ClearTargets(kClearAll, 0xFFFFFFFFu, 1.0f, 0);
            device->SetRenderTargets(nullptr, 0, nullptr);
        }
    }
    if (manager != nullptr)
    {
        manager->SetReflectionTexture(m_texture != nullptr ? m_texture->GetTexture() : nullptr);
        const TerrainVis* terrain = m_context->GetTerrain();
        const float width = terrain->GetWorldWidth();
        const float depth = terrain->GetWorldLength();
        const float e2 = terrain->GetPlayLength();
        // Zero sizes are caught before each division: the aspect falls back to 1 and the wind
        // scale to 0. A world 512 wide gives a wind scale of 1/512.
        manager->SetAspectRatio(e2 != 0.0f ? terrain->GetPlayWidth() / e2 : 1.0f, 1.0f);
        manager->SetColourWindScale(width != 0.0f ? 1.0f / width : 0.0f,
                                    depth != 0.0f ? 1.0f / depth : 0.0f);
        manager->SetReflectionMode(settings != nullptr ? settings->GetEffectiveMode()
                                                       : WaterReflectionSettings::kModeNoTarget);
    }
    m_patches.reserve(32);
}

WaterView::~WaterView()
{
    // The manager must not keep a texture that goes with this view.
    if (WaterReflectionInterface* manager = GetManager();
        manager != nullptr && m_texture != nullptr &&
        manager->GetReflectionTexture() == m_texture->GetTexture())
    {
        // The comparison above lets this view take back only its own texture; one that another
        // view has handed over in the meantime stays in place.
        manager->SetReflectionTexture(nullptr);
    }
}

// Null when the context, the terrain or its manager is missing. A non-null result therefore also
// means that m_context and its terrain exist, which the constructor and BeginRender rely on when
// they use them unchecked.
WaterReflectionInterface* WaterView::GetManager() const
{
    TerrainVis* terrain = m_context != nullptr ? m_context->GetTerrain() : nullptr;
    return terrain != nullptr ? terrain->GetWaterReflection() : nullptr;
}

bool WaterView::IsRendering() const
{
    const WaterReflectionSettings* settings = WaterReflectionSettings::Instance();
    const WaterReflectionInterface* manager = GetManager();
    // PrepareFrame leaves the height at 0 when no water is visible or the water is too far away,
    // so such frames skip the whole pass here.
    return settings != nullptr && manager != nullptr && !manager->IsPaused() && settings->enabled &&
           settings->mode == WaterReflectionSettings::kModeRealTime && settings->targetAvailable &&
           m_waterHeight != 0.0f && m_texture != nullptr;
}

bool WaterView::IsActive() const
{
    return IsRendering();
}

void WaterView::SetAggressiveCulling(bool aggressive)
{
    m_aggressiveCulling = aggressive;
    m_sizeCullFactor = aggressive ? kSizeCullFactor : 0.0f;
    m_sizeCullMinDistance = aggressive ? kSizeCullMinDistance : 0.0f;
}

Math::Frustum WaterView::MirrorFrustum(const Math::Frustum& frustum, float h)
{
    // A reflection turns the corners' winding round: left and right swap.
    static constexpr int kSwapped[4] = {1, 0, 3, 2};
    Math::Frustum out = frustum;
    const Math::Vector3f apex = MirrorPoint(frustum.worldApex, h);
    Math::Vector3f corners[4];
    float reach = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        corners[i] = MirrorPoint(frustum.worldCorners[kSwapped[i]], h);
        // Mirroring keeps lengths, so the reach equals the longest distance from apex to corner in
        // the source frustum.
        reach = std::max(reach, Math::Length(corners[i] - apex));
    }
    out.SetFromApexAndCorners(apex, corners, reach);
    return out;
}

void WaterView::MirrorCameraFrustum()
{
    if (m_useFrustumUpdate)
    {
        m_reflectionFrustum = MirrorFrustum(m_camera.GetFrustum(), m_waterHeight);
    }
}

// This ignores the freeze switch. Unless SetFrustumUpdate(true) came first, the next PrepareFrame
// replaces this frustum with the mirrored camera's.
void WaterView::SetMirrorFrustum(const Math::Frustum& frustum)
{
    m_reflectionFrustum = MirrorFrustum(frustum, m_waterHeight);
}

void WaterView::SetFrustumUpdate(bool freeze)
{
    // The parameter is the opposite of the member: true stops MirrorCameraFrustum, and the
    // reflection frustum then keeps its last value while the camera moves on.
    m_useFrustumUpdate = !freeze;
}

// Halves small changes in height between frames: from 10 to 10.2, d is -0.1 and the result is
// 10.1. Differences of 0.4 or more are taken at once, and so is a change where either height is
// not above 0, so water that appears or vanishes is never blended with 0.
float WaterView::SmoothHeight(float previous, float current)
{
    if (current != previous && current > 0.0f && previous > 0.0f)
    {
        const float d = (previous - current) * 0.5f;
        if (d > -0.2f && d < 0.2f)
        {
            return current + d;
        }
    }
    return current;
}

// Measures from the eye to the sphere around the water box and cuts beyond a limit that grows as
// the camera looks down. With the default settings a level view cuts at 100, and a forwardY of
// -0.5 cuts at 400 * 0.5 = 200. Without water or a usable box it returns false, as there is
// nothing to cut.
bool WaterView::IsTooFarFromWater(const WaterReflectionSettings& settings,
                                  const Math::Vector3f& eye, float forwardY, float h,
                                  const Math::AABBf& box)
{
    if (h <= 0.0f || IsEmptyOrFlat(box))
    {
        return false;
    }
    const float down = -forwardY;
    const Math::Vector3f centre = (box.minimum + box.maximum) * 0.5f;
    const float radius = Math::Length(box.maximum - box.minimum) * 0.5f;
    const float distance = Math::Length(eye - centre) - radius;
    return distance > std::max(settings.minCutDistance, settings.distanceScale * down);
}

void WaterView::PrepareFrame()
{
    WaterReflectionSettings* settings = WaterReflectionSettings::Instance();
    WaterReflectionInterface* manager = GetManager();
    if (manager != nullptr && settings != nullptr)
    {
        manager->SetReflectionMode(settings->GetEffectiveMode());
    }
    m_camera = CurrentCamera(m_context);

    // Kept before the reset, since SmoothHeight needs last frame's height. After a frame without
    // water this is 0 and the new height is taken unblended.
    const float previous = m_waterHeight;
    m_waterHeight = 0.0f;
    m_waterBox = EmptyBox();
    m_patches.clear();
    TerrainVis* terrain = m_context != nullptr ? m_context->GetTerrain() : nullptr;
    if (terrain != nullptr)
    {
        const float found = terrain->GatherVisibleWater(m_camera, 0, 1, m_patches, m_waterBox);
        if (!m_patches.empty())
        {
            m_waterHeight = found;
        }
        else
        {
            m_waterBox = EmptyBox();
        }
    }
    m_waterHeight = SmoothHeight(previous, m_waterHeight);

    if (settings != nullptr && settings->optimisationLevel >= 1)
    {
        const float forwardY = m_camera.GetTransform().m[2][1];
        if (IsTooFarFromWater(*settings, m_camera.GetPosition(), forwardY, m_waterHeight,
                              m_waterBox))
        {
            // A height of 0 makes IsRendering false, and the empty box leaves GetCullVolume no
            // water to look through.
            m_waterHeight = 0.0f;
            m_waterBox = EmptyBox();
        }
        if (settings->optimisationLevel == 2)
        {
            // The growth depends on the pitch: with the default distance of 10, a level view adds
            // 20 to each radius and a view straight down (forwardY = -1) adds 10.
            const float grow = (2.0f + forwardY) * settings->maxObjectDistanceToWater;
            for (Math::Spheref& patch : m_patches)
            {
                patch.radius += grow;
            }
        }
    }

    // The mirror and the frustum come after smoothing and the distance cut, because both must use
    // the frame's final height.
    m_mirror.m[3][1] = 2.0f * m_waterHeight;
    MirrorCameraFrustum();

    if (settings != nullptr && settings->debugUpdate)
    {
        Viz::CullVolume volume;
        // The volume itself is dropped here. At level 0 or with an empty water box m_cullFrustum
        // is not rebuilt and keeps its earlier shape.
        GetCullVolume(volume);  // refreshes the cull frustum
        m_debugFrustums[0] = m_camera.GetFrustum();
        m_debugFrustums[1] = m_reflectionFrustum;
        m_debugFrustums[2] = m_cullFrustum;
        m_debugBox = m_waterBox;
    }

    if (manager != nullptr)
    {
        const Math::Rect2f& rect = m_camera.GetViewportRect();
        manager->SetWaterHeight(m_waterHeight);
        manager->SetScreenRect(rect.x0, rect.x1, rect.y0, rect.y1);
    }
}

// Collects outward-facing planes from three sources: a pyramid from the mirrored eye through the
// water box's rectangle, the mirrored camera frustum, and the water surface. Although const, it
// rewrites m_cullFrustum, which PrepareFrame copies for the debug drawing. Level 0 leaves the
// choice to the base class.
bool WaterView::GetCullVolume(Viz::CullVolume& volume) const
{
    const WaterReflectionSettings* settings = WaterReflectionSettings::Instance();
    if (settings == nullptr || settings->optimisationLevel == 0)
    {
        return View::GetCullVolume(volume);
    }
    volume.clear();
    if (IsEmptyOrFlat(m_waterBox))
    {
        return true;
    }
    const Math::Frustum& frustum = m_reflectionFrustum;
    float r = std::min(settings->optimisationFarLimit, -frustum.planes[Math::Frustum::kFar].d);
    // A reach no longer than the object distance to the water would leave hardly any pyramid, so
    // the full limit is used: with the defaults, 5 becomes 300 while 120 stays.
    if (r <= settings->maxObjectDistanceToWater)
    {
        r = settings->optimisationFarLimit;
    }
    const Math::Vector3f& apex = frustum.worldApex;
    const float h = m_waterHeight;
    const Math::Vector3f corners[4] = {{m_waterBox.minimum.x, h, m_waterBox.minimum.z},
                                       {m_waterBox.maximum.x, h, m_waterBox.minimum.z},
                                       {m_waterBox.maximum.x, h, m_waterBox.maximum.z},
                                       {m_waterBox.minimum.x, h, m_waterBox.maximum.z}};
    Math::Vector3f moved[4];
    Math::Vector3f centroid = apex;
    for (int i = 0; i < 4; ++i)
    {
        const Math::Vector3f d = corners[i] - apex;
        const float lengthSq = Math::LengthSq(d);
        // Each corner moves along its ray from the apex to distance r, which keeps the pyramid's
        // direction through the water but sets its depth. A corner that coincides with the apex
        // has no direction and stays put.
        moved[i] = lengthSq > 0.0f ? apex + d * (FastInverseSqrt(lengthSq) * r) : corners[i];
        centroid = centroid + moved[i];
    }
    // The mean of the apex and the four moved corners lies inside the pyramid, so a plane with a
    // positive distance to it faces inwards and is turned round below.
    centroid = centroid * 0.2f;
    m_cullFrustum.SetFromApexAndCorners(apex, moved, r);
    for (Math::FrustumPlane& plane : m_cullFrustum.planes)
    {
        // The planes face out of the pyramid whichever way its corners wind.
        if (plane.Distance(centroid) > 0.0f)
        {
            plane.Set(-plane.normal, -plane.d);
        }
    }
    for (const Math::FrustumPlane& plane : m_cullFrustum.planes)
    {
        volume.push_back(plane);
    }
    for (const Math::FrustumPlane& plane : frustum.planes)
    {
        volume.push_back(plane);
    }
    Math::FrustumPlane water;
    // The distance to this plane is h - y, positive below the water and so outside: with h = 5, a
    // point at 3 gives 2. Only what stands above the surface can be reflected.
    water.Set({0.0f, -1.0f, 0.0f}, h);
    volume.push_back(water);
    return true;
}

// Replaces the near plane with the given view-space plane by rewriting only the column that yields
// clip z. The x, y and w columns stay as they were, so the picture does not shift; only depths and
// near clipping change.
void WaterView::SetObliqueNearPlane(Math::Matrix4f& projection, const float plane[4])
{
    // Row vectors: clip = v * P, so P's columns are the rows of the column-vector form.
    float(&p)[4][4] = projection.m;
    const auto sign = [](float x) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; };
    // The view-space corner of the frustum opposite the plane.
    const float q[4] = {(sign(plane[0]) + p[2][0]) / p[0][0], (sign(plane[1]) + p[2][1]) / p[1][1],
                        1.0f, (1.0f - p[2][2]) / p[3][2]};
    const float dot = plane[0] * q[0] + plane[1] * q[1] + plane[2] * q[2] + plane[3] * q[3];
    // A degenerate plane or projection gives no usable scale; the projection then keeps its
    // ordinary near plane.
    if (dot == 0.0f || !std::isfinite(dot))
    {
        return;
    }
    const float scale = 1.0f / dot;
    for (int i = 0; i < 4; ++i)
    {
        // Clip z becomes the plane's value divided by its value at q: 0 on the plane itself, where
        // the near clip lies, and 1 at q.
        p[i][2] = plane[i] * scale;
    }
}

void WaterView::BeginRender()
{
    // Cleared first so that every early return leaves Render and EndRender with nothing to do. It
    // is set again only once the targets are bound, from where EndRender has state to undo.
    m_rendering = false;
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || !IsRendering())
    {
        return;
    }
    pm::RenderSurface* surface = m_texture->GetSurface();
    if (!device->SetRenderTargets(&surface, 1, m_depthSurface.get()))
    {
        dbTracef("RENDERING -- unable to set water render texture target");
        return;
    }
    m_rendering = true;
    ra::Atmosphere* atmosphere = m_context->GetAtmosphere();
    if (atmosphere != nullptr)
    {
        // The fog switch is remembered before the pass turns fog off, and EndRender applies it
        // again. Without an atmosphere the clear keeps the colour from before.
        m_savedFog = atmosphere->GetData().fog.enabled;
        atmosphere->ApplyFogConstants(false);
        m_clearColour = atmosphere->GetData().sun.colour;
    }
    device->ClearTargets(kClearAll, m_clearColour, 1.0f, 0);

    const WaterReflectionSettings* settings = WaterReflectionSettings::Instance();
    // IsRendering has already ruled out null settings. The camera is read again so that the
    // matrices below match the one current at drawing time; under debugUpdate the camera and
    // frustum from PrepareFrame stay in use.
    if (!settings->debugUpdate)
    {
        m_camera = CurrentCamera(m_context);
        MirrorCameraFrustum();
        if (WaterReflectionInterface* manager = GetManager())
        {
            const Math::Rect2f& rect = m_camera.GetViewportRect();
            manager->SetScreenRect(rect.x0, rect.x1, rect.y0, rect.y1);
        }
    }

    m_savedView = device->GetView();

    // The mirror first, then the camera's view.
    const Math::Matrix4f& view = m_camera.GetView();
    Math::Matrix4f mirrored = m_mirror;
    Math::Matrix4MultiplyInPlace(mirrored, view);

    // The water plane (keeping what lies below it once mirrored) in the unmirrored view space.
    Math::Matrix4f viewToWorld = view;
    viewToWorld.InvertAffine();
    // The plane's value is m_waterHeight - kClipPlaneOffset - y. With the water at 5, an object at
    // 8 is mirrored to 2 and gives 3 less the offset, while something under the water at 3 is
    // mirrored to 7, gives a negative value and is clipped.
    const float world[4] = {0.0f, -1.0f, 0.0f, m_waterHeight - kClipPlaneOffset};
    float plane[4];
    for (int i = 0; i < 4; ++i)
    {
        // For row vectors a plane goes into view space through the inverse of the view matrix,
        // multiplied from the left. Unmirrored view space is the right one because the mirror has
        // already been applied to the world points before the view.
        plane[i] = viewToWorld.m[i][0] * world[0] + viewToWorld.m[i][1] * world[1] +
                   viewToWorld.m[i][2] * world[2] + viewToWorld.m[i][3] * world[3];
    }
    const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (length > 0.0f)
    {
        for (float& value : plane)
        {
            value /= length;
        }
    }
    Math::Matrix4f projection = m_camera.GetProjection();
    SetObliqueNearPlane(projection, plane);

    pm::View reflection;
    std::memcpy(reflection.view, &mirrored.m[0][0], sizeof reflection.view);
    std::memcpy(reflection.projection, &projection.m[0][0], sizeof reflection.projection);
    const Math::Rect2f& rect = m_camera.GetViewportRect();
    const auto side = static_cast<float>(kTargetSide);
    // The camera's rectangle is in fractions of the screen and is scaled to the target: x0 = 0.5
    // and x1 = 1 give a viewport that starts at half the side and is half a side wide.
    reflection.viewport[0] = static_cast<int32_t>(rect.x0 * side);
    reflection.viewport[1] = static_cast<int32_t>(rect.y0 * side);
    reflection.viewport[2] = static_cast<int32_t>((rect.x1 - rect.x0) * side);
    reflection.viewport[3] = static_cast<int32_t>((rect.y1 - rect.y0) * side);
    device->SetView(reflection);
    // A reflection turns the winding of every triangle round, so the device is told for the length
    // of the pass; EndRender must take it back.
    device->SetMirrored(true);
    // The process-wide switch is copied so that EndRender turns off exactly what was turned on
    // here, even if the switch changes during the pass.
    m_wireframe = WaterReflectionSettings::IsWireframe();
    if (m_wireframe)
    {
        device->SetWireframe(true);
    }

    SetBoolGlobal("depthPrePassEnabled", false);
    SetBoolGlobal("softParticlesEnabled", false);
    SetBoolGlobal("postProcessEnabled", false);
    SetIntGlobal("shaderQuality", 0);
}

void WaterView::Render(Viz::ViewRenderLists& lists)
{
    if (!m_rendering)
    {
        return;
    }
    // Translucent lists are put in order for this camera before RenderLists draws them. The models
    // follow separately with the view's own lighting, whose frame ends only after they are drawn.
    SortTranslucentLists(m_camera, lists);
    RenderLists(Dictionary::Key(), lists, this, &g_renderContext);
    // The units' and props' models, lit, in their team paint.
    DrawAnimatorVisualModels(lists.animatorVisuals, nullptr, m_modelLighting.get());
    m_modelLighting->EndFrame();
}

bool WaterView::EndRender()
{
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || !m_rendering)
    {
        return false;
    }
    m_rendering = false;
    if (m_wireframe)
    {
        device->SetWireframe(false);
    }
    device->SetMirrored(false);
    // The pass ran at quality 0; the device's own option comes back here.
    SetIntGlobal("shaderQuality", device->GetShaderOption());
    device->SetView(m_savedView);
    // No targets means the frame again, as in the constructor after its first clear.
    device->SetRenderTargets(nullptr, 0, nullptr);
    if (ra::Atmosphere* atmosphere = m_context->GetAtmosphere())
    {
        atmosphere->ApplyFogConstants(m_savedFog);
    }
    const WaterReflectionSettings* settings = WaterReflectionSettings::Instance();
    if (settings != nullptr && settings->debugDisplay)
    {
        DrawDebug();
    }
    return true;
}

// Draws the shapes stored by PrepareFrame. They are stored only under debugUpdate, so with
// debugDisplay alone the last stored ones stay on screen.
void WaterView::DrawDebug() const
{
    constexpr uint32_t kEdgeColour = 0xFF00FF00u;
    constexpr uint32_t kFaceColour = 0x4000FF00u;
    constexpr uint32_t kBoxColour = 0x9632FF32u;  // alpha 150, red 50, green 255, blue 50
    const char* frame = DebugRender::GlobalFrame;
    for (const Math::Frustum& frustum : m_debugFrustums)
    {
        for (int i = 0; i < 4; ++i)
        {
            const Math::Vector3f& corner = frustum.worldCorners[i];
            // The remainder closes the ring of four sides: corner 3 joins corner 0.
            const Math::Vector3f& next = frustum.worldCorners[(i + 1) % 4];
            DebugRender::Draw(DebugRender::Line{frustum.worldApex, corner, kEdgeColour}, frame);
            DebugRender::Draw(DebugRender::Tri{{frustum.worldApex, corner, next}, kFaceColour},
                              frame);
        }
    }
    if (IsEmptyOrFlat(m_debugBox))
    {
        return;
    }
    // Raised a little above the water so that it is not hidden in it.
    const Math::Vector3f a = m_debugBox.minimum;
    const Math::Vector3f b{m_debugBox.maximum.x, m_debugBox.maximum.y + 0.1f, m_debugBox.maximum.z};
    DebugRender::Cube cube;
    cube.corners[0] = {a.x, a.y, a.z};
    cube.corners[1] = {b.x, a.y, a.z};
    cube.corners[2] = {b.x, a.y, b.z};
    cube.corners[3] = {a.x, a.y, b.z};
    for (int i = 0; i < 4; ++i)
    {
        // Corners 4 to 7 repeat the lower ring at the raised height, so level water at 5 is shown
        // as a thin slab from 5 to 5.1.
        cube.corners[i + 4] = {cube.corners[i].x, b.y, cube.corners[i].z};
    }
    cube.colour = kBoxColour;
    cube.filled = true;
    DebugRender::Draw(cube, frame);
}
