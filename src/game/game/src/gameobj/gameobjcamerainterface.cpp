/*
 * Lets the in-game UI read and steer the match's camera. The camera manager is asked anew on each
 * call, so no camera pointer is kept; only the key controls and the world are held, without
 * ownership. Panning and resetting work through the active controller when it is the gameplay
 * camera, while input events go to the key controls.
 */
#include "game/game/src/gameobj/gameobjcamerainterface.h"

#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/world.h"
#include "engine/math/camera.h"
#include "game/gameengine/ui/cameragameplay.h"
#include "game/gameengine/ui/camerakeycontrols.h"
#include "shared/renderanim/cameramanager.h"

GameObjCameraInterface::GameObjCameraInterface(CameraKeyControls* keys, World* world)
    : m_keys(keys), m_world(world)
{
}

CameraGameplay* GameObjCameraInterface::GameplayCamera()
{
    ra::CameraManager* manager = ra::CameraManager::Instance();
    // The cast gives null while another kind of controller is in charge, so panning and resetting
    // then do nothing.
    return manager != nullptr ? dynamic_cast<CameraGameplay*>(manager->GetActiveController())
                              : nullptr;
}

const Math::Camera* GameObjCameraInterface::GetCamera()
{
    ra::CameraManager* manager = ra::CameraManager::Instance();
    return manager != nullptr ? &manager->GetDefaultCamera() : nullptr;
}

const Math::Camera* GameObjCameraInterface::GetTopCamera()
{
    const ra::CameraManager* manager = ra::CameraManager::Instance();
    return manager != nullptr ? &manager->GetCurrentCamera() : nullptr;
}

bool GameObjCameraInterface::GetFocusPoint(Math::Vector3f& point)
{
    const Math::Camera* camera = GetCamera();
    if (camera == nullptr)
    {
        return false;
    }
    const Math::Vector3f eye = camera->GetPosition();
    const Math::Vector3f forward = camera->GetTransform().Row3(2);
    // A view axis of zero length cannot be normalised, so there is no focus point and the output
    // is left untouched.
    if (Math::LengthSq(forward) <= 0.0f)
    {
        return false;
    }
    const Math::Vector3f axis = Math::Normalized(forward);
    const float reach = camera->GetFarDistance();
    const Math::Vector3f target = eye + axis * reach;
    // The ray's end is stored first, so a missing terrain or a missed ray still gives a point and
    // a true result.
    point = target;
    const SimTerrain* terrain = m_world != nullptr ? m_world->GetTerrain() : nullptr;
    if (terrain == nullptr)
    {
        return true;
    }
    Math::Vector3f hit;
    Math::Vector3f normal;
    // The last argument is the squared reach: a far distance of 1000 is passed as 1000000.
    if (terrain->IntersectRay(eye, axis, hit, normal, nullptr, false, reach * reach))
    {
        point = hit;
    }
    return true;
}

void GameObjCameraInterface::MoveGameplayCamera(float x, float y)
{
    if (CameraGameplay* camera = GameplayCamera())
    {
        camera->GrabPan(x, y);
    }
}

void GameObjCameraInterface::ResetGameplayCamera(const Math::Vector3f& position,
                                                 const Math::Vector3f& direction, bool flag)
{
    if (CameraGameplay* camera = GameplayCamera())
    {
        camera->SetEyeAndDirection(position, direction, flag);
    }
}

bool GameObjCameraInterface::HandleCameraInput(const Plat::InputEvent& event)
{
    return m_keys != nullptr && m_keys->HandleInput(event);
}

void GameObjCameraInterface::ReleaseCameraCursor()
{
    if (m_keys != nullptr)
    {
        m_keys->ReleaseCursor();
    }
}

void GameObjCameraInterface::SetCameraInputEnabled(bool enabled)
{
    if (m_keys == nullptr)
    {
        return;
    }
    // Must be read before SetDisabled changes it. Enabling controls that are already enabled thus
    // leaves the current pan states alone.
    const bool turningOn = enabled && m_keys->IsDisabled();
    m_keys->SetDisabled(!enabled);
    if (turningOn)
    {
        if (CameraGameplay* camera = GameplayCamera())
        {
            camera->ClearPanFlags();
        }
    }
}

void GameObjCameraInterface::UpdateCameraInput(float /*seconds*/)
{
    // The key controls act on their events alone: held keys set the pan states the gameplay
    // camera reads in its own update.
}

void GameObjCameraInterface::StopCameraMovement()
{
    ra::CameraManager* manager = ra::CameraManager::Instance();
    // Works on whichever controller is active, not just the gameplay camera.
    if (ra::CameraManager::CameraController* camera =
            manager != nullptr ? manager->GetActiveController() : nullptr)
    {
        camera->ClearPanFlags();
    }
}
