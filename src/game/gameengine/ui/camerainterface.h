#pragma once

// What the in-game interface asks of the running match's camera: the current camera, the
// point it looks at on the ground, and the gameplay camera's controls. The game session
// implements it for the running match (GameObjCameraInterface). Main thread.

#include "engine/math/vector.h"

namespace Math
{
class Camera;
}
namespace Plat
{
struct InputEvent;
}

class CameraInterface
{
public:
    virtual ~CameraInterface() = default;

    // The camera manager's output camera; null when there is no camera manager.
    virtual const Math::Camera* GetCamera() = 0;
    // The last camera on the camera stack, or the output camera when the stack is empty.
    virtual const Math::Camera* GetTopCamera() = 0;
    // The ground point the current camera looks at (a ray against the terrain from its eye to
    // its target; the target when nothing is hit). False without a camera.
    virtual bool GetFocusPoint(Math::Vector3f& point) = 0;
    // The gameplay camera's controller: move over the ground, or reset to a position and view
    // direction (`flag` is the controller's own).
    virtual void MoveGameplayCamera(float x, float y) = 0;
    virtual void ResetGameplayCamera(const Math::Vector3f& position,
                                     const Math::Vector3f& direction, bool flag) = 0;
    // The gameplay camera's input handler: offered an event (true: consumed), the cursor it
    // hid or froze given back, input switched on or off, and its per-frame update.
    virtual bool HandleCameraInput(const Plat::InputEvent& event) = 0;
    virtual void ReleaseCameraCursor() = 0;
    virtual void SetCameraInputEnabled(bool enabled) = 0;
    virtual void UpdateCameraInput(float seconds) = 0;
    // The active camera stops the scrolling its movement keys started.
    virtual void StopCameraMovement() = 0;
};
