#pragma once

// The camera manager: the registered cameras, updated once per visual frame. One manager,
// created by the "Camera Settings" start-up step. Main thread.

#include <cstdint>
#include <functional>
#include <vector>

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

private:
    struct Camera
    {
        int32_t id = 0;
        CameraUpdate update;
    };
    std::vector<Camera> m_cameras;
    int32_t m_nextId = 1;
};
}  // namespace ra
