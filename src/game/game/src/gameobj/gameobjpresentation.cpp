// The presentation start of a match with a visual side, and its end: the gameplay camera, its
// key controls and the camera interface, the camera hit testing, the message controller and the
// in-game UI with its Lua functions and camera bindings.

#include <memory>
#include <utility>

#include "engine/corvane/collision/cameraheightmesh.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/memory/mempool.h"
#include "engine/platform/options.h"
#include "engine/velloc/globallua.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjcamerainterface.h"
#include "game/game/src/gameobj/gameobjdata.h"
#include "game/game/src/gameobj/gameui.h"
#include "game/gameengine/luacameralib.h"
#include "game/gameengine/ui/cameragameplay.h"
#include "game/gameengine/ui/camerahittesting.h"
#include "game/gameengine/ui/camerakeycontrols.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/viz/vizmanager.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
constexpr const char* kDeveloperSwitch = "dev";
}  // namespace

void GameObj::StartPresentation()
{
    Data& d = *m_data;
    if (!d.running || d.world == nullptr)
    {
        return;
    }
    World& world = *d.world;
    // Run again, it starts afresh: the UI made by the first run holds its camera interface, so
    // it goes with the camera objects it was made over and is made again over the new ones.
    if (d.cameraInterface != nullptr || d.gameUI->IsUICreated())
    {
        StopPresentation();
    }
    MemPoolCompactAll();

    // The gameplay camera over the world's camera height field (the ground it rests on).
    if (ra::CameraManager* manager = ra::CameraManager::Instance())
    {
        if (d.gameplayCamera != nullptr)
        {
            manager->RemoveController(d.gameplayCamera);
            d.gameplayCamera = nullptr;
        }
        const CameraHeightMesh* mesh = &world.GetCameraHeightMesh();
        CameraGameplay::Terrain terrain;
        terrain.height = [mesh](float x, float z) { return mesh->GetHeight(x, z); };
        terrain.mesh = mesh;
        terrain.mapWidth = world.GetPlayableWidth();
        terrain.mapLength = world.GetPlayableLength();
        auto camera = std::make_unique<CameraGameplay>(
            CameraGameplay::kTuningPath,
            d.engineWorld != nullptr ? d.engineWorld->GetStartCamera() : nullptr,
            std::move(terrain));
        d.gameplayCamera = camera.get();
        manager->AddController(std::move(camera), CameraGameplay::kPriority);
    }

    // Its key controls (the default pan keys, off until the UI turns camera input on) and the
    // camera interface over them.
    d.cameraInterface.reset();
    d.cameraKeys = std::make_unique<CameraKeyControls>();
    d.cameraKeys->SetDisabled(true);
    d.cameraInterface = std::make_unique<GameObjCameraInterface>(d.cameraKeys.get(), d.world);

    // The hit testing over the visuals: a visual's entity is asked only between steps.
    if (Viz::Manager* visuals = Viz::Manager::Instance())
    {
        CameraHitTestingImpl::EntityFinder findEntity = [this](uint32_t entityID) -> EntityAnimator*
        {
            const World* live = IsStepJobRunning() ? nullptr : GetWorld();
            const Entity* entity = live != nullptr ? live->GetEntityFromID(entityID) : nullptr;
            ModActor* actor = entity != nullptr && entity->HasEntityFlag(Entity::EF_Spawned)
                                  ? ModActor::Of(*entity)
                                  : nullptr;
            return actor != nullptr ? actor->GetAnimator() : nullptr;
        };
        SetCameraHitTesting(
            std::make_unique<CameraHitTestingImpl>(*visuals, std::move(findEntity)));
    }

    StartModMessages();

    d.gameUI->SetMatchServices(d.modMessages.get(), d.cameraInterface.get(), d.mirror);
    d.gameUI->CreateInGameUI();
    InGameUI* ui = d.gameUI->GetInGameUI();

    // The developer's Lua functions of the UI, and the camera library, in the global state.
    if (ui != nullptr && !d.uiLuaRegistered && Plat::Options::Exist(kDeveloperSwitch))
    {
        if (const MTGlobalLua::ScopedState state; state)
        {
            ui->RegisterLua(*state.Get());
            d.uiLuaRegistered = true;
        }
    }
    LuaCameraLib::Instance();
    d.cameraLibrary = MTGlobalLua::RegisterLibrary(LuaCameraLib::kName) || d.cameraLibrary;

    // The UI's camera pan bindings, when it has all four.
    if (ui != nullptr)
    {
        d.cameraKeys->ReadBindings([ui](const char* name, Plat::Input::ComboKey& out)
                                   { return ui->FindKeyBinding(name, out); });
    }
    MemPoolCompactAll();
    dbTracef("GAME -- Presentation started (gameplay camera %s, hit testing %s, in-game UI %s)",
             d.gameplayCamera != nullptr ? "made" : "none",
             d.cameraHitTesting != nullptr ? "made" : "none", ui != nullptr ? "made" : "none");
}

void GameObj::StopPresentation()
{
    Data& d = *m_data;
    if (d.uiLuaRegistered)
    {
        if (InGameUI* ui = d.gameUI->GetInGameUI())
        {
            if (const MTGlobalLua::ScopedState state; state)
            {
                ui->UnregisterLua(*state.Get());
            }
        }
        d.uiLuaRegistered = false;
    }
    d.gameUI->DestroyInGameUI();
    d.gameUI->SetMatchServices(nullptr, nullptr);
    d.cameraInterface.reset();
    d.cameraKeys.reset();
    if (d.gameplayCamera != nullptr)
    {
        if (ra::CameraManager* manager = ra::CameraManager::Instance())
        {
            manager->RemoveController(d.gameplayCamera);
        }
        d.gameplayCamera = nullptr;
    }
    if (d.cameraLibrary)
    {
        MTGlobalLua::DeRegisterLibrary(LuaCameraLib::kName);
        d.cameraLibrary = false;
    }
}

CameraInterface* GameObj::GetCameraInterface() const
{
    return m_data->cameraInterface.get();
}

CameraGameplay* GameObj::GetGameplayCamera() const
{
    return m_data->gameplayCamera;
}

CameraKeyControls* GameObj::GetCameraKeyControls() const
{
    return m_data->cameraKeys.get();
}
