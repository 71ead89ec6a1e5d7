/*
 * Renders the directional light's shadow maps and publishes the shader globals needed to sample
 * them. PrepareFrame narrows a copy of the view camera to the map's distance range and fits an
 * orthographic light camera around it. GetCullVolume then describes where casters can stand,
 * BeginRender binds the targets and publishes the matrices, Render draws the lists, and EndRender
 * hands the map textures back to the shaders. The near map depends on the matrix the far map left
 * behind. ShadowScene drives a view it does not own and can show its map on screen.
 */
#include "game/viz/shadowview.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/debug/trace.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/dictionary.h"
#include "game/viz/shadowdebug.h"
#include "game/viz/vizmanager.h"
#include "game/viz/worldview.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/shadowmapmanager.h"

namespace
{
// A plane this close to edge-on still counts as facing along the light, so rounding does not drop
// it.
constexpr float kFacingTolerance = 0.001f;
constexpr float kAwayPlanePush = 20.0f;

// The view x projection x texture matrix of the last far map; the near map's scale and shift
// are taken against it (the far scene runs first).
Math::Matrix4f g_lastFarMatrix;

using shadowglobals::PublishFloat;
using shadowglobals::PublishFloats;
using shadowglobals::PublishMatrix;
using shadowglobals::PublishTexture;

// The map textures as the shaders sample them (none while a map is drawn).
void PublishMapTextures(const ShadowMapManager* manager)
{
    // Without a manager both textures are published as null, so the shaders do not go on holding a
    // map that is gone.
    const pm::Texture* nearTexture =
        manager != nullptr ? manager->GetMapTexture(ShadowMapManager::kNearMap) : nullptr;
    const pm::Texture* farTexture =
        manager != nullptr ? manager->GetMapTexture(ShadowMapManager::kFarMap) : nullptr;
    if (!PublishTexture("ShadowTextureNear", nearTexture))
    {
        dbTracef("RENDERING -- unable to set global ShadowTextureNear variable");
    }
    if (!PublishTexture("ShadowTextureFar", farTexture))
    {
        dbTracef("RENDERING -- unable to set global ShadowTextureFar variable");
    }
}

// 1 / sqrt(x) by the bit-pattern guess and two Newton-Raphson steps.
float FastReciprocalSqrt(float x)
{
    // Needs a positive x; the caller skips zero lengths. Each step leaves the exact answer alone:
    // for x = 4 and y = 0.5 it gives 0.5 * (1.5 - 2 * 0.25) = 0.5.
    const float half = 0.5f * x;
    float y = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<uint32_t>(x) >> 1));
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    return y;
}

Math::Vector3f NormalizedOr(const Math::Vector3f& v, const Math::Vector3f& fallback)
{
    // Vectors shorter than 1e-6 have no usable direction, and dividing by their length could give
    // infinities or NaN.
    const float length = Math::Length(v);
    return length > 1e-6f ? v * (1.0f / length) : fallback;
}

// The frustum's edges: the two planes that meet there and the two points (4 the apex, else a
// far corner).
struct FrustumEdge
{
    // The planes are indices into Math::Frustum::planes. The edge is on the silhouette seen from
    // the light when exactly one of the two faces along it.
    int32_t planeA;
    int32_t planeB;
    int32_t from;
    int32_t to;
};
constexpr int32_t kApex = 4;
// The numbers must match the order of worldCorners: corners 0 and 1 bound the top plane, 1 and 2
// the right, 2 and 3 the bottom, 3 and 0 the left. A wrong number would put a silhouette plane
// through the wrong points and cull real casters.
constexpr FrustumEdge kFrustumEdges[] = {
    {Math::Frustum::kTop, Math::Frustum::kRight, kApex, 1},
    {Math::Frustum::kRight, Math::Frustum::kBottom, kApex, 2},
    {Math::Frustum::kBottom, Math::Frustum::kLeft, kApex, 3},
    {Math::Frustum::kLeft, Math::Frustum::kTop, kApex, 0},
    {Math::Frustum::kFar, Math::Frustum::kTop, 0, 1},
    {Math::Frustum::kFar, Math::Frustum::kRight, 1, 2},
    {Math::Frustum::kFar, Math::Frustum::kBottom, 2, 3},
    {Math::Frustum::kFar, Math::Frustum::kLeft, 3, 0},
};

const Math::Vector3f& FrustumPoint(const Math::Frustum& frustum, int32_t index)
{
    return index == kApex ? frustum.worldApex : frustum.worldCorners[index];
}

// The caster volume of a view frustum for light travelling along `lightDirection`.
void BuildCasterVolume(const Math::Frustum& frustum, const Math::Vector3f& lightDirection,
                       const Math::Frustum& lightFrustum, Viz::CullVolume& volume)
{
    // The result is the view frustum extended towards the light, as planes with outward normals:
    // the facing planes, one plane for each silhouette edge, the remaining planes pushed outwards,
    // and the light's own frustum.
    volume.clear();
    bool facing[Math::Frustum::kPlaneCount];
    for (int32_t p = 0; p < Math::Frustum::kPlaneCount; ++p)
    {
        // A normal along the light marks a side where shadows leave the frustum. An object beyond
        // it casts further away, so the plane can bound the casters unchanged.
        facing[p] = Math::Dot(frustum.planes[p].normal, lightDirection) >= -kFacingTolerance;
        if (facing[p])
        {
            volume.push_back(frustum.planes[p]);
        }
    }
    // The mean of the apex and the four far corners, hence the 0.2. It lies inside the convex
    // frustum and tells the inner side of each new plane.
    Math::Vector3f centre = frustum.worldApex;
    for (const Math::Vector3f& corner : frustum.worldCorners)
    {
        centre = centre + corner;
    }
    centre = centre * 0.2f;
    for (const FrustumEdge& edge : kFrustumEdges)
    {
        // With both planes facing, or both not, the edge lies within the outline and bounds
        // nothing.
        if (facing[edge.planeA] == facing[edge.planeB])
        {
            continue;
        }
        const Math::Vector3f& from = FrustumPoint(frustum, edge.from);
        const Math::Vector3f cross =
            Math::Cross(FrustumPoint(frustum, edge.to) - from, lightDirection);
        const float lengthSq = Math::LengthSq(cross);
        // An edge parallel to the light spans no plane with it, and a zero length must not reach
        // the reciprocal square root.
        if (lengthSq <= 0.0f)
        {
            continue;
        }
        Math::Vector3f normal = cross * FastReciprocalSqrt(lengthSq);
        float d = -Math::Dot(normal, from);
        // The cross product's sign depends on the edge's direction in the table, so the plane is
        // turned where needed to put the centre on its negative, inner side.
        if (Math::Dot(normal, centre) + d > kFacingTolerance)
        {
            normal = -normal;
            d = -d;
        }
        Math::FrustumPlane plane;
        plane.Set(normal, d);
        volume.push_back(plane);
    }
    for (int32_t p = 0; p < Math::Frustum::kPlaneCount; ++p)
    {
        if (!facing[p])
        {
            // Casters may stand between the light and these planes, so they are moved out. The dot
            // product is negative here and lowers d: with the light straight against the normal
            // (-1) the plane moves 20 units, at -0.5 it moves 10.
            const Math::FrustumPlane& away = frustum.planes[p];
            Math::FrustumPlane moved;
            moved.Set(away.normal,
                      away.d + kAwayPlanePush * Math::Dot(away.normal, lightDirection));
            volume.push_back(moved);
        }
    }
    // Nothing outside the light camera's box reaches the map, so its planes trim the volume
    // further.
    for (const Math::FrustumPlane& plane : lightFrustum.planes)
    {
        volume.push_back(plane);
    }
}
}  // namespace

// Carries a view's state between the steps of a frame: PrepareFrame fills the cameras, light and
// cut-off, BeginRender the surfaces, the device view and the matrix. The raw pointers are not
// owned.
struct ShadowViewRecord
{
    ShadowView::CameraSource cameraSource;
    const ShadowView::PlaneInterface* planes = nullptr;
    const ra::Atmosphere* atmosphere = nullptr;
    // True only from the end of a complete BeginRender until EndRender; Render draws nothing
    // without it.
    bool rendered = false;
    pm::View view;
    float rangeStart = 0.0f;
    float rangeEnd = 0.0f;
    int32_t mapIndex = 0;
    // FLT_MAX stands for no limit.
    float maxFarDistance = FLT_MAX;
    Math::Camera lightCamera;
    Math::Camera viewCamera;
    // Null after a PrepareFrame that found no directional light or had no camera source.
    // BeginRender then draws no casters, and GetCullVolume falls back to the base class.
    const LightSource* light = nullptr;
    Math::Vector3f lightForward{0.0f, -1.0f, 0.0f};
    ShadowView::CutOff cutOff;
    // Kept for the debug display, not refreshed while the debug settings lock the frustum.
    Math::Frustum viewFrustum;
    Math::Frustum lightFrustum;
    Viz::RenderTarget* renderTarget = nullptr;
    Viz::DepthStencil* depthTarget = nullptr;
    // The manager's surfaces of this map, handed to the view at each render.
    SurfaceTarget mapTarget;
    // Both wrappers live in the record because the view keeps their addresses as its current
    // targets.
    SurfaceDepth mapDepth;
    Math::Matrix4f shadowMatrix;
};

ShadowView::ShadowView(CameraSource cameraSource, int32_t mapIndex, float rangeStart,
                       float rangeEnd)
    : m_record(std::make_unique<ShadowViewRecord>())
{
    m_record->cameraSource = std::move(cameraSource);
    m_record->mapIndex = mapIndex;
    m_record->rangeStart = rangeStart;
    m_record->rangeEnd = rangeEnd;
    // Paired with ReleaseShadowShaderGlobals in the destructor.
    SetupShadowShaderGlobals();
}

ShadowView::~ShadowView()
{
    ReleaseShadowShaderGlobals();
}

// Both pointers are kept and read at each PrepareFrame, so they must stay valid until replaced.
// With null planes the ground height is 0.
void ShadowView::SetPlaneInterface(const PlaneInterface* planes, const ra::Atmosphere* atmosphere)
{
    m_record->planes = planes;
    m_record->atmosphere = atmosphere;
}

// Takes effect at the next PrepareFrame, and only if it exceeds the view camera's near distance.
void ShadowView::SetMaxFarDistance(float distance)
{
    m_record->maxFarDistance = distance;
}

// Looks at the level alone, not at the map: a near view counts as active at level 1 or 2, although
// it is prepared and drawn only from 3.
bool ShadowView::IsActive() const
{
    const ShadowMapManager* manager = ShadowMapManager::Instance();
    return manager != nullptr && manager->GetShadowLevel() != 0;
}

// The light's camera as last fitted by PrepareFrame, not the viewer's.
const Math::Camera& ShadowView::GetCamera() const
{
    return m_record->lightCamera;
}

bool ShadowView::GetCullVolume(Viz::CullVolume& volume) const
{
    const ShadowViewRecord& record = *m_record;
    if ((record.mapIndex != ShadowMapManager::kNearMap &&
         record.mapIndex != ShadowMapManager::kFarMap) ||
        record.light == nullptr)
    {
        return View::GetCullVolume(volume);
    }
    // Uses the live cameras; the record's viewFrustum and lightFrustum may be frozen for the debug
    // display.
    BuildCasterVolume(record.viewCamera.GetFrustum(), record.lightForward,
                      record.lightCamera.GetFrustum(), volume);
    return true;
}

void ShadowView::PrepareFrame()
{
    ShadowViewRecord& record = *m_record;
    const ShadowMapManager* manager = ShadowMapManager::Instance();
    if (manager == nullptr || manager->GetShadowLevel() == 0 ||
        (record.mapIndex == ShadowMapManager::kNearMap && manager->GetShadowLevel() < 3) ||
        (record.mapIndex != ShadowMapManager::kNearMap &&
         record.mapIndex != ShadowMapManager::kFarMap))
    {
        return;
    }
    // Cleared before the lookups, so a frame that finds no light does not go on with the previous
    // pointer.
    record.light = nullptr;
    LightManager* lights = LightManager::Instance();
    const LightSource* light = lights != nullptr ? lights->GetDirectionalLight() : nullptr;
    if (light == nullptr || !record.cameraSource)
    {
        return;
    }
    record.light = light;
    // Row 2 of the rotation is the light's forward axis; a degenerate one becomes straight down.
    record.lightForward = NormalizedOr(Math::Matrix4FromQuaternion(light->orientation).Row3(2),
                                       Math::Vector3f{0.0f, -1.0f, 0.0f});

    // Local copies, so that an override replaces the range for this frame without overwriting the
    // one given to the constructor.
    float rangeStart = record.rangeStart;
    float rangeEnd = record.rangeEnd;
    manager->GetDistanceOverride(record.mapIndex, rangeStart, rangeEnd);

    record.viewCamera = record.cameraSource();
    Math::Camera& view = record.viewCamera;
    // A limit at or below the near distance is ignored, since it would turn the frustum inside
    // out.
    if (view.GetFarDistance() > record.maxFarDistance &&
        record.maxFarDistance > view.GetNearDistance())
    {
        view.SetFarDistance(record.maxFarDistance);
    }
    // The camera's depth range is cut to the map's, at least 1 unit deep. A range of 50 to 200
    // with a camera from 0.5 to 120 gives 50 to 120; if the camera ended at 30, the result would
    // be 50 to 51.
    const float nearDistance = std::max({rangeStart, view.GetNearDistance(), 0.1f});
    const float farDistance =
        std::max(std::min(view.GetFarDistance(), rangeEnd), nearDistance + 1.0f);
    view.SetNearFarDistances(nearDistance, farDistance);
    view.SetViewportRect({0.0f, 1.0f, 0.0f, 1.0f});
    // Comes after the new distances and viewport and before GetFrustum, whose corners the fit and
    // the plane height are based on.
    view.Update();

    const float planeHeight = record.planes != nullptr ? record.planes->GetPlaneHeight(
                                                             view.GetFrustum(), record.atmosphere)
                                                       : 0.0f;
    const ShadowDebugSettings* debug = ShadowDebugSettings::Instance();
    const float lightDepth = debug != nullptr ? debug->GetLightDepth() : 0.0f;
    const float farthest =
        FitLightCamera(record.lightForward, view, planeHeight, lightDepth, record.lightCamera);

    // Shadows fade out over the last third of the reach. With a farthest corner at 30 and a range
    // end of 200, cut is 30 and fade 10, giving {30, 0.1, 20}. The FLT_MIN floor keeps the
    // reciprocal finite when cut is 0.
    const float cut = std::min(farthest, rangeEnd);
    const float fade = std::max(cut / 3.0f, FLT_MIN);
    record.cutOff = {cut, 1.0f / fade, cut - fade};
    if (debug == nullptr || !debug->IsFrustumLocked())
    {
        record.viewFrustum = view.GetFrustum();
        record.lightFrustum = record.lightCamera.GetFrustum();
    }
}

// Shortens the view frustum at the ground, measures what is left along the light's axes and sets
// the orthographic camera to that box. Returns the greatest distance from the apex to an adjusted
// corner, which PrepareFrame uses as the shadows' reach.
float ShadowView::FitLightCamera(const Math::Vector3f& lightForward, const Math::Camera& view,
                                 float planeHeight, float lightDepth, Math::Camera& light)
{
    const Math::Vector3f forward = NormalizedOr(lightForward, Math::Vector3f{0.0f, -1.0f, 0.0f});
    // The ground as a plane equation: with a normal of (0, -1, 0) and d = planeHeight, points at
    // that height give 0.
    const Math::Vector3f planeNormal{0.0f, -1.0f, 0.0f};
    const float planeD = planeHeight;
    // 1 for a light straight down and 0 for a horizontal one; it sets how far the corners are
    // pulled in.
    const float k = Math::Dot(forward, planeNormal);
    const Math::Frustum& frustum = view.GetFrustum();
    const Math::Vector3f& apex = frustum.worldApex;

    Math::Vector3f corners[4];
    float farthest = 0.0f;
    for (int32_t i = 0; i < 4; ++i)
    {
        corners[i] = frustum.worldCorners[i];
        const Math::Vector3f along = corners[i] - apex;
        const float denominator = Math::Dot(planeNormal, along);
        // An edge level with the ground has no single crossing, and the division would blow up.
        if (std::fabs(denominator) >= 1e-6f)
        {
            // The fraction of the way from apex to corner where the edge meets the ground. With
            // the apex at height 10, the corner at -10 and the ground at 0, t = 10 / 20 = 0.5.
            const float t = -(Math::Dot(planeNormal, apex) + planeD) / denominator;
            if (t >= 0.0f && t <= 1.0f)
            {
                const Math::Vector3f crossing = apex + along * t;
                // An overhead light moves the corner all the way to the crossing, as the part
                // below ground needs no map area. At k = 0.5 it moves halfway, because a slanting
                // light reaches the ground further off.
                corners[i] = crossing * k + corners[i] * (1.0f - k);
            }
        }
        farthest = std::max(farthest, Math::Length(corners[i] - apex));
    }

    // The light's basis: forward, up across the view's right axis, and the side.
    const Math::Vector3f right = view.GetTransform().Row3(0);
    // Tying up to the view's right axis turns the box with the camera, so it encloses the frustum
    // more closely than fixed world axes would.
    Math::Vector3f up = Math::Cross(forward, right);
    // A light parallel to the right axis leaves no cross product. The replacement axis is x unless
    // forward is itself close to x, and then z, so the second product cannot vanish as well.
    if (Math::LengthSq(up) <= 1e-12f)
    {
        const Math::Vector3f fallback = std::fabs(forward.x) < 0.9f
                                            ? Math::Vector3f{1.0f, 0.0f, 0.0f}
                                            : Math::Vector3f{0.0f, 0.0f, 1.0f};
        up = Math::Cross(forward, fallback);
    }
    up = NormalizedOr(up, Math::Vector3f{0.0f, 1.0f, 0.0f});
    const Math::Vector3f side =
        NormalizedOr(Math::Cross(up, forward), Math::Vector3f{1.0f, 0.0f, 0.0f});

    // The box of the corners and the apex in light space.
    float low[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    // The bounds start inverted, so the first point included sets both ends.
    float high[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    const auto include = [&](const Math::Vector3f& p)
    {
        const float coordinates[3] = {Math::Dot(p, side), Math::Dot(p, up), Math::Dot(p, forward)};
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min(low[axis], coordinates[axis]);
            high[axis] = std::max(high[axis], coordinates[axis]);
        }
    };
    for (const Math::Vector3f& corner : corners)
    {
        include(corner);
    }
    // The apex counts too, so the box covers the space right in front of the viewer and not just
    // the far end.
    include(apex);
    const float extentX = std::fabs(high[0] - low[0]);
    const float extentY = std::fabs(high[1] - low[1]);
    const float extentZ = std::fabs(high[2] - low[2]);
    // Centred across the light but placed at the box's nearest depth along it, the point from
    // which the camera is backed off below.
    const Math::Vector3f centre =
        side * ((low[0] + high[0]) * 0.5f) + up * ((low[1] + high[1]) * 0.5f) + forward * low[2];

    // A box flattened to a line or a point would otherwise lead to a division by zero in the
    // projection.
    constexpr float kSmallest = 1e-3f;
    const float width = std::max(extentX, kSmallest);
    const float height = std::max(extentY, kSmallest);
    light.SetOrthographic(true, width, height);
    light.SetFOV(2.0f * std::atan(width));
    // Our aspect is height over width.
    light.SetAspect(extentX > 0.0f ? height / width : 1.0f);
    // With a lightDepth of 64 and a box 100 deep, the camera stands 65 before the box: the near
    // plane at 1 leaves 64 units for casters in front, and the far plane at 165 touches the box's
    // back.
    light.SetNearFarDistances(1.0f, std::max(lightDepth + extentZ + 1.0f, 1.0f + kSmallest));
    light.SetViewportRect({0.0f, 1.0f, 0.0f, 1.0f});
    Math::Matrix4f transform;
    transform.SetRow3(0, side);
    transform.SetRow3(1, up);
    transform.SetRow3(2, forward);
    // The 1 matches the near distance set above; change both together, or the box slides out of
    // the depth range.
    transform.SetRow3(3, centre - forward * (lightDepth + 1.0f));
    light.SetTransform(transform);
    return farthest;
}

// Only the pointer is kept, so the target must outlive its use; null lets it go.
void ShadowView::SetRenderTarget(Viz::RenderTarget* target)
{
    m_record->renderTarget = target;
}

void ShadowView::SetDepthStencil(Viz::DepthStencil* surface)
{
    m_record->depthTarget = surface;
}

void ShadowView::BeginRender()
{
    ShadowViewRecord& record = *m_record;
    // A texture must not be sampled while it is drawn into, so both maps are taken away from the
    // shaders first. EndRender publishes them again even if this method returns early.
    if (!PublishTexture("ShadowTextureNear", nullptr))
    {
        dbTracef("RENDERING -- unable to set global ShadowTextureNear variable");
    }
    if (!PublishTexture("ShadowTextureFar", nullptr))
    {
        dbTracef("RENDERING -- unable to set global ShadowTextureFar variable");
    }
    // Reset before the early returns below, so that each of them leaves Render with nothing to do.
    record.rendered = false;
    ShadowMapManager* manager = ShadowMapManager::Instance();
    if (manager == nullptr)
    {
        return;
    }
    // Must come before the surfaces are fetched, or the view would be given those of the textures
    // about to be replaced.
    if (manager->IsDirty())
    {
        manager->CreateShadowTextures();
    }
    // With hardware depth each map has its own depth surface and the colour target is a dummy;
    // otherwise each map has its own colour surface and the depth surface is shared.
    if (manager->GetTextureMethod() == ShadowMapManager::kMethodHardwareDepth)
    {
        record.mapTarget.surface = manager->GetDummyTarget();
        record.mapDepth.surface = manager->GetMapDepthSurface(record.mapIndex);
    }
    else
    {
        record.mapTarget.surface = manager->GetMapColourSurface(record.mapIndex);
        record.mapDepth.surface = manager->GetDepthSurface();
    }
    SetRenderTarget(&record.mapTarget);
    SetDepthStencil(&record.mapDepth);
    const int32_t level = manager->GetShadowLevel();
    if (level == 0 || (record.mapIndex == ShadowMapManager::kNearMap && level < 3))
    {
        return;
    }

    pm::Device* device = pm::Device::Instance();
    pm::RenderSurface* colour = SurfaceOf(record.renderTarget);
    pm::RenderSurface* depth = SurfaceOf(record.depthTarget);
    if (record.light == nullptr)
    {
        dbTracef(
            "RENDERING -- Light source for shadows is invalid, shadow update wasn't called "
            "before trying to render shadows");
        if (device != nullptr && device->SetRenderTargets(&colour, 1, depth))
        {
            // Clearing to depth 1.0 keeps the previous frame's shadows from staying in the map.
            device->ClearTargets(2, 0, 1.0f, 0);
        }
        return;
    }
    if (device != nullptr)
    {
        if (!device->SetRenderTargets(&colour, 1, depth))
        {
            dbTracef("RENDERING -- unable to set light render texture target");
        }
        device->ClearTargets(2 | 4, 0, 1.0f, 0);
    }
    const Math::Camera& camera = record.lightCamera;
    std::copy_n(&camera.GetView().m[0][0], 16, record.view.view);
    std::copy_n(&camera.GetProjection().m[0][0], 16, record.view.projection);
    const int32_t resolution = manager->GetResolution();
    record.view.viewport[0] = 0;
    record.view.viewport[1] = 0;
    record.view.viewport[2] = resolution;
    record.view.viewport[3] = resolution;
    if (device != nullptr)
    {
        device->SetView(record.view);
    }

    // Maps clip space -1 to 1 onto the centres of the first and last texels: at a resolution of
    // 1024, h is about 0.49951, so x runs from about 0.00049 to 0.99951. The y scale is negative
    // because texture rows run downwards.
    const float h = 0.5f - 0.5f / static_cast<float>(resolution);
    Math::Matrix4f texture;
    texture.m[0][0] = h;
    texture.m[1][1] = -h;
    texture.m[3][0] = 0.5f;
    texture.m[3][1] = 0.5f;
    // Row-vector order: view first, then projection, then the texture mapping, whose translation
    // sits in row 3. Swapping the factors would give a different matrix.
    Math::Matrix4f matrix = camera.GetView();
    Math::Matrix4MultiplyInPlace(matrix, camera.GetProjection());
    Math::Matrix4MultiplyInPlace(matrix, texture);
    record.shadowMatrix = matrix;
    if (!PublishMatrix("ShadowVPMatrix", matrix))
    {
        dbTracef("RENDERING -- unable to set global ShadowVPMatrix variable");
    }
    if (!PublishFloat("ShadowDepthBias", manager->GetEffectiveDepthBias(record.mapIndex)))
    {
        dbTracef("RENDERING -- unable to set global ShadowDepthBias variable");
    }
    if (!PublishFloat("ShadowNormalBias", manager->GetEffectiveNormalBias(record.mapIndex)))
    {
        dbTracef("RENDERING -- unable to set global ShadowNormalBias variable");
    }
    if (record.mapIndex == ShadowMapManager::kNearMap)
    {
        const float cutOff[3] = {record.cutOff.distance, record.cutOff.inverseFade,
                                 record.cutOff.fadeStart};
        if (!PublishFloats("ShadowNearFarCutOff", pm::ShaderGlobals::kTypeVector3, cutOff, 3))
        {
            dbTracef("RENDERING -- unable to set global ShadowNearFarCutOff variable");
        }
        if (!PublishMatrix("ShadowVPMatrixNear", matrix))
        {
            dbTracef("RENDERING -- unable to set global ShadowVPMatrixNear variable");
        }
        // Both matrices are affine (orthographic projections).
        Math::Matrix4f relative = g_lastFarMatrix;
        // Inverse far times near takes a coordinate in the far map to the near map.
        relative.InvertAffine();
        Math::Matrix4MultiplyInPlace(relative, matrix);
        // Shaders get only the diagonal and the translation, near = far * scale + shift. That is
        // enough when both light cameras have the same axes, since the other terms of the upper
        // 3x3 are then zero.
        const float scale[4] = {relative.m[0][0], relative.m[1][1], relative.m[2][2], 0.0f};
        const float shift[4] = {relative.m[3][0], relative.m[3][1], relative.m[3][2], 0.0f};
        PublishFloats("ShadowNearScale", pm::ShaderGlobals::kTypeVector4, scale, 4);
        PublishFloats("ShadowNearShift", pm::ShaderGlobals::kTypeVector4, shift, 4);
    }
    else
    {
        if (!PublishMatrix("ShadowVPMatrixFar", matrix))
        {
            dbTracef("RENDERING -- unable to set global ShadowVPMatrixFar variable");
        }
        // Stays in place after this frame, so the near map is always related to the most recent
        // far map drawn.
        g_lastFarMatrix = matrix;
    }
    // Set last, so the flag implies that the targets, view and globals above were all dealt with.
    record.rendered = true;
}

void ShadowView::Render(Viz::ViewRenderLists& lists)
{
    const ShadowMapManager* manager = ShadowMapManager::Instance();
    if (!m_record->rendered || manager == nullptr || !manager->IsMapActive(m_record->mapIndex))
    {
        return;
    }
    // Sorted by the light's camera, since depth order matters from where the map is drawn.
    SortTranslucentLists(m_record->lightCamera, lists);
    static const Dictionary::Key kShadow = Dictionary::Instance().GetKey("shadow");
    RenderLists(kShadow, lists, this, nullptr);
    // The units' models cast their shadows too, unlit, through the shadow program.
    DrawAnimatorVisualModels(lists.animatorVisuals, &kShadow, nullptr);
}

bool ShadowView::EndRender()
{
    // The map's targets are let go: the next drawing goes to the frame unless it binds its own.
    pm::Device* device = pm::Device::Instance();
    if (m_record->rendered && device != nullptr)
    {
        device->SetRenderTargets(nullptr, 0, nullptr);
    }
    // Runs whether or not the map was drawn, because BeginRender takes the textures away in either
    // case.
    PublishMapTextures(ShadowMapManager::Instance());
    // WasRendered therefore answers true only between BeginRender and this point.
    m_record->rendered = false;
    return true;
}

int32_t ShadowView::GetMapIndex() const
{
    return m_record->mapIndex;
}

bool ShadowView::WasRendered() const
{
    return m_record->rendered;
}

const ShadowView::CutOff& ShadowView::GetCutOff() const
{
    return m_record->cutOff;
}

const Math::Matrix4f& ShadowView::GetShadowMatrix() const
{
    return m_record->shadowMatrix;
}

ShadowScene::ShadowScene(std::string name, ShadowView* view) : m_name(std::move(name)), m_view(view)
{
}

// Uses the view, so the view must be destroyed after the scene. Resetting the targets drops the
// pointers it holds.
ShadowScene::~ShadowScene()
{
    if (m_view != nullptr)
    {
        m_view->SetRenderTarget(nullptr);
        m_view->SetDepthStencil(nullptr);
    }
}

void ShadowScene::Render()
{
    Viz::Manager* visuals = Viz::Manager::Instance();
    if (m_view != nullptr && visuals != nullptr)
    {
        visuals->RenderView(m_view);
    }
}

// Draws the map as a quad over the frame if the debug settings ask for it. It returns 0 on every
// path, so a caller cannot tell whether anything was drawn.
int ShadowScene::Finish()
{
    const ShadowDebugSettings* debug = ShadowDebugSettings::Instance();
    const ShadowMapManager* manager = ShadowMapManager::Instance();
    pm::Device* device = pm::Device::Instance();
    if (m_view == nullptr || debug == nullptr || manager == nullptr || device == nullptr)
    {
        return 0;
    }
    const int32_t map = m_view->GetMapIndex();
    const ShadowDebugSettings::Display display = debug->GetDisplay(map);
    const pm::Texture* texture = manager->GetMapTexture(map);
    if (!display.shown || texture == nullptr)
    {
        return 0;
    }
    // The shader and buffer are made on first display and then kept; a buffer that could not be
    // created is tried again at the next call.
    if (m_debugShader == nullptr)
    {
        m_debugShader = std::make_unique<pm::SimpleShader>("shadowmap_debug");
    }
    if (m_debugQuad == nullptr)
    {
        m_debugQuad = device->CreateVertexBuffer({{pm::kElementPosition, pm::kDataFloat3, 0},
                                                  {pm::kElementDiffuse, pm::kDataBytes4, 0},
                                                  {pm::kElementTexCoord0, pm::kDataFloat2, 0}},
                                                 6);
    }
    // The vertices are copied in as raw bytes, so a stride other than that of ImmediateVertex
    // would scramble them.
    if (m_debugShader->GetShader() == nullptr || m_debugQuad == nullptr ||
        m_debugQuad->GetStride() != static_cast<int32_t>(sizeof(pm::ImmediateVertex)))
    {
        return 0;
    }
    // A quad in clip space: the position is its top-left corner, y up.
    const float x0 = display.position[0];
    const float y0 = display.position[1];
    // A position of (0, 1) and a size of 0.5 by 0.5 give a quad from (0, 1) down to (0.5, 0.5).
    const float x1 = x0 + display.size[0];
    const float y1 = y0 - display.size[1];
    const uint32_t colour = debug->GetDisplayColour();
    const pm::ImmediateVertex quad[6] = {
        {x0, y0, 0.0f, colour, 0.0f, 1.0f}, {x1, y0, 0.0f, colour, 1.0f, 1.0f},
        {x1, y1, 0.0f, colour, 1.0f, 0.0f}, {x0, y0, 0.0f, colour, 0.0f, 1.0f},
        {x1, y1, 0.0f, colour, 1.0f, 0.0f}, {x0, y1, 0.0f, colour, 0.0f, 0.0f}};
    pm::Texture::LockResult lock;
    if (!m_debugQuad->LockAll(lock))
    {
        return 0;
    }
    std::memcpy(lock.data, quad, sizeof quad);
    m_debugQuad->Unlock();
    pm::SimpleShader::SetVariable(Dictionary::Instance().GetKey("shadowMap"), *m_debugShader,
                                  texture);
    pm::DrawItem item;
    item.shader = m_debugShader->GetShader();
    item.technique = Dictionary::Instance().GetKey("default");
    item.vertices = m_debugQuad.get();
    item.primitiveCode = pm::kPrimitiveTriangleList;
    item.count = 6;
    item.instanceBlock = &m_debugShader->GetDataBuffer();
    // The quad is already in clip space, so it is drawn with a default view. The previous one is
    // put back for whatever is drawn next.
    const pm::View previous = device->GetView();
    device->SetView(pm::View{});
    device->SubmitDrawItem(item);
    device->SetView(previous);
    return 0;
}
