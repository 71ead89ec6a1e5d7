#pragma once

// The camera manager: the registered cameras, updated once per visual frame, and the stack of
// cameras whose top is the current one (the default camera while the stack is empty). The
// stack holds cameras owned elsewhere; an owner pops its camera before destroying it. One
// manager, created by the "Camera Settings" start-up step. Main thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/camera.h"

namespace ra
{
class CameraManager
{
public:
    // Told the frame time and the paused flag.
    using CameraUpdate = std::function<void(float seconds, bool paused)>;

    static void Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static CameraManager* Instance();

    // Returns an id for RemoveCamera.
    int32_t AddCamera(CameraUpdate update);
    void RemoveCamera(int32_t id);
    // Updates every registered camera.
    void Update(float seconds, bool paused);

    // The camera on top of the stack, or the default camera when the stack is empty.
    const Math::Camera& GetCurrentCamera() const;
    Math::Camera& GetDefaultCamera() { return m_defaultCamera; }
    // Null is ignored.
    void PushCamera(const Math::Camera* camera);
    // Removes the camera's topmost entry; false when it is not on the stack.
    bool PopCamera(const Math::Camera* camera);

private:
    struct Camera
    {
        int32_t id = 0;
        CameraUpdate update;
    };
    std::vector<Camera> m_cameras;
    int32_t m_nextId = 1;
    Math::Camera m_defaultCamera;
    std::vector<const Math::Camera*> m_cameraStack;
};
}  // namespace ra
