/*
 * Builds and owns the chain of views and scenes that draws a game frame. Setup tears down the
 * previous chain, then adds the minimap, the two shadow maps, optional water and the world, with
 * post-processing if it is wanted and can be set up. Views supply the cameras and are registered
 * with the visualisation manager; scenes hold raw pointers to them. Teardown therefore releases
 * the shadow shader globals first, then the scenes, then the views.
 */
#include "game/viz/gameview.h"

#include "engine/debug/fatal.h"
#include "engine/prismel/device.h"
#include "game/dirt/terrainviewtypes.h"
#include "game/dirt/terrainvis.h"
#include "game/viz/minimapscene.h"
#include "game/viz/postprocessscene.h"
#include "game/viz/scene.h"
#include "game/viz/vizmanager.h"
#include "game/viz/waterscene.h"
#include "game/viz/waterview.h"
#include "game/viz/worldscene.h"
#include "game/viz/worldview.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/shadowmapmanager.h"

namespace
{
// The near map covers the first 80 m of the view, the far map the first 200 m.
constexpr float kNearRangeEnd = 80.0f;
constexpr float kFarRangeEnd = 200.0f;

// The camera the views follow: the top of the context's stack (its default camera when the
// stack is empty).
const Math::Camera& CurrentCamera(const WorldVisContext* context)
{
    // Static, so the returned reference stays valid when there is no context or no camera.
    static const Math::Camera kNoCamera;
    const Math::Camera* camera = context != nullptr ? context->GetCurrentCamera() : nullptr;
    return camera != nullptr ? *camera : kNoCamera;
}
}  // namespace

GameView::TerrainVisPlaneInterface::TerrainVisPlaneInterface(WorldVisContext* context)
    : m_terrain(context != nullptr ? context->GetTerrain() : nullptr)
{
}

// The height comes from the lowest terrain visible in the volume, with the atmosphere's fog base
// height as a further reference when there is one. Without terrain it is 0.
float GameView::TerrainVisPlaneInterface::GetPlaneHeight(const Math::Frustum& volume,
                                                         const ra::Atmosphere* atmosphere) const
{
    if (m_terrain == nullptr)
    {
        return 0.0f;
    }
    TerrainFogReference fog;
    const TerrainFogReference* reference = nullptr;
    if (atmosphere != nullptr)
    {
        fog.referenceHeight = atmosphere->GetData().fogLayerBaseHeight;
        reference = &fog;
    }
    // The terrain takes a pointer to the reference pointer; null tells it there is no fog
    // reference at all.
    return m_terrain->GetLowestVisibleHeight(volume, reference != nullptr ? &reference : nullptr);
}

GameView::GameView(WorldVisContext* context)
    : m_context(context), m_planeInterface(std::make_unique<TerrainVisPlaneInterface>(context))
{
}

GameView::~GameView()
{
    ReleaseShadowShaderGlobals();
    ClearScenes();
    ClearViews();
}

// Takes ownership: ClearViews deletes the view. It is kept even when no manager exists to register
// it.
void GameView::AddView(Viz::View* view)
{
    if (view == nullptr)
    {
        return;
    }
    m_views.push_back(view);
    if (Viz::Manager* manager = Viz::Manager::Instance())
    {
        manager->AddView(view);
    }
}

void GameView::ClearViews()
{
    Viz::Manager* manager = Viz::Manager::Instance();
    for (Viz::View* view : m_views)
    {
        // The view leaves the manager before it is deleted, so the manager is not left with a
        // dangling pointer.
        if (manager != nullptr)
        {
            manager->RemoveView(view);
        }
        delete view;
    }
    m_views.clear();
    // These pointers only alias entries of the list, so they must be cleared along with it.
    m_worldView = nullptr;
    m_nearView = nullptr;
    m_farView = nullptr;
}

// Map 0 is the near one and map 1 the far one; any other number gives null, as does a call before
// Setup.
ShadowView* GameView::GetShadowView(int32_t map) const
{
    return map == 0 ? m_nearView : (map == 1 ? m_farView : nullptr);
}

void GameView::Setup(bool postProcess, bool water, ra::Atmosphere* atmosphere)
{
    // A previous pipeline goes first.
    ReleaseShadowShaderGlobals();
    ClearScenes();
    ClearViews();

    AddScene(std::make_unique<MiniMapScene>());

    WorldVisContext* context = m_context;
    // Captures the context pointer, not a camera, so each call picks up whichever camera is on top
    // of the stack at that moment.
    const auto cameraSource = [context]() -> const Math::Camera& { return CurrentCamera(context); };
    auto nearView = std::make_unique<ShadowView>(cameraSource, 0, 0.0f, kNearRangeEnd);
    auto farView = std::make_unique<ShadowView>(cameraSource, 1, 0.0f, kFarRangeEnd);
    nearView->SetPlaneInterface(m_planeInterface.get(), atmosphere);
    farView->SetPlaneInterface(m_planeInterface.get(), atmosphere);
    // Ownership passes from the unique_ptr to the view list, while the member keeps a plain
    // pointer for GetShadowView and the scenes.
    m_nearView = nearView.release();
    AddView(m_nearView);
    m_farView = farView.release();
    AddView(m_farView);
    AddScene(std::make_unique<ShadowScene>("ShadowFar", m_farView));
    AddScene(std::make_unique<ShadowScene>("ShadowNear", m_nearView));

    // The water reflection is drawn before the world, which samples it.
    WaterView* waterView = nullptr;
    if (water)
    {
        waterView = new WaterView(context);
        AddView(waterView);
    }

    m_worldView = new WorldView(context, cameraSource);
    AddView(m_worldView);
    if (waterView != nullptr)
    {
        AddScene(std::make_unique<WaterScene>(waterView));
    }

    // On failure no world scene has been added yet, so the plain pipeline below can start from the
    // same views.
    if (postProcess && SetupPostProcess(atmosphere))
    {
        return;
    }

    // Without post-processing the world scene draws into the device's frame, which every
    // device with a mode has.
    m_worldView->SetPostProcess(false);
    auto worldScene = std::make_unique<WorldScene>(m_worldView);
    if (!worldScene->Setup())
    {
        dbFatalf("Unable to setup WorldScene");
    }
    AddScene(std::move(worldScene));
}

// Adds both scenes or neither; false leaves the scene list as it was.
bool GameView::SetupPostProcess(ra::Atmosphere* atmosphere)
{
    // The world view draws into the world scene's texture, which the post-process scene
    // finishes into the device's frame.
    m_worldView->SetPostProcess(true);
    auto worldScene = std::make_unique<WorldScene>(m_worldView);
    // The raw pointer stays good after the unique_ptr is moved into the scene list, since the
    // scene itself does not move. The texture callback uses it, so the world scene must outlive
    // any use of that callback.
    WorldScene* world = worldScene.get();
    auto postProcess = std::make_unique<PostProcessScene>(
        [world]() -> pm::RenderTexture* { return world->GetTarget().GetTexture(); },
        []() -> pm::RenderSurface*
        {
            // The frame surface is looked up on each call instead of being stored, and is null
            // without a device.
            pm::Device* device = pm::Device::Instance();
            return device != nullptr ? device->GetFrameSurface() : nullptr;
        },
        atmosphere);
    // The post-process setup is not tried when the world scene's own setup fails.
    if (!worldScene->Setup() || !postProcess->Setup())
    {
        // Silently the pipeline without post-processing; the post-process scene goes first.
        postProcess.reset();
        worldScene.reset();
        return false;
    }
    // The world scene is added first because the post-process scene reads the texture it draws.
    AddScene(std::move(worldScene));
    AddScene(std::move(postProcess));
    return true;
}
