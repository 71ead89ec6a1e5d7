/*
 * Draws the blip set into the scene's own texture each frame while the set is enabled and has a
 * size. Render compares the set's enabled state and pixel size with those last seen; a change goes
 * through Release and, when there is something to show, Setup, which builds the camera view, the
 * background and the texture. The set's notification hears of a texture after it is made and hears
 * null before it goes.
 */
#include "game/viz/minimapscene.h"

#include <cstring>
#include <new>

#include "engine/math/camera.h"
#include "engine/prismel/device.h"
#include "game/viz/minimapblipset.h"
#include "game/viz/vizmanager.h"

namespace
{
constexpr float kMiniMapNear = 0.01f;

// The device view of the orthographic camera over a target of width x height pixels: the
// camera's view and its box projection (depth 0 at the near distance to 1 at the far one).
pm::View OrthographicView(const Math::Camera& camera, int32_t width, int32_t height)
{
    pm::View view;
    std::memcpy(view.view, &camera.GetView().m[0][0], sizeof(view.view));
    std::memcpy(view.projection, &camera.GetProjection().m[0][0], sizeof(view.projection));
    view.viewport[0] = 0;
    view.viewport[1] = 0;
    view.viewport[2] = width;
    view.viewport[3] = height;
    return view;
}
}  // namespace

MiniMapScene::MiniMapScene() = default;

MiniMapScene::~MiniMapScene()
{
    Release();
}

void MiniMapScene::Render()
{
    MiniMapBlipSet* set = GetMiniMapBlipSet();
    if (set == nullptr)
    {
        return;
    }
    // Fractions are cut off, so 200.7 counts as 200 and a change within the same pixel rebuilds
    // nothing.
    const auto width = static_cast<int32_t>(set->GetPixelWidth());
    const auto height = static_cast<int32_t>(set->GetPixelHeight());
    const bool enabled = set->IsEnabled();
    if (enabled != m_enabledSeen || width != m_width || height != m_height)
    {
        // This empties the blip list too, so blips added before a rebuild are not drawn in that
        // frame.
        Release();
        m_width = width;
        m_height = height;
        if (enabled && width != 0 && height != 0)
        {
            Setup();
        }
    }
    m_enabledSeen = enabled;
    pm::Device* device = pm::Device::Instance();
    // Setup reports no failure, so its results are checked here; a failed texture is not tried
    // again until the size or the enabled state changes.
    if (!enabled || width == 0 || height == 0 || m_texture == nullptr || m_view == nullptr ||
        device == nullptr)
    {
        return;
    }
    pm::RenderSurface* surface = m_texture->GetSurface();
    if (surface == nullptr || !device->SetRenderTargets(&surface, 1, nullptr))
    {
        return;
    }
    device->ClearTargets(1, 0x00000000u, 1.0f, 0);
    const pm::View saved = device->GetView();
    device->SetView(*m_view);
    set->Draw();
    device->SetView(saved);
    pm::RenderSurface* frame = nullptr;
    device->SetRenderTargets(&frame, 1, nullptr);
}

void MiniMapScene::Setup()
{
    MiniMapBlipSet* set = GetMiniMapBlipSet();
    if (set == nullptr)
    {
        return;
    }
    // Top down: x to the right, -z up the map, looking along +y.
    Math::Camera camera;
    Math::Matrix4f transform;
    transform.SetRow3(0, {1.0f, 0.0f, 0.0f});
    transform.SetRow3(1, {0.0f, 0.0f, -1.0f});
    transform.SetRow3(2, {0.0f, 1.0f, 0.0f});
    transform.SetRow3(3, {0.0f, 0.0f, 0.0f});
    camera.SetTransform(transform);
    camera.SetNearDistance(kMiniMapNear);
    // Read only here, so a new world size or blip scale shows in the camera at the next rebuild.
    camera.SetOrthographic(true, set->GetExtentX(), set->GetExtentZ());
    camera.SetViewportRect({0.0f, 1.0f, 0.0f, 1.0f});
    m_view = std::make_unique<pm::View>(OrthographicView(camera, m_width, m_height));

    // Needed at each setup, as Release emptied the background list.
    set->BuildBackground();
    CreateTarget(m_width, m_height);
    if (set->HasReleaseNotification())
    {
        set->Notify(m_texture.get());
    }
}

void MiniMapScene::Release()
{
    if (MiniMapBlipSet* set = GetMiniMapBlipSet())
    {
        set->ClearVertices();
    }
    // Comes after ClearVertices has sent its null notification, so a listener hears of the release
    // while the texture still exists.
    m_texture.reset();
    m_view.reset();
}

bool MiniMapScene::CreateTarget(int32_t width, int32_t height)
{
    m_texture.reset();
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return false;
    }
    pm::RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = pm::kSurfaceRGBA8;
    desc.levels = 1;
    desc.name = kTextureName;
    m_texture = device->CreateRenderTexture(desc);
    return m_texture != nullptr && m_texture->GetSurface() != nullptr;
}
