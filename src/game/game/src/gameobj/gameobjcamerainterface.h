#pragma once

// The running match's camera as the in-game UI reaches it (CameraInterface): the camera
// manager's cameras, the ground point the camera looks at (a ray against the world's terrain),
// and the gameplay camera's controller and key controls. Made by the match's presentation
// start over the key controls and the world, both owned by the session. Main thread.

#include "game/gameengine/ui/camerainterface.h"

class CameraGameplay;
class CameraKeyControls;
class World;

class GameObjCameraInterface final : public CameraInterface
{
public:
    // Either may be null (no key controls / no world): the calls needing it do nothing.
    GameObjCameraInterface(CameraKeyControls* keys, World* world);

    const Math::Camera* GetCamera() override;
    const Math::Camera* GetTopCamera() override;
    // From the output camera's eye along its view axis, as far as its far distance; the
    // terrain's hit, else the end of that ray.
    bool GetFocusPoint(Math::Vector3f& point) override;
    void MoveGameplayCamera(float x, float y) override;
    void ResetGameplayCamera(const Math::Vector3f& position, const Math::Vector3f& direction,
                             bool flag) override;
    bool HandleCameraInput(const Plat::InputEvent& event) override;
    void ReleaseCameraCursor() override;
    // Switching on clears the gameplay camera's four pan states.
    void SetCameraInputEnabled(bool enabled) override;
    void UpdateCameraInput(float seconds) override;
    void StopCameraMovement() override;

private:
    // The camera manager's controller in charge, when it is the gameplay camera.
    static CameraGameplay* GameplayCamera();

    CameraKeyControls* m_keys;
    World* m_world;
};
